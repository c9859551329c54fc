/*
 * Shows a modal alert with an optional icon, wrapped text and a row of up to three buttons, and
 * reports the index of the button picked. The constructor measures buttons and text, sizes the
 * window to fit and hands the finished lines to a content view that only paints them. A button's
 * message and a shortcut key both end in _Finish, which reports the choice once and then quits the
 * window. The answer reaches either a thread blocked in Go() or the target of an invoker. The
 * blocked thread shares a separate waiter record with the alert, because the window may be deleted
 * before that thread wakes.
 */
#include <Alert.h>

#include <Button.h>
#include <Invoker.h>
#include <Screen.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum
{
	kMsgAlertButton = '_ALB', // "index": a button was picked
};

constexpr float kStripWidth = 30; // the darker band behind the icon
constexpr float kTextLeft = 60;
constexpr float kInset = 10;
constexpr float kButtonSpacing = 8;
constexpr float kMinWidth = 310;
constexpr float kUsualButtonWidth = 75;

// A word wider than a line, broken between characters into pieces that fit, as a text
// view breaks a long path.
std::vector<std::string> Pieces(const std::string& word, float width, const BFont& font)
{
	std::vector<std::string> pieces;
	std::string piece;
	for (size_t i = 0; i < word.size();) {
		size_t next = i + 1;
		// Bytes of the form 10xxxxxx continue a UTF-8 character, so a piece never ends inside one.
		while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xc0) == 0x80)
			next++;
		std::string candidate = piece + word.substr(i, next - i);
		// A single character wider than the line still becomes a piece of its own; without the
		// empty test an empty piece would be pushed first.
		if (!piece.empty() && font.StringWidth(candidate.c_str()) > width) {
			pieces.push_back(piece);
			piece = word.substr(i, next - i);
		} else
			piece = candidate;
		i = next;
	}
	// The remainder is pushed unconditionally, so there is at least one piece; Wrap relies on that
	// for back() and end() - 1.
	pieces.push_back(piece);
	return pieces;
}

// Breaks text into lines no wider than width; newlines always break.
std::vector<std::string> Wrap(const std::string& text, float width, const BFont& font)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// The <= lets an empty text, or the end after a final newline, give one empty line: "a\n"
	// becomes "a" and "".
	while (start <= text.size()) {
		size_t end = text.find('\n', start);
		std::string paragraph =
		    text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		std::string line;
		size_t i = 0;
		while (i <= paragraph.size()) {
			size_t space = paragraph.find(' ', i);
			std::string word =
			    paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
			// The line in progress is closed first; all pieces but the last become full lines, and
			// the last one goes on as an ordinary word that later words may join.
			if (font.StringWidth(word.c_str()) > width) {
				std::vector<std::string> pieces = Pieces(word, width, font);
				if (!line.empty())
					lines.push_back(line);
				lines.insert(lines.end(), pieces.begin(), pieces.end() - 1);
				line.clear();
				word = pieces.back();
			}
			// Repeated spaces inside a line survive as empty words ("a  b" stays as it is), but a
			// leading space vanishes because an empty line takes the next word alone.
			std::string candidate = line.empty() ? word : line + " " + word;
			if (!line.empty() && font.StringWidth(candidate.c_str()) > width) {
				lines.push_back(line);
				line = word;
			} else
				line = candidate;
			if (space == std::string::npos)
				break;
			i = space + 1;
		}
		lines.push_back(line);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return lines;
}

} // namespace

// The icon band, the icon and the text; the buttons are its children.
class BAlert::ContentView : public BView
{
public:
	// The lines must already be wrapped for this frame's width; Draw neither wraps nor clips them
	// to the text column.
	ContentView(BRect frame, alert_type type, std::vector<std::string> lines)
	    : BView(frame, "content", B_FOLLOW_ALL, B_WILL_DRAW), fType(type), fLines(std::move(lines))
	{
		SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	}

	void Draw(BRect) override
	{
		rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
		if (fType != B_EMPTY_ALERT) {
			SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
			FillRect(BRect(0, 0, kStripWidth - 1, Bounds().bottom));
			// Both corners count, so the box is 32 by 32 pixels; it straddles the band's right
			// edge at x = 30.
			_DrawIcon(BRect(18, 8, 49, 39));
		}
		SetHighUIColor(B_PANEL_TEXT_COLOR);
		SetLowColor(panel);
		SetDrawingMode(B_OP_OVER);
		SetFont(be_plain_font);
		font_height height;
		GetFontHeight(&height);
		float lineHeight = ceilf(height.ascent + height.descent + height.leading);
		float left = fType == B_EMPTY_ALERT ? kInset : kTextLeft;
		// DrawString takes the baseline, so the first line sits one rounded ascent below the
		// inset. The line height is the constructor's formula; change both together or the text
		// runs into the buttons.
		float y = kInset + ceilf(height.ascent);
		for (const std::string& line : fLines) {
			DrawString(line.c_str(), BPoint(left, y));
			y += lineHeight;
		}
		SetDrawingMode(B_OP_COPY);
	}

private:
	void _DrawIcon(BRect box)
	{
		// For the box at 18, 8 the centre is 34, 24, and a radius of 15 reaches from 19 to 49
		// across.
		BPoint center(box.left + 16, box.top + 16);
		SetPenSize(1);
		switch (fType) {
		case B_INFO_ALERT:
			// A blue disc with a white "i".
			SetHighColor(40, 110, 200);
			FillEllipse(center, 15, 15);
			SetHighColor(255, 255, 255);
			FillRect(BRect(center.x - 2, center.y - 9, center.x + 1, center.y - 6));
			FillRect(BRect(center.x - 2, center.y - 3, center.x + 1, center.y + 9));
			break;
		case B_IDEA_ALERT:
			// A yellow bulb on a grey base.
			SetHighColor(250, 210, 50);
			FillEllipse(BPoint(center.x, center.y - 4), 12, 12);
			SetHighColor(120, 120, 120);
			FillRect(BRect(center.x - 5, center.y + 8, center.x + 4, center.y + 14));
			break;
		case B_WARNING_ALERT:
			// A yellow triangle with a dark "!".
			SetHighColor(250, 200, 30);
			FillTriangle(BPoint(center.x, box.top), BPoint(box.right, box.bottom),
			             BPoint(box.left, box.bottom));
			SetHighColor(40, 40, 40);
			FillRect(BRect(center.x - 1, center.y - 6, center.x + 1, center.y + 6));
			FillRect(BRect(center.x - 1, center.y + 9, center.x + 1, center.y + 11));
			break;
		case B_STOP_ALERT:
			// A red disc with a white bar.
			SetHighColor(210, 40, 40);
			FillEllipse(center, 15, 15);
			SetHighColor(255, 255, 255);
			FillRect(BRect(center.x - 9, center.y - 2, center.x + 9, center.y + 2));
			break;
		case B_EMPTY_ALERT:
			break;
		}
	}

	alert_type fType;
	std::vector<std::string> fLines;
};

// Sizes follow one another in a fixed order: the buttons decide the window's width, the width
// decides where the text wraps, and the number of lines decides the height.
BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2,
               const char* button3, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kMinWidth - 1, 99), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fText(text != nullptr ? text : ""), fType(type), fButtons{}, fShortcuts{}, fButtonCount(0),
      fContent(nullptr), fInvoker(nullptr), fFinished(false)
{
	const char* labels[3] = {button1, button2, button3};
	float widths[3] = {}, buttonHeight = 0, widest = 0;
	// The first null label ends the row, so button3 is ignored when button2 is null.
	for (int32 i = 0; i < 3 && labels[i] != nullptr; i++) {
		BMessage* message = new BMessage(kMsgAlertButton);
		message->AddInt32("index", i);
		std::string name = "button" + std::to_string(i);
		fButtons[i] = new BButton(BRect(0, 0, 10, 10), name.c_str(), labels[i], message);
		float w, h;
		fButtons[i]->GetPreferredSize(&w, &h);
		// View widths are right minus left, one less than the pixels covered: 74 here means 75
		// pixels.
		if (width == B_WIDTH_AS_USUAL)
			w = std::max(w, kUsualButtonWidth - 1);
		widths[i] = w;
		widest = std::max(widest, w);
		buttonHeight = std::max(buttonHeight, h);
		fButtonCount = i + 1;
	}
	float buttonsWidth = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		if (width == B_WIDTH_FROM_WIDEST)
			widths[i] = widest;
		buttonsWidth += widths[i] + 1 + (i > 0 ? kButtonSpacing : 0);
	}

	float left = type == B_EMPTY_ALERT ? kInset : kTextLeft;
	// Three buttons of 75 pixels take 75 + 83 + 83 = 241; with an icon that makes 60 + 241 + 10 =
	// 311, just over the minimum.
	float windowWidth = std::max(kMinWidth, left + buttonsWidth + kInset);
	std::vector<std::string> lines = Wrap(fText, windowWidth - left - kInset, *be_plain_font);
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float lineHeight = ceilf(metrics.ascent + metrics.descent + metrics.leading);
	float textBottom = kInset + lineHeight * (float)lines.size();
	if (type != B_EMPTY_ALERT)
		textBottom = std::max(textBottom, 40.0f); // below the icon
	float buttonTop = textBottom + 12;
	float windowHeight = buttonTop + buttonHeight + 1 + kInset;

	// Must come before Bounds() is read for the content view, which would otherwise get the
	// provisional size.
	ResizeTo(windowWidth - 1, windowHeight - 1);
	fContent = new ContentView(Bounds(), type, std::move(lines));
	AddChild(fContent);
	// Aligns the row to the right: its last pixel lies kInset from the window's edge.
	float x = windowWidth - kInset - buttonsWidth;
	for (int32 i = 0; i < fButtonCount; i++) {
		fButtons[i]->MoveTo(x, buttonTop);
		fButtons[i]->ResizeTo(widths[i], buttonHeight);
		fContent->AddChild(fButtons[i]);
		x += widths[i] + 1 + kButtonSpacing;
	}
	if (fButtonCount > 0)
		SetDefaultButton(fButtons[fButtonCount - 1]);
	// Escape picks the first button, but only when there is a choice; a lone button gets no
	// shortcut.
	if (fButtonCount > 1)
		fShortcuts[0] = B_ESCAPE;

	// Centred across, a little above the middle, as alerts sit.
	BRect screen = BScreen().Frame();
	MoveTo(screen.left + floorf((screen.Width() - windowWidth) / 2),
	       screen.top + floorf((screen.Height() - windowHeight) / 3));
}

// Frees the invoker and releases a thread still blocked in Go() when the alert goes without a
// pick; the result then keeps the value the waiter started with. After _Finish this merely repeats
// the signal.
BAlert::~BAlert()
{
	delete fInvoker;
	if (fWaiter != nullptr) {
		std::lock_guard<std::mutex> guard(fWaiter->lock);
		fWaiter->done = true;
		fWaiter->changed.notify_all();
	}
}

// An index without a button is ignored. A key of 0 removes the shortcut, since DispatchMessage
// skips zeros.
void BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < fButtonCount)
		fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < fButtonCount ? fShortcuts[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
	return index >= 0 && index < fButtonCount ? fButtons[index] : nullptr;
}

// Looks at keys before the normal dispatch, so a shortcut works whichever view has the focus. Only
// single-byte keys can match, and the comparison is exact: 'y' does not answer to 'Y'.
void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN) {
		const char* bytes = nullptr;
		if (message->FindString("bytes", &bytes) == B_OK && bytes != nullptr && bytes[0] != 0 &&
		    bytes[1] == 0) {
			for (int32 i = 0; i < fButtonCount; i++) {
				if (fShortcuts[i] != 0 && fShortcuts[i] == bytes[0]) {
					_Finish(i);
					return;
				}
			}
		}
	}
	BWindow::DispatchMessage(message, handler);
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kMsgAlertButton) {
		_Finish(message->GetInt32("index", -1));
		return;
	}
	BWindow::MessageReceived(message);
}

bool BAlert::QuitRequested()
{
	// Only the application's quitting asks: the alert has no close button.
	return true;
}

// Runs on the alert's own thread. The flag lets only the first pick count, and Quit() comes last
// because it deletes the window.
void BAlert::_Finish(int32 index)
{
	if (fFinished)
		return;
	fFinished = true;
	if (fInvoker != nullptr) {
		// "which" is added to a copy, leaving the invoker's own message unchanged; without a
		// message an empty one carries it.
		BMessage copy(fInvoker->Message() != nullptr ? *fInvoker->Message() : BMessage());
		copy.AddInt32("which", index);
		fInvoker->Messenger().SendMessage(&copy);
	}
	if (fWaiter != nullptr) {
		std::lock_guard<std::mutex> guard(fWaiter->lock);
		// Result and flag change under one lock, so a woken thread cannot see done with an old
		// result.
		fWaiter->result = index;
		fWaiter->done = true;
		fWaiter->changed.notify_all();
	}
	Quit();
}

// Shows the alert and blocks until it is answered or deleted. A calling window thread runs its
// window's nested loop meanwhile, so that window keeps drawing while its pointer and key input is
// dropped; other threads sleep on the condition.
int32 BAlert::Go()
{
	auto waiter = std::make_shared<Waiter>();
	// Set before Show(), which starts the alert's thread: a pick could come at once. The local
	// reference keeps the record alive after the alert is gone.
	fWaiter = waiter;
	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
	Show();
	// From here on the alert may be gone at any moment; only the waiter is ours.
	auto done = [&waiter] {
		std::lock_guard<std::mutex> guard(waiter->lock);
		return waiter->done;
	};
	if (caller != nullptr && caller != this) {
		caller->_WaitWhile(done, false);
	} else {
		std::unique_lock<std::mutex> guard(waiter->lock);
		// The predicate is tested before sleeping, so an answer given already is not missed, and
		// spurious wakeups go back to waiting.
		waiter->changed.wait(guard, [&waiter] { return waiter->done; });
	}
	std::lock_guard<std::mutex> guard(waiter->lock);
	return waiter->result;
}

// Returns at once; the pick arrives later as "which" in the invoker's message. The alert takes
// ownership of the invoker, so it must be allocated with new. With null the pick is not reported.
status_t BAlert::Go(BInvoker* invoker)
{
	fInvoker = invoker;
	Show();
	return B_OK;
}
