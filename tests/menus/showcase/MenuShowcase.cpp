// For a person to look at (not installed): a sign-in form placed by a group layout under a
// menu bar, or, with "alert", the skin error alert. screenshot.sh opens the menu and takes
// docs/menus.png through the SDL server.
#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <CheckBox.h>
#include <GroupLayout.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <SpaceLayoutItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include <cstring>

namespace {

// The window lays itself out completely in its constructor and overrides no message handler, so
// the menu items and the button are there to be seen: none of their message codes is acted on in
// this class.
class FormWindow : public BWindow
{
public:
	FormWindow()
	    : BWindow(BRect(80, 80, 498, 308), "Wrenfold", B_TITLED_WINDOW, B_QUIT_ON_WINDOW_CLOSE)
	{
		// The right edge 418 is the window's own width, 498 - 80, so the bar spans it from side to
		// side.
		BMenuBar* bar = new BMenuBar(BRect(0, 0, 418, 20), "menu");
		BMenu* skin = new BMenu("Skin");
		skin->AddItem(new BMenuItem("Load Skin (.wsz)\xe2\x80\xa6", new BMessage('Skin'), 'K'));
		skin->AddItem(new BMenuItem("Exit Skin Mode", new BMessage('SkCl')));
		skin->AddSeparatorItem();
		BMenuItem* twice = new BMenuItem("Double Size (2\xc3\x97)", new BMessage('Sk2x'));
		twice->SetMarked(true);
		skin->AddItem(twice);
		skin->AddItem(new BMenuItem("Smooth Scaling (bilinear)", new BMessage('SkSm')));
		bar->AddItem(skin);
		AddChild(bar);
		SetKeyMenuBar(bar);

		// Edges are inclusive pixels, so the form starts one below the bar. With a bar bottom of
		// 20, top is 21 and the form's height 228 - 21 = 207, which ends it at the window's
		// bottom, 228.
		float top = bar->Frame().bottom + 1;
		BView* form = new BView("loginView", B_WILL_DRAW);
		form->MoveTo(0, top);
		form->ResizeTo(Bounds().Width(), Bounds().Height() - top);
		form->SetResizingMode(B_FOLLOW_ALL);
		form->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
		AddChild(form);
		auto* layout = new BGroupLayout(B_VERTICAL, 6);
		layout->SetInsets(50, 0, 50, 0);
		form->SetLayout(layout);

		BStringView* title = new BStringView("t", "Wrenfold");
		BFont font(be_bold_font);
		font.SetSize(20);
		title->SetFont(&font);
		title->SetAlignment(B_ALIGN_CENTER);
		BTextControl* email = new BTextControl("email", "Email", "", nullptr);
		BTextControl* password = new BTextControl("password", "Password", "", nullptr);
		password->TextView()->HideTyping(true);
		BCheckBox* remember = new BCheckBox("r", "Remember me", nullptr);
		remember->SetValue(1);
		BButton* signIn = new BButton("b", "Sign In", new BMessage('Lgin'));
		BStringView* message = new BStringView("e", "");

		// The glue here and the one after the message share the spare height equally, which
		// centres the form. Struts add to the layout's spacing of 6: title and email are 6 + 6 + 6
		// = 18 apart.
		layout->AddItem(BSpaceLayoutItem::CreateGlue(), 1);
		layout->AddView(title);
		layout->AddItem(BSpaceLayoutItem::CreateVerticalStrut(6));
		layout->AddView(email);
		layout->AddView(password);
		layout->AddView(remember);
		layout->AddItem(BSpaceLayoutItem::CreateVerticalStrut(2));
		layout->AddView(signIn);
		layout->AddView(message);
		layout->AddItem(BSpaceLayoutItem::CreateGlue(), 1);
		SetDefaultButton(signIn);
	}
};

class ShowcaseApp : public BApplication
{
public:
	explicit ShowcaseApp(bool alert)
	    : BApplication("application/x-vnd.Wrenfold-MenuShowcase"), fAlert(alert)
	{
	}

	void ReadyToRun() override
	{
		// The window is not deleted here, since a BWindow deletes itself when it quits; its
		// B_QUIT_ON_WINDOW_CLOSE flag then ends the application too.
		if (!fAlert) {
			(new FormWindow())->Show();
			return;
		}
		auto* alert =
		    new BAlert("Skin Error", "Could not load skin. Make sure it's a valid .wsz file.", "OK",
		               nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
		// Go with an invoker argument, even a null one, returns at once and leaves the alert open;
		// Go without arguments would block ReadyToRun until a button is pressed.
		alert->Go(nullptr);
	}

private:
	bool fAlert;
};

} // namespace

int main(int argc, char** argv)
{
	ShowcaseApp app(argc > 1 && strcmp(argv[1], "alert") == 0);
	app.Run();
	return 0;
}
