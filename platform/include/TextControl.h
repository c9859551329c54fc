// BTextControl: a label and a one-line text field, split at the divider. The field is a
// BTextView child (TextView()) that takes the focus and the keyboard navigation in the
// control's place; line breaks typed or pasted become spaces. Without a divider of its own
// (SetDivider, or half the width when built with a frame and a label) the label gets its
// width, and text controls under one parent line their fields up on the widest label. Each change
// of the text sends the modification message (if one is set); Enter sends the control's message
// when the text differs from what it was when the field took the focus or was last committed. A
// disabled control greys out, cannot be edited or focused, and sends nothing. Used on its window's
// thread, as every view.
#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>

class BTextView;

class BTextControl : public BControl
{
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
	             BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BTextControl(const char* name, const char* label, const char* initialText, BMessage* message,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float width, float height) override;
	void AttachedToWindow() override;

	virtual void SetText(const char* text);
	const char* Text() const;
	int32 TextLength() const;

	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

	virtual void SetAlignment(alignment label, alignment text);
	void GetAlignment(alignment* label, alignment* text) const;
	virtual void SetDivider(float position);
	float Divider() const { return fDivider; }

	void SetLabel(const char* label) override;
	void SetEnabled(bool enabled) override;

	BTextView* TextView() const { return fText; }

	void GetPreferredSize(float* width, float* height) override;

private:
	friend class TextInput;

	void _Init(const char* label, const char* initialText, uint32 flags);
	void _Layout();
	float _AutomaticDivider() const;
	BRect _FieldFrame() const;
	void _Modified();
	void _Commit();

	BTextView* fText;
	BMessage* fModificationMessage;
	alignment fLabelAlign;
	float fDivider;
	bool fDividerSet;
};

#endif
