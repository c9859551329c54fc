/*
 * Reads a press from its message and moves a window by the pointer's total travel since the press.
 */
#include "SkinPointer.h"

#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "SkinDock.h"

void PressOf(BView* view, BPoint* where, uint32* buttons)
{
	*buttons = 0;
	// When the message has the buttons, where is left as the hook received it.
	const BMessage* message = view->Window()->CurrentMessage();
	if (message == nullptr || message->FindInt32("buttons", (int32*)buttons) != B_OK)
		view->GetMouse(where, buttons, false);
}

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
	// Measured from the drag's start, so snapping adds up no error: pressed at (110, 60) with the
	// window at (100, 50), a pointer at (130, 60) gives (120, 50).
	BPoint position = view->ConvertToScreen(where) + windowStart - dragStartScreen;
	if (dock != nullptr)
		position = dock->Move(window, position);
	else
		position =
		    SkinDock::SnapToScreen(position, window->Frame(), BScreen(B_MAIN_SCREEN_ID).Frame());
	window->MoveTo(position);
}
