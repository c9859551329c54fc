// BButton: a push button. A press followed by a release inside the button invokes it; while
// the pointer is held the button looks pressed only when the pointer is over it. Enter or
// space invoke a focused button, and Enter anywhere in the window invokes the window's
// default button, which draws a ring around itself inside its frame.
// Used on its window's thread, as every view.
#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

class BButton : public BControl
{
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
	        uint32 resizingMode = B_FOLLOW_LEFT_TOP,
	        uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE);
	BButton(const char* name, const char* label, BMessage* message,
	        uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE);
	BButton(const char* label, BMessage* message = NULL);
	~BButton() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;

	// Makes this the window's default button (or stops it being one).
	virtual void MakeDefault(bool flag);
	bool IsDefault() const { return fDefault; }

	void GetPreferredSize(float* width, float* height) override;
	BSize MaxSize() override;

private:
	bool fDefault;
};

#endif
