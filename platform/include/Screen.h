// BScreen: the screen a window is on. There is one, B_MAIN_SCREEN_ID: under SDL the real
// display's size, headless the virtual screen's. Frame() is (0, 0) to (width − 1, height − 1).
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
