#pragma once

// The sign-in form: title, e-mail and password fields, "Remember me", the "Sign In" button
// (message 'Lgin' to the window, which makes it the default button) and a message line in
// the failure colour. A child of the main window, which reads and changes the controls on
// its own thread; the window owns the view and the view its controls.

#include <string>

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

	// The e-mail address and password when both are given; the button then waits for the
	// answer and the message line is cleared. Without either, the message line asks for
	// both and nothing else changes.
	bool TakeSignIn(std::string* email, std::string* password);
	// A failed sign-in: the message line shows `error`, wrapped to the form's width (two
	// lines at most, the middle of a longer one elided), and the button takes another try.
	void ShowFailure(const char* error);
	// The sign-in under way: `text` (empty clears it) on the message line in the panel's
	// text colour, since the status line is not on the form.
	void ShowProgress(const char* text);
	bool Remember() const;

private:
	void _SetMessage(const char* text, color_which colour);

	BTextControl* fEmail;
	BTextControl* fPassword;
	BButton* fSignIn;
	BCheckBox* fRemember;
	BStringView* fMessage;
};
