/*
 * Reports the display's frame with inclusive edges, so a width of 1920 from 0 ends at 1919; an
 * invalid screen yields an empty BRect.
 */
#include <Screen.h>

#include "host/DisplayServer.h"

BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id)
{
}

BScreen::BScreen(BWindow* window) : fValid(true)
{
}

BScreen::~BScreen()
{
}

BRect BScreen::Frame() const
{
	if (!fValid)
		return BRect();
	int32 left = 0, top = 0, width = 0, height = 0;
	wf::DisplayServer::Get()->GetScreenFrame(&left, &top, &width, &height);
	return BRect(left, top, left + width - 1, top + height - 1);
}
