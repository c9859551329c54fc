// Colours, colour spaces, drawing modes and patterns of the Interface Kit.
//
// B_RGB32 and B_RGBA32 pixels are 32-bit little-endian 0xAARRGGBB values: in memory the
// bytes are blue, green, red, alpha. B_RGB32 ignores the alpha byte; B_TRANSPARENT_COLOR
// (and its B_RGB32 pixel B_TRANSPARENT_MAGIC_RGBA32) marks see-through pixels instead.
#ifndef WF_GRAPHICS_DEFS_H
#define WF_GRAPHICS_DEFS_H

#include <SupportDefs.h>

struct pattern
{
	uint8 data[8];
};

inline bool operator==(const pattern& a, const pattern& b)
{
	for (int i = 0; i < 8; i++) {
		if (a.data[i] != b.data[i])
			return false;
	}
	return true;
}
inline bool operator!=(const pattern& a, const pattern& b)
{
	return !(a == b);
}

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
inline constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};

struct rgb_color
{
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r;
		green = g;
		blue = b;
		alpha = a;
		return *this;
	}
	bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue &&
		       alpha == other.alpha;
	}
	bool operator!=(const rgb_color& other) const { return !(*this == other); }
	// Perceived brightness, 0..255.
	int32 Brightness() const { return ((int32)red * 41 + (int32)green * 187 + blue * 28) >> 8; }
	bool IsLight() const { return Brightness() >= 127; }
	bool IsDark() const { return Brightness() < 127; }
};

inline constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	return rgb_color{red, green, blue, alpha};
}

inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};
inline constexpr uint8 B_TRANSPARENT_8_BIT = 0xff;
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
inline constexpr uint16 B_TRANSPARENT_MAGIC_RGBA15 = 0x39ce;
inline constexpr uint16 B_TRANSPARENT_MAGIC_RGBA15_BIG = 0xce39;
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32_BIG = 0x77747700;

enum color_space
{
	B_NO_COLOR_SPACE = 0x0000,

	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_RGB24 = 0x0003,
	B_RGB16 = 0x0005,
	B_RGB15 = 0x0010,
	B_RGBA15 = 0x2010,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001,

	B_RGB32_BIG = 0x1008,
	B_RGBA32_BIG = 0x3008,
	B_RGB24_BIG = 0x1003,
	B_RGB16_BIG = 0x1005,
	B_RGB15_BIG = 0x1010,
	B_RGBA15_BIG = 0x3010,

	B_RGB32_LITTLE = B_RGB32,
	B_RGBA32_LITTLE = B_RGBA32,
	B_RGB24_LITTLE = B_RGB24,
	B_RGB16_LITTLE = B_RGB16,
	B_RGB15_LITTLE = B_RGB15,
	B_RGBA15_LITTLE = B_RGBA15,
};

// Bytes of one pixel (pixelChunk), row alignment in bytes and pixels per chunk.
// B_BAD_VALUE for a colour space this platform does not know.
status_t get_pixel_size_for(color_space space, size_t* pixelChunk, size_t* rowAlignment,
                            size_t* pixelsPerChunk);

enum drawing_mode
{
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA,
};

enum source_alpha
{
	B_PIXEL_ALPHA = 0,
	B_CONSTANT_ALPHA,
};

enum alpha_function
{
	B_ALPHA_OVERLAY = 0,
	B_ALPHA_COMPOSITE,
	B_ALPHA_COMPOSITE_SOURCE_IN,
	B_ALPHA_COMPOSITE_SOURCE_OUT,
	B_ALPHA_COMPOSITE_SOURCE_ATOP,
	B_ALPHA_COMPOSITE_DESTINATION_OVER,
	B_ALPHA_COMPOSITE_DESTINATION_IN,
	B_ALPHA_COMPOSITE_DESTINATION_OUT,
	B_ALPHA_COMPOSITE_DESTINATION_ATOP,
	B_ALPHA_COMPOSITE_XOR,
	B_ALPHA_COMPOSITE_CLEAR,
	B_ALPHA_COMPOSITE_DIFFERENCE,
	B_ALPHA_COMPOSITE_LIGHTEN,
	B_ALPHA_COMPOSITE_DARKEN,
};

// Which screen: there is one, B_MAIN_SCREEN_ID.
struct screen_id
{
	int32 id;
	bool operator==(const screen_id& other) const { return id == other.id; }
	bool operator!=(const screen_id& other) const { return id != other.id; }
};

inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

#endif
