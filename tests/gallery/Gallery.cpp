// The controls gallery: one window showing each control of the interface kit in the states a
// user meets them in (default button, focused field, hidden password, disabled controls, a
// selected row in a scrolled list). Closing the window quits.
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <ScrollView.h>
#include <Slider.h>
#include <StringItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include <memory>
#include <vector>

namespace {

const char* const kStations[] = {
    "Today's Hits",  "Jazz Classics", "Indie Rock Radio", "Lo-Fi Beats",  "Classical Focus",
    "Blues Highway", "Deep House",    "Folk Roots",       "Soul Kitchen", "Ambient Sleep",
};

// The constructor builds the whole window, 600 by 300 pixels, from fixed frames. The controls
// carry messages, but the window has no MessageReceived of its own, so pressing them changes
// nothing beyond the controls themselves.
class GalleryWindow : public BWindow
{
public:
	GalleryWindow()
	    : BWindow(BRect(80, 80, 679, 379), "Wrenfold controls", B_TITLED_WINDOW,
	              B_NOT_RESIZABLE | B_QUIT_ON_WINDOW_CLOSE)
	{
		BMenuBar* bar = new BMenuBar(BRect(0, 0, 599, 20), "menu");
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
		// Read after AddChild because a menu bar can resize itself to its font when attached; the
		// content starts one pixel below its real bottom edge.
		float top = bar->Frame().bottom + 1;

		BView* root = new BView(BRect(0, top, 599, 299), "root", B_FOLLOW_ALL, B_WILL_DRAW);
		root->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
		AddChild(root);

		// Left: the station list in its box.
		BBox* box = new BBox(BRect(10, 8, 234, 208), "sb");
		box->SetLabel("My Stations");
		root->AddChild(box);
		// The right edge stops at 196 to leave room in the box for the vertical scroll bar.
		BListView* list =
		    new BListView(BRect(6, 20, 196, 158), "sl", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
		for (const char* name : kStations) {
			// fItems owns the row and the list gets a bare pointer. Growth of the vector moves the
			// unique_ptrs, not the items, so pointers handed out earlier stay valid.
			fItems.emplace_back(new BStringItem(name));
			list->AddItem(fItems.back().get());
		}
		list->Select(2);
		// The scroll view takes its place from the list's frame and adopts the list as its child,
		// so only the scroll view is added to the box.
		box->AddChild(new BScrollView("ss", list, B_FOLLOW_ALL, 0, false, true));
		box->AddChild(
		    new BButton(BRect(6, 168, 218, 192), "addst", "+ Add Station", new BMessage('StAd')));

		// Right: the sign-in form.
		BStringView* title = new BStringView(BRect(250, 8, 590, 34), "t", "Wrenfold");
		BFont font(be_bold_font);
		font.SetSize(20);
		title->SetFont(&font);
		title->SetAlignment(B_ALIGN_CENTER);
		root->AddChild(title);

		fEmail = new BTextControl(BRect(250, 42, 590, 62), "email", "Email", "listener@example.org",
		                          new BMessage('mail'));
		// The label takes 70 pixels, so the text begins near x = 320, where the check box and the
		// Sign In button start.
		fEmail->SetDivider(70);
		root->AddChild(fEmail);
		BTextControl* password = new BTextControl(BRect(250, 68, 590, 88), "password", "Password",
		                                          "", new BMessage('pass'));
		password->SetDivider(70);
		// HideTyping clears the text when it is switched on, so the password is set after it.
		password->TextView()->HideTyping(true);
		password->SetText("hunter22");
		root->AddChild(password);
		BCheckBox* remember =
		    new BCheckBox(BRect(320, 94, 500, 112), "r", "Remember me", new BMessage('rmbr'));
		remember->SetValue(B_CONTROL_ON);
		root->AddChild(remember);
		fSignIn = new BButton(BRect(320, 118, 420, 144), "b", "Sign In", new BMessage('Lgin'));
		root->AddChild(fSignIn);
		BButton* cancel =
		    new BButton(BRect(430, 118, 530, 144), "c", "Cancel", new BMessage('Cncl'));
		cancel->SetEnabled(false);
		root->AddChild(cancel);
		BStringView* error =
		    new BStringView(BRect(250, 148, 590, 164), "e", "The password was not accepted.");
		error->SetHighUIColor(B_FAILURE_COLOR);
		error->SetAlignment(B_ALIGN_CENTER);
		root->AddChild(error);

		// Transport, progress and volume, as the player panel shows them.
		const char* const labels[] = {"\xe2\x96\xb6  Play", "\xe2\x8f\xad  Next",
		                              "\xe2\x96\xb2  Like", "\xe2\x96\xbc  Dislike"};
		// Each button is placed 86 pixels after the last, with 5 free between them; the fourth
		// spans 508 to 588 and stays within the column's right edge at 590.
		for (int i = 0; i < 4; i++) {
			BButton* button = new BButton(BRect(250 + i * 86, 172, 330 + i * 86, 198), NULL,
			                              labels[i], new BMessage('Trns'));
			root->AddChild(button);
		}
		BSlider* progress = new BSlider(BRect(250, 206, 500, 220), "pg", NULL, NULL, 0, 1000);
		// Matches the time label beside it: 1:02 of 3:45 is 62 / 225, about 0.28 of the range of
		// 1000.
		progress->SetValue(280);
		progress->SetEnabled(false);
		root->AddChild(progress);
		root->AddChild(new BStringView(BRect(506, 206, 590, 220), "tl", "1:02 / 3:45"));
		root->AddChild(new BStringView(BRect(250, 226, 308, 242), "vl", "Volume:"));
		BSlider* volume =
		    new BSlider(BRect(310, 226, 590, 242), "vol", NULL, new BMessage('Volm'), 0, 100);
		volume->SetValue(80);
		root->AddChild(volume);

		// The search field and the status line.
		BTextControl* query =
		    new BTextControl(BRect(10, 216, 234, 236), "q", NULL, "miles davis", NULL);
		root->AddChild(query);
		BStringView* status =
		    new BStringView(BRect(10, 252, 590, 268), "status", "Ready \xe2\x80\x94 3 stations");
		status->SetFont(be_fixed_font);
		root->AddChild(status);

		SetDefaultButton(fSignIn);
		// Focus can only be given to a view already attached to a window, so this comes after the
		// tree is built.
		fEmail->MakeFocus(true);
		// Taking the focus selects the field's whole text. The address has 20 characters, so this
		// empty selection puts the caret at its end instead.
		fEmail->TextView()->Select(20, 20);
	}

	// Members are destroyed after this body but before the BWindow base deletes its views. Without
	// emptying the list here, it would still hold pointers to freed rows. MakeEmpty drops the
	// pointers without deleting the items.
	~GalleryWindow() override
	{
		// The rows are ours; the list goes with the window.
		if (BListView* list = dynamic_cast<BListView*>(FindView("sl")))
			list->MakeEmpty();
	}

private:
	std::vector<std::unique_ptr<BStringItem>> fItems;
	// Borrowed, like fSignIn: the view tree owns both controls and deletes them with the window.
	BTextControl* fEmail;
	BButton* fSignIn;
};

class GalleryApp : public BApplication
{
public:
	GalleryApp() : BApplication("application/x-vnd.Wrenfold-Gallery") {}

	// No pointer is kept, since a BWindow deletes itself when it quits.
	void ReadyToRun() override { (new GalleryWindow())->Show(); }
};

} // namespace

int main()
{
	// The application object has to exist before any window is created; Run then blocks until the
	// application quits.
	GalleryApp app;
	app.Run();
	return 0;
}
