// The slider: clicks and drags on the bar, keys, the two messages, limits and the look.
#include "ControlTestSupport.h"

#include <Slider.h>

namespace wf::testing {
namespace {

constexpr uint32 kSet = 'Volm';
constexpr uint32 kMoving = 'Vmov';

class SliderTest : public ControlTest
{
protected:
	// A 0–100 slider across x 10 … 220 (its bar runs from 15 to 215, two pixels a step).
	void Build(bool withModification = true)
	{
		MakeWindow(BRect(100, 100, 339, 199));
		fSlider = new BSlider(BRect(10, 20, 220, 36), "vol", NULL, new BMessage(kSet), 0, 100);
		if (withModification)
			fSlider->SetModificationMessage(new BMessage(kMoving));
		fWindow->AddChild(fSlider);
		Start();
	}

	// (code, "be:value") of each message received.
	std::vector<std::pair<uint32, int32>> Sent()
	{
		std::vector<std::pair<uint32, int32>> sent;
		for (const BMessage& m : Messages()) {
			int32 value = -1;
			m.FindInt32("be:value", &value);
			sent.push_back({m.what, value});
		}
		fWindow->Clear();
		return sent;
	}

	using Sends = std::vector<std::pair<uint32, int32>>;
	BSlider* fSlider = nullptr;
};

TEST_F(SliderTest, ClickOnTheBarJumpsThereAndSendsBothMessages)
{
	struct Case
	{
		float x;
		int32 value;
	};
	// Window x = 10 + bar offset 5 + 2 per step; beyond the ends the value is held.
	const Case cases[] = {{115, 50}, {25, 5}, {215, 100}, {12, 0}, {205, 95}};
	Build();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.x);
		Click(fWindow, BPoint(c.x, 28));
		EXPECT_EQ(Sent(), (Sends{{kMoving, c.value}, {kSet, c.value}}));
		EXPECT_EQ(fSlider->Value(), c.value);
	}
	// A click where the value already is changes nothing and sends nothing.
	Click(fWindow, BPoint(205, 28));
	EXPECT_EQ(Sent(), Sends{});
	// Outside the slider's bar band (the view is taller than its thumb) nothing happens.
	Click(fWindow, BPoint(115, 10));
	EXPECT_EQ(Sent(), Sends{});
}

TEST_F(SliderTest, DraggingSendsModificationsAndTheMessageOnRelease)
{
	Build();
	Locked([&] { fSlider->SetValue(10); });
	// Press on the thumb (at window x 35), drag right in steps, out of the view and back.
	MouseDown(fWindow, BPoint(35, 28));
	MouseMoved(fWindow, BPoint(45, 28), B_PRIMARY_MOUSE_BUTTON);
	MouseMoved(fWindow, BPoint(45, 90), B_PRIMARY_MOUSE_BUTTON); // same column: no change
	MouseMoved(fWindow, BPoint(65, 90), B_PRIMARY_MOUSE_BUTTON);
	MouseMoved(fWindow, BPoint(400, 28), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(400, 28));
	EXPECT_EQ(Sent(), (Sends{{kMoving, 15}, {kMoving, 25}, {kMoving, 100}, {kSet, 100}}));

	// A drag that ends where it began sends modifications but no final message.
	MouseDown(fWindow, BPoint(215, 28));
	MouseMoved(fWindow, BPoint(115, 28), B_PRIMARY_MOUSE_BUTTON);
	MouseMoved(fWindow, BPoint(215, 28), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(215, 28));
	EXPECT_EQ(Sent(), (Sends{{kMoving, 50}, {kMoving, 100}}));
}

TEST_F(SliderTest, WithoutAModificationMessageOnlyTheReleaseSends)
{
	Build(false);
	MouseDown(fWindow, BPoint(35, 28));
	MouseMoved(fWindow, BPoint(75, 28), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(75, 28));
	EXPECT_EQ(Sent(), (Sends{{kSet, 30}}));
}

TEST_F(SliderTest, ArrowsHomeAndEndMoveAFocusedSlider)
{
	Build();
	Locked([&] {
		fSlider->SetValue(50);
		fSlider->MakeFocus();
	});
	// Each key press sends the modification, its release the message.
	KeyPress(fWindow, B_RIGHT_ARROW);
	EXPECT_EQ(Sent(), (Sends{{kMoving, 51}, {kSet, 51}}));
	KeyPress(fWindow, B_DOWN_ARROW);
	KeyPress(fWindow, B_LEFT_ARROW);
	EXPECT_EQ(Sent(), (Sends{{kMoving, 50}, {kSet, 50}, {kMoving, 49}, {kSet, 49}}));
	Locked([&] { fSlider->SetKeyIncrementValue(30); });
	KeyPress(fWindow, B_UP_ARROW);
	KeyPress(fWindow, B_UP_ARROW);
	EXPECT_EQ(Sent(), (Sends{{kMoving, 79}, {kSet, 79}, {kMoving, 100}, {kSet, 100}}));
	// At the limit nothing changes, so nothing is sent.
	KeyPress(fWindow, B_END);
	KeyPress(fWindow, B_RIGHT_ARROW);
	EXPECT_EQ(Sent(), Sends{});
	KeyPress(fWindow, B_HOME);
	EXPECT_EQ(Sent(), (Sends{{kMoving, 0}, {kSet, 0}}));
	// Space does not toggle a slider.
	KeyPress(fWindow, B_SPACE);
	EXPECT_EQ(Sent(), Sends{});
	EXPECT_EQ(fSlider->Value(), 0);
}

TEST_F(SliderTest, DisabledSliderIgnoresPointerAndKeys)
{
	Build();
	Locked([&] {
		fSlider->SetValue(20);
		fSlider->MakeFocus();
		fSlider->SetEnabled(false);
	});
	Click(fWindow, BPoint(150, 28));
	MouseDown(fWindow, BPoint(55, 28));
	MouseMoved(fWindow, BPoint(150, 28), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(150, 28));
	KeyPress(fWindow, B_RIGHT_ARROW);
	EXPECT_EQ(Sent(), Sends{});
	EXPECT_EQ(fSlider->Value(), 20);
}

TEST_F(SliderTest, ValuesAreHeldWithinTheLimits)
{
	Build();
	Locked([&] {
		fSlider->SetValue(500);
		EXPECT_EQ(fSlider->Value(), 100);
		fSlider->SetValue(-3);
		EXPECT_EQ(fSlider->Value(), 0);
		fSlider->SetPosition(0.25f);
		EXPECT_EQ(fSlider->Value(), 25);
		fSlider->SetLimits(40, 60);
		EXPECT_EQ(fSlider->Value(), 40);
		int32 low = 0, high = 0;
		fSlider->GetLimits(&low, &high);
		EXPECT_EQ(low, 40);
		EXPECT_EQ(high, 60);
	});
	EXPECT_EQ(Sent(), Sends{});
}

TEST_F(SliderTest, ThumbIsDrawnAtTheValueAndDisabledLooksDifferent)
{
	Build();
	uint32 grip = Rgb(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_2_TINT));
	// The grip line runs down the middle of the block thumb.
	struct Case
	{
		int32 value;
		int32 x;
	};
	const Case cases[] = {{0, 15}, {50, 115}, {100, 215}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		Locked([&] { fSlider->SetValue(c.value); });
		EXPECT_EQ(CountColour(BRect(c.x, 20, c.x, 36), grip), 8);
	}
	std::vector<uint32> enabled = Area(BRect(10, 20, 220, 36));
	Locked([&] { fSlider->SetEnabled(false); });
	EXPECT_NE(Area(BRect(10, 20, 220, 36)), enabled);
}

} // namespace
} // namespace wf::testing
