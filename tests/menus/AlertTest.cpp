// Alerts: Go returns the picked button's index, by click, Enter or Escape; a window that
// waits in Go goes on drawing; the type's icon is drawn.
#include "MenuTestSupport.h"

#include <Alert.h>
#include <Button.h>
#include <Invoker.h>

#include <future>

namespace wf::testing {
namespace {

class AlertTest : public RecordingWindowTest
{
};

// The alert's button by index, found under its lock.
BPoint ButtonCenter(BWindow* alert, int32 index)
{
	BView* button = FindView(alert, ("button" + std::to_string(index)).c_str());
	if (button == nullptr || !alert->Lock())
		return BPoint(-1, -1);
	BRect bounds = button->Bounds();
	BPoint center = WindowPointOf(button, BPoint(bounds.Width() / 2, bounds.Height() / 2));
	alert->Unlock();
	return center;
}

TEST_F(AlertTest, GoReturnsTheIndexOfThePickedButton)
{
	const struct
	{
		const char* name;
		const char* buttons[3];
		std::function<void(BWindow*)> pick;
		int32 expected;
	} cases[] = {
	    {"one button, clicked",
	     {"OK", nullptr, nullptr},
	     [](BWindow* a) { Click(a, ButtonCenter(a, 0)); },
	     0},
	    {"three buttons, the middle clicked",
	     {"Cancel", "Maybe", "OK"},
	     [](BWindow* a) { Click(a, ButtonCenter(a, 1)); },
	     1},
	    {"Enter picks the last, the default",
	     {"Cancel", "Maybe", "OK"},
	     [](BWindow* a) { KeyPress(a, B_ENTER); },
	     2},
	    {"Escape picks the first of several",
	     {"Cancel", "OK", nullptr},
	     [](BWindow* a) { KeyPress(a, B_ESCAPE); },
	     0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// An alert is made and run on one thread, as a looper is.
		auto result = std::async(std::launch::async, [&c] {
			return (new BAlert("Question", "Pick one of these.", c.buttons[0], c.buttons[1],
			                   c.buttons[2], B_WIDTH_AS_USUAL, B_WARNING_ALERT))
			    ->Go();
		});
		BWindow* window = WaitForWindow("Question");
		ASSERT_NE(window, nullptr);
		WaitUntilIdle(window);
		c.pick(window);
		ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
		EXPECT_EQ(result.get(), c.expected);
		EXPECT_TRUE(WaitUntilGone(window));
	}
}

TEST_F(AlertTest, TheTypesIconIsDrawnBesideTheText)
{
	const struct
	{
		alert_type type;
		uint32 iconColour; // a pixel at the icon's centre-left, 0: the plain band
	} cases[] = {
	    {B_INFO_ALERT, Argb(40, 110, 200)},
	    {B_WARNING_ALERT, Argb(250, 200, 30)},
	    {B_STOP_ALERT, Argb(210, 40, 40)},
	    {B_IDEA_ALERT, Argb(250, 210, 50)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.type);
		auto* alert = new BAlert("Icon", "Could not load skin.", "OK", nullptr, nullptr,
		                         B_WIDTH_AS_USUAL, c.type);
		BInvoker* invoker = new BInvoker(new BMessage('done'), nullptr, nullptr);
		alert->Go(invoker);
		BWindow* window = WaitForWindow("Icon");
		ASSERT_NE(window, nullptr);
		WaitUntilIdle(window);
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(window, &width, &height);
		ASSERT_GT(width, 60);
		// Left of centre inside the 32-pixel icon at (18, 8).
		EXPECT_EQ(Rgb(pixels[(size_t)(8 + 20) * width + 26]), Rgb(c.iconColour));
		// The band behind it is darker than the panel.
		rgb_color band = tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_1_TINT);
		EXPECT_EQ(Rgb(pixels[(size_t)(height - 3) * width + 5]),
		          Rgb(Argb(band.red, band.green, band.blue)));
		// Some text is drawn right of the icon on the first line.
		rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
		int32 inked = 0;
		for (int32 y = 10; y < 24; y++) {
			for (int32 x = 60; x < 200; x++)
				inked += Rgb(pixels[(size_t)y * width + x]) !=
				         Rgb(Argb(panel.red, panel.green, panel.blue));
		}
		EXPECT_GT(inked, 20);
		KeyPress(window, B_ENTER);
		EXPECT_TRUE(WaitUntilGone(window));
	}
}

TEST_F(AlertTest, AWordWiderThanTheTextIsBrokenBetweenCharacters)
{
	// A path with no space in it: broken over lines inside the alert, not run past its
	// edge; the alert grows downwards instead.
	std::string path = "Skin loaded: ";
	for (int i = 0; i < 12; i++)
		path += "/d\xc3\xa9j\xc3\xa0-vu-" + std::to_string(i);
	float heights[2];
	const std::string texts[2] = {"Skin loaded: short.wsz", path};
	for (int k = 0; k < 2; k++) {
		SCOPED_TRACE(texts[k]);
		auto* alert = new BAlert("Long", texts[k].c_str(), "OK");
		alert->Go(new BInvoker(new BMessage('done'), nullptr, nullptr));
		BWindow* window = WaitForWindow("Long");
		ASSERT_NE(window, nullptr);
		WaitUntilIdle(window);
		heights[k] = window->Frame().Height();
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(window, &width, &height);
		rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
		int32 inked = 0;
		// The right margin, above the button.
		for (int32 y = 0; y < height - 45; y++) {
			for (int32 x = width - 9; x < width; x++)
				inked += Rgb(pixels[(size_t)y * width + x]) !=
				         Rgb(Argb(panel.red, panel.green, panel.blue));
		}
		EXPECT_EQ(inked, 0);
		KeyPress(window, B_ENTER);
		EXPECT_TRUE(WaitUntilGone(window));
	}
	EXPECT_GT(heights[1], heights[0] + 30);
}

TEST_F(AlertTest, GoWithAnInvokerSendsWhichButtonToItsTarget)
{
	MakeRecordingWindow(BRect(100, 100, 199, 199));
	Start();
	auto* alert = new BAlert("Async", "Go on?", "No", "Yes");
	alert->Go(new BInvoker(new BMessage('answ'), fWindow));
	BWindow* window = WaitForWindow("Async");
	ASSERT_NE(window, nullptr);
	WaitUntilIdle(window);
	Click(window, ButtonCenter(window, 0));
	BMessage answer;
	ASSERT_TRUE(Recording()->recorder.WaitFor('answ', &answer));
	EXPECT_EQ(answer.GetInt32("which", -1), 0);
	EXPECT_TRUE(WaitUntilGone(window)) << "the alert closes itself";
}

// A window that asks an alert on 'ask' and records the answer.
class AskingWindow : public RecordingWindow
{
public:
	using RecordingWindow::RecordingWindow;

	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'ask ') {
			RecordingWindow::MessageReceived(message);
			return;
		}
		// Something to draw while the alert waits.
		FindView("probe")->Invalidate();
		answer = (new BAlert("Blocking", "Wait here.", "Stop", "Go"))->Go();
		BMessage done('askd');
		recorder.Record(&done);
	}

	std::atomic<int32> answer{-2};
};

TEST_F(AlertTest, AWindowWaitingInGoGoesOnDrawingAndKeepsItsOtherMessagesInOrder)
{
	auto* window = new AskingWindow(BRect(100, 100, 199, 199), "asking");
	fWindow = window;
	fDeleted = false;
	fWindow->deleted = &fDeleted;
	auto* probe = new ProbeView(BRect(0, 0, 99, 99), "probe");
	fWindow->AddChild(probe);
	Start();
	ASSERT_TRUE(fWindow->Lock());
	int32 drawsBefore = probe->draws;
	fWindow->Unlock();

	fWindow->PostMessage('ask ');
	BWindow* alert = WaitForWindow("Blocking");
	ASSERT_NE(alert, nullptr);
	// The asking window answers syncs and has drawn its view although Go has not returned.
	EXPECT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_GT(probe->draws, drawsBefore);
	EXPECT_EQ(window->answer, -2);
	// A message posted meanwhile waits for Go to return.
	fWindow->PostMessage('late');
	// Input to the asking window is dropped while the alert is up.
	Click(fWindow, BPoint(50, 50));
	EXPECT_EQ(window->recorder.Codes(), std::vector<uint32>{});

	WaitUntilIdle(alert);
	Click(alert, ButtonCenter(alert, 1));
	ASSERT_TRUE(window->recorder.WaitFor('late'));
	EXPECT_EQ(window->answer, 1);
	EXPECT_EQ(window->recorder.Codes(), (std::vector<uint32>{'askd', 'late'}));
	ASSERT_TRUE(fWindow->Lock());
	for (const auto& event : probe->events)
		EXPECT_NE(event.what, (uint32)B_MOUSE_DOWN);
	fWindow->Unlock();
}

} // namespace
} // namespace wf::testing
