/*
 * Builds the player window and keeps its view and analyser in step with the scale and with being
 * shown. Showing and hiding both end in _TickWhileShown, which starts or stops the analyser.
 * ReloadSkin only lays out and redraws; the skin's own sheets are scaled by WinampSkin::SetScale.
 */
#include "SkinWindow.h"

#include "SkinMainView.h"
#include "WinampVis.h"

namespace {

BRect UnitFrame(BPoint leftTop, float width, float height, int scale)
{
	// BRect corners are inclusive, hence the -1: 275 units at scale 2 span 550 pixels, left to
	// left + 549.
	return BRect(leftTop.x, leftTop.y, leftTop.x + width * scale - 1,
	             leftTop.y + height * scale - 1);
}

} // namespace

SkinWindow::SkinWindow(BPoint leftTop, WinampSkin* skin, BMessenger target, int scale)
    : BWindow(UnitFrame(leftTop, kSkinMainWidth, kSkinMainHeight, scale), "Wrenfold Player",
              B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK)
{
	view = new SkinMainView(Bounds(), skin, target, scale);
	view->vis =
	    new WinampVis(UnitFrame(BPoint(24 * scale, 43 * scale), 76, 16, scale), skin, scale);
	view->AddChild(view->vis);
	AddChild(view);
}

SkinWindow::~SkinWindow()
{
}

// Returning false keeps the looper running after a close request.
bool SkinWindow::QuitRequested()
{
	Hide();
	return false;
}

void SkinWindow::Show()
{
	BWindow::Show();
	_TickWhileShown();
}

void SkinWindow::Hide()
{
	BWindow::Hide();
	_TickWhileShown();
}

// Called after the base class has acted, so that IsHidden already gives the new state.
void SkinWindow::_TickWhileShown()
{
	if (!Lock())
		return;
	if (view->vis != nullptr)
		view->vis->SetTicking(!IsHidden());
	Unlock();
}

void SkinWindow::ReloadSkin(int scale)
{
	if (!Lock())
		return;
	scale = scale < 2 ? 1 : 2;
	view->scale = scale;
	ResizeTo(kSkinMainWidth * scale - 1, kSkinMainHeight * scale - 1);
	view->ResizeTo(kSkinMainWidth * scale - 1, kSkinMainHeight * scale - 1);
	if (view->vis != nullptr) {
		view->vis->scale = scale;
		view->vis->MoveTo(24 * scale, 43 * scale);
		view->vis->ResizeTo(76 * scale - 1, 16 * scale - 1);
		view->vis->Invalidate();
	}
	view->Invalidate();
	Unlock();
}
