// BSlider: a value between two limits picked by dragging a thumb along a horizontal bar,
// clicking on the bar, or the arrow, Home and End keys when it has the focus.
// As Haiku's: each change made by the pointer or a key sends the modification message (if
// one is set); releasing the pointer, or the key, sends the slider's message when the value
// differs from what it was when the press began. A disabled slider ignores input.
// Used on its window's thread, as every view. Vertical sliders are not drawn.
#ifndef _SLIDER_H
#define _SLIDER_H

#include <Control.h>

enum thumb_style
{
	B_BLOCK_THUMB,
	B_TRIANGLE_THUMB
};

enum hash_mark_location
{
	B_HASH_MARKS_NONE = 0,
	B_HASH_MARKS_TOP = 1,
	B_HASH_MARKS_LEFT = 1,
	B_HASH_MARKS_BOTTOM = 2,
	B_HASH_MARKS_RIGHT = 2,
	B_HASH_MARKS_BOTH = 3
};

class BSlider : public BControl
{
public:
	BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
	        int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
	        uint32 resizingMode = B_FOLLOW_LEFT_TOP,
	        uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	BSlider(const char* name, const char* label, BMessage* message, int32 minValue, int32 maxValue,
	        orientation posture, thumb_style thumbType = B_BLOCK_THUMB,
	        uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	~BSlider() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void KeyUp(const char* bytes, int32 numBytes) override;
	void FrameResized(float width, float height) override;

	// Clamped to the limits.
	void SetValue(int32 value) override;
	int32 ValueForPoint(BPoint where) const;
	void SetPosition(float position);
	float Position() const;

	virtual void SetLimits(int32 minimum, int32 maximum);
	void GetLimits(int32* minimum, int32* maximum) const;

	// The slider owns the message; null sends nothing while the value changes.
	virtual status_t SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

	void SetKeyIncrementValue(int32 value) { fKeyIncrement = value > 0 ? value : 1; }
	int32 KeyIncrementValue() const { return fKeyIncrement; }
	void SetHashMarks(hash_mark_location where) { fHashMarks = where; }
	hash_mark_location HashMarks() const { return fHashMarks; }
	void SetHashMarkCount(int32 count) { fHashMarkCount = count; }
	void SetStyle(thumb_style style);
	thumb_style Style() const { return fStyle; }
	void SetOrientation(orientation posture) { fOrientation = posture; }
	orientation Orientation() const { return fOrientation; }
	void SetBarColor(rgb_color color);
	rgb_color BarColor() const { return fBarColor; }
	void UseFillColor(bool useFill, const rgb_color* color = NULL);
	bool FillColor(rgb_color* color) const;

	BRect BarFrame() const;
	BRect ThumbFrame() const;

	void GetPreferredSize(float* width, float* height) override;

private:
	void _Init(int32 minValue, int32 maxValue, thumb_style thumbType);
	// Sets the value for a pointer position; sends the modification message on a change.
	void _ChangeTo(int32 value);
	float _LabelHeight() const;

	BMessage* fModificationMessage;
	int32 fMinValue;
	int32 fMaxValue;
	int32 fKeyIncrement;
	int32 fInitialValue; // when the press began
	int32 fHashMarkCount;
	hash_mark_location fHashMarks;
	thumb_style fStyle;
	orientation fOrientation;
	rgb_color fBarColor;
	rgb_color fFillColor;
	bool fUseFillColor;
	bool fKeyChanged; // a key changed the value since the last release
};

#endif
