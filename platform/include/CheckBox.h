// BCheckBox: a box with a check mark and a label to its right. A press and release inside
// toggles the value (B_CONTROL_ON / B_CONTROL_OFF) and invokes; so do space and Enter when
// it has the focus. Used on its window's thread, as every view.
#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <Control.h>

class BCheckBox : public BControl
{
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	          uint32 resizingMode = B_FOLLOW_LEFT_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BCheckBox(const char* name, const char* label, BMessage* message,
	          uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BCheckBox(const char* label, BMessage* message = NULL);
	~BCheckBox() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;

	void GetPreferredSize(float* width, float* height) override;
	BSize MaxSize() override;
	BAlignment LayoutAlignment() override;

private:
	BRect _BoxRect() const;

	bool fPressed; // the pointer is held over the box
};

#endif
