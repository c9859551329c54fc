#include "SkinPointer.h"

#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "SkinDock.h"

void BeginWindowDrag(BView* view, BPoint where, BPoint* dragStartScreen, BPoint* windowStart)
{
	*dragStartScreen = view->ConvertToScreen(where);
	*windowStart = view->Window()->Frame().LeftTop();
	view->SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
}

void DragWindow(BView* view, BPoint where, BPoint dragStartScreen, BPoint windowStart,
                SkinDock* dock)
{
	BWindow* window = view->Window();
	BPoint position = view->ConvertToScreen(where) + windowStart - dragStartScreen;
	if (dock != nullptr)
		position = dock->Move(window, position);
	else
		position =
		    SkinDock::SnapToScreen(position, window->Frame(), BScreen(B_MAIN_SCREEN_ID).Frame());
	window->MoveTo(position);
}
