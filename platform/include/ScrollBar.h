// BScrollBar: a value in a range, shown as a knob in a track between two arrow buttons; its
// target view scrolls to the value (ScrollTo). Arrows step by the small step, the track by
// the large step, the knob drags, the wheel steps three small steps a notch. A range whose
// maximum is not above its minimum draws an empty track and ignores input.
// Used on its window's thread, as every view. Only vertical bars draw arrows up and down;
// horizontal ones use the same geometry turned.
#ifndef _SCROLL_BAR_H
#define _SCROLL_BAR_H

#include <View.h>

#define B_V_SCROLL_BAR_WIDTH 14.0f
#define B_H_SCROLL_BAR_HEIGHT 14.0f

class BScrollBar : public BView
{
public:
	BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
	           orientation direction);
	~BScrollBar() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void MessageReceived(BMessage* message) override;

	// Clamped to the range; a change calls ValueChanged.
	void SetValue(float value);
	float Value() const { return fValue; }
	// The visible part of the whole, 0 … 1; sizes the knob.
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }
	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;
	void SetTarget(BView* target) { fTarget = target; }
	BView* Target() const { return fTarget; }
	orientation Orientation() const { return fOrientation; }

	// Scrolls the target to the new value.
	virtual void ValueChanged(float newValue);

	BRect KnobFrame() const;

private:
	float _Length() const;    // along the bar
	float _Thickness() const; // across it
	float _Along(BPoint where) const;
	void _DrawArrow(BRect rect, bool first);

	BView* fTarget;
	orientation fOrientation;
	float fMin, fMax, fValue;
	float fProportion;
	float fSmallStep, fLargeStep;
	bool fDragging;
	float fDragOffset; // pointer position within the knob
};

#endif
