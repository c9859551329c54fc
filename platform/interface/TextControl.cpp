/*
 * A labelled single-line text field built from a BControl and a child text view, TextInput. Edits
 * in the child reach _Modified, which sends the modification message; Enter reaches _Commit, which
 * invokes the control when the text differs from fCommitted. _Layout places the child beside the
 * label using fDivider, and runs again on attachment, resizing and label or divider changes. The
 * child holds the focus while the control draws the frame that shows it.
 */
#include <TextControl.h>

#include <TextView.h>
#include <Window.h>

#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>
#include <string>

// The field inside a BTextControl: one line, changes reported to the control, Enter commits.
class TextInput : public BTextView
{
public:
	TextInput(BRect frame, BTextControl* control)
	    : BTextView(frame, "_input_", BRect(1, 0, frame.Width() - 1, frame.Height()), B_FOLLOW_NONE,
	                B_WILL_DRAW | B_NAVIGABLE),
	      fControl(control)
	{
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// Enter is consumed even when the control is disabled, so it never reaches BTextView,
		// which would insert a line break.
		if (numBytes == 1 && bytes[0] == B_ENTER) {
			if (fControl->IsEnabled()) {
				fControl->_Commit();
				SelectAll();
			}
			return;
		}
		BTextView::KeyDown(bytes, numBytes);
	}

	void MakeFocus(bool focus) override
	{
		if (focus == IsFocus())
			return;
		BTextView::MakeFocus(focus);
		if (focus) {
			// Taken before any typing, so that Enter on untouched text does not invoke the
			// control.
			fCommitted = Text();
			SelectAll();
		}
		// The control's frame shows the focus.
		if (fControl->Window() != NULL)
			fControl->Invalidate();
	}

	// Text as last committed (or as it was when the field took the focus).
	std::string fCommitted;

protected:
	void InsertText(const char* text, int32 length, int32 offset,
	                const text_run_array* runs) override
	{
		// One line: breaks become spaces.
		std::string line(text, (size_t)length);
		// Each break is replaced by one byte, so length stays valid; CR LF becomes two spaces.
		for (char& c : line)
			if (c == '\n' || c == '\r')
				c = ' ';
		BTextView::InsertText(line.c_str(), length, offset, runs);
		// Reported once the text has changed. Replacing a selection passes through DeleteText and
		// InsertText, and so reports twice.
		fControl->_Modified();
	}

	void DeleteText(int32 fromOffset, int32 toOffset) override
	{
		BTextView::DeleteText(fromOffset, toOffset);
		fControl->_Modified();
	}

private:
	BTextControl* fControl;
};

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode,
               (flags | B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE) & ~B_NAVIGABLE)
{
	_Init(label, initialText, flags);
	// As Haiku's frame-built text controls: the label takes half the width.
	if (label != NULL && label[0] != '\0') {
		fDivider = std::floor(Bounds().Width() / 2);
		// Marks the divider as fixed, so _Layout leaves it alone and the automatic dividers of
		// siblings ignore this label.
		fDividerSet = true;
	}
	_Layout();
}

BTextControl::BTextControl(const char* name, const char* label, const char* initialText,
                           BMessage* message, uint32 flags)
    : BControl(name, label, message,
               (flags | B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE) & ~B_NAVIGABLE)
{
	_Init(label, initialText, flags);
	_Layout();
}

BTextControl::~BTextControl()
{
	delete fModificationMessage;
}

void BTextControl::_Init(const char* label, const char* initialText, uint32 flags)
{
	// Must be NULL before SetText below, whose insertion calls _Modified.
	fModificationMessage = NULL;
	fLabelAlign = B_ALIGN_LEFT;
	fDivider = 0;
	fDividerSet = false;
	fText = new TextInput(BRect(0, 0, 10, 10), this);
	// The constructors strip B_NAVIGABLE from the control; the caller's choice is applied to the
	// child instead, as the view that takes the focus.
	if ((flags & B_NAVIGABLE) == 0)
		fText->SetFlags(fText->Flags() & ~B_NAVIGABLE);
	AddChild(fText);
	fText->SetText(initialText != NULL ? initialText : "");
}

void BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// The first layout ran in the constructor, before there was a parent whose other fields could
	// be measured.
	_Layout();
}

float BTextControl::_AutomaticDivider() const
{
	if (Label()[0] == '\0')
		return 0;
	// Fields stacked in one parent line up: the widest label among them sets the divider.
	float widest = std::ceil(StringWidth(Label()));
	BView* parent = Parent();
	for (int32 i = 0; parent != NULL && i < parent->CountChildren(); i++) {
		BTextControl* sibling = dynamic_cast<BTextControl*>(parent->ChildAt(i));
		if (sibling != NULL && !sibling->fDividerSet && sibling->Label()[0] != '\0')
			widest = std::max(widest, std::ceil(sibling->StringWidth(sibling->Label())));
	}
	// With a widest label of 60 the divider is 68, and Draw ends the label at 64, short of the
	// field.
	return widest + 8;
}

BRect BTextControl::_FieldFrame() const
{
	BRect bounds = Bounds();
	return BRect(bounds.left + fDivider, bounds.top, bounds.right, bounds.bottom);
}

void BTextControl::_Layout()
{
	if (!fDividerSet)
		fDivider = _AutomaticDivider();
	BRect field = _FieldFrame().InsetByCopy(2, 2);
	// A view too small for the inset still gets a valid one-pixel field.
	if (!field.IsValid())
		field = BRect(field.left, field.top, field.left, field.top);
	fText->MoveTo(field.LeftTop());
	fText->ResizeTo(field.Width(), field.Height());
	// The line sits in the middle of the field.
	float lineHeight = fText->LineHeight();
	// A field 21 rows high with a line of 15 puts the text at row 3.
	float top = std::floor((field.Height() + 1 - lineHeight) / 2);
	alignment align = fText->Alignment();
	fText->SetTextRect(BRect(1, top, field.Width() - 1, top + lineHeight - 1));
	fText->SetAlignment(align);
	if (Window() != NULL)
		Invalidate();
}

void BTextControl::Draw(BRect updateRect)
{
	bool enabled = IsEnabled();
	if (fDivider > 0) {
		BRect labelRect = Bounds();
		labelRect.right = fDivider - 4;
		wf::look::DrawLabel(this, Label(), labelRect, fLabelAlign, wf::look::LabelColor(enabled));
	}
	wf::look::DrawSunkenFrame(this, _FieldFrame(), fText->IsFocus(), enabled);
}

void BTextControl::MouseDown(BPoint where)
{
	// A click on the label focuses the field.
	if (IsEnabled())
		fText->MakeFocus(true);
}

void BTextControl::MakeFocus(bool focus)
{
	if (focus && !IsEnabled())
		return;
	fText->MakeFocus(focus);
}

void BTextControl::FrameResized(float width, float height)
{
	_Layout();
}

void BTextControl::SetText(const char* text)
{
	fText->SetText(text);
	// Text set by the program counts as committed; without the focus, MakeFocus records it later.
	if (fText->IsFocus())
		static_cast<TextInput*>(fText)->fCommitted = fText->Text();
}

const char* BTextControl::Text() const
{
	return fText->Text();
}

int32 BTextControl::TextLength() const
{
	return fText->TextLength();
}

void BTextControl::SetModificationMessage(BMessage* message)
{
	// The control owns the message; setting the same one again keeps it alive.
	if (message != fModificationMessage)
		delete fModificationMessage;
	fModificationMessage = message;
}

void BTextControl::SetAlignment(alignment label, alignment text)
{
	fLabelAlign = label;
	fText->SetAlignment(text);
	if (Window() != NULL)
		Invalidate();
}

void BTextControl::GetAlignment(alignment* label, alignment* text) const
{
	if (label != NULL)
		*label = fLabelAlign;
	if (text != NULL)
		*text = fText->Alignment();
}

void BTextControl::SetDivider(float position)
{
	fDivider = std::max(0.0f, std::floor(position));
	fDividerSet = true;
	_Layout();
}

void BTextControl::SetLabel(const char* label)
{
	BControl::SetLabel(label);
	_Layout();
}

void BTextControl::SetEnabled(bool enabled)
{
	if (enabled == IsEnabled())
		return;
	BControl::SetEnabled(enabled);
	fText->MakeEditable(enabled);
	fText->MakeSelectable(enabled);
	if (enabled)
		fText->SetFlags(fText->Flags() | B_NAVIGABLE);
	else {
		// Leaves keyboard navigation and gives up a focus already held, as MakeFocus refuses it to
		// a disabled control.
		fText->SetFlags(fText->Flags() & ~B_NAVIGABLE);
		if (fText->IsFocus())
			fText->MakeFocus(false);
	}
	rgb_color colour =
	    enabled ? ui_color(B_DOCUMENT_TEXT_COLOR)
	            : tint_color(ui_color(B_DOCUMENT_BACKGROUND_COLOR), B_DISABLED_LABEL_TINT);
	// With no font given, only the colour changes.
	fText->SetFontAndColor(NULL, 0, &colour);
	if (enabled)
		fText->SetViewUIColor(B_DOCUMENT_BACKGROUND_COLOR);
	else
		fText->SetViewColor(tint_color(wf::look::Panel(), B_LIGHTEN_1_TINT));
	fText->Invalidate();
}

void BTextControl::_Modified()
{
	if (fModificationMessage != NULL)
		InvokeNotify(fModificationMessage, B_CONTROL_MODIFIED);
}

void BTextControl::_Commit()
{
	TextInput* input = static_cast<TextInput*>(fText);
	if (input->fCommitted == fText->Text())
		return;
	// Remembering the text makes a second Enter without edits send nothing.
	input->fCommitted = fText->Text();
	Invoke();
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	// The 8 matches the gap in _AutomaticDivider, and 120 is left for the field.
	if (width != NULL)
		*width = std::ceil(StringWidth(Label())) + 8 + 120;
	if (height != NULL)
		*height = std::ceil(fh.ascent + fh.descent + fh.leading) + 6;
}
