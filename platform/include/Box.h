// BBox: a frame around a group of views, with an optional label cut into its top edge in
// the bold font. The border is fancy (etched), plain (one line) or none.
// Used on its window's thread, as every view.
#ifndef _BOX_H
#define _BOX_H

#include <View.h>

#include <string>

class BBox : public BView
{
public:
	BBox(BRect frame, const char* name = NULL, uint32 resizingMode = B_FOLLOW_LEFT_TOP,
	     uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
	     border_style border = B_FANCY_BORDER);
	BBox(const char* name, uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
	     border_style border = B_FANCY_BORDER);
	~BBox() override;

	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;

	void SetLabel(const char* label);
	const char* Label() const { return fHasLabel ? fLabel.c_str() : NULL; }
	void SetBorder(border_style border);
	border_style Border() const { return fBorder; }

	// The part inside the border and below the label, in the box's coordinates.
	BRect InnerFrame();

private:
	void _Init(border_style border);
	// Top of the border line: through the middle of the label when there is one.
	float _BorderTop();

	std::string fLabel;
	bool fHasLabel;
	border_style fBorder;
};

#endif
