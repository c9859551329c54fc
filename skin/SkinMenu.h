// The skin items of the skinned windows' pop-up menus: "Load Skin (.wsz)…", "Exit Skin
// Mode", a separator, "Double Size (2×)" (marked at scale 2) and "Smooth Scaling" (marked
// when smoothing), sending 'Skin', 'SkCl', 'Sk2x' and 'SkSm' without fields.
//
// Called on the window thread of the view that opens the menu. The menu belongs to itself
// once open: it delivers the chosen item's message to target and deletes itself when it
// closes.
#pragma once

#include <Messenger.h>
#include <Point.h>

class BMenu;
class BView;

void AddSkinMenuItems(BMenu* menu, int scale, bool smooth);

// Opens a menu of just those items, named name, at view's point viewPoint.
void ShowSkinMenu(BView* view, const char* name, BPoint viewPoint, int scale, bool smooth,
                  BMessenger target);
