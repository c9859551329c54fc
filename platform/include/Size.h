// BSize: a width and a height, as layouts use them. Like BRect, a width of w means w + 1
// pixels; B_SIZE_UNSET marks a size that was not given.
#ifndef WF_SIZE_H
#define WF_SIZE_H

#include <SupportDefs.h>

#define B_SIZE_UNSET (-2.0f)
#define B_SIZE_UNLIMITED (1024.0f * 1024 * 1024)

class BSize
{
public:
	float width;
	float height;

	constexpr BSize() : width(B_SIZE_UNSET), height(B_SIZE_UNSET) {}
	constexpr BSize(float width, float height) : width(width), height(height) {}

	float Width() const { return width; }
	float Height() const { return height; }
	void Set(float w, float h)
	{
		width = w;
		height = h;
	}
	void SetWidth(float w) { width = w; }
	void SetHeight(float h) { height = h; }
	int32 IntegerWidth() const { return (int32)width; }
	int32 IntegerHeight() const { return (int32)height; }
	bool IsWidthSet() const { return width != B_SIZE_UNSET; }
	bool IsHeightSet() const { return height != B_SIZE_UNSET; }

	bool operator==(const BSize& other) const
	{
		return width == other.width && height == other.height;
	}
	bool operator!=(const BSize& other) const { return !(*this == other); }
};

#endif
