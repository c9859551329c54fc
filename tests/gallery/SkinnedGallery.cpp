// wrenfold-skinned: opens the skinned windows on a skin archive, the main player with a
// synthetic track playing into the analyser and the station list and equaliser docked under
// it, for a person to look at and try them before the program's skin mode drives them.
//
//     wrenfold-skinned SKIN.wsz [--scale 2] [--smooth] [--seconds N] [--at X,Y]
//
// The application plays the main window's part: it answers the windows' messages (play and
// pause, previous and next restart the track, volume, balance, seek, double size, smoothing,
// the toggles, a station chosen in the list becomes the current one) and pushes the playback
// state into the main player once a second. "Exit
// Skin Mode", "Quit" and closing end the program. A skin that cannot be read is reported
// on standard error (exit status 1); its windows would find no sheets.
#include <Application.h>
#include <MessageRunner.h>
#include <Screen.h>
#include <SoundPlayer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AudioBuf.h"
#include "EqView.h"
#include "EqWindow.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinDock.h"
#include "SkinListView.h"
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "SyntheticTrack.h"
#include "WinampSkin.h"

namespace {

constexpr uint32 kMsgTick = 'Tick';
constexpr uint32 kMsgClock = 'Clok';
constexpr bigtime_t kClockInterval = 20000;

const char* const kStations[] = {
    "Today's Hits Radio", "Jazz Classics",    "Indie Rock Radio", "Lo-Fi Beats",
    "Classical Focus",    "Blues Highway",    "Deep House",       "Folk Roots",
    "Soul Kitchen",       "Ambient Sleep",    "Bossa Nova Café",  "Synthwave Nights",
    "Chamber Music Hour", "Reggae Sunsplash", "Piano Bar",        "Northern Soul",
};

struct Options
{
	std::string skin;
	int scale = 1;
	bool smooth = false;
	int32 seconds = 240;
	BPoint at = BPoint(20, 60);
};

class SkinnedApp : public BApplication
{
public:
	explicit SkinnedApp(const Options& options)
	    : BApplication("application/x-vnd.Wrenfold-Skinned"), fOptions(options)
	{
	}

	~SkinnedApp() override
	{
		delete fTick;
		delete fClock;
		delete fPlayer;
	}

	void ReadyToRun() override
	{
		if (!fSkin.Load(fOptions.skin.c_str())) {
			std::fprintf(stderr, "wrenfold-skinned: cannot read the skin %s\n",
			             fOptions.skin.c_str());
			fStatus = 1;
			PostMessage(B_QUIT_REQUESTED);
			return;
		}
		fSkin.SetScale(fOptions.scale, fOptions.smooth);

		BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
		fMain =
		    new SkinWindow(screen.LeftTop() + fOptions.at, &fSkin, BMessenger(this), fSkin.scale);
		fMain->view->title = "Lanterns Over the Fold";
		fMain->view->artist = "The Synthetic Wrens";
		fMain->view->duration = fOptions.seconds;
		fMain->Show();

		// Stacked under the main player, each on the bottom row of the one above, as a
		// drag would snap them: so they start docked.
		const int s = fSkin.scale;
		const BPoint at = screen.LeftTop() + fOptions.at;
		fPlaylist = new PlaylistWindow(at + BPoint(0, 116 * s - 1), &fSkin, BMessenger(this), s);
		if (fPlaylist->Lock()) {
			SkinListView* list = fPlaylist->view->list;
			list->SetRows(std::vector<std::string>(std::begin(kStations), std::end(kStations)));
			list->MarkCurrent(2);
			fPlaylist->Unlock();
		}
		fPlaylist->Show();
		fEq = new EqWindow(at + BPoint(0, 232 * s - 2), &fSkin, BMessenger(this), s);
		fEq->Show();
		fDock.Build(fMain, fPlaylist, fEq);
		_GiveDock(&fDock);

		_Play();
		BMessage tick(kMsgTick);
		fTick = new BMessageRunner(BMessenger(this), &tick, 1000000);
		_Sync();
	}

	bool QuitRequested() override
	{
		// The skinned windows only hide on a close request: end them here.
		_GiveDock(nullptr);
		fDock.Clear();
		for (BWindow* window : _Windows()) {
			if (window->Lock())
				window->Quit();
		}
		fMain = nullptr;
		fPlaylist = nullptr;
		fEq = nullptr;
		return true;
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
		case kMsgTick:
			_Sync();
			break;
		case kMsgClock:
			_AdvanceClock();
			break;
		case 'PlPs':
			fPaused = !fPaused;
			if (fPlayer != nullptr)
				fPaused ? fPlayer->Stop() : (void)fPlayer->Start();
			_Sync();
			break;
		case 'Prev':
		case 'Next':
			gAudio.Restart();
			_Sync();
			break;
		case 'Volm':
			fVolume = message->GetInt32("vol", fVolume);
			if (fPlayer != nullptr)
				fPlayer->SetVolume(fVolume / 100.0f);
			break;
		case 'Blnc':
			gBalance = message->GetInt32("bal", 0);
			break;
		case 'Seek':
			gAudio.Seek(message->GetInt32("sec", 0));
			_Sync();
			break;
		case 'Sk2x':
		case 'SkSm':
			_Rescale(message->what);
			break;
		case 'SkTg':
		case 'EqTg':
			_Toggle(message->what);
			break;
		case 'Stnx':
			if (fPlaylist != nullptr && fPlaylist->Lock()) {
				fPlaylist->view->list->MarkCurrent(message->GetInt32("index", -1));
				fPlaylist->Unlock();
			}
			break;
		case 'SkCl':
			PostMessage(B_QUIT_REQUESTED);
			break;
		default:
			BApplication::MessageReceived(message);
			break;
		}
	}

	int Status() const { return fStatus; }

private:
	void _Play()
	{
		gAudio.Publish(SyntheticTrack(fOptions.seconds), kSyntheticRate, 2);
		media_raw_audio_format format = {};
		format.frame_rate = kSyntheticRate;
		format.channel_count = 2;
		format.format = media_raw_audio_format::B_AUDIO_SHORT;
		format.byte_order = B_MEDIA_LITTLE_ENDIAN;
		format.buffer_size = 4096;
		fPlayer = new BSoundPlayer(&format, "Wrenfold skinned", FillAudio);
		if (fPlayer->InitCheck() == B_OK && fPlayer->Start() == B_OK) {
			fPlayer->SetVolume(fVolume / 100.0f);
			return;
		}
		// No sound device: the samples are "played" by the clock instead.
		std::fprintf(stderr, "wrenfold-skinned: no sound device; the analyser follows the clock\n");
		delete fPlayer;
		fPlayer = nullptr;
		BMessage clock(kMsgClock);
		fClock = new BMessageRunner(BMessenger(this), &clock, kClockInterval);
	}

	void _AdvanceClock()
	{
		if (fPaused)
			return;
		std::lock_guard<std::mutex> hold(gAudio.lock);
		uint64_t step = uint64_t(kSyntheticRate) * kClockInterval / 1000000 * 2;
		gAudio.readPos = std::min<uint64_t>(gAudio.readPos + step, gAudio.pcm.size());
	}

	int32 _Elapsed()
	{
		std::lock_guard<std::mutex> hold(gAudio.lock);
		return int32(gAudio.readPos / 2 / kSyntheticRate);
	}

	// What the program's skin mode pushes once a second.
	void _Sync()
	{
		if (fMain == nullptr || !fMain->Lock())
			return;
		SkinMainView* view = fMain->view;
		view->position = _Elapsed();
		view->playing = true;
		view->paused = fPaused;
		view->volume = fVolume;
		view->Invalidate();
		fMain->Unlock();
	}

	std::vector<BWindow*> _Windows() const
	{
		std::vector<BWindow*> windows;
		for (BWindow* window : {static_cast<BWindow*>(fMain), static_cast<BWindow*>(fPlaylist),
		                        static_cast<BWindow*>(fEq)}) {
			if (window != nullptr)
				windows.push_back(window);
		}
		return windows;
	}

	void _GiveDock(SkinDock* dock)
	{
		if (fMain != nullptr && fMain->Lock()) {
			fMain->view->dock = dock;
			fMain->Unlock();
		}
		if (fPlaylist != nullptr && fPlaylist->Lock()) {
			fPlaylist->view->dock = dock;
			fPlaylist->Unlock();
		}
		if (fEq != nullptr && fEq->Lock()) {
			fEq->view->dock = dock;
			fEq->Unlock();
		}
	}

	// The sheets are rebuilt while every window is locked, so none draws meanwhile; the
	// station list and equaliser are stacked under the main player again.
	void _Rescale(uint32 what)
	{
		std::vector<BWindow*> locked;
		for (BWindow* window : _Windows()) {
			if (window->Lock())
				locked.push_back(window);
		}
		int scale = what == 'Sk2x' ? 3 - fSkin.scale : fSkin.scale;
		bool smooth = what == 'SkSm' ? !fSkin.smooth : fSkin.smooth;
		fSkin.SetScale(scale, smooth);
		for (BWindow* window : locked)
			window->Unlock();
		const int s = fSkin.scale;
		fMain->ReloadSkin(s);
		const BPoint at = fMain->Frame().LeftTop();
		_MoveTo(fPlaylist, at + BPoint(0, 116 * s - 1));
		fPlaylist->ReloadSkin(s);
		_MoveTo(fEq, at + BPoint(0, 232 * s - 2));
		fEq->ReloadSkin(&fSkin, s);
		fDock.UpdateDock();
	}

	static void _MoveTo(BWindow* window, BPoint to)
	{
		if (window->Lock()) {
			window->MoveTo(to);
			window->Unlock();
		}
	}

	void _Toggle(uint32 what)
	{
		BWindow* window = what == 'SkTg' ? static_cast<BWindow*>(fPlaylist) : fEq;
		if (window->IsHidden())
			window->Show();
		else
			window->Hide();
		if (fMain == nullptr || !fMain->Lock())
			return;
		bool& shown = what == 'SkTg' ? fMain->view->playlistShown : fMain->view->eqShown;
		shown = !window->IsHidden();
		fMain->view->Invalidate();
		fMain->Unlock();
	}

	Options fOptions;
	WinampSkin fSkin;
	SkinWindow* fMain = nullptr;
	PlaylistWindow* fPlaylist = nullptr;
	EqWindow* fEq = nullptr;
	SkinDock fDock;
	BSoundPlayer* fPlayer = nullptr;
	BMessageRunner* fTick = nullptr;
	BMessageRunner* fClock = nullptr;
	bool fPaused = false;
	int32 fVolume = 80;
	int fStatus = 0;
};

int Usage()
{
	std::fprintf(stderr, "usage: wrenfold-skinned SKIN.wsz [--scale 2] [--smooth] "
	                     "[--seconds N] [--at X,Y]\n");
	return 2;
}

} // namespace

int main(int argc, char** argv)
{
	Options options;
	for (int i = 1; i < argc; i++) {
		std::string argument = argv[i];
		if (argument == "--scale" && i + 1 < argc)
			options.scale = std::atoi(argv[++i]);
		else if (argument == "--smooth")
			options.smooth = true;
		else if (argument == "--seconds" && i + 1 < argc)
			options.seconds = std::max(1, std::atoi(argv[++i]));
		else if (argument == "--at" && i + 1 < argc) {
			float x = 0, y = 0;
			if (std::sscanf(argv[++i], "%f,%f", &x, &y) != 2)
				return Usage();
			options.at = BPoint(x, y);
		} else if (options.skin.empty() && argument.rfind("--", 0) != 0)
			options.skin = argument;
		else
			return Usage();
	}
	if (options.skin.empty())
		return Usage();

	SkinnedApp app(options);
	app.Run();
	return app.Status();
}
