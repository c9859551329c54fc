// Media Kit definitions used for raw audio: the format a BSoundPlayer plays.
#ifndef _MEDIA_DEFS_H
#define _MEDIA_DEFS_H

#include <SupportDefs.h>

#include <cstddef>
#include <cstdint>

#ifndef B_MEDIA_ERROR_BASE
#define B_MEDIA_ERROR_BASE ((status_t)(INT32_MIN + 0x4000))
#endif

// The format asked of a node or player cannot be used.
#define B_MEDIA_BAD_FORMAT (B_MEDIA_ERROR_BASE + 0x104)

enum
{
	B_MEDIA_BIG_ENDIAN = 1,
	B_MEDIA_LITTLE_ENDIAN = 2,
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	B_MEDIA_HOST_ENDIAN = B_MEDIA_BIG_ENDIAN,
#else
	B_MEDIA_HOST_ENDIAN = B_MEDIA_LITTLE_ENDIAN,
#endif
};

struct media_raw_audio_format
{
	enum
	{
		B_AUDIO_FLOAT = 0x24,
		B_AUDIO_DOUBLE = 0x28,
		B_AUDIO_INT = 0x4,
		B_AUDIO_SHORT = 0x2,
		B_AUDIO_UCHAR = 0x11,
		B_AUDIO_CHAR = 0x1,
		B_AUDIO_SIZE_MASK = 0xf,
	};

	float frame_rate;
	uint32 channel_count;
	uint32 format;
	uint32 byte_order;
	size_t buffer_size;

	// Every field 0: "any".
	static media_raw_audio_format wildcard;
};

#endif
