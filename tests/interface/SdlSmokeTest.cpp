// A real window through SDL2 on the X display that scripts/session-run starts (Xvfb): what the
// X server shows must match the same window drawn headless. Skipped without WF_TEST_DISPLAY.
#include <Font.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include "PngFile.h"
#include "PrivateXServer.h"
#include "TestDisplay.h"
#include "WindowTesting.h"
#include "XScreenshot.h"

#include "host/DisplayHeadless.h"
#include "host/DisplaySdl.h"
#include "interface/WindowPort.h"

#include <OS.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Message.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wf::testing {
namespace {

const BRect kFrame(120, 90, 319, 209);
// Apart from kFrame: ctest may run both tests at once on the same display.
const BRect kInputFrame(700, 400, 899, 519);

class ShapesView : public BView
{
public:
	ShapesView(BRect frame) : BView(frame, "shapes", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		SetViewColor(40, 44, 60);
	}

	void Draw(BRect) override
	{
		SetHighColor(230, 80, 60);
		FillRect(BRect(10, 10, 69, 49));
		SetHighColor(80, 200, 120);
		FillRoundRect(BRect(80, 10, 189, 49), 8, 8);
		SetHighColor(250, 250, 250);
		StrokeLine(BPoint(10, 60), BPoint(189, 60));
		BFont font(be_bold_font);
		font.SetSize(16);
		SetFont(&font);
		SetHighColor(255, 220, 90);
		DrawString("Wrenfold ▶ ♪", BPoint(12, 95));
		SetHighColor(mark);
		FillRect(markRect);
	}

	static constexpr BRect kMark = BRect(150, 70, 169, 79);
	static constexpr rgb_color kChangedMark = {250, 0, 200, 255};
	rgb_color mark = {40, 44, 60, 255};
	BRect markRect = kMark;
};

class SmokeWindow : public BWindow
{
public:
	SmokeWindow(std::atomic<bool>* deleted)
	    : BWindow(kFrame, "smoke", B_TITLED_WINDOW, B_NOT_RESIZABLE), fDeleted(deleted)
	{
		AddChild(new ShapesView(Bounds()));
	}

	~SmokeWindow() override { *fDeleted = true; }

private:
	std::atomic<bool>* fDeleted;
};

void CloseAndWait(BWindow* window, std::atomic<bool>& deleted, DisplayServer* pump)
{
	if (window->Lock())
		window->Quit();
	bigtime_t limit = system_time() + 10000000;
	while (!deleted && system_time() < limit)
		pump->Pump(1000);
}

// The SDL display server on the test display for one test; the headless one comes back
// after it. Skipped where there is no test display.
class SdlSmoke : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fDisplay = TestDisplayName();
		if (fDisplay == nullptr)
			GTEST_SKIP() << "no test display (run through scripts/session-run)";
		fSdl = InstallSdlOnTestDisplay(fDisplay);
		ASSERT_NE(fSdl, nullptr);
	}

	void TearDown() override
	{
		if (fSdl != nullptr)
			DisplayServer::Install(new DisplayHeadless(1920, 1080));
	}

	const char* fDisplay = nullptr;
	DisplaySdl* fSdl = nullptr; // owned by DisplayServer once installed
};

TEST_F(SdlSmoke, RealWindowShowsWhatTheHeadlessWindowDraws)
{
	int32 screenLeft = -1, screenTop = -1, screenWidth = 0, screenHeight = 0;
	fSdl->GetScreenFrame(&screenLeft, &screenTop, &screenWidth, &screenHeight);
	EXPECT_EQ(screenLeft, 0);
	EXPECT_EQ(screenTop, 0);
	EXPECT_EQ(screenWidth, 1920);
	EXPECT_EQ(screenHeight, 1080);

	std::atomic<bool> deleted{false};
	SmokeWindow* window = new SmokeWindow(&deleted);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	int32 width = 0, height = 0;
	std::vector<uint32> drawn = ReadPixels(window, &width, &height);
	ASSERT_EQ(width, kFrame.IntegerWidth() + 1);

	// The window maps asynchronously; pump until the X server shows our pixels.
	std::vector<uint32> shot;
	size_t mismatches = drawn.size();
	auto pumpUntilShown = [&] {
		mismatches = drawn.size();
		bigtime_t limit = system_time() + 15000000;
		while (mismatches != 0 && system_time() < limit) {
			for (int i = 0; i < 20; i++)
				fSdl->Pump(2000);
			shot = XScreenshot(fDisplay, kFrame);
			if (shot.size() != drawn.size())
				continue;
			mismatches = 0;
			for (size_t i = 0; i < drawn.size(); i++)
				mismatches += (drawn[i] & 0xffffff) != shot[i];
		}
	};
	pumpUntilShown();
	if (!shot.empty())
		WritePng("sdl-smoke-screen.png", shot.data(), width, height);
	ASSERT_EQ(shot.size(), drawn.size());
	EXPECT_EQ(mismatches, 0u);

	// A small change travels another way to the server than a whole window: it must show too.
	ASSERT_TRUE(window->Lock());
	ShapesView* view = static_cast<ShapesView*>(window->FindView("shapes"));
	view->mark = ShapesView::kChangedMark;
	view->Invalidate(ShapesView::kMark);
	window->Unlock();
	ASSERT_TRUE(WaitUntilIdle(window));
	std::vector<uint32> before = drawn;
	drawn = ReadPixels(window, &width, &height);
	EXPECT_NE(drawn, before);
	pumpUntilShown();
	EXPECT_EQ(mismatches, 0u);

	// Small changes share one segment with the server, filled round and round: bands of rows
	// (800 bytes each) in a new colour each fill it once and part again; then the rows that
	// the mark sits in, larger than the others of that round (the ring starts over after a
	// round trip), and the mark alone behind them. Each picture must show.
	auto change = [&](BRect rect, BRect invalid, rgb_color color) {
		ASSERT_TRUE(window->Lock());
		view->markRect = rect;
		view->mark = color;
		view->Invalidate(invalid);
		window->Unlock();
		ASSERT_TRUE(WaitUntilIdle(window));
	};
	const int32 bandRows[] = {1, 3, 5, 2, 8, 4, 10, 6};
	for (int round = 0; round < 3; round++) {
		for (int32 rows : bandRows) {
			BRect band(0, 0, kFrame.Width(), rows - 1);
			change(band, band, make_color(uint8(rows * 20), uint8(round * 80), 200));
		}
	}
	drawn = ReadPixels(window, &width, &height);
	pumpUntilShown();
	EXPECT_EQ(mismatches, 0u);
	// Back to the one mark, for the headless window below.
	change(ShapesView::kMark, BRect(0, 0, kFrame.Width(), 74), ShapesView::kChangedMark);
	change(ShapesView::kMark, ShapesView::kMark, ShapesView::kChangedMark);
	drawn = ReadPixels(window, &width, &height);
	pumpUntilShown();
	EXPECT_EQ(mismatches, 0u);
	CloseAndWait(window, deleted, fSdl);
	ASSERT_EQ(shot.size(), drawn.size());

	// The same window on the headless server.
	DisplayServer::Install(new DisplayHeadless(1920, 1080));
	std::atomic<bool> headlessDeleted{false};
	SmokeWindow* headless = new SmokeWindow(&headlessDeleted);
	static_cast<ShapesView*>(headless->FindView("shapes"))->mark = ShapesView::kChangedMark;
	headless->Show();
	ASSERT_TRUE(WaitUntilIdle(headless));
	std::vector<uint32> virtualPixels = ReadPixels(headless, &width, &height);
	WritePng("sdl-smoke-headless.png", virtualPixels.data(), width, height);
	CloseAndWait(headless, headlessDeleted, DisplayServer::Get());
	ASSERT_EQ(virtualPixels.size(), shot.size());
	size_t differ = 0;
	for (size_t i = 0; i < shot.size(); i++)
		differ += (virtualPixels[i] & 0xffffff) != shot[i];
	EXPECT_EQ(differ, 0u);
}

// Looks at the screen from its own thread when it handles kLook: after Sync() its first frame
// must be there, though the thread that puts it up runs on its own.
class SyncWindow : public BWindow
{
public:
	static constexpr uint32 kLook = 'look';
	// Apart from the other tests' windows, which may be up at the same time.
	static constexpr BRect kSyncFrame = BRect(1100, 100, 1299, 219);

	SyncWindow(const char* display, std::atomic<bool>* deleted)
	    : BWindow(kSyncFrame, "sync", B_TITLED_WINDOW, B_NOT_RESIZABLE), fX(XOpenDisplay(display)),
	      fDeleted(deleted)
	{
		AddChild(new ShapesView(Bounds()));
	}

	~SyncWindow() override
	{
		if (fX != nullptr)
			XCloseDisplay(fX);
		*fDeleted = true;
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kLook) {
			BWindow::MessageReceived(message);
			return;
		}
		looking = true;
		Sync();
		// Straight from the X server: a screenshot tool would take long enough for the frame
		// to come up meanwhile.
		int32 width = 0, height = 0;
		std::vector<uint32> drawn = ReadPixels(this, &width, &height);
		size_t differ = drawn.size();
		XImage* image = fX != nullptr
		                    ? XGetImage(fX, DefaultRootWindow(fX), (int)kSyncFrame.left,
		                                (int)kSyncFrame.top, width, height, AllPlanes, ZPixmap)
		                    : nullptr;
		if (image != nullptr) {
			differ = 0;
			for (int32 y = 0; y < height; y++)
				for (int32 x = 0; x < width; x++)
					differ +=
					    (drawn[y * width + x] & 0xffffff) != (XGetPixel(image, x, y) & 0xffffff);
			XDestroyImage(image);
		}
		mismatches = differ;
		looked = true;
	}

	std::atomic<bool> looking{false};
	std::atomic<bool> looked{false};
	std::atomic<size_t> mismatches{0};

private:
	Display* fX;
	std::atomic<bool>* fDeleted;
};

TEST_F(SdlSmoke, SyncReturnsOnceTheFirstFrameIsOnTheScreen)
{
	std::atomic<bool> deleted{false};
	SyncWindow* window = new SyncWindow(fDisplay, &deleted);
	window->Show();
	// Handled right after the update that draws the first frame, as the program's own start.
	window->PostMessage(SyncWindow::kLook);
	// Nothing is put on the screen until the window has waited a while for it.
	bigtime_t limit = system_time() + 15000000;
	while (!window->looking && system_time() < limit)
		snooze(1000);
	snooze(50000);
	while (!window->looked && system_time() < limit)
		fSdl->Pump(2000);
	EXPECT_TRUE(window->looked);
	EXPECT_EQ(window->mismatches, 0u);
	CloseAndWait(window, deleted, fSdl);
}

// Records what reaches it from the real pointer and keyboard.
class InputView : public BView
{
public:
	InputView(BRect frame) : BView(frame, "input", B_FOLLOW_ALL, B_WILL_DRAW) {}

	void MouseDown(BPoint where) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		int32 buttons = 0;
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
		fLog.push_back("down " + std::to_string((int)where.x) + "," + std::to_string((int)where.y) +
		               " " + std::to_string(buttons));
		MakeFocus(true);
	}

	void MouseUp(BPoint where) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fLog.push_back("up");
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		int32 modifiers = 0;
		Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
		std::string text = bytes;
		if (bytes[0] == B_ENTER)
			text = "enter";
		else if ((uint8)bytes[0] < 0x20)
			text = std::string("^") + (char)('a' + bytes[0] - 1);
		fLog.push_back("key " + text + ((modifiers & B_COMMAND_KEY) != 0 ? " command" : ""));
	}

	std::vector<std::string> Log()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fLog;
	}

private:
	std::mutex fLock;
	std::vector<std::string> fLog;
};

class InputWindow : public BWindow
{
public:
	InputWindow(std::atomic<bool>* deleted)
	    : BWindow(kFrame, "input", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0),
	      fDeleted(deleted)
	{
		fView = new InputView(Bounds());
		AddChild(fView);
	}

	~InputWindow() override { *fDeleted = true; }

	void FrameMoved(BPoint where) override
	{
		std::lock_guard<std::mutex> lock(fMovesLock);
		fMoves.push_back(where);
	}

	std::vector<BPoint> Moves()
	{
		std::lock_guard<std::mutex> lock(fMovesLock);
		return fMoves;
	}

	InputView* fView;
	std::mutex fMovesLock;
	std::vector<BPoint> fMoves;

private:
	std::atomic<bool>* fDeleted;
};

TEST_F(SdlSmoke, RealPointerAndKeysReachTheViewUnderThem)
{
	std::atomic<bool> deleted{false};
	InputWindow* window = new InputWindow(&deleted);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	for (int i = 0; i < 50; i++)
		fSdl->Pump(2000);

	// A second window takes the keyboard and goes: without a window manager nothing has it
	// then, and the click below has to bring it back.
	std::atomic<bool> otherDeleted{false};
	InputWindow* other = new InputWindow(&otherDeleted);
	other->MoveBy(0, kFrame.Height() + 20);
	other->Show();
	ASSERT_TRUE(WaitUntilIdle(other));
	for (int i = 0; i < 50; i++)
		fSdl->Pump(2000);
	CloseAndWait(other, otherDeleted, fSdl);

	// xdotool acts as the user; the main thread pumps SDL meanwhile.
	std::string command =
	    std::string("xdotool mousemove --sync ") + std::to_string((int)kFrame.left + 30) + " " +
	    std::to_string((int)kFrame.top + 20) + " click 1 key a Return alt+k ctrl+a 2>/dev/null";
	std::atomic<bool> typed{false};
	std::thread user([&] {
		EXPECT_EQ(system(command.c_str()), 0);
		typed = true;
	});
	const std::vector<std::string> expected = {"down 30,20 1",  "up",    "key a", "key enter",
	                                           "key k command", "key ^a"};
	bigtime_t limit = system_time() + 15000000;
	while (system_time() < limit && (!typed || window->fView->Log().size() < expected.size()))
		fSdl->Pump(5000);
	user.join();
	EXPECT_EQ(window->fView->Log(), expected);

	CloseAndWait(window, deleted, fSdl);
}

TEST_F(SdlSmoke, MovesWeAskedForAreNotTakenForTheUsers)
{

	std::atomic<bool> deleted{false};
	InputWindow* window = new InputWindow(&deleted);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	// A drag: many moves asked for before the display reports the first one back.
	for (int i = 1; i <= 30; i++) {
		ASSERT_TRUE(window->Lock());
		window->MoveTo(kInputFrame.left + 3 * i, kInputFrame.top + i);
		window->Unlock();
	}
	for (int i = 0; i < 100; i++)
		fSdl->Pump(2000);
	ASSERT_TRUE(WaitUntilIdle(window));
	BPoint last(kInputFrame.left + 90, kInputFrame.top + 30);
	EXPECT_EQ(window->Frame().LeftTop(), last);
	// The display's reports of earlier requests never pull the window back.
	std::vector<BPoint> moves = window->Moves();
	ASSERT_FALSE(moves.empty());
	for (size_t i = 1; i < moves.size(); i++)
		EXPECT_GE(moves[i].x, moves[i - 1].x) << i;
	EXPECT_EQ(moves.back(), last);
	CloseAndWait(window, deleted, fSdl);
}

// Runs a shell command while the main thread keeps pumping SDL (which answers the X
// selection requests), and gives back its output.
std::string RunWhilePumping(DisplayServer* server, const std::string& command)
{
	return wf::testing::RunWhilePumping(command, [server] { server->Pump(2000); });
}

// SDL suspends the desktop's screen saver while its video is up unless told not to; a radio
// player that keeps the display awake is a fault the user only sees by the screen staying lit.
TEST_F(SdlSmoke, AWindowLeavesTheScreenSaverAlone)
{
	std::atomic<bool> deleted{false};
	SmokeWindow* window = new SmokeWindow(&deleted);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	for (int i = 0; i < 5; i++)
		fSdl->Pump(2000);
	EXPECT_TRUE(SDL_IsScreenSaverEnabled());
	CloseAndWait(window, deleted, fSdl);
}

TEST_F(SdlSmoke, TheDesktopClipboardGoesBothWays)
{
	std::atomic<bool> deleted{false};
	InputWindow* window = new InputWindow(&deleted); // X selections belong to a window
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));

	fSdl->SetClipboardText("Wrenfold ♪ copied");
	EXPECT_EQ(fSdl->ClipboardText(), "Wrenfold ♪ copied");
	for (int i = 0; i < 20; i++)
		fSdl->Pump(2000);
	EXPECT_EQ(RunWhilePumping(fSdl, "xclip -o -selection clipboard 2>/dev/null"),
	          "Wrenfold ♪ copied");

	// Another program copies: the server notices and keeps the text.
	RunWhilePumping(fSdl, "printf 'from elsewhere' | xclip -i -selection clipboard -loops 1 "
	                      ">/dev/null 2>&1 &");
	bigtime_t limit = system_time() + 15000000;
	while (fSdl->ClipboardText() != "from elsewhere" && system_time() < limit)
		fSdl->Pump(2000);
	EXPECT_EQ(fSdl->ClipboardText(), "from elsewhere");

	CloseAndWait(window, deleted, fSdl);
}

// Control+V, +A and +X in a text field with the real keyboard and the desktop's clipboard, as
// a Linux user pastes a password copied in another program.
TEST_F(SdlSmoke, ControlKeysEditATextFieldThroughTheDesktopClipboard)
{
	std::atomic<bool> deleted{false};
	InputWindow* window = new InputWindow(&deleted);
	BTextControl* field = new BTextControl(BRect(10, 10, 180, 30), "field", NULL, "", NULL);
	ASSERT_TRUE(window->Lock());
	window->fView->AddChild(field);
	field->MakeFocus(true);
	window->Unlock();
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	auto fieldText = [&] {
		std::string text;
		if (window->Lock()) {
			text = field->Text();
			window->Unlock();
		}
		return text;
	};
	auto pumpUntil = [&](const std::function<bool()>& done) {
		bigtime_t limit = system_time() + 15000000;
		while (!done() && system_time() < limit)
			fSdl->Pump(2000);
	};

	// Another program copies (and keeps the clipboard until our cut takes it). SDL does not
	// tell of this copy, as we never had the clipboard.
	RunWhilePumping(fSdl, "printf 'pass word' | xclip -i -selection clipboard >/dev/null 2>&1 &");
	pumpUntil([&] {
		return RunWhilePumping(fSdl, "xclip -o -selection clipboard 2>/dev/null") == "pass word";
	});
	RunWhilePumping(fSdl, "xdotool mousemove --sync " + std::to_string((int)kFrame.left + 40) +
	                          " " + std::to_string((int)kFrame.top + 20) + " click 1 2>/dev/null");
	auto active = [&] {
		bool active = false;
		if (window->Lock()) {
			active = window->IsActive();
			window->Unlock();
		}
		return active;
	};
	pumpUntil(active);
	ASSERT_TRUE(active());
	// The keys are pressed and let go before the program reads any of them, as on a busy
	// machine: SDL then has Control up again by the time it hands out the V.
	ASSERT_EQ(system("xdotool key ctrl+v 2>/dev/null"), 0);
	pumpUntil([&] { return fieldText() == "pass word"; });
	EXPECT_EQ(fieldText(), "pass word");

	ASSERT_EQ(system("xdotool key ctrl+a ctrl+x 2>/dev/null"), 0);
	pumpUntil([&] { return fieldText().empty(); });
	EXPECT_EQ(fieldText(), "");
	for (int i = 0; i < 20; i++)
		fSdl->Pump(2000);
	EXPECT_EQ(RunWhilePumping(fSdl, "xclip -o -selection clipboard 2>/dev/null"), "pass word");

	CloseAndWait(window, deleted, fSdl);
}

} // namespace
} // namespace wf::testing
