#include "DecodeWorker.h"

#include <malloc.h>

#include <cstdio>

#include <Message.h>

#include "AudioBuf.h"
#include "Fetch.h"

DecodeOutcome DecodeTrack(const std::string& url, const std::atomic<bool>& allowed, AudioBuf& audio,
                          const std::atomic<bool>* stopDownload)
{
	fprintf(stderr, "[DEBUG] audioUrl: '%s'\n", url.c_str());
	if (url.empty()) {
		fprintf(stderr, "[DEBUG] audioUrl is EMPTY - skipping track\n");
		return DecodeOutcome::kSkipped;
	}
	return DecodeDownload(Fetch(url, stopDownload), allowed, audio);
}

void DecodeWorker(BMessenger window, const std::atomic<bool>& allowed, std::string url,
                  int32 worker, const std::atomic<bool>* stopDownload)
{
	BMessage report;
	switch (DecodeTrack(url, allowed, gAudio, stopDownload)) {
	case DecodeOutcome::kPublished:
		report.what = 'Dcod';
		break;
	case DecodeOutcome::kPublishedCut:
		report.what = 'Dcod';
		report.AddBool("cut", true);
		break;
	case DecodeOutcome::kSkipped:
		report.what = 'Next';
		break;
	case DecodeOutcome::kAbandoned:
		return;
	}
	report.AddInt32(kDecodeWorkerField, worker);
	window.SendMessage(&report);
	// The download, the TLS connection and the decoder are freed by now: their pages go
	// back to the system rather than stay in the arenas until a later track.
	malloc_trim(0);
}
