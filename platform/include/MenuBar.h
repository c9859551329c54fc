// BMenuBar: a row of menu titles at the top of a window. Clicking a title opens its menu
// below it; pressing, dragging onto an item and releasing chooses it too. The first menu bar
// added to a window becomes its key menu bar, whose items' Command-key shortcuts the window
// dispatches. A view of its window: touch it only on the window's thread or under its lock.
#ifndef WF_MENU_BAR_H
#define WF_MENU_BAR_H

#include <Menu.h>

enum menu_bar_border
{
	B_BORDER_FRAME,
	B_BORDER_CONTENTS,
	B_BORDER_EACH_ITEM,
};

class BMenuBar : public BMenu
{
public:
	BMenuBar(BRect frame, const char* name,
	         uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	         menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	~BMenuBar() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MessageReceived(BMessage* message) override;
	void GetPreferredSize(float* width, float* height) override;

	// The index of the title whose menu is open, or -1.
	int32 OpenIndex() const { return fOpenIndex; }

private:
	friend class BWindow;

	void _Open(int32 index, bool buttonHeld);
	void _Fit();
	int32 _TitleAt(BPoint where) const;

	bool fResizeToFit;
	int32 fOpenIndex;
};

#endif
