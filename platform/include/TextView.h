// BTextView: editable UTF-8 text with a caret and a selection. Typing replaces the
// selection; Backspace, Delete, the arrows (Shift extends), Home and End edit and move by
// whole characters; the pointer places the caret, drags a selection, double-clicks a word;
// Command+A, C, X and V (and B_SELECT_ALL, B_COPY, B_CUT, B_PASTE) select all and use
// be_clipboard. Lines break only at '\n'; Enter types one. Tab moves the focus on.
//
// SetMaxBytes limits the text in bytes: input that does not fit is cut back to whole
// characters, never splitting one. HideTyping shows a bullet for each character: the text
// itself is never drawn, and Copy and Cut leave the clipboard alone (Text() still answers
// it, for the program that owns the field).
//
// Subclasses see every change through InsertText and DeleteText. Used on its window's
// thread, as every view. Drawing allocates nothing; the bullets are rebuilt on change.
#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

#include <View.h>

#include <string>
#include <vector>

class BClipboard;

struct text_run_array;

class BTextView : public BView
{
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	          uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BTextView(const char* name, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextView() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void MessageReceived(BMessage* message) override;
	void FrameResized(float width, float height) override;

	void SetText(const char* text);
	void SetText(const char* text, int32 length);
	const char* Text() const { return fText.c_str(); }
	int32 TextLength() const { return (int32)fText.size(); }
	// Inserts at the caret, replacing the selection, within the byte limit.
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	void Insert(int32 offset, const char* text, int32 length);
	void Delete();
	void Delete(int32 startOffset, int32 endOffset);

	void Select(int32 startOffset, int32 endOffset);
	void SelectAll();
	void GetSelection(int32* start, int32* end) const;

	virtual void Cut(BClipboard* clipboard);
	virtual void Copy(BClipboard* clipboard);
	virtual void Paste(BClipboard* clipboard);
	bool AcceptsPaste(BClipboard* clipboard);

	void SetMaxBytes(int32 max);
	int32 MaxBytes() const { return fMaxBytes; }
	void HideTyping(bool enabled);
	bool IsTypingHidden() const { return fHidden; }
	void MakeEditable(bool editable = true);
	bool IsEditable() const { return fEditable; }
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const { return fSelectable; }
	void SetAlignment(alignment align);
	alignment Alignment() const { return fAlignment; }

	void SetTextRect(BRect rect);
	BRect TextRect() const { return fTextRect; }
	void SetFontAndColor(const BFont* font, uint32 mode = B_FONT_ALL,
	                     const rgb_color* color = NULL);
	rgb_color TextColor() const { return fTextColor; }

	int32 CountLines() const { return (int32)fLines.size(); }
	// The byte offset nearest a point in the view's coordinates, on a character boundary.
	int32 OffsetAt(BPoint point) const;
	// The caret position of an offset: left edge, top of its line; height gets the line's.
	BPoint PointAt(int32 offset, float* height = NULL) const;
	float LineHeight() const;

	void ScrollTo(BPoint where) override;

protected:
	// Every change of the text goes through these two; the offset is in bytes.
	virtual void InsertText(const char* text, int32 length, int32 offset,
	                        const text_run_array* runs);
	virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
	void _Init(BRect textRect);
	void _Changed();
	void _Replace(int32 from, int32 to, const char* text, int32 length);
	void _InsertTyped(const char* text, int32 length);
	void _SetCaret(int32 offset, bool extend);
	void _ScrollToCaret();
	int32 _LineOf(int32 offset) const;
	int32 _LineEnd(int32 line) const;
	float _Width(int32 from, int32 to) const;
	int32 _PreviousChar(int32 offset) const;
	int32 _NextChar(int32 offset) const;
	float _LineLeft(int32 line) const;

	std::string fText;
	std::string fBullets;      // what a hidden text shows instead
	std::vector<int32> fLines; // start offset of each line
	int32 fAnchor;             // the selection runs from the anchor to the caret
	int32 fCaret;
	int32 fMaxBytes;
	bool fHidden;
	bool fEditable;
	bool fSelectable;
	bool fTracking;
	alignment fAlignment;
	BRect fTextRect;
	rgb_color fTextColor;
	float fScrollX, fScrollY;
	float fBulletWidth;
	float fRightInset, fBottomInset; // the text rectangle follows the view's size
	BRegion fClip;
};

#endif
