// BScreen: the screen a window is on. There is one, B_MAIN_SCREEN_ID: under SDL the real
// display's frame on the desktop, headless the virtual screen's. Frame() runs from the screen's
// left-top corner (0, 0 on a single screen) to left + width − 1, top + height − 1.
// Usable from any thread.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BWindow;

class BScreen
{
public:
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	BScreen(BWindow* window);
	~BScreen();

	bool IsValid() const { return fValid; }
	status_t SetToNext() { return B_ERROR; }
	screen_id ID() const { return B_MAIN_SCREEN_ID; }
	BRect Frame() const;
	color_space ColorSpace() const { return B_RGB32; }

private:
	bool fValid;
};

#endif
