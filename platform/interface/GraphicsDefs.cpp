/*
 * Tells how the pixels of a color space are packed in memory; for a space it does not list it
 * returns B_BAD_VALUE and writes nothing.
 */
#include <GraphicsDefs.h>

status_t get_pixel_size_for(color_space space, size_t* pixelChunk, size_t* rowAlignment,
                            size_t* pixelsPerChunk)
{
	size_t chunk = 0;
	size_t perChunk = 1;
	switch (space) {
	case B_RGB32:
	case B_RGBA32:
	case B_RGB32_BIG:
	case B_RGBA32_BIG:
		chunk = 4;
		break;
	case B_RGB24:
	case B_RGB24_BIG:
		chunk = 3;
		break;
	case B_RGB16:
	case B_RGB15:
	case B_RGBA15:
	case B_RGB16_BIG:
	case B_RGB15_BIG:
	case B_RGBA15_BIG:
		chunk = 2;
		break;
	case B_CMAP8:
	case B_GRAY8:
		chunk = 1;
		break;
	// Eight pixels share one byte.
	case B_GRAY1:
		chunk = 1;
		perChunk = 8;
		break;
	default:
		return B_BAD_VALUE;
	}
	if (pixelChunk != NULL)
		*pixelChunk = chunk;
	// Rows fill up to a multiple of 4 bytes: 10 pixels of B_RGB24 take 30, so 32.
	if (rowAlignment != NULL)
		*rowAlignment = 4;
	if (pixelsPerChunk != NULL)
		*pixelsPerChunk = perChunk;
	return B_OK;
}
