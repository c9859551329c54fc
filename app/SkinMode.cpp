#include "SkinMode.h"

#include <Alert.h>
#include <FilePanel.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <Window.h>

#include "MessageCodes.h"

SkinMode::SkinMode(BWindow* window)
    : fWindow(window), fMenu(nullptr), fSkinWindow(nullptr), fPlaylistWindow(nullptr),
      fEqWindow(nullptr), fSkinScale(1), fSkinSmooth(false), fSkinPanel(nullptr)
{
}

SkinMode::~SkinMode()
{
	fSkinDock.Clear();
	fSkin.Clear();
	delete fSkinPanel;
}

bool SkinMode::Load(const char* path)
{
	if (fSkin.Load(path))
		return true;
	BAlert* alert =
	    new BAlert("Skin Error", "Could not load skin. Make sure it's a valid .wsz file.", "OK",
	               nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
	return false;
}

void SkinMode::UpdateView()
{
	// The skinned windows come with skin mode's own views; until they exist the plain
	// window stays in charge.
	fSkin.SetScale(fSkinScale, fSkinSmooth);
}

void SkinMode::SyncState(const PlaybackController& playback, int32 volume)
{
	// Nothing to bring up to date while no skinned main player exists.
}

void SkinMode::Clear()
{
	fSkinDock.Clear();
	fSkin.Clear();
}

bool SkinMode::ToggleDoubleSize()
{
	fSkinScale = fSkinScale == 2 ? 1 : 2;
	_MarkMenu();
	return _Rescale();
}

bool SkinMode::ToggleSmoothing()
{
	fSkinSmooth = !fSkinSmooth;
	_MarkMenu();
	return _Rescale();
}

bool SkinMode::_Rescale()
{
	if (!fSkin.loaded)
		return false;
	fSkin.SetScale(fSkinScale, fSkinSmooth);
	return true;
}

void SkinMode::ShowFilePanel()
{
	if (fSkinPanel == nullptr) {
		BMessenger target(fWindow);
		BMessage answer(kMsgSkin);
		fSkinPanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, B_FILE_NODE, false, &answer,
		                            nullptr, false, true);
	}
	fSkinPanel->Show();
}

BMenu* SkinMode::BuildMenu()
{
	fMenu = new BMenu("Skin");
	fMenu->AddItem(new BMenuItem("Load Skin (.wsz)…", new BMessage(kMsgSkin), 'K'));
	fMenu->AddItem(new BMenuItem("Exit Skin Mode", new BMessage(kMsgSkinClear)));
	fMenu->AddSeparatorItem();
	fMenu->AddItem(new BMenuItem("Double Size (2×)", new BMessage(kMsgSkinDouble)));
	fMenu->AddItem(new BMenuItem("Smooth Scaling (bilinear)", new BMessage(kMsgSkinSmooth)));
	_MarkMenu();
	return fMenu;
}

void SkinMode::_MarkMenu()
{
	if (fMenu == nullptr)
		return;
	if (BMenuItem* item = fMenu->FindItem(kMsgSkinDouble))
		item->SetMarked(fSkinScale == 2);
	if (BMenuItem* item = fMenu->FindItem(kMsgSkinSmooth))
		item->SetMarked(fSkinSmooth);
}
