// The display server's own rules, seen by a client that records what it is handed: pointer
// grab while a button is held, click counting, keyboard focus, window records.
#include "host/DisplayHeadless.h"

#include <InterfaceDefs.h>

#include <gtest/gtest.h>

#include <vector>

namespace wf {
namespace {

// Keeps focus changes apart from pointer and key input, so showing or clicking a window does not
// shift the indices the tests use in inputs.
struct Recorder : DisplayClient
{
	std::vector<DisplayInput> inputs;
	std::vector<bool> activations;
	void DisplayEvent(const DisplayInput& input) override
	{
		if (input.kind == DisplayInput::kActivated || input.kind == DisplayInput::kDeactivated)
			activations.push_back(input.kind == DisplayInput::kActivated);
		else
			inputs.push_back(input);
	}
};

class DisplayServerTest : public testing::Test
{
protected:
	// Creates and shows the window in one step. Showing also gives it the keyboard, so the window
	// opened last has the focus.
	int32 Open(Recorder* client, int32 left, int32 top, int32 width, int32 height)
	{
		DisplayWindowSettings settings;
		settings.left = left;
		settings.top = top;
		settings.width = width;
		settings.height = height;
		int32 id = fServer.CreateWindow(client, settings);
		fServer.ShowWindow(id);
		return id;
	}

	DisplayHeadless fServer{800, 600};
};

TEST_F(DisplayServerTest, HeldPointerStaysWithThePressedWindowOutsideItsFrame)
{
	Recorder a, b;
	int32 first = Open(&a, 0, 0, 100, 100);
	int32 second = Open(&b, 200, 0, 100, 100);

	// Injected positions are relative to the named window, while the recorded ones are on the
	// screen: (10, 10) in the second window, whose left edge is at 200, arrives as (210, 10).
	fServer.InjectMouse(first, DisplayInput::kMouseDown, 50, 50, B_PRIMARY_MOUSE_BUTTON);
	// Over the second window, but the button is still down.
	fServer.InjectMouse(second, DisplayInput::kMouseMoved, 10, 10, B_PRIMARY_MOUSE_BUTTON);
	// The release still belongs to the window that was pressed; the grab ends only after it has
	// been delivered.
	fServer.InjectMouse(second, DisplayInput::kMouseUp, 10, 10, 0);
	fServer.InjectMouse(second, DisplayInput::kMouseMoved, 20, 20, 0);

	ASSERT_EQ(a.inputs.size(), 3u);
	EXPECT_EQ(a.inputs[1].kind, DisplayInput::kMouseMoved);
	EXPECT_FLOAT_EQ(a.inputs[1].screenX, 210);
	EXPECT_FLOAT_EQ(a.inputs[1].screenY, 10);
	EXPECT_EQ(a.inputs[2].kind, DisplayInput::kMouseUp);
	EXPECT_EQ(a.inputs[2].buttons, 0u);
	// Released: the next move belongs to the window under it.
	ASSERT_EQ(b.inputs.size(), 1u);
	EXPECT_FLOAT_EQ(b.inputs[0].screenX, 220);

	float x, y;
	uint32 buttons;
	// The server's own pointer state follows the last event, whichever window received it.
	fServer.GetPointer(&x, &y, &buttons);
	EXPECT_FLOAT_EQ(x, 220);
	EXPECT_FLOAT_EQ(y, 20);
	EXPECT_EQ(buttons, 0u);
}

TEST_F(DisplayServerTest, ClicksCountWhenQuickNearAndWithTheSameButton)
{
	struct Press
	{
		bigtime_t when;
		float x;
		uint32 buttons;
		int32 clicks;
	};
	const bigtime_t t = 1000000;
	// Times are in microseconds. Presses 200 ms apart and one pixel off go on counting, while a
	// gap of 600 ms, a shift of 10 pixels or another button starts again at 1. The last case pins
	// the inclusive edge: exactly kDoubleClickSpeed later and 4 pixels away is still a double
	// click.
	const struct
	{
		const char* name;
		std::vector<Press> presses;
	} cases[] = {
	    {"double", {{t, 10, 1, 1}, {t + 200000, 10, 1, 2}}},
	    {"triple", {{t, 10, 1, 1}, {t + 200000, 11, 1, 2}, {t + 400000, 12, 1, 3}}},
	    {"too slow", {{t, 10, 1, 1}, {t + 600000, 10, 1, 1}}},
	    {"moved away", {{t, 10, 1, 1}, {t + 100000, 20, 1, 1}}},
	    {"other button", {{t, 10, 1, 1}, {t + 100000, 10, 2, 1}}},
	    {"at the limit", {{t, 10, 1, 1}, {t + DisplayServer::kDoubleClickSpeed, 14, 1, 2}}},
	};
	for (const auto& c : cases) {
		Recorder client;
		// Each case gets its own server, since all cases start at the same time t and a shared one
		// would carry the click count over from the case before.
		DisplayHeadless server(800, 600);
		DisplayWindowSettings settings;
		settings.width = settings.height = 100;
		int32 id = server.CreateWindow(&client, settings);
		server.ShowWindow(id);
		for (const Press& press : c.presses) {
			server.InjectMouse(id, DisplayInput::kMouseDown, press.x, 10, press.buttons,
			                   press.when);
			server.InjectMouse(id, DisplayInput::kMouseUp, press.x, 10, 0, press.when + 10);
		}
		std::vector<int32> clicks;
		for (const DisplayInput& input : client.inputs) {
			// Releases are recorded too, but only presses are compared.
			if (input.kind == DisplayInput::kMouseDown)
				clicks.push_back(input.clicks);
		}
		std::vector<int32> expected;
		for (const Press& press : c.presses)
			expected.push_back(press.clicks);
		EXPECT_EQ(clicks, expected) << c.name;
		server.DestroyWindow(id);
	}
}

TEST_F(DisplayServerTest, KeysGoToTheWindowLastShownOrClicked)
{
	Recorder a, b;
	int32 first = Open(&a, 0, 0, 100, 100);
	int32 second = Open(&b, 200, 0, 100, 100);
	// An id of -1 names no window, so the server picks the one with the keyboard: here the second,
	// shown last.
	fServer.InjectKey(-1, DisplayInput::kKeyDown, 0, 'x', "x", B_SHIFT_KEY);
	fServer.InjectMouse(first, DisplayInput::kMouseDown, 5, 5, B_PRIMARY_MOUSE_BUTTON);
	fServer.InjectMouse(first, DisplayInput::kMouseUp, 5, 5, 0);
	fServer.InjectKey(-1, DisplayInput::kKeyDown, 0, 0, "é", 0);

	ASSERT_EQ(b.inputs.size(), 1u);
	EXPECT_STREQ(b.inputs[0].bytes, "x");
	EXPECT_EQ(b.inputs[0].modifiers, (uint32)B_SHIFT_KEY);
	// The press, the release and then the key, which followed the click to this window.
	ASSERT_EQ(a.inputs.size(), 3u);
	EXPECT_STREQ(a.inputs[2].bytes, "é");
	// Each window heard when it got and lost the keyboard.
	EXPECT_EQ(a.activations, (std::vector<bool>{true, false, true}));
	EXPECT_EQ(b.activations, (std::vector<bool>{true, false}));
	// The last key came without modifiers, which replaced the Shift of the first one.
	EXPECT_EQ(fServer.Modifiers(), 0u);
	(void)second;
}

TEST_F(DisplayServerTest, WindowRecordsFollowRequestsAndForgetDestroyedWindows)
{
	Recorder client;
	DisplayWindowSettings settings;
	settings.title = "one";
	settings.width = 10;
	settings.height = 20;
	settings.borderless = true;
	int32 id = fServer.CreateWindow(&client, settings);
	// Both start as true, so the false values below prove that the call wrote them.
	bool visible = true, minimized = true;
	DisplayWindowSettings state;
	ASSERT_TRUE(fServer.GetWindowState(id, &state, &visible, &minimized));
	EXPECT_FALSE(visible);
	EXPECT_FALSE(minimized);
	EXPECT_TRUE(state.borderless);

	fServer.ShowWindow(id);
	fServer.MoveWindow(id, 30, 40);
	fServer.ResizeWindow(id, 50, 60);
	fServer.SetTitle(id, "two");
	fServer.MinimizeWindow(id, true);
	ASSERT_TRUE(fServer.GetWindowState(id, &state, &visible, &minimized));
	// Minimizing does not clear the visible flag; the two are kept separately.
	EXPECT_TRUE(visible);
	EXPECT_TRUE(minimized);
	EXPECT_EQ(state.left, 30);
	EXPECT_EQ(state.top, 40);
	EXPECT_EQ(state.width, 50);
	EXPECT_EQ(state.height, 60);
	EXPECT_EQ(state.title, "two");

	fServer.DestroyWindow(id);
	// The outputs may be null here because the id is already unknown.
	EXPECT_FALSE(fServer.GetWindowState(id, nullptr, nullptr, nullptr));
	// Input for a window that is gone reaches nobody.
	fServer.InjectMouse(id, DisplayInput::kMouseDown, 1, 1, 1);
	fServer.InjectCloseRequest(id);
	// The earlier show, move, resize and minimize requests must not have produced input either, as
	// the list was never cleared.
	EXPECT_TRUE(client.inputs.empty());

	// The starting values differ from the expected ones, so the call has to fill in all four.
	int32 left = -1, top = -1, width = 0, height = 0;
	fServer.GetScreenFrame(&left, &top, &width, &height);
	EXPECT_EQ(left, 0);
	EXPECT_EQ(top, 0);
	EXPECT_EQ(width, 800);
	EXPECT_EQ(height, 600);
}

} // namespace
} // namespace wf
