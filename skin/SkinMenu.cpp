/*
 * Fills a caller's menu with the shared skin items, or opens a pop-up of just those, aimed at one
 * messenger.
 */
#include "SkinMenu.h"

#include <MenuItem.h>
#include <PopUpMenu.h>
#include <View.h>

void AddSkinMenuItems(BMenu* menu, int scale, bool smooth)
{
	menu->AddItem(new BMenuItem("Load Skin (.wsz)\xe2\x80\xa6", new BMessage('Skin')));
	menu->AddItem(new BMenuItem("Exit Skin Mode", new BMessage('SkCl')));
	menu->AddSeparatorItem();
	BMenuItem* doubled = new BMenuItem("Double Size (2\xc3\x97)", new BMessage('Sk2x'));
	doubled->SetMarked(scale == 2);
	menu->AddItem(doubled);
	BMenuItem* smoothed = new BMenuItem("Smooth Scaling", new BMessage('SkSm'));
	smoothed->SetMarked(smooth);
	menu->AddItem(smoothed);
}

void ShowSkinMenu(BView* view, const char* name, BPoint viewPoint, int scale, bool smooth,
                  BMessenger target)
{
	// Radio mode stays off, since both markable items can be marked at once.
	BPopUpMenu* menu = new BPopUpMenu(name, false, false);
	AddSkinMenuItems(menu, scale, smooth);
	// Reaches only the items already added.
	menu->SetTargetForItems(target);
	// Set before the asynchronous Go, which returns before the menu closes.
	menu->SetAsyncAutoDestruct(true);
	// Opened whether or not the button is still down: a quick click still shows it.
	menu->Go(view->ConvertToScreen(viewPoint), true, true, true);
}
