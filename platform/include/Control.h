// BControl: a view with a label, a value and an enabled state that sends its message to a
// target when the user acts on it. The control owns its message; its target defaults to its
// window when none was set by the time it is attached. A disabled control draws greyed,
// leaves the keyboard navigation and ignores pointer and keys, so it sends nothing.
// As every view, it is used on its window's thread (or with the window locked).
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <View.h>

#include <string>

enum
{
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1
};

class BControl : public BView, public BInvoker
{
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
	         uint32 resizingMode, uint32 flags);
	BControl(const char* name, const char* label, BMessage* message, uint32 flags);
	~BControl() override;

	void AttachedToWindow() override;
	void MakeFocus(bool focus = true) override;
	// Enter and space toggle the value and invoke; other keys go on to BView (Tab moves on).
	void KeyDown(const char* bytes, int32 numBytes) override;
	void WindowActivated(bool active) override;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }

	virtual void SetValue(int32 value);
	void SetValueNoUpdate(int32 value) { fValue = value; }
	int32 Value() const { return fValue; }

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// Sends a copy of the message with "when" (int64), "source" (pointer) and "be:value".
	status_t Invoke(BMessage* message = NULL) override;

	void GetPreferredSize(float* width, float* height) override;

protected:
	bool IsFocusChanging() const { return fFocusChanging; }
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool state) { fTracking = state; }

private:
	void _InitControl(const char* label);

	std::string fLabel;
	int32 fValue;
	bool fEnabled;
	bool fWantsNav; // was navigable before it was disabled
	bool fFocusChanging;
	bool fTracking;
};

#endif
