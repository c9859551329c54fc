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
	int32 width = 0, height = 0;
	wf::DisplayServer::Get()->GetScreenSize(&width, &height);
	return BRect(0, 0, width - 1, height - 1);
}
