// Text fields: editing with caret and selection, the byte limit, the clipboard, hidden typing,
// the modification and commit messages, and navigation between fields.
#include "ControlTestSupport.h"

#include <Button.h>
#include <Clipboard.h>
#include <GroupLayout.h>
#include <TextControl.h>
#include <TextView.h>

#include "host/DisplayHeadless.h"
#include "interface/WindowPort.h"

#include <cstring>
#include <functional>

namespace wf::testing {
namespace {

constexpr uint32 kCommit = 'SrSr';
constexpr uint32 kModified = 'tmod';
constexpr uint32 kPress = 'prss';

std::string ClipboardText()
{
	std::string text;
	if (!be_clipboard->Lock())
		return text;
	const void* data = nullptr;
	ssize_t size = 0;
	if (be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
		text.assign((const char*)data, (size_t)size);
	be_clipboard->Unlock();
	return text;
}

void SetClipboardText(const char* text)
{
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Clear();
	be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text, (ssize_t)strlen(text));
	be_clipboard->Commit();
	be_clipboard->Unlock();
}

// A letter with the command key (Alt) or with Control, as the display reports them: Control
// and a letter give the control character, with the letter as the key's own.
void Shortcut(BWindow* window, char letter, uint32 modifier)
{
	char bytes[2] = {modifier == B_CONTROL_KEY ? (char)(letter & 0x1f) : letter, '\0'};
	int32 id = WindowPort::IdOf(window);
	Headless()->InjectKey(id, DisplayInput::kKeyDown, letter, letter, bytes, modifier);
	Headless()->InjectKey(id, DisplayInput::kKeyUp, letter, letter, bytes, modifier);
	WaitUntilIdle(window);
}

// Both ways of typing the editing shortcuts.
const struct
{
	const char* name;
	uint32 modifier;
} kShortcutKeys[] = {{"command key", B_COMMAND_KEY}, {"control", B_CONTROL_KEY}};

class TextControlTest : public ControlTest
{
protected:
	// Two fields and a button: "q" without a label at the top, "email" with one below.
	void Build()
	{
		MakeWindow(BRect(100, 100, 419, 239));
		fQuery = new BTextControl(BRect(10, 12, 300, 32), "q", NULL, "", new BMessage(kCommit));
		fEmail =
		    new BTextControl(BRect(10, 44, 300, 64), "email", "Email", "", new BMessage('mail'));
		fButton = new BButton(BRect(10, 80, 110, 104), "b", "Sign In", new BMessage(kPress));
		fWindow->AddChild(fQuery);
		fWindow->AddChild(fEmail);
		fWindow->AddChild(fButton);
		Start();
		Locked([&] { fQuery->MakeFocus(); });
	}

	std::string QueryText()
	{
		std::string text;
		Locked([&] { text = fQuery->Text(); });
		return text;
	}

	std::pair<int32, int32> Selection()
	{
		int32 start = -1, end = -1;
		Locked([&] { fQuery->TextView()->GetSelection(&start, &end); });
		return {start, end};
	}

	BTextControl* fQuery = nullptr;
	BTextControl* fEmail = nullptr;
	BButton* fButton = nullptr;
};

// One step of input to the focused field.
struct Input
{
	const char* type = nullptr; // characters to type
	char key = 0;               // or a key
	uint32 modifiers = 0;
};

Input T(const char* text)
{
	return {text, 0, 0};
}

Input K(char key, uint32 modifiers = 0)
{
	return {nullptr, key, modifiers};
}

// Control and a letter.
Input C(char letter)
{
	return {nullptr, letter, B_CONTROL_KEY};
}

TEST_F(TextControlTest, EditingMovesByWholeCharacters)
{
	struct Case
	{
		const char* name;
		std::vector<Input> input;
		const char* text;
		int32 selStart, selEnd;
	};
	const Case cases[] = {
	    {"typing", {T("hello")}, "hello", 5, 5},
	    {"backspace", {T("abc"), K(B_BACKSPACE)}, "ab", 2, 2},
	    {"backspace a multi-byte character",
	     {T("a\xc3\xa9\xe2\x82\xac"), K(B_BACKSPACE)},
	     "a\xc3\xa9",
	     3,
	     3},
	    {"arrows over multi-byte characters",
	     {T("a\xc3\xa9\xe2\x82\xac"), K(B_LEFT_ARROW), K(B_LEFT_ARROW), K(B_BACKSPACE)},
	     "\xc3\xa9\xe2\x82\xac",
	     0,
	     0},
	    {"delete forward", {T("abc"), K(B_HOME), K(B_DELETE)}, "bc", 0, 0},
	    {"typing replaces a selection",
	     {T("hello"), K(B_LEFT_ARROW, B_SHIFT_KEY), K(B_LEFT_ARROW, B_SHIFT_KEY), T("p")},
	     "help",
	     4,
	     4},
	    {"select all and type", {T("hello"), K('a', B_COMMAND_KEY), T("z")}, "z", 1, 1},
	    {"control+A selects all too", {T("hello"), C('a'), T("z")}, "z", 1, 1},
	    {"control+Home is still Home", {T("abc"), K(B_HOME, B_CONTROL_KEY), T("!")}, "!abc", 1, 1},
	    {"control+D is still End", {T("abc"), K(B_HOME), C('d'), T("!")}, "abc!", 4, 4},
	    {"shift extends to the start",
	     {T("abc"), K(B_LEFT_ARROW), K(B_HOME, B_SHIFT_KEY)},
	     "abc",
	     0,
	     2},
	    {"right arrow collapses a selection",
	     {T("abc"), K('a', B_COMMAND_KEY), K(B_RIGHT_ARROW), T("!")},
	     "abc!",
	     4,
	     4},
	    {"control bytes are not typed", {T("a"), K(B_ESCAPE), K(0x07), T("b")}, "ab", 2, 2},
	    {"Enter selects all, so typing replaces", {T("a"), K(B_ENTER), T("b")}, "b", 1, 1},
	};
	Build();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Locked([&] { fQuery->SetText(""); });
		for (const Input& in : c.input) {
			if (in.type != nullptr)
				Type(fWindow, in.type);
			else if (in.modifiers == B_CONTROL_KEY)
				Shortcut(fWindow, in.key, B_CONTROL_KEY);
			else
				KeyPress(fWindow, in.key, in.modifiers);
		}
		EXPECT_EQ(QueryText(), c.text);
		EXPECT_EQ(Selection(), std::make_pair(c.selStart, c.selEnd));
	}
}

TEST_F(TextControlTest, ByteLimitNeverSplitsACharacter)
{
	struct Case
	{
		int32 maxBytes;
		const char* typed;
		const char* text;
	};
	// é is two bytes, € three.
	const Case cases[] = {
	    {5, "abcd\xc3\xa9", "abcd"},
	    {6, "abcd\xc3\xa9", "abcd\xc3\xa9"},
	    {6, "abcd\xc3\xa9x", "abcd\xc3\xa9"},
	    {7, "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", "\xe2\x82\xac\xe2\x82\xac"},
	    {2,
	     "\xe2\x82\xac"
	     "ab",
	     "ab"},
	    {128, std::string(130, 'q').c_str(), nullptr},
	};
	Build();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.maxBytes);
		Locked([&] {
			fQuery->SetText("");
			fQuery->TextView()->SetMaxBytes(c.maxBytes);
		});
		std::string typed = c.maxBytes == 128 ? std::string(130, 'q') : c.typed;
		Type(fWindow, typed.c_str());
		std::string expected = c.text != nullptr ? c.text : std::string(128, 'q');
		EXPECT_EQ(QueryText(), expected);
	}

	// Pasting is cut back the same way, at the caret.
	SetClipboardText("x\xc3\xa9\xe2\x82\xac");
	Locked([&] {
		fQuery->TextView()->SetMaxBytes(6);
		fQuery->SetText("abc");
	});
	KeyPress(fWindow, 'v', B_COMMAND_KEY);
	EXPECT_EQ(QueryText(), "abcx\xc3\xa9");
	// A full field with a selection: what does not fit leaves the selection alone.
	KeyPress(fWindow, B_LEFT_ARROW, B_SHIFT_KEY);
	Type(fWindow, "\xe2\x82\xac");
	EXPECT_EQ(QueryText(), "abcx\xc3\xa9");
	EXPECT_EQ(Selection(), std::make_pair(4, 6));
	// Lowering the limit below the text keeps whole characters only.
	Locked([&] {
		fQuery->TextView()->SetMaxBytes(100);
		fQuery->SetText("a\xc3\xa9\xe2\x82\xac");
		fQuery->TextView()->SetMaxBytes(5);
	});
	EXPECT_EQ(QueryText(), "a\xc3\xa9");
}

TEST_F(TextControlTest, CutCopyAndPasteGoThroughTheClipboard)
{
	Build();
	for (const auto& keys : kShortcutKeys) {
		SCOPED_TRACE(keys.name);
		const uint32 command = keys.modifier;
		Locked([&] {
			fQuery->SetText("");
			fEmail->SetText("");
			fQuery->MakeFocus();
		});
		SetClipboardText("");
		Type(fWindow, "hello world");
		// Select "world" with the keyboard and copy it.
		for (int i = 0; i < 5; i++)
			KeyPress(fWindow, B_LEFT_ARROW, B_SHIFT_KEY);
		Shortcut(fWindow, 'c', command);
		EXPECT_EQ(ClipboardText(), "world");
		// Into the other field, through the kit's paste message.
		KeyPress(fWindow, B_TAB);
		Locked([&] { fWindow->PostMessage(B_PASTE, fEmail->TextView()); });
		std::string email;
		Locked([&] { email = fEmail->Text(); });
		EXPECT_EQ(email, "world");
		// Cut takes the text out.
		KeyPress(fWindow, B_TAB, B_SHIFT_KEY);
		Shortcut(fWindow, 'a', command);
		Shortcut(fWindow, 'x', command);
		EXPECT_EQ(QueryText(), "");
		EXPECT_EQ(ClipboardText(), "hello world");
		// Pasted line breaks become spaces in a one-line field.
		SetClipboardText("one\ntwo");
		Shortcut(fWindow, 'v', command);
		EXPECT_EQ(QueryText(), "one two");
		// Undo is not there: the key changes nothing.
		Shortcut(fWindow, 'z', command);
		EXPECT_EQ(QueryText(), "one two");

		// The desktop shares the system clipboard's text both ways.
		EXPECT_EQ(Headless()->ClipboardText(), "one\ntwo");
		Headless()->SetClipboardText("from another program");
		Shortcut(fWindow, 'a', command);
		Shortcut(fWindow, 'v', command);
		EXPECT_EQ(QueryText(), "from another program");
		Shortcut(fWindow, 'a', command);
		Shortcut(fWindow, 'c', command);
		EXPECT_EQ(Headless()->ClipboardText(), "from another program");
	}
}

TEST_F(TextControlTest, HiddenTypingNeverShowsOrCopiesTheText)
{
	Build();
	BTextControl* other = nullptr;
	Locked([&] {
		fQuery->TextView()->HideTyping(true);
		other = new BTextControl(BRect(10, 110, 300, 130), "other", NULL, "", NULL);
		other->TextView()->HideTyping(true);
		fWindow->AddChild(other);
		other->SetText("zzzzzz");
	});
	Type(fWindow, "secret");
	EXPECT_EQ(QueryText(), "secret");
	// Move the focus away so that both fields draw alike, without caret or focus frame.
	Locked([&] { fButton->MakeFocus(); });
	std::vector<uint32> hidden = Area(BRect(10, 12, 300, 32));
	std::vector<uint32> reference = Area(BRect(10, 110, 300, 130));
	EXPECT_EQ(hidden, reference);
	// The bullets are there: dark pixels inside the field.
	int32 dark = 0;
	for (uint32 p : hidden)
		dark += (p & 0xff) < 0x60;
	EXPECT_GT(dark, 12);

	SetClipboardText("before");
	Locked([&] { fQuery->MakeFocus(); });
	for (const auto& keys : kShortcutKeys) {
		SCOPED_TRACE(keys.name);
		Shortcut(fWindow, 'a', keys.modifier);
		Shortcut(fWindow, 'c', keys.modifier);
		Shortcut(fWindow, 'x', keys.modifier);
	}
	Locked([&] { fWindow->PostMessage(B_COPY, fQuery->TextView()); });
	EXPECT_EQ(ClipboardText(), "before");
	EXPECT_EQ(QueryText(), "secret");
	// Pasting into a hidden field still works.
	KeyPress(fWindow, B_END);
	Shortcut(fWindow, 'v', B_COMMAND_KEY);
	EXPECT_EQ(QueryText(), "secretbefore");
	Shortcut(fWindow, 'v', B_CONTROL_KEY);
	EXPECT_EQ(QueryText(), "secretbeforebefore");
}

TEST_F(TextControlTest, ModificationPerChangeAndCommitOnEnterWhenChanged)
{
	Build();
	Locked([&] { fQuery->SetModificationMessage(new BMessage(kModified)); });
	Type(fWindow, "ab");
	KeyPress(fWindow, B_BACKSPACE);
	KeyPress(fWindow, B_ENTER);
	KeyPress(fWindow, B_ENTER); // nothing changed since
	EXPECT_EQ(Codes(), (std::vector<uint32>{kModified, kModified, kModified, kCommit}));
	fWindow->Clear();
	Type(fWindow, "c"); // replaces the selection Enter left behind
	KeyPress(fWindow, B_ENTER);
	std::vector<BMessage> messages = Messages();
	ASSERT_FALSE(messages.empty());
	EXPECT_EQ(messages.back().what, kCommit);
	EXPECT_EQ(QueryText(), "c");

	// A disabled field takes no input and sends nothing.
	fWindow->Clear();
	Locked([&] { fQuery->SetEnabled(false); });
	EXPECT_EQ(fWindow->CurrentFocus(), nullptr);
	Click(fWindow, BPoint(100, 22));
	Type(fWindow, "x");
	KeyPress(fWindow, B_ENTER);
	EXPECT_EQ(Codes(), std::vector<uint32>{});
	EXPECT_EQ(QueryText(), "c");
}

TEST_F(TextControlTest, EnterGoesToTheDefaultButtonWhenThereIsOne)
{
	Build();
	Locked([&] { fWindow->SetDefaultButton(fButton); });
	Type(fWindow, "abc");
	KeyPress(fWindow, B_ENTER);
	EXPECT_EQ(Codes(), std::vector<uint32>{kPress});
}

TEST_F(TextControlTest, TabMovesBetweenFieldsAndTheFocusedFieldIsFramed)
{
	Build();
	uint32 nav = Rgb(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
	auto focus = [&] {
		WaitUntilIdle(fWindow);
		return fWindow->CurrentFocus();
	};
	EXPECT_EQ(focus(), fQuery->TextView());
	EXPECT_EQ(PixelAt(10, 22), nav);
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(focus(), fEmail->TextView());
	EXPECT_NE(PixelAt(10, 22), nav);
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(focus(), fButton);
	KeyPress(fWindow, B_TAB);
	EXPECT_EQ(focus(), fQuery->TextView());
	KeyPress(fWindow, B_TAB, B_SHIFT_KEY);
	EXPECT_EQ(focus(), fButton);
	// Taking the focus selects the whole text, so typing replaces it.
	Locked([&] { fEmail->SetText("old@example.org"); });
	KeyPress(fWindow, B_TAB, B_SHIFT_KEY);
	Type(fWindow, "new");
	std::string email;
	Locked([&] { email = fEmail->Text(); });
	EXPECT_EQ(email, "new");
}

TEST_F(TextControlTest, LabelSitsLeftOfTheDividerAndTheFieldRight)
{
	Build();
	// Frame-built with a label: the divider is at half the width.
	EXPECT_EQ(fEmail->Divider(), 145);
	EXPECT_EQ(fQuery->Divider(), 0);
	int32 dark = 0;
	for (uint32 p : Area(BRect(10, 44, 10 + 140, 64)))
		dark += (p & 0xff) < 0x60;
	EXPECT_GT(dark, 20);
	// The field's frame starts at the divider.
	uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
	EXPECT_EQ(PixelAt(10 + 144, 54), panel);
	EXPECT_NE(PixelAt(10 + 145, 54), panel);
	Locked([&] { fEmail->SetDivider(60); });
	EXPECT_NE(PixelAt(10 + 60, 54), panel);
	EXPECT_EQ(PixelAt(10 + 59, 54), panel);
}

TEST_F(TextControlTest, FieldsStackedByALayoutLineUpOnTheWidestLabel)
{
	MakeWindow(BRect(100, 100, 518, 328));
	BView* form = new BView(BRect(0, 0, 418, 228), "form", B_FOLLOW_ALL, B_WILL_DRAW);
	BGroupLayout* layout = new BGroupLayout(B_VERTICAL, 6);
	layout->SetInsets(50, 0, 50, 0);
	form->SetLayout(layout);
	BTextControl* email = new BTextControl("email", "Email", "", NULL);
	BTextControl* password = new BTextControl("password", "Password", "", NULL);
	BTextControl* bare = new BTextControl("bare", NULL, "", NULL);
	layout->AddView(email);
	layout->AddView(password);
	layout->AddView(bare);
	fWindow->AddChild(form);
	Start();
	Locked([&] {
		EXPECT_EQ(email->Divider(), password->Divider());
		EXPECT_GT(email->Divider(), email->StringWidth("Password"));
		EXPECT_EQ(bare->Divider(), 0);
		// The fields take the rest of the width.
		EXPECT_GT(email->TextView()->Frame().Width(), 200);
	});
}

TEST_F(TextControlTest, TextGivenBeforeTheWindowShowsFromItsStart)
{
	MakeWindow(BRect(100, 100, 419, 239));
	// Built with its text: the field was laid out after the text went in.
	BTextControl* early =
	    new BTextControl(BRect(10, 12, 300, 32), "early", NULL, "miles davis", NULL);
	BTextControl* late = new BTextControl(BRect(10, 44, 300, 64), "late", NULL, "", NULL);
	fWindow->AddChild(early);
	fWindow->AddChild(late);
	Start();
	Locked([&] { late->SetText("miles davis"); });
	EXPECT_EQ(Area(BRect(10, 12, 300, 32)), Area(BRect(10, 44, 300, 64)));
}

TEST_F(TextControlTest, PointerPlacesTheCaretAndSelects)
{
	Build();
	Type(fWindow, "alpha beta");
	BPoint origin = fQuery->Frame().LeftTop() + fQuery->TextView()->Frame().LeftTop();
	BPoint afterAlpha;
	Locked([&] { afterAlpha = fQuery->TextView()->PointAt(5); });
	bigtime_t when = system_time();
	// A click past the end puts the caret at the end; one at the start at the start.
	Click(fWindow, origin + BPoint(250, 8), B_PRIMARY_MOUSE_BUTTON, when);
	EXPECT_EQ(Selection(), std::make_pair(10, 10));
	Click(fWindow, origin + BPoint(0, 8), B_PRIMARY_MOUSE_BUTTON, when + 1000000);
	EXPECT_EQ(Selection(), std::make_pair(0, 0));
	// A drag from the start to the space selects "alpha".
	MouseDown(fWindow, origin + BPoint(1, 8), B_PRIMARY_MOUSE_BUTTON, when + 2000000);
	MouseMoved(fWindow, origin + BPoint(afterAlpha.x, 8), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, origin + BPoint(afterAlpha.x, 8));
	EXPECT_EQ(Selection(), std::make_pair(0, 5));
	// A double click selects the word under it.
	BPoint inBeta = origin + BPoint(afterAlpha.x + 15, 8);
	Click(fWindow, inBeta, B_PRIMARY_MOUSE_BUTTON, when + 4000000);
	Click(fWindow, inBeta, B_PRIMARY_MOUSE_BUTTON, when + 4001000);
	EXPECT_EQ(Selection(), std::make_pair(6, 10));
}

} // namespace
} // namespace wf::testing

namespace wf::testing {
namespace {

class TextViewTest : public ControlTest
{
};

TEST_F(TextViewTest, EnterBreaksLinesAndUpAndDownMoveBetweenThem)
{
	MakeWindow(BRect(100, 100, 399, 299));
	BTextView* view =
	    new BTextView(BRect(10, 10, 289, 189), "notes", BRect(2, 2, 277, 177), B_FOLLOW_ALL);
	fWindow->AddChild(view);
	Start();
	Locked([&] { view->MakeFocus(); });
	Type(fWindow, "first");
	KeyPress(fWindow, B_ENTER);
	Type(fWindow, "second line");
	auto selection = [&] {
		int32 start = -1, end = -1;
		Locked([&] { view->GetSelection(&start, &end); });
		return std::make_pair(start, end);
	};
	Locked([&] {
		EXPECT_STREQ(view->Text(), "first\nsecond line");
		EXPECT_EQ(view->CountLines(), 2);
	});
	// Up from the end of the long line lands at the end of the short one, Down comes back
	// to the same column.
	KeyPress(fWindow, B_UP_ARROW);
	EXPECT_EQ(selection(), std::make_pair(5, 5));
	KeyPress(fWindow, B_HOME);
	KeyPress(fWindow, B_DOWN_ARROW);
	EXPECT_EQ(selection(), std::make_pair(6, 6));
	KeyPress(fWindow, B_UP_ARROW, B_SHIFT_KEY);
	EXPECT_EQ(selection(), std::make_pair(0, 6));
	// Backspace at a line's start joins the lines.
	KeyPress(fWindow, B_DOWN_ARROW);
	KeyPress(fWindow, B_HOME);
	KeyPress(fWindow, B_BACKSPACE);
	Locked([&] {
		EXPECT_STREQ(view->Text(), "firstsecond line");
		EXPECT_EQ(view->CountLines(), 1);
	});
	// The second line is drawn below the first: text pixels in the band of line two only
	// while there are two lines.
	Locked([&] { view->SetText("a\nb"); });
	float lineHeight = view->LineHeight();
	BRect second(12, 12 + lineHeight, 40, 12 + 2 * lineHeight - 1);
	auto dark = [&] {
		int32 n = 0;
		for (uint32 p : Area(second))
			n += (p & 0xff) < 0x80;
		return n;
	};
	EXPECT_GT(dark(), 3);
	Locked([&] { view->SetText("ab"); });
	EXPECT_EQ(dark(), 0);
}

} // namespace
} // namespace wf::testing
