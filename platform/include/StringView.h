// BStringView: text drawn in the view's high colour and font, aligned left, centred or
// right and centred vertically; a text with '\n' in it is drawn as that many lines. It takes its
// parent's background when attached unless given a colour of its own. Used on its window's thread,
// as every view.
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <View.h>

#include <string>

class BStringView : public BView
{
public:
	BStringView(BRect frame, const char* name, const char* text,
	            uint32 resizingMode = B_FOLLOW_LEFT_TOP, uint32 flags = B_WILL_DRAW);
	BStringView(const char* name, const char* text, uint32 flags = B_WILL_DRAW);
	~BStringView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;

	void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }
	void SetAlignment(alignment flag);
	alignment Alignment() const { return fAlign; }

	void GetPreferredSize(float* width, float* height) override;

private:
	void _Init(const char* text);

	std::string fText;
	alignment fAlign;
};

#endif
