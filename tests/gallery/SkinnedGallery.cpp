// wrenfold-skinned: opens the skinned windows on a skin archive, with a synthetic track
// playing into the analyser, for a person to look at and try them before the program's
// skin mode drives them.
//
//     wrenfold-skinned SKIN.wsz [--scale 2] [--smooth] [--seconds N] [--at X,Y]
//
// The application plays the main window's part: it answers the windows' messages (play and
// pause, previous and next restart the track, volume, balance, seek, double size, smoothing,
// the toggles) and pushes the playback state into the main player once a second. "Exit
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
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "SyntheticTrack.h"
#include "WinampSkin.h"

namespace {

constexpr uint32 kMsgTick = 'Tick';
constexpr uint32 kMsgClock = 'Clok';
constexpr bigtime_t kClockInterval = 20000;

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

		_Play();
		BMessage tick(kMsgTick);
		fTick = new BMessageRunner(BMessenger(this), &tick, 1000000);
		_Sync();
	}

	bool QuitRequested() override
	{
		// The skinned windows only hide on a close request: end them here.
		if (fMain != nullptr && fMain->Lock())
			fMain->Quit();
		fMain = nullptr;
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

	void _Rescale(uint32 what)
	{
		if (fMain == nullptr || !fMain->Lock())
			return;
		int scale = what == 'Sk2x' ? 3 - fSkin.scale : fSkin.scale;
		bool smooth = what == 'SkSm' ? !fSkin.smooth : fSkin.smooth;
		fSkin.SetScale(scale, smooth);
		fMain->ReloadSkin(fSkin.scale);
		fMain->Unlock();
	}

	void _Toggle(uint32 what)
	{
		if (fMain == nullptr || !fMain->Lock())
			return;
		bool& shown = what == 'SkTg' ? fMain->view->playlistShown : fMain->view->eqShown;
		shown = !shown;
		fMain->view->Invalidate();
		fMain->Unlock();
	}

	Options fOptions;
	WinampSkin fSkin;
	SkinWindow* fMain = nullptr;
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
