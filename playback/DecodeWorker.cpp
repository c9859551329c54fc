#include "DecodeWorker.h"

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
                  const std::atomic<bool>* stopDownload)
{
	switch (DecodeTrack(url, allowed, gAudio, stopDownload)) {
	case DecodeOutcome::kPublished:
		window.SendMessage('Dcod');
		break;
	case DecodeOutcome::kPublishedCut: {
		BMessage decoded('Dcod');
		decoded.AddBool("cut", true);
		window.SendMessage(&decoded);
		break;
	}
	case DecodeOutcome::kSkipped:
		window.SendMessage('Next');
		break;
	case DecodeOutcome::kAbandoned:
		break;
	}
}
