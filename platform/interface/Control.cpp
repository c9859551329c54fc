/*
 * Holds what the controls share: label, value, enabled state, focus redraw and the sending of
 * messages. User input changes the value through SetValue and then calls Invoke, which sends a
 * copy of the message with the current value added. Setters return early when nothing changes and
 * redraw only inside a window.
 */
#include <Control.h>

#include <Message.h>
#include <OS.h>
#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, NULL)
{
	_InitControl(label);
}

BControl::BControl(const char* name, const char* label, BMessage* message, uint32 flags)
    : BView(name, flags), BInvoker(message, NULL)
{
	_InitControl(label);
}

BControl::~BControl()
{
}

void BControl::_InitControl(const char* label)
{
	fLabel = label != NULL ? label : "";
	fValue = B_CONTROL_OFF;
	fEnabled = true;
	fWantsNav = (Flags() & B_NAVIGABLE) != 0;
	fFocusChanging = false;
	fTracking = false;
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	SetLowUIColor(B_PANEL_BACKGROUND_COLOR);
	SetHighUIColor(B_CONTROL_TEXT_COLOR);
}

void BControl::AttachedToWindow()
{
	// A target chosen before attaching is kept; otherwise messages go to the window.
	if (!Messenger().IsValid())
		SetTarget(Window());
	BView::AttachedToWindow();
}

void BControl::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	// The focus mark comes and goes with the focus.
	fFocusChanging = true;
	BView::MakeFocus(focus);
	if (Window() != NULL)
		Invalidate();
	fFocusChanging = false;
}

void BControl::KeyDown(const char* bytes, int32 numBytes)
{
	// The default key action toggles the value before invoking, so the message carries the new
	// state. A disabled control consumes the key without acting.
	if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
		if (!fEnabled)
			return;
		SetValue(Value() != B_CONTROL_OFF ? B_CONTROL_OFF : B_CONTROL_ON);
		Invoke();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BControl::WindowActivated(bool active)
{
	// Only the focused control shows a mark that may depend on the window being active.
	if (IsFocus())
		Invalidate();
	BView::WindowActivated(active);
}

void BControl::SetLabel(const char* label)
{
	std::string text = label != NULL ? label : "";
	if (text == fLabel)
		return;
	fLabel = text;
	if (Window() != NULL)
		Invalidate();
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	if (Window() != NULL)
		Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// A disabled control cannot be reached by Tab; it keeps the wish to be navigable.
	if (fEnabled && fWantsNav)
		SetFlags(Flags() | B_NAVIGABLE);
	else if (!fEnabled) {
		// Read before the flag is cleared, so that enabling can restore it. A control that was not
		// navigable stays so after being disabled and enabled.
		fWantsNav = (Flags() & B_NAVIGABLE) != 0;
		SetFlags(Flags() & ~B_NAVIGABLE);
		if (IsFocus())
			MakeFocus(false);
	}
	if (Window() != NULL)
		Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
	// A notification without a message of its own (a slider without a modification
	// message) sends nothing rather than the control's main message.
	bool notify = false;
	InvokeKind(&notify);
	if (message == NULL && !notify)
		message = Message();
	if (message == NULL)
		return B_BAD_VALUE;
	// The fields go into a copy; added to the stored message they would pile up, with a second
	// "when" after the second call.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("be:value", fValue);
	return BInvoker::Invoke(&copy);
}

void BControl::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != NULL)
		*width = StringWidth(Label()) + 8;
	if (height != NULL)
		*height = fh.ascent + fh.descent + 6;
}
