// Buttons, check boxes, the default button, keyboard navigation and the simple views.
#include "ControlTestSupport.h"

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <StringView.h>

namespace wf::testing {
namespace {

// Drives real controls in a headless window with made-up pointer and key input, then checks two
// things: the messages the window recorded and the pixels it drew. A button test calls Build()
// first, which shows the window and waits for it to settle; changes from the test thread then go
// through Locked(), and results are read with Codes() or Messages(), which wait for pending input
// to be handled. The root view starts at the window's origin, so control frames double as window
// coordinates for clicks and pixel checks. The StringViewTest cases set up their own windows and
// look only at drawing and layout.
constexpr uint32 kPress = 'prss';
constexpr uint32 kOther = 'othr';
constexpr uint32 kTick = 'tick';

class ButtonTest : public ControlTest
{
protected:
	// A button at (20, 20)-(119, 43) and a check box below it.
	void Build(uint32 windowFlags = 0)
	{
		// BRect edges are inclusive, so this is 320 by 240 pixels and the root view, 0 to 319 by 0
		// to 239, covers it exactly.
		MakeWindow(BRect(100, 100, 419, 339), windowFlags);
		BView* root = new BView(BRect(0, 0, 319, 239), "root", B_FOLLOW_ALL, B_WILL_DRAW);
		root->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
		fButton = new BButton(BRect(20, 20, 119, 43), "ok", "OK", new BMessage(kPress));
		fOther = new BButton(BRect(140, 20, 239, 43), "other", "Other", new BMessage(kOther));
		fCheck = new BCheckBox(BRect(20, 60, 200, 78), "check", "Remember me", new BMessage(kTick));
		root->AddChild(fButton);
		root->AddChild(fOther);
		root->AddChild(fCheck);
		fWindow->AddChild(root);
		// Shown last, with the whole view tree in place; from here on the window's own thread is
		// running and views need the lock.
		Start();
	}

	// Null until Build() runs. The view tree owns the controls once they are added, so they go
	// with the window and the fixture deletes nothing.
	BButton* fButton = nullptr;
	BButton* fOther = nullptr;
	BCheckBox* fCheck = nullptr;
};

// A press and its release, with the pointer moving in between, in window coordinates.
struct Gesture
{
	const char* name;
	BPoint down;
	std::vector<BPoint> moves;
	BPoint up;
	// True if exactly one kPress must arrive; false if no message at all may, which also rules out
	// kOther from the neighbouring button.
	bool sends;
};

TEST_F(ButtonTest, ButtonSendsWhenPressAndReleaseAreInside)
{
	const Gesture gestures[] = {
	    {"click", {70, 30}, {}, {70, 30}, true},
	    {"moves inside", {25, 25}, {{60, 30}, {110, 40}}, {110, 40}, true},
	    {"leaves and comes back", {70, 30}, {{70, 80}, {300, 200}, {70, 30}}, {70, 30}, true},
	    {"released outside", {70, 30}, {{70, 80}}, {70, 80}, false},
	    {"released over another button", {70, 30}, {{150, 30}}, {150, 30}, false},
	};
	Build();
	for (const Gesture& g : gestures) {
		SCOPED_TRACE(g.name);
		// One window serves all the gestures, so the record is emptied to keep an earlier kPress
		// out of this comparison.
		fWindow->Clear();
		MouseDown(fWindow, g.down);
		for (BPoint p : g.moves)
			MouseMoved(fWindow, p, B_PRIMARY_MOUSE_BUTTON);
		MouseUp(fWindow, g.up);
		EXPECT_EQ(Codes(), g.sends ? std::vector<uint32>{kPress} : std::vector<uint32>{});
		// The pressed state must not outlast the release, wherever the pointer was let go.
		EXPECT_EQ(fButton->Value(), B_CONTROL_OFF);
	}
}

TEST_F(ButtonTest, ButtonLooksPressedOnlyWhileThePointerIsOverIt)
{
	Build();
	// Four pixels in from the button's frame on each side, which keeps the edge and the default
	// ring out of the comparison.
	BRect body(24, 24, 115, 39);
	std::vector<uint32> up = Area(body);
	MouseDown(fWindow, BPoint(70, 30));
	std::vector<uint32> pressed = Area(body);
	EXPECT_NE(pressed, up);
	// y 90 is below the button's last row, 43, while the mouse button is still held: the look must
	// revert before any release.
	MouseMoved(fWindow, BPoint(70, 90), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(Area(body), up);
	MouseMoved(fWindow, BPoint(70, 30), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(Area(body), pressed);
	MouseUp(fWindow, BPoint(70, 30));
	EXPECT_EQ(Area(body), up);
}

TEST_F(ButtonTest, InvocationCarriesSourceValueAndTime)
{
	Build();
	Click(fWindow, BPoint(100, 68));
	std::vector<BMessage> messages = Messages();
	// Fatal on purpose: the lines below index messages[0].
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].what, kTick);
	const void* source = nullptr;
	EXPECT_EQ(messages[0].FindPointer("source", (void**)&source), B_OK);
	EXPECT_EQ(source, (const void*)fCheck);
	int32 value = -1;
	EXPECT_EQ(messages[0].FindInt32("be:value", &value), B_OK);
	EXPECT_EQ(value, B_CONTROL_ON);
	int64 when = 0;
	EXPECT_EQ(messages[0].FindInt64("when", &when), B_OK);
	EXPECT_GT(when, 0);
}

TEST_F(ButtonTest, CheckBoxTogglesOnClickAndSpace)
{
	Build();
	Click(fWindow, BPoint(30, 69));
	Click(fWindow, BPoint(150, 69)); // on the label
	// Space goes to the focused view, and the clicks above are not relied on to give the check box
	// the focus.
	Locked([&] { fCheck->MakeFocus(); });
	KeyPress(fWindow, B_SPACE);
	// Released outside: no change.
	MouseDown(fWindow, BPoint(30, 69));
	// y 120 is well below the check box, which ends at 78.
	MouseUp(fWindow, BPoint(30, 120));

	std::vector<int32> values;
	for (const BMessage& m : Messages()) {
		EXPECT_EQ(m.what, kTick);
		int32 v = -1;
		m.FindInt32("be:value", &v);
		values.push_back(v);
	}
	// From off: the box click gives 1, the label click 0, Space 1. The press released outside adds
	// no fourth entry.
	EXPECT_EQ(values, (std::vector<int32>{1, 0, 1}));
	EXPECT_EQ(fCheck->Value(), B_CONTROL_ON);
}

TEST_F(ButtonTest, CheckBoxDrawsItsMarkWhenOn)
{
	Build();
	// Stops at x 34, short of the label, so black pixels here can only come from the mark and not
	// from the text.
	BRect box(21, 62, 34, 76);
	uint32 black = Rgb(0, 0, 0);
	EXPECT_EQ(CountColour(box, black), 0);
	Click(fWindow, BPoint(30, 69));
	EXPECT_GT(CountColour(box, black), 6);
}

TEST_F(ButtonTest, DisabledControlsSendNothingAndLookGreyed)
{
	Build();
	// Made default before it is disabled, so that the Enter below really has a button it could
	// invoke.
	Locked([&] { fWindow->SetDefaultButton(fButton); });
	BRect label(24, 24, 115, 39);
	uint32 black = Rgb(0, 0, 0);
	// Shows that an enabled label does contain pure black; without this the zero count after
	// disabling would prove nothing.
	EXPECT_GT(CountColour(label, black), 0);
	Locked([&] {
		fButton->SetEnabled(false);
		fCheck->SetEnabled(false);
	});
	EXPECT_EQ(CountColour(label, black), 0);
	// Starts at x 36, to the right of the box, so only the check box's label is examined.
	EXPECT_EQ(CountColour(BRect(36, 60, 200, 78), black), 0);

	Click(fWindow, BPoint(70, 30));
	Click(fWindow, BPoint(30, 69));
	KeyPress(fWindow, B_ENTER);
	Locked([&] { fCheck->MakeFocus(); });
	KeyPress(fWindow, B_SPACE);
	EXPECT_EQ(Codes(), std::vector<uint32>{});
	EXPECT_EQ(fCheck->Value(), B_CONTROL_OFF);

	// SetDefaultButton() is not called again: the button has to have kept its default role while
	// disabled.
	Locked([&] { fButton->SetEnabled(true); });
	KeyPress(fWindow, B_ENTER);
	EXPECT_EQ(Codes(), std::vector<uint32>{kPress});
}

TEST_F(ButtonTest, EnterInvokesTheDefaultButtonWhereverTheFocusIs)
{
	Build();
	// Without a default button Enter does nothing.
	KeyPress(fWindow, B_ENTER);
	EXPECT_EQ(Codes(), std::vector<uint32>{});

	Locked([&] { fWindow->SetDefaultButton(fOther); });
	KeyPress(fWindow, B_ENTER);
	Locked([&] { fCheck->MakeFocus(); });
	KeyPress(fWindow, B_ENTER);
	// One kOther from the Enter with no focus set, one from the Enter with the check box focused,
	// which must not toggle instead.
	EXPECT_EQ(Codes(), (std::vector<uint32>{kOther, kOther}));
	EXPECT_EQ(fCheck->Value(), B_CONTROL_OFF);

	// Making another button default takes the role away from the first.
	fWindow->Clear();
	Locked([&] { fButton->MakeDefault(true); });
	EXPECT_TRUE(fButton->IsDefault());
	EXPECT_FALSE(fOther->IsDefault());
	KeyPress(fWindow, B_ENTER);
	EXPECT_EQ(Codes(), std::vector<uint32>{kPress});
}

TEST_F(ButtonTest, DefaultButtonDrawsItsRing)
{
	Build();
	// The ring lies in the three pixels inside the button's frame.
	uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
	uint32 ring = Rgb(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_1_TINT));
	// Row 21 is the second row of the frame, inside the ring's band. A button that is not default
	// shows a light edge there; tints below 1 lighten.
	EXPECT_EQ(PixelAt(70, 21), Rgb(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), 0.3f)));
	Locked([&] { fWindow->SetDefaultButton(fButton); });
	EXPECT_EQ(PixelAt(70, 21), ring);
	EXPECT_EQ(PixelAt(190, 21), Rgb(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), 0.3f)));
	Locked([&] { fWindow->SetDefaultButton(fOther); });
	EXPECT_EQ(PixelAt(190, 21), ring);
	EXPECT_NE(PixelAt(70, 21), ring);
	// Losing the role must bring the button's own edge back, not leave bare panel colour where the
	// ring was.
	EXPECT_NE(PixelAt(70, 21), panel);
}

TEST_F(ButtonTest, TabMovesTheFocusInOrderSkippingDisabledAndHiddenControls)
{
	Build();
	BButton* hidden = nullptr;
	BButton* disabled = nullptr;
	// Added after the three controls from Build(), so the full order is fButton, fOther, fCheck,
	// disabled, hidden, and the last two must be passed over.
	Locked([&] {
		BView* root = fWindow->FindView("root");
		disabled = new BButton(BRect(20, 100, 119, 123), "disabled", "Off", new BMessage(kOther));
		disabled->SetEnabled(false);
		hidden = new BButton(BRect(140, 100, 239, 123), "hidden", "Hid", new BMessage(kOther));
		hidden->Hide();
		root->AddChild(disabled);
		root->AddChild(hidden);
	});
	// Key presses are handled on the window's thread, so wait for that before reading the focus.
	auto focus = [&] {
		WaitUntilIdle(fWindow);
		return fWindow->CurrentFocus();
	};
	// With nothing focused, Tab starts at the first control and Shift+Tab at the last.
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(focus(), fButton);
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(focus(), fOther);
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(focus(), fCheck);
	KeyPress(fWindow, B_TAB);
	// Wraps from fCheck to the first control, past both skipped buttons; Shift+Tab then wraps the
	// other way.
	EXPECT_EQ(focus(), fButton);
	KeyPress(fWindow, B_TAB, B_SHIFT_KEY);
	EXPECT_EQ(focus(), fCheck);
	// Enabling brings a control back into the order.
	Locked([&] { disabled->SetEnabled(true); });
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(focus(), disabled);
	// Disabling the focused control takes the focus away.
	Locked([&] { disabled->SetEnabled(false); });
	EXPECT_EQ(focus(), nullptr);
	// With no focus, Shift+Tab starts from the end: hidden and disabled are both skipped, which
	// leaves fCheck.
	KeyPress(fWindow, B_TAB, B_SHIFT_KEY);
	EXPECT_EQ(focus(), fCheck);
	EXPECT_EQ(Codes(), std::vector<uint32>{});
}

TEST_F(ButtonTest, OnlyTheFocusedControlShowsTheFocusMark)
{
	Build();
	uint32 nav = Rgb(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
	BRect okArea(20, 20, 119, 43), otherArea(140, 20, 239, 43), checkArea(20, 60, 200, 78);
	// Nothing else in the window uses the navigation colour, so later counts measure the focus
	// mark alone.
	EXPECT_EQ(CountColour(BRect(0, 0, 319, 239), nav), 0);
	KeyPress(fWindow, B_TAB);
	EXPECT_GT(CountColour(okArea, nav), 5);
	EXPECT_EQ(CountColour(otherArea, nav), 0);
	// Two Tabs, from fButton over fOther to fCheck; the next one below wraps back to fButton.
	KeyPress(fWindow, B_TAB);
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(CountColour(okArea, nav), 0);
	EXPECT_GT(CountColour(checkArea, nav), 5);
	// Space on the focused button invokes it.
	KeyPress(fWindow, B_TAB);
	KeyPress(fWindow, B_SPACE);
	EXPECT_EQ(Codes(), std::vector<uint32>{kPress});
}

TEST_F(ButtonTest, ControlSendsToTheTargetItWasGiven)
{
	Build();
	RecordingWindow* other = new RecordingWindow(BRect(500, 100, 599, 199), 0);
	other->Show();
	Locked([&] { fButton->SetTarget(other); });
	Click(fWindow, BPoint(70, 30));
	// The order matters: fWindow handles the click and sends the message, so only once it is idle
	// can waiting for the other window cover the delivery.
	WaitUntilIdle(fWindow);
	WaitUntilIdle(other);
	std::vector<BMessage> received = other->Messages();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].what, kPress);
	EXPECT_EQ(Codes(), std::vector<uint32>{});
	// Quit() must be called with the lock held and ends the window, so no Unlock() follows and the
	// pointer may not be dereferenced afterwards.
	if (other->Lock())
		other->Quit();
	WaitUntilGone(other);
	// The target is gone: clicking is harmless and reaches nobody.
	Click(fWindow, BPoint(70, 30));
	// An empty record also shows that the button does not fall back to its own window when its
	// target has gone.
	EXPECT_EQ(Codes(), std::vector<uint32>{});
}

class StringViewTest : public ControlTest
{
};

// Column of the first and last pixel of colour in a window row band.
static void Columns(const std::vector<uint32>& pixels, int32 width, BRect band, uint32 colour,
                    int32* first, int32* last)
{
	*first = -1;
	*last = -1;
	// The band is inclusive and is not clipped, so it must lie within the pixels. With no match
	// both results stay -1.
	for (int32 y = (int32)band.top; y <= (int32)band.bottom; y++)
		for (int32 x = (int32)band.left; x <= (int32)band.right; x++)
			if (pixels[(size_t)y * width + x] == colour) {
				if (*first < 0 || x < *first)
					*first = x;
				if (x > *last)
					*last = x;
			}
}

TEST_F(StringViewTest, TextIsAlignedAndDrawnInTheHighColour)
{
	struct Case
	{
		alignment align;
		// Inclusive bounds for the first and last text column, loose enough for differences in
		// glyph width. Centred, 35 pixels around the middle at about 160 run from roughly 142 to
		// 177, inside 130 to 150 and 165 to 190.
		int32 minFirst, maxFirst, minLast, maxLast;
	};
	// The view spans x 10 … 309; "Ready" is some 35 pixels wide.
	const Case cases[] = {
	    {B_ALIGN_LEFT, 10, 12, 30, 60},
	    {B_ALIGN_CENTER, 130, 150, 165, 190},
	    {B_ALIGN_RIGHT, 260, 290, 305, 309},
	};
	MakeWindow(BRect(100, 100, 419, 199));
	BStringView* view = new BStringView(BRect(10, 10, 309, 29), "s", "Ready");
	// A colour nothing else here draws in, so matching pixels are text.
	view->SetHighColor(200, 0, 0);
	fWindow->AddChild(view);
	Start();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.align);
		Locked([&] { view->SetAlignment(c.align); });
		int32 width = 0;
		std::vector<uint32> pixels = Pixels(&width);
		int32 first, last;
		// Spans the window's full width, not just the view's, so text spilling past x 10 or 309
		// breaks a bound.
		Columns(pixels, width, BRect(0, 10, 319, 29), Rgb(200, 0, 0), &first, &last);
		EXPECT_GE(first, c.minFirst);
		EXPECT_LE(first, c.maxFirst);
		EXPECT_GE(last, c.minLast);
		EXPECT_LE(last, c.maxLast);
	}
	Locked([&] { view->SetText(""); });
	EXPECT_EQ(CountColour(BRect(0, 0, 319, 99), Rgb(200, 0, 0)), 0);
}

TEST_F(StringViewTest, BoxDrawsItsLabelInTheTopEdgeAndAFancyBorder)
{
	MakeWindow(BRect(100, 100, 419, 299));
	BBox* box = new BBox(BRect(10, 10, 209, 149), "sb");
	box->SetLabel("My Stations");
	fWindow->AddChild(box);
	Start();
	uint32 dark = Rgb(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_2_TINT));
	uint32 light = Rgb(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_LIGHTEN_2_TINT));
	// Left and bottom edges: dark outside, light inside.
	EXPECT_EQ(PixelAt(10, 100), dark);
	EXPECT_EQ(PixelAt(11, 100), light);
	// Here the light line is the outermost row, 149, with the dark one just above it. Together
	// with columns 10 and 11 this fits a dark outline with a light copy one pixel right and down.
	EXPECT_EQ(PixelAt(100, 148), dark);
	EXPECT_EQ(PixelAt(100, 149), light);
	// The label, in black, interrupts the top edge; further right the edge runs on.
	EXPECT_GT(CountColour(BRect(20, 10, 120, 26), Rgb(0, 0, 0)), 20);
	// The top edge runs at y 17, seven pixels below the box's frame, level with the label; x 190
	// is clear of the text.
	EXPECT_EQ(PixelAt(190, 17), dark);
	BRect inner = box->InnerFrame();
	// InnerFrame() is in the box's own coordinates: 2 on the left is the width of the two border
	// lines, while the top needs more room for the label.
	EXPECT_GE(inner.top, 14);
	EXPECT_EQ(inner.left, 2);
}

} // namespace
} // namespace wf::testing
