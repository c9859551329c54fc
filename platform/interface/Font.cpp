/*
 * Holds a font as family, style, size and face, and asks FontEngine which fonts exist and how
 * large their text is. The three global fonts point at constants built at compile time, so static
 * objects elsewhere can use them before main. Names are stored in fixed arrays through CopyName(),
 * and a change of face goes through _SetFace(), which also looks for a style to match.
 */
#include <Font.h>

#include "host/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Cuts the name to fit and ends it with a zero byte: with a capacity of 4, "Bold" becomes "Bol".
// The capacity must be at least 1, as 0 would wrap around.
void CopyName(char* to, const char* from, size_t capacity)
{
	size_t length = strnlen(from, capacity - 1);
	memcpy(to, from, length);
	to[length] = '\0';
}

} // namespace

class BFontDefaults
{
public:
	static constexpr BFont kPlain{"DejaVu Sans", "Book", 12, B_REGULAR_FACE};
	static constexpr BFont kBold{"DejaVu Sans", "Bold", 12, B_BOLD_FACE};
	static constexpr BFont kFixed{"DejaVu Sans Mono", "Book", 12, B_REGULAR_FACE};
};

const BFont* be_plain_font = &BFontDefaults::kPlain;
const BFont* be_bold_font = &BFontDefaults::kBold;
const BFont* be_fixed_font = &BFontDefaults::kFixed;

BFont::BFont() : BFont(BFontDefaults::kPlain)
{
}

BFont::BFont(const BFont& font)
{
	*this = font;
}

// Starts as the plain font, which is what a null pointer leaves.
BFont::BFont(const BFont* font) : BFont()
{
	if (font != nullptr)
		*this = *font;
}

BFont& BFont::operator=(const BFont& font)
{
	// memcpy() must not be given overlapping ranges, so assigning a font to itself is kept out.
	if (this != &font) {
		memcpy(fFamily, font.fFamily, sizeof(fFamily));
		memcpy(fStyle, font.fStyle, sizeof(fStyle));
		fSize = font.fSize;
		fFace = font.fFace;
	}
	return *this;
}

bool BFont::operator==(const BFont& font) const
{
	return strcmp(fFamily, font.fFamily) == 0 && strcmp(fStyle, font.fStyle) == 0 &&
	       fSize == font.fSize && fFace == font.fFace;
}

bool BFont::operator!=(const BFont& font) const
{
	return !(*this == font);
}

// Changes nothing unless the engine knows the combination.
status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
	if (family == nullptr) {
		// Another style of the same family.
		if (style == nullptr || !FontEngine::Default().HasFamily(fFamily, style))
			return B_NAME_NOT_FOUND;
		CopyName(fStyle, style, sizeof(fStyle));
		return B_OK;
	}
	if (!FontEngine::Default().HasFamily(family, style))
		return B_NAME_NOT_FOUND;
	// The family is stored first because _SetFace() looks up the style in fFamily. Without a style
	// name, the current face chooses one from the new family.
	CopyName(fFamily, family, sizeof(fFamily));
	if (style != nullptr && style[0] != '\0')
		CopyName(fStyle, style, sizeof(fStyle));
	else
		_SetFace(fFace);
	return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != nullptr)
		memcpy(*family, fFamily, sizeof(fFamily));
	if (style != nullptr)
		memcpy(*style, fStyle, sizeof(fStyle));
}

void BFont::SetSize(float size)
{
	// NaN and infinity leave the old size; other values are limited, so -3 becomes 0 and 20000
	// becomes 10000.
	if (!std::isfinite(size))
		return;
	fSize = std::clamp(size, 0.0f, 10000.0f);
}

float BFont::Size() const
{
	return fSize;
}

void BFont::SetFace(uint16 face)
{
	_SetFace(face);
}

uint16 BFont::Face() const
{
	return fFace;
}

// The style name changes only if the engine finds one for the face, but the face is recorded
// either way. A face of 0 is stored as B_REGULAR_FACE.
void BFont::_SetFace(uint16 face)
{
	std::string style;
	if (FontEngine::Default().StyleForFace(fFamily, face, &style))
		CopyName(fStyle, style.c_str(), sizeof(fStyle));
	fFace = face == 0 ? (uint16)B_REGULAR_FACE : face;
}

void BFont::GetHeight(font_height* height) const
{
	FontEngine::Default().GetHeight(*this, height);
}

float BFont::StringWidth(const char* string) const
{
	if (string == nullptr)
		return 0;
	return FontEngine::Default().StringWidth(*this, string, (int32)strlen(string));
}

float BFont::StringWidth(const char* string, int32 length) const
{
	if (string == nullptr || length <= 0)
		return 0;
	// The length counts bytes and the string may end sooner: "abc" with a length of 10 measures 3
	// bytes.
	return FontEngine::Default().StringWidth(*this, string, (int32)strnlen(string, length));
}
