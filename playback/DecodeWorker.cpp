#include "DecodeWorker.h"

#include <cstdio>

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
