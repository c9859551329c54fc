#pragma once

// The main window's message codes and their field names. Every sender (controls, the
// background operations, the decode worker, the tick runner, the skinned windows and the
// station search window) posts these; the window handles them on its own thread. The
// playback controller's reports follow.

#include <SupportDefs.h>

enum : uint32
{
	// "bm": BBitmap*, may be null, which the window takes; "file": bool, the art file holds
	// that cover
	kMsgArtLoaded = 'ArtL',
	kMsgAuth = 'Auth',         // "ok": bool, "err": string
	kMsgBalance = 'Blnc',      // "bal": int32, -100 ... 100
	kMsgCredentials = 'Cred',  // "email", "password": strings, the remembered sign-in
	kMsgDesktopStart = 'Desk', // after the first frame: onto the desktop's bus
	kMsgFirstFrame = 'Frm1',   // to the application, once the main window's first frame is up
	kMsgDecoded = 'Dcod',      // new PCM is in gAudio
	kMsgEqToggle = 'EqTg',
	kMsgError = 'Err_', // "e": string
	kMsgLogin = 'Lgin',
	kMsgLogout = 'Lgot',
	kMsgNotRemembered = 'NoRm', // the sign-in succeeded but its password could not be saved
	kMsgNext = 'Next',
	kMsgPlaylistLoaded = 'PlLd',
	kMsgPlayPause = 'PlPs',
	kMsgPrevious = 'Prev',
	kMsgRefillDue = 'Rfil',      // the playback controller's delayed request for tracks
	kMsgSeek = 'Seek',           // "sec": int32
	kMsgSessionRenewed = 'SsRn', // a background call signed in again for an ended session
	kMsgSkinDouble = 'Sk2x',
	kMsgSkinClear = 'SkCl',
	kMsgSkinSmooth = 'SkSm',
	kMsgPlaylistToggle = 'SkTg',
	kMsgSkin = 'Skin', // "refs": entry_ref, from the file panel
	kMsgAddStation = 'StAd',
	kMsgStationCreated = 'StCr', // "name", "token": strings
	kMsgStationsLoaded = 'StLd',
	kMsgStationChosen = 'Stnx', // "index": int32, optional
	kMsgThumbsDown = 'ThDn',
	kMsgThumbsUp = 'ThUp',
	kMsgTick = 'Tick',
	kMsgTired = 'Tire',
	kMsgVolume = 'Volm', // "vol": int32 0 ... 100, optional
};

// The playback controller's reports to the window, handed to it at once on its thread.
// They carry no fields: the window reads what changed from the controller.
enum : uint32
{
	kMsgTrackLoading = 'PcLd', // the current track is the one loading now
	kMsgBuffering = 'PcBf',    // the queue was empty
	kMsgTracksWanted = 'PcWt', // the station wants more tracks
	kMsgPlaybackStarted = 'PcGo',
	kMsgPlaybackPaused = 'PcPa', // paused or resumed
	kMsgPlaybackStopped = 'PcSp',
	kMsgClockTicked = 'PcTk',      // the current track's elapsed seconds moved on
	kMsgNoPlayableTracks = 'PcNo', // the station's tracks kept failing; playback stopped
};
