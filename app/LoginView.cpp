#include "LoginView.h"

#include <Button.h>
#include <CheckBox.h>
#include <Font.h>
#include <GroupLayout.h>
#include <SpaceLayoutItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <algorithm>
#include <vector>

#include "MessageCodes.h"

namespace {

constexpr float kSideInset = 50;
// The form after sign-out is 419 × 229 pixels: two lines fit under the button.
constexpr size_t kMaxMessageLines = 2;

bool IsContinuation(char byte)
{
	return ((uint8)byte & 0xC0) == 0x80;
}

// The longest start of `text` that fits `width`, at least one character, cut between
// characters.
size_t FittingStart(const BView* view, const std::string& text, float width)
{
	size_t fits = 0;
	for (size_t next = 0; next < text.size(); fits = next) {
		do
			next++;
		while (next < text.size() && IsContinuation(text[next]));
		if (fits > 0 && view->StringWidth(text.c_str(), (int32)next) > width)
			break;
	}
	return fits;
}

// `text` broken into lines of at most `width` pixels, between words where it can and inside
// a word (a path) where it must. A text too long for the lines keeps its start and its end,
// which says why, with an ellipsis between them.
std::string WrapText(const BView* view, const std::string& text, float width)
{
	std::vector<std::string> lines;
	std::string line;
	for (size_t start = 0; start <= text.size();) {
		size_t end = std::min(text.find(' ', start), text.size());
		std::string word = text.substr(start, end - start);
		start = end + 1;
		std::string joined = line.empty() ? word : line + " " + word;
		if (view->StringWidth(joined.c_str()) <= width) {
			line = joined;
			continue;
		}
		if (!line.empty())
			lines.push_back(line);
		line = word;
		while (view->StringWidth(line.c_str()) > width) {
			size_t fits = FittingStart(view, line, width);
			if (fits >= line.size())
				break;
			lines.push_back(line.substr(0, fits));
			line.erase(0, fits);
		}
	}
	lines.push_back(line);
	if (lines.size() > kMaxMessageLines) {
		lines.resize(kMaxMessageLines - 1);
		size_t from = text.size();
		for (size_t at = from; at > 0;) {
			do
				at--;
			while (at > 0 && IsContinuation(text[at]));
			if (view->StringWidth(("…" + text.substr(at)).c_str()) > width)
				break;
			from = at;
		}
		size_t first = text.find_first_not_of(' ', from);
		lines.push_back("…" + text.substr(std::min(first, text.size())));
	}
	std::string wrapped;
	for (const std::string& each : lines)
		wrapped += (wrapped.empty() ? "" : "\n") + each;
	return wrapped;
}

} // namespace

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
	layout->SetInsets(kSideInset, 0, kSideInset, 0);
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
		_SetMessage("Email and password are required.", B_FAILURE_COLOR);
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
	// The line is as wide as the form between its insets; a cause too long for it wraps.
	float width = Bounds().Width() + 1 - 2 * kSideInset;
	_SetMessage(WrapText(fMessage, error != nullptr ? error : "", width).c_str(), B_FAILURE_COLOR);
	fSignIn->SetEnabled(true);
}

void LoginView::ShowProgress(const char* text)
{
	_SetMessage(text, B_PANEL_TEXT_COLOR);
}

void LoginView::_SetMessage(const char* text, color_which colour)
{
	fMessage->SetHighUIColor(colour);
	fMessage->SetText(text);
	fMessage->Invalidate();
}

bool LoginView::Remember() const
{
	return fRemember->Value() == 1;
}
