// BFont: a family, style, size (in points, one point per pixel as on Haiku; fractional
// sizes work) and face. A BFont is a plain value that may be copied and used from any
// thread; the glyphs behind it come from one shared, locked font engine.
//
// be_plain_font (DejaVu Sans 12), be_bold_font (DejaVu Sans Bold 12) and be_fixed_font
// (DejaVu Sans Mono 12) are read-only. Characters the chosen face lacks are drawn and
// measured from another installed font that has them. Strings are UTF-8; an invalid
// byte counts as one replacement character.
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

enum
{
	B_FONT_FAMILY_LENGTH = 63,
	B_FONT_STYLE_LENGTH = 63
};
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// Face flags.
enum
{
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040,
	B_CONDENSED_FACE = 0x0080,
	B_LIGHT_FACE = 0x0100,
	B_HEAVY_FACE = 0x0200
};

// Masks for BView::SetFont(const BFont*, uint32 mask).
enum
{
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_SHEAR = 0x00000004,
	B_FONT_ROTATION = 0x00000008,
	B_FONT_SPACING = 0x00000010,
	B_FONT_ENCODING = 0x00000020,
	B_FONT_FACE = 0x00000040,
	B_FONT_FLAGS = 0x00000080,
	B_FONT_FALSE_BOLD_WIDTH = 0x00000100,
	B_FONT_ALL = 0x000001FF
};

struct font_height
{
	float ascent;
	float descent;
	float leading;
};

class BFont
{
public:
	BFont();
	BFont(const BFont& font);
	BFont(const BFont* font);

	BFont& operator=(const BFont& font);
	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const;

	// B_NAME_NOT_FOUND when no installed font has the family (and style, if given);
	// the font is then unchanged. A null style keeps the face's weight and slant.
	status_t SetFamilyAndStyle(const font_family family, const font_style style);
	void GetFamilyAndStyle(font_family* family, font_style* style) const;

	// Negative and absurd sizes are limited to 0 … 10000.
	void SetSize(float size);
	float Size() const;

	// Picks the family's style for the face flags (bold, italic, regular).
	void SetFace(uint16 face);
	uint16 Face() const;

	void GetHeight(font_height* height) const;

	// The advance of the string's glyphs, unrounded; widths of parts add up to the
	// width of the whole (no kerning).
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

private:
	friend class BFontDefaults;

	// Constant-initialised, so the system fonts are usable from any static constructor.
	constexpr BFont(const char* family, const char* style, float size, uint16 face)
	    : fFamily{}, fStyle{}, fSize(size), fFace(face)
	{
		for (int i = 0; i < B_FONT_FAMILY_LENGTH && family[i] != '\0'; i++)
			fFamily[i] = family[i];
		for (int i = 0; i < B_FONT_STYLE_LENGTH && style[i] != '\0'; i++)
			fStyle[i] = style[i];
	}

	void _SetFace(uint16 face);

	font_family fFamily;
	font_style fStyle;
	float fSize;
	uint16 fFace;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif // _FONT_H
