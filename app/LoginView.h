#pragma once

// The sign-in form: title, e-mail and password fields, "Remember me", the "Sign In" button
// (message 'Lgin' to the window, which makes it the default button) and a message line in
// the failure colour. A child of the main window, which reads and changes the controls on
// its own thread; the window owns the view and the view its controls.

#include <View.h>

class BButton;
class BCheckBox;
class BStringView;
class BTextControl;

class LoginView : public BView
{
public:
	LoginView(BRect frame);
	~LoginView() override;

	BTextControl* EmailField() const { return fEmail; }
	BTextControl* PasswordField() const { return fPassword; }
	BButton* SignInButton() const { return fSignIn; }
	BCheckBox* RememberBox() const { return fRemember; }
	BStringView* MessageLine() const { return fMessage; }

private:
	BTextControl* fEmail;
	BTextControl* fPassword;
	BButton* fSignIn;
	BCheckBox* fRemember;
	BStringView* fMessage;
};
