// The whole program on a real X display through the SDL server (the Xvfb that
// scripts/session-run starts): signing in with keys typed by xdotool, playing a station and a
// screenshot of the player panel as the X server shows it. Skipped without WF_TEST_DISPLAY.
#include "AppTestSupport.h"

#include <TextControl.h>
#include <TextView.h>
#include <View.h>

#include <OS.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoginView.h"
#include "PandoraApp.h"
#include "PngFile.h"
#include "TestDisplay.h"
#include "WindowTesting.h"
#include "XScreenshot.h"

#include "host/DisplayHeadless.h"
#include "host/DisplaySdl.h"

using namespace wf;
using namespace wf::testing;

namespace {

// Night Owls Radio, whose first track is "Midnight Switchback".
constexpr int32 kNightOwls = 1;

class SdlAppSmoke : public AppTest
{
protected:
	void SetUp() override
	{
		fDisplay = TestDisplayName();
		if (fDisplay == nullptr)
			GTEST_SKIP() << "no test display (run through scripts/session-run)";
		AppTest::SetUp();
		if (fSessionBus != nullptr)
			setenv("DBUS_SESSION_BUS_ADDRESS", fSessionBus->Address().c_str(), 1);
		const bigtime_t start = system_time();
		fSdl = InstallSdlOnTestDisplay(fDisplay);
		fDisplayOpening = system_time() - start;
		ASSERT_NE(fSdl, nullptr);
	}

	void TearDown() override
	{
		if (fSdl == nullptr)
			return;
		AppTest::TearDown();
		// The application's thread has ended: this thread may use SDL again.
		DisplayServer::Install(new DisplayHeadless(1920, 1080));
	}

	// Where a view of the program's window lies on the X screen.
	BRect ScreenFrame(const char* name)
	{
		BRect frame;
		if (fWindow->Lock()) {
			if (BView* view = fWindow->FindView(name))
				frame = view->ConvertToScreen(view->Bounds());
			fWindow->Unlock();
		}
		return frame;
	}

	BRect ScreenFrame(BView* view)
	{
		BRect frame;
		if (fWindow->Lock()) {
			frame = view->ConvertToScreen(view->Bounds());
			fWindow->Unlock();
		}
		return frame;
	}

	std::string FieldText(BTextControl* field)
	{
		std::string text;
		if (fWindow->Lock()) {
			text = field->Text();
			fWindow->Unlock();
		}
		return text;
	}

	std::string ClickAt(BRect frame)
	{
		return "mousemove --sync " + std::to_string((int)((frame.left + frame.right) / 2)) + " " +
		       std::to_string((int)((frame.top + frame.bottom) / 2)) + " click 1 ";
	}

	// Signs in by typing into the form as a user does, picks Night Owls Radio and waits until
	// its first track plays.
	void SignInWithTypedKeysAndPlay();

	const char* fDisplay = nullptr;
	DisplaySdl* fSdl = nullptr; // owned by DisplayServer once installed
	bigtime_t fDisplayOpening = 0;
	// Given before the display opens when set.
	std::unique_ptr<SilentSessionBus> fSessionBus;
};

// A session bus that takes the connection and never answers, there before SDL starts.
class SdlAppOnASilentBus : public SdlAppSmoke
{
protected:
	SdlAppOnASilentBus() { fSessionBus = std::make_unique<SilentSessionBus>(); }
};

// What the window manager reads as the program's window title: xprop's line, in a UTF-8
// locale, for the property `name` (WM_NAME, _NET_WM_NAME) of the process's window.
std::string TitleProperty(const char* display, const std::string& name)
{
	std::string command = std::string("DISPLAY=") + display +
	                      " LC_ALL=C.UTF-8 sh -c 'xprop -id $(xdotool search --pid " +
	                      std::to_string(getpid()) + " | head -n 1) " + name + "'";
	std::string line;
	if (FILE* pipe = popen(command.c_str(), "r")) {
		char buffer[512];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
			line.append(buffer, n);
		pclose(pipe);
	}
	while (!line.empty() && line.back() == '\n')
		line.pop_back();
	return line;
}

bool HasSound(const std::vector<int16_t>& samples)
{
	for (int16_t sample : samples)
		if (sample != 0)
			return true;
	return false;
}

void SdlAppSmoke::SignInWithTypedKeysAndPlay()
{
	StartService();
	StartProgram();

	LoginView* form = nullptr;
	if (fWindow->Lock()) {
		form = dynamic_cast<LoginView*>(fWindow->FindView("loginView"));
		fWindow->Unlock();
	}
	ASSERT_NE(form, nullptr);
	BRect email = ScreenFrame(form->EmailField()->TextView());
	BRect password = ScreenFrame(form->PasswordField()->TextView());
	// Each step its own xdotool run: "type" takes every word after it as text.
	std::string xdotool = std::string("DISPLAY=") + fDisplay + " timeout 10 xdotool ";
	std::string command = xdotool + "search --sync --onlyvisible --pid " +
	                      std::to_string(getpid()) + " >/dev/null && " + xdotool + ClickAt(email) +
	                      "&& " + xdotool + "type --delay 5 demo@wrenfold.test && " + xdotool +
	                      ClickAt(password) + "&& " + xdotool + "type --delay 5 demo && " +
	                      xdotool + "key Return 2>/dev/null";
	// The application's thread pumps SDL meanwhile; this one only waits.
	ASSERT_EQ(system(command.c_str()), 0);
	ASSERT_TRUE(WaitFor([&] { return Status() == "Select a station."; }))
	    << Status() << " / " << FormMessage() << " / " << FieldText(form->EmailField());

	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Midnight Switchback  —  The Night Owls"; }))
	    << Status();
	EXPECT_TRUE(WaitFor([&] { return HasSound(AudioOutput()); }));
	EXPECT_TRUE(WaitFor([&] { return TimeLabel() == "0:01 / 0:02"; })) << TimeLabel();
}

TEST_F(SdlAppSmoke, SignsInWithTypedKeysPlaysAndShowsThePlayer)
{
	SignInWithTypedKeysAndPlay();
	if (HasFatalFailure())
		return;

	// The title with its dash reaches the window manager as text, in both properties and in
	// the encodings every client reads.
	const std::string title = " = \"Wrenfold — Midnight Switchback\"";
	EXPECT_TRUE(WaitFor(
	    [&] {
		    return TitleProperty(fDisplay, "_NET_WM_NAME") == "_NET_WM_NAME(UTF8_STRING)" + title;
	    },
	    10))
	    << TitleProperty(fDisplay, "_NET_WM_NAME");
	EXPECT_EQ(TitleProperty(fDisplay, "WM_NAME"), "WM_NAME(COMPOUND_TEXT)" + title);

	BRect player = ScreenFrame("player");
	ASSERT_TRUE(player.IsValid());
	// What the X server shows once the panel has been presented: more than one colour.
	std::vector<uint32> shot;
	bool drawn = WaitFor(
	    [&] {
		    shot = XScreenshot(fDisplay, player);
		    for (uint32 pixel : shot)
			    if (pixel != shot[0])
				    return true;
		    return false;
	    },
	    15);
	ASSERT_EQ(shot.size(), (size_t)(player.IntegerWidth() + 1) * (player.IntegerHeight() + 1));
	EXPECT_TRUE(drawn);
	EXPECT_TRUE(WritePng(WF_ARTEFACT_DIR "/sdl-player.png", shot.data(), player.IntegerWidth() + 1,
	                     player.IntegerHeight() + 1));
}

// The window comes up at once and the program works on the keyboard, without the bus, though
// SDL's init connects to the bus on this thread and libdbus would wait for its answer for ever.
TEST_F(SdlAppOnASilentBus, OpensItsWindowAndPlaysAtOnce)
{
	ASSERT_TRUE(fSessionBus->Listening());
	EXPECT_LT(fDisplayOpening, 5000000) << "the display took " << fDisplayOpening << " µs";
	SignInWithTypedKeysAndPlay();
}

} // namespace
