#include "host/FontEngine.h"

#include <Font.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Bounds on the caches; past them a cache starts again empty. Enough for every glyph of
// a few scripts at a few sizes.
constexpr size_t kMaxGlyphs = 16384;
// Large sizes make large glyphs: the cache also starts again past this many pixel bytes.
constexpr size_t kMaxGlyphBytes = 32 * 1024 * 1024;
constexpr size_t kMaxCharacters = 65536;
constexpr uint32 kReplacement = 0xfffd;

struct Face
{
	std::string file;
	int index;
	FT_Face face;
	int32 size; // 26.6 points currently set, or -1
};

struct Style
{
	std::string family;
	std::string style;
	int32 face;           // index into fFaces, or -1 when nothing matched
	FcFontSet* fallbacks; // fontconfig's order of preference, made on first need
	bool fallbacksMade;
	// The faces earlier fallbacks came from, asked first: a text's characters then come from
	// one font, and fontconfig need not start again for each.
	std::vector<int32> fallbackFaces;
};

struct Glyph
{
	GlyphImage image;
	float advance;
	std::vector<uint8> pixels;
	bool rendered; // image and pixels hold the glyph, not only its advance
};

struct Character
{
	int32 face;
	uint32 index;
};

int32 SizeKey(float size)
{
	if (!(size > 0))
		return 0;
	return (int32)std::lround(std::min(size, 10000.0f) * 64);
}

// Whether any of the pattern's values of object (FC_FAMILY, FC_STYLE) is value, ignoring case.
bool HasValue(FcPattern* pattern, const char* object, const char* value)
{
	FcChar8* name;
	for (int i = 0; FcPatternGetString(pattern, object, i, &name) == FcResultMatch; i++) {
		if (strcasecmp(reinterpret_cast<const char*>(name), value) == 0)
			return true;
	}
	return false;
}

} // namespace

int32 DecodeUtf8(const char* text, int32 length, uint32* codepoint)
{
	const uint8* bytes = reinterpret_cast<const uint8*>(text);
	uint8 first = bytes[0];
	if (first < 0x80) {
		*codepoint = first;
		return 1;
	}
	int32 count;
	uint32 value;
	uint32 minimum;
	if ((first & 0xe0) == 0xc0) {
		count = 2;
		value = first & 0x1f;
		minimum = 0x80;
	} else if ((first & 0xf0) == 0xe0) {
		count = 3;
		value = first & 0x0f;
		minimum = 0x800;
	} else if ((first & 0xf8) == 0xf0) {
		count = 4;
		value = first & 0x07;
		minimum = 0x10000;
	} else {
		*codepoint = kReplacement;
		return 1;
	}
	if (count > length) {
		*codepoint = kReplacement;
		return 1;
	}
	for (int32 i = 1; i < count; i++) {
		if ((bytes[i] & 0xc0) != 0x80) {
			*codepoint = kReplacement;
			return 1;
		}
		value = (value << 6) | (bytes[i] & 0x3f);
	}
	if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
		*codepoint = kReplacement;
		return 1;
	}
	*codepoint = value;
	return count;
}

class FontEngine::Impl
{
public:
	Impl();
	~Impl();

	std::mutex fLock;
	bool fUsable;
	FT_Library fLibrary;
	FcConfig* fConfig;
	bool fConfigTried;
	std::vector<Face> fFaces;
	std::vector<std::unique_ptr<Style>> fStyles;
	std::unordered_map<uint64, Character> fCharacters;
	std::unordered_map<uint64, Glyph> fGlyphs;
	size_t fGlyphBytes = 0;

	// fontconfig, started on first need: reading its configuration and font list takes
	// milliseconds. Null when it cannot start.
	FcConfig* Config();
	// Stops fontconfig and drops the styles' fallback lists. Its configuration and the font
	// caches it maps hold about half a megabyte, which the faces it found do not need.
	void ReleaseConfig();
	// The face of a standard font, opened from its file on first need without fontconfig;
	// -1 when family and style are not a standard font's, or its file is not there.
	int32 StandardFace(const char* family, const char* style);
	FcPattern* Match(const char* family, const char* style);
	// The best scalable font for pattern, which it destroys; null when there is none.
	FcPattern* MatchScalable(FcPattern* pattern);
	int32 FaceFor(FcPattern* pattern);
	int32 StyleFor(const BFont& font);
	Character CharacterFor(int32 style, uint32 codepoint);
	// With `image` false only the advance is sure to be there.
	const Glyph* GlyphFor(int32 face, int32 size, uint32 index, bool image);
	float Walk(const BFont& font, const char* utf8, int32 length, GlyphVisitor visitor,
	           void* context);
};

FontEngine::Impl::Impl() : fUsable(false), fLibrary(nullptr), fConfig(nullptr), fConfigTried(false)
{
	if (FT_Init_FreeType(&fLibrary) != 0) {
		fLibrary = nullptr;
		return;
	}
	fUsable = true;
}

FcConfig* FontEngine::Impl::Config()
{
	if (!fConfigTried) {
		fConfigTried = true;
		fConfig = FcInitLoadConfigAndFonts();
	}
	return fConfig;
}

void FontEngine::Impl::ReleaseConfig()
{
	if (fConfig == nullptr)
		return;
	for (auto& style : fStyles) {
		if (style->fallbacks != nullptr)
			FcFontSetDestroy(style->fallbacks);
		style->fallbacks = nullptr;
		style->fallbacksMade = false;
	}
	FcConfigDestroy(fConfig);
	fConfig = nullptr;
	fConfigTried = false;
}

namespace {

struct StandardFont
{
	const char* family;
	const char* style;
	const char* file;
};

// The families and styles of be_plain_font, be_bold_font and be_fixed_font, in the files
// fonts-dejavu-core installs. fontconfig resolves them to these files too; asking it costs
// the first frame several milliseconds, most of them parsing its configuration.
const StandardFont kStandardFonts[] = {
    {"DejaVu Sans", "Book", "DejaVuSans.ttf"},
    {"DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf"},
    {"DejaVu Sans Mono", "Book", "DejaVuSansMono.ttf"},
};
const char* const kStandardFolders[] = {"/usr/share/fonts/truetype/dejavu/",
                                        "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/"};

} // namespace

int32 FontEngine::Impl::StandardFace(const char* family, const char* style)
{
	for (const StandardFont& standard : kStandardFonts) {
		if (strcasecmp(family, standard.family) != 0 || strcasecmp(style, standard.style) != 0)
			continue;
		for (const char* folder : kStandardFolders) {
			const std::string file = std::string(folder) + standard.file;
			for (size_t i = 0; i < fFaces.size(); i++) {
				if (fFaces[i].file == file)
					return (int32)i;
			}
			FT_Face face;
			if (FT_New_Face(fLibrary, file.c_str(), 0, &face) != 0)
				continue;
			// Only the face asked for counts, not another that took its file name.
			if (face->family_name == nullptr || face->style_name == nullptr ||
			    strcmp(face->family_name, standard.family) != 0 ||
			    strcmp(face->style_name, standard.style) != 0 || !FT_IS_SCALABLE(face)) {
				FT_Done_Face(face);
				continue;
			}
			fFaces.push_back(Face{file, 0, face, -1});
			return (int32)fFaces.size() - 1;
		}
		return -1;
	}
	return -1;
}

FontEngine::Impl::~Impl()
{
	for (auto& style : fStyles) {
		if (style->fallbacks != nullptr)
			FcFontSetDestroy(style->fallbacks);
	}
	for (Face& face : fFaces)
		FT_Done_Face(face.face);
	if (fLibrary != nullptr)
		FT_Done_FreeType(fLibrary);
	if (fConfig != nullptr)
		FcConfigDestroy(fConfig);
}

FcPattern* FontEngine::Impl::Match(const char* family, const char* style)
{
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return nullptr;
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	if (style != nullptr && style[0] != '\0')
		FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
	return MatchScalable(pattern);
}

FcPattern* FontEngine::Impl::MatchScalable(FcPattern* pattern)
{
	FcConfig* config = Config();
	if (config == nullptr) {
		FcPatternDestroy(pattern);
		return nullptr;
	}
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	FcConfigSubstitute(config, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(config, pattern, &result);
	FcPatternDestroy(pattern);
	return match;
}

int32 FontEngine::Impl::FaceFor(FcPattern* pattern)
{
	FcChar8* file = nullptr;
	int index = 0;
	if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
		return -1;
	FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
	for (size_t i = 0; i < fFaces.size(); i++) {
		if (fFaces[i].index == index && fFaces[i].file == reinterpret_cast<const char*>(file))
			return (int32)i;
	}
	FT_Face face;
	if (FT_New_Face(fLibrary, reinterpret_cast<const char*>(file), index, &face) != 0)
		return -1;
	if (!FT_IS_SCALABLE(face) || FT_HAS_COLOR(face)) {
		FT_Done_Face(face);
		return -1;
	}
	fFaces.push_back(Face{reinterpret_cast<const char*>(file), index, face, -1});
	return (int32)fFaces.size() - 1;
}

int32 FontEngine::Impl::StyleFor(const BFont& font)
{
	font_family family;
	font_style style;
	font.GetFamilyAndStyle(&family, &style);
	for (size_t i = 0; i < fStyles.size(); i++) {
		if (fStyles[i]->family == family && fStyles[i]->style == style)
			return (int32)i;
	}
	auto entry = std::make_unique<Style>();
	entry->family = family;
	entry->style = style;
	entry->fallbacks = nullptr;
	entry->fallbacksMade = false;
	entry->face = StandardFace(family, style);
	if (entry->face < 0) {
		if (FcPattern* match = Match(family, style)) {
			entry->face = FaceFor(match);
			FcPatternDestroy(match);
		}
	}
	fStyles.push_back(std::move(entry));
	return (int32)fStyles.size() - 1;
}

Character FontEngine::Impl::CharacterFor(int32 styleIndex, uint32 codepoint)
{
	uint64 key = ((uint64)styleIndex << 32) | codepoint;
	auto found = fCharacters.find(key);
	if (found != fCharacters.end())
		return found->second;

	Style& style = *fStyles[styleIndex];
	Character character{style.face, 0};
	if (style.face >= 0)
		character.index = FT_Get_Char_Index(fFaces[style.face].face, codepoint);
	if (character.index == 0 && codepoint >= 0x20) {
		for (int32 face : style.fallbackFaces) {
			uint32 index = FT_Get_Char_Index(fFaces[face].face, codepoint);
			if (index != 0) {
				character = Character{face, index};
				break;
			}
		}
	}
	if (character.index == 0 && codepoint >= 0x20) {
		if (!style.fallbacksMade) {
			style.fallbacksMade = true;
			FcConfig* config = Config();
			FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
			if (pattern != nullptr) {
				FcPatternAddString(pattern, FC_FAMILY,
				                   reinterpret_cast<const FcChar8*>(style.family.c_str()));
				FcPatternAddString(pattern, FC_STYLE,
				                   reinterpret_cast<const FcChar8*>(style.style.c_str()));
				FcConfigSubstitute(config, pattern, FcMatchPattern);
				FcDefaultSubstitute(pattern);
				FcResult result;
				style.fallbacks = FcFontSort(config, pattern, FcFalse, nullptr, &result);
				FcPatternDestroy(pattern);
			}
		}
		for (int i = 0; style.fallbacks != nullptr && i < style.fallbacks->nfont; i++) {
			FcPattern* candidate = style.fallbacks->fonts[i];
			FcCharSet* charset = nullptr;
			FcBool color = FcFalse, scalable = FcTrue;
			if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch ||
			    !FcCharSetHasChar(charset, codepoint))
				continue;
			FcPatternGetBool(candidate, FC_COLOR, 0, &color);
			FcPatternGetBool(candidate, FC_SCALABLE, 0, &scalable);
			if (color || !scalable)
				continue;
			int32 face = FaceFor(candidate);
			if (face < 0)
				continue;
			uint32 index = FT_Get_Char_Index(fFaces[face].face, codepoint);
			if (index != 0) {
				character = Character{face, index};
				if (std::find(style.fallbackFaces.begin(), style.fallbackFaces.end(), face) ==
				    style.fallbackFaces.end())
					style.fallbackFaces.push_back(face);
				break;
			}
		}
	}
	if (fCharacters.size() >= kMaxCharacters)
		fCharacters.clear();
	fCharacters.emplace(key, character);
	return character;
}

const Glyph* FontEngine::Impl::GlyphFor(int32 faceIndex, int32 size, uint32 index, bool image)
{
	uint64 key = ((uint64)faceIndex << 52) | ((uint64)size << 32) | index;
	auto found = fGlyphs.find(key);
	if (found != fGlyphs.end()) {
		if (found->second.rendered || !image)
			return &found->second;
		fGlyphs.erase(found);
	}

	Face& face = fFaces[faceIndex];
	if (face.size != size) {
		if (FT_Set_Char_Size(face.face, 0, size, 72, 72) != 0)
			return nullptr;
		face.size = size;
	}
	Glyph glyph{};
	glyph.rendered = image;
	// A width needs only the advance, which hinting leaves alone: loaded unhinted, the
	// auto-hinter's start on a face (a few hundred glyphs loaded to take its measures) waits
	// until the face's first text is drawn, on the window's thread, rather than holding up
	// the building of the first window's views.
	if (FT_Load_Glyph(face.face, index, image ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING) == 0) {
		FT_GlyphSlot slot = face.face->glyph;
		// The unhinted advance keeps widths additive and proportional to the size.
		glyph.advance = slot->linearHoriAdvance / 65536.0f;
		if (image && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
		    slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
			const FT_Bitmap& bitmap = slot->bitmap;
			glyph.image.left = slot->bitmap_left;
			glyph.image.top = slot->bitmap_top;
			glyph.image.width = (int32)bitmap.width;
			glyph.image.rows = (int32)bitmap.rows;
			glyph.image.pitch = (int32)bitmap.width;
			glyph.pixels.resize((size_t)bitmap.width * bitmap.rows);
			for (unsigned int row = 0; row < bitmap.rows; row++) {
				const uint8* from =
				    bitmap.pitch >= 0
				        ? bitmap.buffer + (size_t)row * bitmap.pitch
				        : bitmap.buffer + (size_t)(bitmap.rows - 1 - row) * -bitmap.pitch;
				if (bitmap.width > 0)
					memcpy(glyph.pixels.data() + (size_t)row * bitmap.width, from, bitmap.width);
			}
		}
	}
	if (fGlyphs.size() >= kMaxGlyphs || fGlyphBytes + glyph.pixels.size() > kMaxGlyphBytes) {
		fGlyphs.clear();
		fGlyphBytes = 0;
	}
	fGlyphBytes += glyph.pixels.size();
	Glyph& stored = fGlyphs.emplace(key, std::move(glyph)).first->second;
	stored.image.pixels = stored.pixels.data();
	return &stored;
}

float FontEngine::Impl::Walk(const BFont& font, const char* utf8, int32 length,
                             GlyphVisitor visitor, void* context)
{
	if (!fUsable || utf8 == nullptr || length <= 0)
		return 0;
	int32 size = SizeKey(font.Size());
	if (size == 0)
		return 0;
	int32 style = StyleFor(font);
	if (fStyles[style]->face < 0)
		return 0;
	float pen = 0;
	int32 offset = 0;
	while (offset < length) {
		if (utf8[offset] == '\0')
			break;
		uint32 codepoint;
		offset += DecodeUtf8(utf8 + offset, length - offset, &codepoint);
		Character character = CharacterFor(style, codepoint);
		const Glyph* glyph = GlyphFor(character.face, size, character.index, visitor != nullptr);
		if (glyph == nullptr)
			continue;
		if (visitor != nullptr)
			visitor(context, glyph->image, pen);
		pen += glyph->advance;
	}
	return pen;
}

FontEngine& FontEngine::Default()
{
	// Never destroyed: window threads may still measure text while the process exits.
	static FontEngine* engine = new FontEngine();
	return *engine;
}

FontEngine::FontEngine() : fImpl(new Impl())
{
}

FontEngine::~FontEngine()
{
	delete fImpl;
}

bool FontEngine::IsUsable()
{
	std::lock_guard<std::mutex> lock(fImpl->fLock);
	return fImpl->fUsable;
}

bool FontEngine::HasFamily(const char* family, const char* style)
{
	if (family == nullptr)
		return false;
	std::lock_guard<std::mutex> lock(fImpl->fLock);
	if (!fImpl->fUsable)
		return false;
	if (style != nullptr && style[0] != '\0' && fImpl->StandardFace(family, style) >= 0)
		return true;
	FcPattern* match = fImpl->Match(family, style);
	if (match == nullptr)
		return false;
	// fontconfig always offers something; only the asked family (and style) counts.
	bool found = HasValue(match, FC_FAMILY, family) &&
	             (style == nullptr || style[0] == '\0' || HasValue(match, FC_STYLE, style));
	FcPatternDestroy(match);
	return found;
}

bool FontEngine::StyleForFace(const char* family, uint16 face, std::string* style)
{
	std::lock_guard<std::mutex> lock(fImpl->fLock);
	if (!fImpl->fUsable || family == nullptr)
		return false;
	// The standard families' plain and bold styles are known without fontconfig.
	const uint16 kOther = B_ITALIC_FACE | B_CONDENSED_FACE | B_HEAVY_FACE | B_LIGHT_FACE;
	if ((face & kOther) == 0) {
		const char* known = (face & B_BOLD_FACE) ? "Bold" : "Book";
		if (fImpl->StandardFace(family, known) >= 0) {
			*style = known;
			return true;
		}
	}
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return false;
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	int weight = FC_WEIGHT_REGULAR;
	if (face & B_BOLD_FACE)
		weight = FC_WEIGHT_BOLD;
	else if (face & B_HEAVY_FACE)
		weight = FC_WEIGHT_HEAVY;
	else if (face & B_LIGHT_FACE)
		weight = FC_WEIGHT_LIGHT;
	FcPatternAddInteger(pattern, FC_WEIGHT, weight);
	FcPatternAddInteger(pattern, FC_SLANT,
	                    (face & B_ITALIC_FACE) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
	FcPatternAddInteger(pattern, FC_WIDTH,
	                    (face & B_CONDENSED_FACE) ? FC_WIDTH_CONDENSED : FC_WIDTH_NORMAL);
	FcPattern* match = fImpl->MatchScalable(pattern);
	if (match == nullptr)
		return false;
	bool found = HasValue(match, FC_FAMILY, family);
	FcChar8* name;
	if (found && FcPatternGetString(match, FC_STYLE, 0, &name) == FcResultMatch)
		*style = reinterpret_cast<const char*>(name);
	else
		found = false;
	FcPatternDestroy(match);
	return found;
}

void FontEngine::GetHeight(const BFont& font, font_height* height)
{
	if (height == nullptr)
		return;
	*height = font_height{0, 0, 0};
	std::lock_guard<std::mutex> lock(fImpl->fLock);
	if (!fImpl->fUsable)
		return;
	int32 style = fImpl->StyleFor(font);
	int32 face = fImpl->fStyles[style]->face;
	if (face < 0)
		return;
	FT_Face ftFace = fImpl->fFaces[face].face;
	if (ftFace->units_per_EM == 0)
		return;
	float scale = SizeKey(font.Size()) / 64.0f / ftFace->units_per_EM;
	height->ascent = ftFace->ascender * scale;
	height->descent = -ftFace->descender * scale;
	height->leading =
	    std::max(0.0f, (ftFace->height - ftFace->ascender + ftFace->descender) * scale);
}

float FontEngine::StringWidth(const BFont& font, const char* utf8, int32 length)
{
	return VisitGlyphs(font, utf8, length, nullptr, nullptr);
}

float FontEngine::VisitGlyphs(const BFont& font, const char* utf8, int32 length,
                              GlyphVisitor visitor, void* context)
{
	std::lock_guard<std::mutex> lock(fImpl->fLock);
	// fontconfig started for this text's fallbacks stops with it; the faces found stay.
	const bool started = fImpl->fConfig == nullptr;
	float width = fImpl->Walk(font, utf8, length, visitor, context);
	if (started)
		fImpl->ReleaseConfig();
	return width;
}

bool FontEngine::FindGlyph(const BFont& font, uint32 codepoint, std::string* file, uint32* index)
{
	std::lock_guard<std::mutex> lock(fImpl->fLock);
	if (!fImpl->fUsable)
		return false;
	const bool started = fImpl->fConfig == nullptr;
	int32 style = fImpl->StyleFor(font);
	Character character{-1, 0};
	if (fImpl->fStyles[style]->face >= 0)
		character = fImpl->CharacterFor(style, codepoint);
	if (started)
		fImpl->ReleaseConfig();
	if (character.face < 0)
		return false;
	*file = fImpl->fFaces[character.face].file;
	*index = character.index;
	return true;
}

// fontconfig loses a few bytes once while it parses its configuration; that is not ours to
// mend, and without this every leak-checked program that draws text would fail.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n";
}
