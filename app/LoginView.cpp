#include "LoginView.h"

#include <Button.h>
#include <CheckBox.h>
#include <Font.h>
#include <GroupLayout.h>
#include <SpaceLayoutItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include "MessageCodes.h"

LoginView::LoginView(BRect frame)
    : BView(frame, "loginView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_SUPPORTS_LAYOUT)
{
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);

	BStringView* title = new BStringView("t", "Wrenfold");
	BFont titleFont(be_plain_font);
	titleFont.SetSize(20);
	titleFont.SetFace(B_BOLD_FACE);
	title->SetFont(&titleFont);
	title->SetAlignment(B_ALIGN_CENTER);

	fEmail = new BTextControl("email", "Email", "", nullptr);
	fPassword = new BTextControl("password", "Password", "", nullptr);
	fPassword->TextView()->HideTyping(true);
	fRemember = new BCheckBox("r", "Remember me", nullptr);
	fRemember->SetValue(1);
	fSignIn = new BButton("b", "Sign In", new BMessage(kMsgLogin));
	fMessage = new BStringView("e", "");
	fMessage->SetHighUIColor(B_FAILURE_COLOR);
	fMessage->SetAlignment(B_ALIGN_CENTER);

	BGroupLayout* layout = new BGroupLayout(B_VERTICAL, 6);
	SetLayout(layout);
	layout->SetInsets(50, 0, 50, 0);
	layout->AddItem(BSpaceLayoutItem::CreateGlue(), 1);
	layout->AddView(title);
	layout->AddItem(BSpaceLayoutItem::CreateVerticalStrut(6));
	layout->AddView(fEmail);
	layout->AddView(fPassword);
	layout->AddView(fRemember);
	layout->AddItem(BSpaceLayoutItem::CreateVerticalStrut(2));
	layout->AddView(fSignIn);
	layout->AddView(fMessage);
	layout->AddItem(BSpaceLayoutItem::CreateGlue(), 1);
}

LoginView::~LoginView() = default;

bool LoginView::TakeSignIn(std::string* email, std::string* password)
{
	const char* address = fEmail->Text();
	const char* secret = fPassword->Text();
	if (address == nullptr || secret == nullptr || address[0] == '\0' || secret[0] == '\0') {
		fMessage->SetText("Email and password are required.");
		return false;
	}
	*email = address;
	*password = secret;
	fSignIn->SetEnabled(false);
	fMessage->SetText("");
	return true;
}

void LoginView::ShowFailure(const char* error)
{
	fMessage->SetText(error);
	fSignIn->SetEnabled(true);
}

bool LoginView::Remember() const
{
	return fRemember->Value() == 1;
}
