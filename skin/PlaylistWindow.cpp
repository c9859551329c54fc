#include "PlaylistWindow.h"

#include "PlaylistView.h"
#include "SkinListView.h"

namespace {

BRect SkinFrame(BPoint leftTop, int scale)
{
	return BRect(leftTop.x, leftTop.y, leftTop.x + 275 * scale - 1, leftTop.y + 116 * scale - 1);
}

} // namespace

PlaylistWindow::PlaylistWindow(BPoint leftTop, WinampSkin* skin, BMessenger target, int scale)
    : BWindow(SkinFrame(leftTop, scale), "Wrenfold Stations", B_NO_BORDER_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK),
      view(new PlaylistView(skin, target, scale))
{
	AddChild(view);
}

PlaylistWindow::~PlaylistWindow() = default;

bool PlaylistWindow::QuitRequested()
{
	Hide();
	return false;
}

void PlaylistWindow::ReloadSkin(int scale)
{
	if (!LockLooper())
		return;
	// The resizes pass through sizes that would scroll the list; its place stays.
	const int32 top = view->list != nullptr ? view->list->top : 0;
	view->scale = scale;
	ResizeTo(275 * scale - 1, 116 * scale - 1);
	view->ResizeTo(275 * scale - 1, 116 * scale - 1);
	if (SkinListView* list = view->list) {
		// The list learns the scale first, so the resize lays it out at the new one.
		list->skin = view->skin;
		list->scale = scale;
		list->MoveTo(12 * scale, 20 * scale);
		list->ResizeTo(243 * scale - 1, 58 * scale - 1);
		list->ComputeMetrics();
		list->top = top;
		list->Invalidate();
	}
	view->Invalidate();
	UnlockLooper();
}
