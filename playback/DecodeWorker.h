#pragma once

// The decode worker: downloads one track's MP3 file whole, decodes it and publishes the
// PCM into gAudio, or tells the window to skip the track.
//
// DecodeWorker() is the thread body the main window starts (one joinable thread at a
// time). It posts 'Dcod' to `window` when new PCM is in gAudio (with "cut" true when the
// file went on past the longest length decoded), 'Next' when the track is to be skipped,
// and nothing when `allowed` was withdrawn; both carry kDecodeWorkerField, the `worker`
// number it was started with, so that the window knows a late one from a worker it has
// stopped since, and the worker's 'Next' from the button's. It never touches interface
// objects; a window that is gone makes the post fail quietly.
//
// DecodeTrack() is the worker's whole job without the posting, so that it runs without a
// window: it writes the worker's "[DEBUG] " lines, reads `allowed` (the window's
// decode-allowed flag) after the download, before every frame and before publishing, and
// reports what the window is to be told. `stopDownload`, when given, abandons a download
// in progress within about 0.1 s once it becomes true; the window sets it together with
// clearing `allowed` so that a worker inside a long download does not hold it up.
// Runs on the calling thread; only publishing touches shared state (under the lock of
// `audio`). The flags must outlive the call.

#include <atomic>
#include <string>

#include <Messenger.h>

#include "TrackDecoder.h"

constexpr const char* kDecodeWorkerField = "worker"; // int32

void DecodeWorker(BMessenger window, const std::atomic<bool>& allowed, std::string url,
                  int32 worker, const std::atomic<bool>* stopDownload = nullptr);

DecodeOutcome DecodeTrack(const std::string& url, const std::atomic<bool>& allowed, AudioBuf& audio,
                          const std::atomic<bool>* stopDownload = nullptr);
