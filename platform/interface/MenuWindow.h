// Private to the kits: the borderless window an open menu shows in. It holds a copy of the
// menu's items taken when it opens (labels, marks, messages, targets), so it never touches
// the BMenu, which stays with its own thread. It places itself inside the screen, takes
// pointer and key input (its own, and what menu_tracking forwards from other windows),
// and closes once: on a choice, on Escape, on a click outside, when another menu opens, or
// when it loses the focus (the user turned to another application).
// On closing it reports to the menu bar it hangs from (kMsgMenuDone), or, for a pop-up,
// sends the chosen item's message itself, tells a waiting Go, and deletes an adopted pop-up.
#ifndef WF_INTERFACE_MENU_WINDOW_H
#define WF_INTERFACE_MENU_WINDOW_H

#include <Messenger.h>
#include <Window.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BMenu;
class BPopUpMenu;
class BView;

namespace wf {

// What a waiting Go learns when the menu closes.
struct MenuOutcome
{
	std::mutex lock;
	std::condition_variable changed;
	bool done = false;
	int32 chosen = -1;
};

class MenuWindow : public BWindow
{
public:
	struct Options
	{
		BWindow* ownerWindow = nullptr; // compared only
		const BView* ownerBar = nullptr;
		BMessenger bar;              // told when the menu closes; unset for pop-ups
		bool deliver = true;         // pop-ups: send the chosen item's message
		BPopUpMenu* adopt = nullptr; // pop-ups: deleted once the menu has closed
		std::shared_ptr<MenuOutcome> outcome;
		bool buttonHeld = false;  // opened by a press that is still down
		BMessenger defaultTarget; // pop-ups: for items without a target
	};

	// Opens a window for menu with its top-left corner at where (screen coordinates),
	// moved as far as needed to stay on the screen. Returns the window (it runs and deletes
	// itself) or null when the menu has no items.
	static MenuWindow* Open(BMenu* menu, BPoint where, const Options& options);

	~MenuWindow() override;

	void MessageReceived(BMessage* message) override;
	void WindowActivated(bool active) override;
	bool QuitRequested() override;

	// Draws one row of a column menu into view, in frame (view coordinates).
	static void DrawRow(BView* view, BRect frame, const char* label, const char* shortcut,
	                    bool separator, bool marked, bool enabled, bool submenu, bool highlighted);
	// The size of a row (as BRect width and height) for a label and a shortcut label.
	static void RowSize(const char* label, const char* shortcut, bool separator, float* width,
	                    float* height);

	// From the view inside, in window coordinates.
	void _Pointer(uint32 what, BPoint where, uint32 buttons);
	void _Key(const char* bytes);

private:
	struct Row
	{
		std::string label;
		std::string shortcut;
		bool separator = false;
		bool marked = false;
		bool enabled = false;
		bool submenu = false;
		BRect frame;
		std::unique_ptr<BMessage> message;
		BMessenger target;
		const void* source = nullptr;
	};
	class RowsView;

	MenuWindow(BRect frame, const char* title, const Options& options);

	int32 _RowAt(BPoint where) const;
	void _Highlight(int32 index);
	void _Step(int32 direction);
	// Reports the outcome once, then quits.
	void _Finish(int32 chosen);
	void _Report(int32 chosen);

	Options fOptions;
	const void* fMenu; // compared only
	std::vector<Row> fRows;
	RowsView* fView;
	int32 fHighlight;
	bool fButtonHeld; // the opening press has not been released yet
	bool fMoved;      // the pointer moved over the menu since it opened
	bool fFinished;
};

} // namespace wf

#endif
