// FontEngine: the one text engine of the process, over FreeType and fontconfig.
//
// It resolves a BFont's family and style to a font file through fontconfig (the standard
// fonts' files are opened directly, and fontconfig starts when something else is asked
// for: another family, or a character they lack), finds for each character the face that
// has it (the font's own face first, then the installed fonts in fontconfig's order of
// preference, colour-bitmap fonts left out), and keeps every glyph it has rendered, keyed
// by face, size and glyph, so a repeated glyph costs a table look-up.
//
// Every call may come from any thread: one lock guards FreeType, fontconfig and the
// caches, and glyph visitors run while it is held (they must not call back into the
// engine). Text in a font that neither a standard file nor fontconfig provides (FreeType or
// fontconfig could not start, say) has widths and heights of 0 and draws nothing.
#ifndef FONT_ENGINE_H
#define FONT_ENGINE_H

#include <SupportDefs.h>

#include <string>

class BFont;
struct font_height;

// A rendered glyph: 8-bit coverage, rows of pitch bytes; left and top place its top
// left pixel relative to the pen on the baseline (top counts upwards).
struct GlyphImage
{
	int32 left;
	int32 top;
	int32 width;
	int32 rows;
	int32 pitch;
	const uint8* pixels;
};

typedef void (*GlyphVisitor)(void* context, const GlyphImage& glyph, float penX);

class FontEngine
{
public:
	static FontEngine& Default();
	bool IsUsable();

	// True when fontconfig has the family (and the style, unless style is null).
	bool HasFamily(const char* family, const char* style);
	// The family's style closest to the face flags; false when the family is unknown.
	bool StyleForFace(const char* family, uint16 face, std::string* style);

	void GetHeight(const BFont& font, font_height* height);
	float StringWidth(const BFont& font, const char* utf8, int32 length);
	// Calls visitor for each glyph with the pen's distance from the start; returns the
	// advance of the whole string.
	float VisitGlyphs(const BFont& font, const char* utf8, int32 length, GlyphVisitor visitor,
	                  void* context);

	// The file of the face that draws the character and its glyph index there; index 0
	// means no installed font has it.
	bool FindGlyph(const BFont& font, uint32 codepoint, std::string* file, uint32* index);

	class Impl;

private:
	FontEngine();
	~FontEngine();
	FontEngine(const FontEngine&) = delete;
	FontEngine& operator=(const FontEngine&) = delete;

	Impl* fImpl;
};

// Decodes one UTF-8 character at text (length bytes left, at least 1) and returns how many
// bytes it took. A malformed sequence gives U+FFFD and consumes one byte.
int32 DecodeUtf8(const char* text, int32 length, uint32* codepoint);

#endif // FONT_ENGINE_H
