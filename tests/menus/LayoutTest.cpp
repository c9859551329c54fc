// Group layouts: frames of views between glue and struts, with insets and spacing, when the
// owner is laid out, resized, and when a view is hidden.
#include "MenuTestSupport.h"

#include <Button.h>
#include <CheckBox.h>
#include <GroupLayout.h>
#include <SpaceLayoutItem.h>
#include <TextControl.h>

namespace wf::testing {
namespace {

// A view that asks for a fixed size.
class SizedView : public BView
{
public:
	SizedView(const char* name, float width, float height)
	    : BView(name, B_WILL_DRAW), fWidth(width), fHeight(height)
	{
	}

	void GetPreferredSize(float* width, float* height) override
	{
		*width = fWidth;
		*height = fHeight;
	}

private:
	float fWidth, fHeight;
};

class LayoutTest : public WindowTest
{
};

TEST_F(LayoutTest, GroupsPlaceViewsBetweenGlueAndStrutsInsideTheInsets)
{
	// In both directions: glue (weight 1), a view 100 × 20, a strut of 6, a view 60 × 30,
	// glue (weight 2); spacing 6; insets 50 across, 10 along. The window is 200 wide and
	// 300 high (vertical) or the transposed (horizontal).
	const struct
	{
		orientation direction;
		BRect first, second; // expected frames
		BRect firstAfterGrowing;
	} cases[] = {
	    // Room along: 280 - 4 × 6 spacing - 56 = 200 for glue: 66 and 134.
	    {B_VERTICAL, BRect(50, 82, 149, 101), BRect(50, 120, 149, 149), BRect(50, 122, 149, 141)},
	    // Room along: 280 - 24 - 166 = 90 for glue: 30 and 60.
	    {B_HORIZONTAL, BRect(46, 50, 145, 149), BRect(164, 50, 223, 149), BRect(86, 50, 185, 149)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.direction == B_VERTICAL ? "vertical" : "horizontal");
		bool vertical = c.direction == B_VERTICAL;
		MakeWindow(vertical ? BRect(100, 100, 299, 399) : BRect(100, 100, 399, 299));
		BView* owner = new BView(fWindow->Bounds(), "owner", B_FOLLOW_ALL, 0);
		fWindow->AddChild(owner);
		auto* layout = new BGroupLayout(c.direction, 6);
		owner->SetLayout(layout);
		if (vertical)
			layout->SetInsets(50, 10, 50, 10);
		else
			layout->SetInsets(10, 50, 10, 50);
		BView* first = new SizedView("first", 99, 19);
		BView* second = new SizedView("second", 59, 29);
		layout->AddItem(BSpaceLayoutItem::CreateGlue(), 1);
		layout->AddView(first);
		layout->AddItem(vertical ? BSpaceLayoutItem::CreateVerticalStrut(6)
		                         : BSpaceLayoutItem::CreateHorizontalStrut(6));
		layout->AddView(second);
		layout->AddItem(BSpaceLayoutItem::CreateGlue(), 2);
		Start();

		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(first->Parent(), owner) << "a view added to the layout joins its owner";
		EXPECT_EQ(first->Frame(), c.first);
		EXPECT_EQ(second->Frame(), c.second);
		// The window grows by 120 along the group: the glue takes it, a third and two thirds.
		if (vertical)
			fWindow->ResizeBy(0, 120);
		else
			fWindow->ResizeBy(120, 0);
		EXPECT_EQ(first->Frame(), c.firstAfterGrowing);
		fWindow->Unlock();
		TearDown();
	}
}

TEST_F(LayoutTest, ChildrenAddedToTheOwnerJoinItsLayoutAndHiddenOnesTakeNoRoom)
{
	MakeWindow(BRect(100, 100, 299, 299));
	BView* owner = new BView("owner", 0, new BGroupLayout(B_VERTICAL, 4));
	owner->ResizeTo(199, 199);
	fWindow->AddChild(owner);
	BView* views[3];
	for (int i = 0; i < 3; i++) {
		views[i] = new SizedView("row", 10, 9);
		owner->AddChild(views[i]);
	}
	Start();
	ASSERT_TRUE(fWindow->Lock());
	// No glue: 10-pixel rows from the top, full width, the rest left empty.
	EXPECT_EQ(views[0]->Frame(), BRect(0, 0, 199, 9));
	EXPECT_EQ(views[1]->Frame(), BRect(0, 14, 199, 23));
	EXPECT_EQ(views[2]->Frame(), BRect(0, 28, 199, 37));
	views[1]->Hide();
	EXPECT_EQ(views[2]->Frame(), BRect(0, 14, 199, 23));
	views[1]->Show();
	EXPECT_EQ(views[2]->Frame(), BRect(0, 28, 199, 37));
	// Removing a child takes it out of the layout.
	owner->RemoveChild(views[0]);
	delete views[0];
	EXPECT_EQ(views[1]->Frame(), BRect(0, 0, 199, 9));

	BSize preferred = static_cast<BGroupLayout*>(owner->GetLayout())->PreferredSize();
	EXPECT_EQ(preferred.width, 10);
	EXPECT_EQ(preferred.height, 23) << "two rows of 10 pixels and the spacing";
	fWindow->Unlock();
}

TEST_F(LayoutTest, NestedGroupsShareTheOwnersRoom)
{
	MakeWindow(BRect(100, 100, 399, 199));
	BView* owner = new BView(fWindow->Bounds(), "owner", B_FOLLOW_ALL, 0);
	fWindow->AddChild(owner);
	auto* column = new BGroupLayout(B_VERTICAL, 0);
	owner->SetLayout(column);
	auto* row = new BGroupLayout(B_HORIZONTAL, 10);
	BView* left = new SizedView("left", 49, 19);
	BView* right = new SizedView("right", 49, 19);
	row->AddView(left);
	row->AddItem(BSpaceLayoutItem::CreateGlue());
	row->AddView(right);
	column->AddItem(BSpaceLayoutItem::CreateGlue());
	column->AddItem(row);
	Start();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(left->Parent(), owner);
	// The row sits at the bottom, 20 high; the glue between its views pushes right to the end.
	EXPECT_EQ(left->Frame(), BRect(0, 80, 49, 99));
	EXPECT_EQ(right->Frame(), BRect(250, 80, 299, 99));
	fWindow->Unlock();
}

TEST_F(LayoutTest, ControlsThatMayNotGrowKeepTheirWidthAndAlignAcrossTheGroup)
{
	// A column 300 pixels wide inside insets of 50: a text field spans it, a check box stays
	// at its width on the left, a button at its width in the middle.
	MakeWindow(BRect(100, 100, 499, 299));
	BView* owner = new BView(fWindow->Bounds(), "owner", B_FOLLOW_ALL, 0);
	fWindow->AddChild(owner);
	auto* layout = new BGroupLayout(B_VERTICAL, 6);
	owner->SetLayout(layout);
	layout->SetInsets(50, 0, 50, 0);
	auto* field = new BTextControl("field", "Email", "", nullptr);
	auto* box = new BCheckBox("box", "Remember me", nullptr);
	auto* button = new BButton("button", "Sign In", nullptr);
	for (BView* view : {(BView*)field, (BView*)box, (BView*)button})
		layout->AddView(view);
	Start();

	ASSERT_TRUE(fWindow->Lock());
	float boxWidth = 0, buttonWidth = 0, unused = 0;
	box->GetPreferredSize(&boxWidth, &unused);
	button->GetPreferredSize(&buttonWidth, &unused);
	const struct
	{
		BView* view;
		float left, right;
	} cases[] = {
	    {field, 50, 349},
	    {box, 50, 50 + boxWidth},
	    {button, 50 + floorf((300 - (buttonWidth + 1)) / 2),
	     50 + floorf((300 - (buttonWidth + 1)) / 2) + buttonWidth},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.view->Name());
		EXPECT_EQ(c.view->Frame().left, c.left);
		EXPECT_EQ(c.view->Frame().right, c.right);
	}
	// Growing the window widens the field only; the button stays in the middle.
	fWindow->ResizeBy(100, 0);
	EXPECT_EQ(field->Frame().right, 449);
	EXPECT_EQ(box->Frame().Width(), boxWidth);
	EXPECT_EQ(button->Frame().left, 50 + floorf((400 - (buttonWidth + 1)) / 2));
	fWindow->Unlock();
}

TEST_F(LayoutTest, ADefaultButtonGetsTheHeightOfItsRing)
{
	// As the sign-in form does it: the button joins the layout, then becomes the window's
	// default, which puts a ring around it; the layout must make room for the ring at once,
	// not at the next resize.
	MakeWindow(BRect(100, 100, 499, 299));
	BView* owner = new BView(fWindow->Bounds(), "owner", B_FOLLOW_ALL, 0);
	fWindow->AddChild(owner);
	auto* layout = new BGroupLayout(B_VERTICAL, 6);
	owner->SetLayout(layout);
	auto* button = new BButton("button", "Sign In", nullptr);
	layout->AddItem(BSpaceLayoutItem::CreateGlue(), 1);
	layout->AddView(button);
	layout->AddItem(BSpaceLayoutItem::CreateGlue(), 1);
	ASSERT_TRUE(fWindow->Lock());
	float plainHeight = 0, unused = 0;
	button->GetPreferredSize(&unused, &plainHeight);
	fWindow->SetDefaultButton(button);
	fWindow->Unlock();
	Start();

	ASSERT_TRUE(fWindow->Lock());
	float width = 0, height = 0;
	button->GetPreferredSize(&width, &height);
	EXPECT_GT(height, plainHeight);
	EXPECT_EQ(button->Frame().Height(), height);
	EXPECT_EQ(button->Frame().Width(), width);
	// And back when it is the default no more.
	fWindow->SetDefaultButton(nullptr);
	EXPECT_EQ(button->Frame().Height(), plainHeight);
	fWindow->Unlock();
}

} // namespace
} // namespace wf::testing
