// BScrollView: a frame around a target view with scroll bars beside it. Made around the
// target's frame: the scroll view takes the target's place, grown by its border and the bars,
// and holds the target and the bars as children (the parent deletes them all). Wheel turns
// over the frame or the target go to the vertical bar. The border shows the keyboard
// navigation colour while the target has the focus. Used on its window's thread.
#ifndef _SCROLL_VIEW_H
#define _SCROLL_VIEW_H

#include <View.h>

class BScrollBar;

class BScrollView : public BView
{
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT_TOP,
	            uint32 flags = 0, bool horizontal = false, bool vertical = false,
	            border_style border = B_FANCY_BORDER);
	~BScrollView() override;

	void Draw(BRect updateRect) override;
	void MessageReceived(BMessage* message) override;
	void FrameResized(float width, float height) override;

	BScrollBar* ScrollBar(orientation direction) const;
	BView* Target() const { return fTarget; }
	border_style Border() const { return fBorder; }

private:
	static float _BorderSize(border_style border);

	BView* fTarget;
	BScrollBar* fVerticalBar;
	BScrollBar* fHorizontalBar;
	border_style fBorder;
};

#endif
