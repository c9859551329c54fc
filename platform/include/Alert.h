// BAlert: a small modal window with an icon for its type, a text and one to three buttons,
// the last of which is the default button (Enter). With more than one button, Escape picks
// the first. Buttons stand right-aligned in the order given; their indices count from 0.
// Go() shows the alert, waits until a button is picked and returns its index (-1 when the
// alert was closed otherwise, as when the application quits); the alert deletes itself
// then. Called on a window's thread, that window goes on drawing meanwhile, and messages
// that reach it wait until Go returns; its input is dropped, as a modal alert blocks it.
// Go(invoker) returns at once; the pick sends a copy of the invoker's message with "which"
// (int32) to its target, and the invoker is deleted with the alert.
#ifndef WF_ALERT_H
#define WF_ALERT_H

#include <Window.h>

#include <condition_variable>
#include <mutex>
#include <string>

class BButton;
class BInvoker;

enum alert_type
{
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

enum button_width
{
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

class BAlert : public BWindow
{
public:
	BAlert(const char* title, const char* text, const char* button1, const char* button2 = nullptr,
	       const char* button3 = nullptr, button_width width = B_WIDTH_AS_USUAL,
	       alert_type type = B_INFO_ALERT);
	~BAlert() override;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

	int32 Go();
	status_t Go(BInvoker* invoker);

	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;
	BButton* ButtonAt(int32 index) const;
	int32 CountButtons() const { return fButtonCount; }
	alert_type Type() const { return fType; }
	const char* Text() const { return fText.c_str(); }

private:
	class ContentView;
	struct Waiter
	{
		std::mutex lock;
		std::condition_variable changed;
		bool done = false;
		int32 result = -1;
	};

	void _Finish(int32 index);

	std::string fText;
	alert_type fType;
	BButton* fButtons[3];
	char fShortcuts[3];
	int32 fButtonCount;
	ContentView* fContent;
	std::shared_ptr<Waiter> fWaiter;
	BInvoker* fInvoker;
	bool fFinished;
};

#endif
