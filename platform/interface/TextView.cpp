/*
 * An editable text view that keeps UTF-8 text in one string and addresses it by byte offset.
 * Changes to the string go through the virtual InsertText or DeleteText, and both end in _Changed,
 * which rebuilds the line table (or the bullets of hidden text) and clamps the selection. The
 * selection is the span between fAnchor and fCaret, which are equal when there is only a caret.
 * PointAt and OffsetAt translate between offsets and view coordinates using that table and the
 * scroll offsets; drawing, pointer and key handling build on the same geometry.
 */
#include <TextView.h>

#include <AppDefs.h>
#include <Clipboard.h>
#include <Message.h>
#include <Region.h>
#include <Window.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr char kBullet[] = "\xe2\x80\xa2"; // •
constexpr int32 kBulletBytes = 3;
constexpr char kTextType[] = "text/plain";

// True for the bytes 10xxxxxx, which follow the first byte of a multi-byte UTF-8 character; the
// code that steps through, counts or cuts characters relies on it.
bool IsContinuation(char c)
{
	return ((uint8)c & 0xc0) == 0x80;
}

// The longest prefix of text no longer than limit bytes that ends between two characters.
int32 WholeCharacters(const char* text, int32 length, int32 limit)
{
	if (length <= limit)
		return length;
	int32 n = std::max<int32>(limit, 0);
	// text[n] is the first byte left out; if it continues a character, that character would be
	// split. A two-byte character with limit 1 starts at n = 1 and ends at 0.
	while (n > 0 && IsContinuation(text[n]))
		n--;
	return n;
}

bool IsWordByte(char c)
{
	// Bytes from 0x80 up count as word bytes, so a double click does not cut a non-ASCII
	// character. The cast matters, as isalnum is undefined for negative values.
	return std::isalnum((uint8)c) || ((uint8)c & 0x80) != 0 || c == '_';
}

// The letter of an editing shortcut (A, C, X, V; Z, with nothing to undo, is passed on), or 0.
// Control with A, C, X, V or Z edits as the command key does, as Linux users type them; the key's
// own letter tells those from the control characters they give (Control+A is Home), and the other
// control keys stay as Haiku has them.
int32 EditingShortcut(const char* bytes, int32 numBytes, int32 modifiers, int32 rawChar)
{
	if (numBytes != 1)
		return 0;
	// Any one-byte key with command held counts as a shortcut, so KeyDown passes unknown ones on
	// instead of typing them.
	if ((modifiers & B_COMMAND_KEY) != 0)
		return std::tolower((uint8)bytes[0]);
	if ((modifiers & B_CONTROL_KEY) == 0 || (uint8)bytes[0] >= 0x20 || rawChar <= 0 ||
	    rawChar >= 0x80)
		return 0;
	int32 letter = std::tolower(rawChar);
	return strchr("acxvz", letter) != NULL ? letter : 0;
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS)
{
	_Init(textRect);
}

BTextView::BTextView(const char* name, uint32 flags)
    : BView(name, flags | B_WILL_DRAW | B_FRAME_EVENTS)
{
	_Init(BRect(0, 0, -1, -1));
}

BTextView::~BTextView()
{
}

void BTextView::_Init(BRect textRect)
{
	fLines.assign(1, 0);
	fAnchor = fCaret = 0;
	fMaxBytes = INT32_MAX;
	fHidden = false;
	fEditable = true;
	fSelectable = true;
	fTracking = false;
	fAlignment = B_ALIGN_LEFT;
	// The constructor without a frame passes an invalid rectangle to ask for the bounds inset by
	// 2.
	fTextRect = textRect.IsValid() ? textRect : Bounds().InsetByCopy(2, 2);
	fTextColor = ui_color(B_DOCUMENT_TEXT_COLOR);
	fScrollX = fScrollY = 0;
	fBulletWidth = StringWidth(kBullet);
	// Distances from the text rectangle to the view's edges, which FrameResized uses to stretch
	// the rectangle: a view ending at 200 with text ending at 198 gives 2, and after growth to 300
	// the text ends at 298.
	fRightInset = Bounds().right - fTextRect.right;
	fBottomInset = Bounds().bottom - fTextRect.bottom;
	SetViewUIColor(B_DOCUMENT_BACKGROUND_COLOR);
	SetLowUIColor(B_DOCUMENT_BACKGROUND_COLOR);
}

// #pragma mark - text

void BTextView::_Changed()
{
	// fLines holds the offset at which each line starts and always has the entry 0: "ab\ncd" gives
	// 0 and 3. Hidden text keeps just that one entry, even if it has line breaks.
	fLines.assign(1, 0);
	if (fHidden) {
		// One line of bullets, one per character.
		fBullets.clear();
		for (char c : fText)
			if (!IsContinuation(c))
				fBullets += kBullet;
	} else {
		for (size_t i = 0; i < fText.size(); i++)
			if (fText[i] == '\n')
				fLines.push_back((int32)i + 1);
	}
	fAnchor = std::clamp(fAnchor, 0, TextLength());
	fCaret = std::clamp(fCaret, 0, TextLength());
	if (Window() != NULL)
		Invalidate();
}

void BTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array*)
{
	offset = std::clamp(offset, 0, TextLength());
	fText.insert((size_t)offset, text, (size_t)length);
	_Changed();
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
	fromOffset = std::clamp(fromOffset, 0, TextLength());
	toOffset = std::clamp(toOffset, fromOffset, TextLength());
	fText.erase((size_t)fromOffset, (size_t)(toOffset - fromOffset));
	_Changed();
}

void BTextView::_Replace(int32 from, int32 to, const char* text, int32 length)
{
	from = std::clamp(from, 0, TextLength());
	to = std::clamp(to, from, TextLength());
	// What does not fit under the byte limit is left out, whole characters at a time.
	int32 room = fMaxBytes - (TextLength() - (to - from));
	bool wanted = length > 0;
	// With a limit of 10 and 8 bytes present, replacing 3 leaves 5, so room is 5.
	length = WholeCharacters(text, length, room);
	// Input of which not one character fits changes nothing, not even the selection.
	if (length == 0 && (wanted || to == from))
		return;
	// Deleting first keeps the text within the limit throughout and leaves from valid as the
	// insertion point.
	if (to > from)
		DeleteText(from, to);
	if (length > 0)
		InsertText(text, length, from, NULL);
	fAnchor = fCaret = from + length;
	_ScrollToCaret();
}

void BTextView::SetText(const char* text)
{
	SetText(text, text != NULL ? (int32)strlen(text) : 0);
}

void BTextView::SetText(const char* text, int32 length)
{
	if (text == NULL)
		length = 0;
	length = WholeCharacters(text, length, fMaxBytes);
	if (TextLength() > 0)
		DeleteText(0, TextLength());
	if (length > 0)
		InsertText(text, length, 0, NULL);
	fAnchor = fCaret = TextLength();
	fScrollX = fScrollY = 0;
	_ScrollToCaret();
}

void BTextView::Insert(const char* text)
{
	Insert(text, text != NULL ? (int32)strlen(text) : 0);
}

void BTextView::Insert(const char* text, int32 length)
{
	if (text == NULL || length <= 0)
		return;
	int32 start, end;
	GetSelection(&start, &end);
	_Replace(start, end, text, length);
}

void BTextView::Insert(int32 offset, const char* text, int32 length)
{
	if (text == NULL || length <= 0)
		return;
	_Replace(offset, offset, text, length);
}

void BTextView::Delete()
{
	int32 start, end;
	GetSelection(&start, &end);
	Delete(start, end);
}

void BTextView::Delete(int32 startOffset, int32 endOffset)
{
	startOffset = std::clamp(startOffset, 0, TextLength());
	endOffset = std::clamp(endOffset, startOffset, TextLength());
	if (endOffset == startOffset)
		return;
	DeleteText(startOffset, endOffset);
	fAnchor = fCaret = startOffset;
	_ScrollToCaret();
}

void BTextView::_InsertTyped(const char* text, int32 length)
{
	// Only typing, cutting and pasting respect fEditable; calls to Insert, Delete and SetText from
	// the program change a read-only view too.
	if (!fEditable)
		return;
	Insert(text, length);
}

void BTextView::SetMaxBytes(int32 max)
{
	fMaxBytes = std::max<int32>(max, 0);
	if (TextLength() > fMaxBytes) {
		// Cut back to whole characters, as input is.
		int32 keep = WholeCharacters(fText.c_str(), TextLength(), fMaxBytes);
		DeleteText(keep, TextLength());
	}
}

void BTextView::HideTyping(bool enabled)
{
	if (enabled == fHidden)
		return;
	fHidden = enabled;
	fScrollX = fScrollY = 0;
	_Changed();
}

void BTextView::MakeEditable(bool editable)
{
	fEditable = editable;
	if (Window() != NULL)
		Invalidate();
}

void BTextView::MakeSelectable(bool selectable)
{
	fSelectable = selectable;
	if (!selectable)
		fAnchor = fCaret;
	if (Window() != NULL)
		Invalidate();
}

void BTextView::SetAlignment(alignment align)
{
	fAlignment = align;
	if (Window() != NULL)
		Invalidate();
}

void BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	// The insets must follow the new rectangle, or the next FrameResized would bring back the old
	// margins.
	fRightInset = Bounds().right - fTextRect.right;
	fBottomInset = Bounds().bottom - fTextRect.bottom;
	// Scrolled for the old rectangle: start over and bring the caret into the new one.
	fScrollX = fScrollY = 0;
	_ScrollToCaret();
	if (Window() != NULL)
		Invalidate();
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
	if (font != NULL) {
		SetFont(font, mode);
		// Cached because _Width multiplies it for hidden text, so it has to follow the font.
		fBulletWidth = StringWidth(kBullet);
	}
	if (color != NULL)
		fTextColor = *color;
	if (Window() != NULL)
		Invalidate();
}

// #pragma mark - selection and clipboard

void BTextView::Select(int32 startOffset, int32 endOffset)
{
	if (!fSelectable)
		return;
	startOffset = std::clamp(startOffset, 0, TextLength());
	endOffset = std::clamp(endOffset, startOffset, TextLength());
	// Ends inside a character move outward to its edges, so that copying or deleting the selection
	// cannot split it.
	while (startOffset > 0 && IsContinuation(fText[(size_t)startOffset]))
		startOffset--;
	while (endOffset < TextLength() && IsContinuation(fText[(size_t)endOffset]))
		endOffset++;
	fAnchor = startOffset;
	fCaret = endOffset;
	_ScrollToCaret();
	if (Window() != NULL)
		Invalidate();
}

void BTextView::SelectAll()
{
	Select(0, TextLength());
}

// fAnchor stays where a selection began while fCaret moves, so either may be the smaller; callers
// get them in order.
void BTextView::GetSelection(int32* start, int32* end) const
{
	if (start != NULL)
		*start = std::min(fAnchor, fCaret);
	if (end != NULL)
		*end = std::max(fAnchor, fCaret);
}

void BTextView::Copy(BClipboard* clipboard)
{
	int32 start, end;
	GetSelection(&start, &end);
	// Hidden text never leaves the field.
	if (fHidden || clipboard == NULL || end <= start || !clipboard->Lock())
		return;
	clipboard->Clear();
	BMessage* data = clipboard->Data();
	if (data != NULL) {
		data->AddData(kTextType, B_MIME_TYPE, fText.c_str() + start, end - start);
		clipboard->Commit();
	}
	clipboard->Unlock();
}

void BTextView::Cut(BClipboard* clipboard)
{
	if (fHidden || !fEditable)
		return;
	int32 start, end;
	GetSelection(&start, &end);
	if (end <= start)
		return;
	Copy(clipboard);
	Delete(start, end);
}

void BTextView::Paste(BClipboard* clipboard)
{
	if (!fEditable || clipboard == NULL || !clipboard->Lock())
		return;
	// FindData returns a pointer into the clipboard's message, so the bytes are copied before
	// Unlock.
	std::string text;
	const void* bytes = NULL;
	ssize_t size = 0;
	BMessage* data = clipboard->Data();
	if (data != NULL && data->FindData(kTextType, B_MIME_TYPE, &bytes, &size) == B_OK &&
	    bytes != NULL && size > 0)
		text.assign((const char*)bytes, (size_t)size);
	clipboard->Unlock();
	if (!text.empty())
		Insert(text.c_str(), (int32)text.size());
}

bool BTextView::AcceptsPaste(BClipboard* clipboard)
{
	if (!fEditable || clipboard == NULL || !clipboard->Lock())
		return false;
	const void* bytes = NULL;
	ssize_t size = 0;
	BMessage* data = clipboard->Data();
	bool has = data != NULL && data->FindData(kTextType, B_MIME_TYPE, &bytes, &size) == B_OK;
	clipboard->Unlock();
	return has;
}

// #pragma mark - geometry

float BTextView::LineHeight() const
{
	font_height fh;
	GetFontHeight(&fh);
	return std::ceil(fh.ascent + fh.descent + fh.leading);
}

int32 BTextView::_LineOf(int32 offset) const
{
	auto it = std::upper_bound(fLines.begin(), fLines.end(), offset);
	return std::max<int32>(0, (int32)(it - fLines.begin()) - 1);
}

int32 BTextView::_LineEnd(int32 line) const
{
	if (line + 1 < (int32)fLines.size())
		return fLines[(size_t)line + 1] - 1;
	return TextLength();
}

float BTextView::_Width(int32 from, int32 to) const
{
	if (to <= from)
		return 0;
	if (fHidden) {
		// Hidden text is measured in bullets, one per character, to match what Draw shows.
		int32 chars = 0;
		for (int32 i = from; i < to; i++)
			chars += !IsContinuation(fText[(size_t)i]);
		return chars * fBulletWidth;
	}
	return StringWidth(fText.c_str() + from, to - from);
}

float BTextView::_LineLeft(int32 line) const
{
	float left = fTextRect.left - fScrollX;
	if (fAlignment == B_ALIGN_LEFT)
		return left;
	float width = _Width(fLines[(size_t)line], _LineEnd(line));
	// Width() is one less than the pixel count. In 100 pixels a line of 40 leaves 60, moving it by
	// 30 when centred or 60 when aligned right; a line too wide starts at the left so that
	// scrolling can reach all of it.
	float room = fTextRect.Width() + 1 - width;
	if (room <= 0)
		return left;
	return left + (fAlignment == B_ALIGN_CENTER ? std::floor(room / 2) : room);
}

int32 BTextView::_PreviousChar(int32 offset) const
{
	if (offset <= 0)
		return 0;
	int32 o = offset - 1;
	while (o > 0 && IsContinuation(fText[(size_t)o]))
		o--;
	return o;
}

int32 BTextView::_NextChar(int32 offset) const
{
	if (offset >= TextLength())
		return TextLength();
	int32 o = offset + 1;
	while (o < TextLength() && IsContinuation(fText[(size_t)o]))
		o++;
	return o;
}

// Gives the top of the caret in view coordinates, with scrolling already taken off; an offset at a
// line's end stays on that line.
BPoint BTextView::PointAt(int32 offset, float* height) const
{
	offset = std::clamp(offset, 0, TextLength());
	int32 line = _LineOf(offset);
	if (height != NULL)
		*height = LineHeight();
	float x = _LineLeft(line) + _Width(fLines[(size_t)line], offset);
	float y = fTextRect.top + line * LineHeight() - fScrollY;
	return BPoint(std::floor(x), y);
}

// Inverse of PointAt. Points above or below the text fall to the first or last line. A point in
// the left half of a character gives the offset before it, otherwise the one after: with 10-pixel
// characters, 4 pixels into the line gives the first offset and 5 the second.
int32 BTextView::OffsetAt(BPoint point) const
{
	float lh = LineHeight();
	int32 line = lh > 0 ? (int32)std::floor((point.y - fTextRect.top + fScrollY) / lh) : 0;
	line = std::clamp<int32>(line, 0, (int32)fLines.size() - 1);
	int32 offset = fLines[(size_t)line];
	int32 end = _LineEnd(line);
	float x = _LineLeft(line);
	while (offset < end) {
		int32 next = _NextChar(offset);
		float w = _Width(offset, next);
		if (point.x < x + w / 2)
			break;
		x += w;
		offset = next;
	}
	return offset;
}

void BTextView::_ScrollToCaret()
{
	// An unattached view without a usable width would scroll to a meaningless offset.
	if (Window() == NULL && fTextRect.Width() <= 0)
		return;
	float oldX = fScrollX, oldY = fScrollY;
	float height = 0;
	BPoint caret = PointAt(fCaret, &height);
	// The 1 keeps the caret line itself visible: with the right edge at 100, a caret at 120
	// scrolls by 21 and lands on 99. Vertically, the whole line height is brought into view.
	if (caret.x > fTextRect.right - 1)
		fScrollX += caret.x - (fTextRect.right - 1);
	else if (caret.x < fTextRect.left)
		fScrollX -= fTextRect.left - caret.x;
	if (caret.y + height - 1 > fTextRect.bottom)
		fScrollY += caret.y + height - 1 - fTextRect.bottom;
	else if (caret.y < fTextRect.top)
		fScrollY -= fTextRect.top - caret.y;
	fScrollX = std::max(0.0f, fScrollX);
	fScrollY = std::max(0.0f, fScrollY);
	if ((fScrollX != oldX || fScrollY != oldY) && Window() != NULL)
		Invalidate();
}

void BTextView::ScrollTo(BPoint where)
{
	// Scrolling changes only these offsets, not the view's origin, so event points and Bounds keep
	// their coordinates.
	fScrollX = std::max(0.0f, where.x);
	fScrollY = std::max(0.0f, where.y);
	if (Window() != NULL)
		Invalidate();
}

void BTextView::FrameResized(float width, float height)
{
	fTextRect.right = width - fRightInset;
	fTextRect.bottom = height - fBottomInset;
	_ScrollToCaret();
	Invalidate();
}

// #pragma mark - drawing

void BTextView::Draw(BRect updateRect)
{
	// Scrolled text can extend beyond fTextRect, and the clip keeps it off the margins.
	fClip.Set(fTextRect & updateRect.InsetByCopy(-1, -1));
	ConstrainClippingRegion(&fClip);
	font_height fh;
	GetFontHeight(&fh);
	float lh = LineHeight();
	int32 start, end;
	GetSelection(&start, &end);
	bool showSelection = IsFocus() && fSelectable && end > start;

	drawing_mode mode = DrawingMode();
	for (int32 line = 0; line < (int32)fLines.size(); line++) {
		float top = fTextRect.top + line * lh - fScrollY;
		if (top > updateRect.bottom)
			break;
		if (top + lh - 1 < updateRect.top)
			continue;
		int32 lineStart = fLines[(size_t)line];
		int32 lineEnd = _LineEnd(line);
		float left = _LineLeft(line);
		if (showSelection && start <= lineEnd && end >= lineStart) {
			int32 from = std::max(start, lineStart);
			int32 to = std::min(end, lineEnd);
			float x0 = left + _Width(lineStart, from);
			float x1 = left + _Width(lineStart, to) - 1;
			if (end > lineEnd && line + 1 < (int32)fLines.size())
				x1 = fTextRect.right; // the line break is selected too
			SetHighColor(tint_color(ViewColor(), B_HIGHLIGHT_BACKGROUND_TINT));
			if (x1 >= x0)
				FillRect(BRect(std::floor(x0), top, std::ceil(x1), top + lh - 1));
		}
		SetHighColor(fTextColor);
		// B_OP_OVER leaves the background, including the selection just painted, showing between
		// the strokes.
		SetDrawingMode(B_OP_OVER);
		BPoint baseline(left, top + std::ceil(fh.ascent));
		if (fHidden)
			DrawString(fBullets.c_str(), (int32)fBullets.size(), baseline);
		else if (lineEnd > lineStart)
			DrawString(fText.c_str() + lineStart, lineEnd - lineStart, baseline);
		SetDrawingMode(mode);
	}

	if (IsFocus() && fEditable && start == end) {
		float height = 0;
		BPoint caret = PointAt(fCaret, &height);
		SetHighColor(fTextColor);
		StrokeLine(caret, BPoint(caret.x, caret.y + height - 1));
	}
	ConstrainClippingRegion(NULL);
}

// #pragma mark - input

void BTextView::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	BView::MakeFocus(focus);
	if (Window() != NULL)
		Invalidate();
}

// Common end of pointer and key movement: extend keeps fAnchor and so stretches the selection,
// while an unselectable view collapses it regardless.
void BTextView::_SetCaret(int32 offset, bool extend)
{
	fCaret = std::clamp(offset, 0, TextLength());
	if (!extend || !fSelectable)
		fAnchor = fCaret;
	_ScrollToCaret();
	if (Window() != NULL)
		Invalidate();
}

void BTextView::MouseDown(BPoint where)
{
	if (!fSelectable && !fEditable)
		return;
	if ((Flags() & B_NAVIGABLE) != 0 || fEditable)
		MakeFocus(true);
	int32 clicks = 1;
	int32 modifiers = 0;
	if (Window() != NULL && Window()->CurrentMessage() != NULL) {
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
		Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
	}
	int32 offset = OffsetAt(where);
	if (clicks >= 3) {
		SelectAll();
		return;
	}
	// Hidden text falls through to placing the caret, so a double click does not show where words
	// end.
	if (clicks == 2 && !fHidden) {
		// A word: the run of letters and digits around the click.
		int32 from = offset, to = offset;
		while (from > 0 && IsWordByte(fText[(size_t)from - 1]))
			from--;
		while (to < TextLength() && IsWordByte(fText[(size_t)to]))
			to++;
		Select(from, to);
		return;
	}
	_SetCaret(offset, (modifiers & B_SHIFT_KEY) != 0);
	fTracking = fSelectable;
	// Moves and the release must arrive even outside the view, or fTracking would stay set.
	if (fTracking)
		SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
}

void BTextView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!fTracking)
		return;
	int32 offset = OffsetAt(where);
	if (offset != fCaret)
		_SetCaret(offset, true);
}

void BTextView::MouseUp(BPoint where)
{
	fTracking = false;
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes <= 0)
		return;
	int32 modifiers = 0;
	int32 rawChar = 0;
	if (Window() != NULL && Window()->CurrentMessage() != NULL) {
		Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
		Window()->CurrentMessage()->FindInt32("raw_char", &rawChar);
	}
	bool shift = (modifiers & B_SHIFT_KEY) != 0;
	int32 start, end;
	GetSelection(&start, &end);

	// Tested before the key switch, where Control+A would act as Home.
	if (int32 command = EditingShortcut(bytes, numBytes, modifiers, rawChar)) {
		switch (command) {
		case 'a':
			SelectAll();
			return;
		case 'c':
			Copy(be_clipboard);
			return;
		case 'x':
			Cut(be_clipboard);
			return;
		case 'v':
			Paste(be_clipboard);
			return;
		default:
			BView::KeyDown(bytes, numBytes);
			return;
		}
	}

	if (numBytes == 1) {
		switch (bytes[0]) {
		case B_BACKSPACE:
			// Without a selection, start and end both equal the caret, so this deletes the
			// character before it; at offset 0 the range is empty and Delete returns.
			if (fEditable)
				Delete(end > start ? start : _PreviousChar(fCaret), end);
			return;
		case B_DELETE:
			if (fEditable)
				Delete(start, end > start ? end : _NextChar(fCaret));
			return;
		case B_LEFT_ARROW:
			// With a selection and no shift, the arrows only collapse it to the side they point
			// to.
			if (!shift && end > start)
				_SetCaret(start, false);
			else
				_SetCaret(_PreviousChar(fCaret), shift);
			return;
		case B_RIGHT_ARROW:
			if (!shift && end > start)
				_SetCaret(end, false);
			else
				_SetCaret(_NextChar(fCaret), shift);
			return;
		case B_UP_ARROW:
		case B_DOWN_ARROW: {
			int32 line = _LineOf(fCaret) + (bytes[0] == B_UP_ARROW ? -1 : 1);
			if (line < 0)
				_SetCaret(0, shift);
			else if (line >= (int32)fLines.size())
				_SetCaret(TextLength(), shift);
			else {
				float lh = LineHeight();
				BPoint at = PointAt(fCaret);
				// The extra 1 aims inside the target line, so that rounding in OffsetAt does not
				// fall to the line above. The column comes from the caret's present x.
				_SetCaret(OffsetAt(BPoint(at.x, fTextRect.top + line * lh - fScrollY + 1)), shift);
			}
			return;
		}
		case B_HOME:
			_SetCaret(fLines[(size_t)_LineOf(fCaret)], shift);
			return;
		case B_END:
			_SetCaret(_LineEnd(_LineOf(fCaret)), shift);
			return;
		case B_ENTER:
			if (!fHidden)
				_InsertTyped("\n", 1);
			return;
		case B_TAB:
		case B_ESCAPE:
		case B_PAGE_UP:
		case B_PAGE_DOWN:
		case B_INSERT:
		case B_FUNCTION_KEY:
			// Handed on so that Tab can still move the focus.
			BView::KeyDown(bytes, numBytes);
			return;
		default:
			// Other control bytes are dropped rather than stored in the text; multi-byte
			// characters skip this switch.
			if ((uint8)bytes[0] < 0x20)
				return;
			break;
		}
	}
	_InsertTyped(bytes, numBytes);
}

void BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case B_CUT:
		Cut(be_clipboard);
		return;
	case B_COPY:
		Copy(be_clipboard);
		return;
	case B_PASTE:
		Paste(be_clipboard);
		return;
	case B_SELECT_ALL:
		SelectAll();
		return;
	default:
		BView::MessageReceived(message);
	}
}
