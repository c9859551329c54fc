#include "PeerPlayer.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Fetch.h"
#include "TrackDecoder.h"

namespace {

struct Playing
{
	std::vector<int16_t> samples;
	size_t position = 0; // touched by the audio thread only, once the device runs
};

void CopySamples(void* cookie, Uint8* stream, int length)
{
	Playing* playing = static_cast<Playing*>(cookie);
	size_t wanted = size_t(length) / sizeof(int16_t);
	size_t left = playing->samples.size() - playing->position;
	size_t copied = wanted < left ? wanted : left;
	memcpy(stream, playing->samples.data() + playing->position, copied * sizeof(int16_t));
	memset(stream + copied * sizeof(int16_t), 0, (wanted - copied) * sizeof(int16_t));
	playing->position += copied;
}

} // namespace

int PeerPlayer::Run(const std::string& url)
{
	// The signals are taken by sigwait; SDL's threads inherit the mask.
	sigset_t stop;
	sigemptyset(&stop);
	sigaddset(&stop, SIGTERM);
	sigaddset(&stop, SIGINT);
	pthread_sigmask(SIG_BLOCK, &stop, nullptr);

	// The program has SDL up (its display) long before a track arrives; so has the peer.
	if (SDL_Init(SDL_INIT_AUDIO) != 0)
		return 1;
	Playing playing;
	DecodedPcm pcm;
	{
		std::vector<uint8_t> mp3 = Fetch(url);
		if (mp3.empty()) {
			SDL_Quit();
			return 1;
		}
		std::atomic<bool> allowed{true};
		size_t start = FindAudioStart(mp3.data(), mp3.size());
		if (!DecodeFrames(mp3.data(), mp3.size(), start, allowed, pcm) || pcm.samples.empty()) {
			SDL_Quit();
			return 1;
		}
	}
	playing.samples = std::move(pcm.samples);

	SDL_AudioSpec want;
	memset(&want, 0, sizeof(want));
	want.freq = pcm.rate;
	want.channels = Uint8(pcm.channels);
	want.format = AUDIO_S16LSB;
	want.samples = 1024;
	want.callback = CopySamples;
	want.userdata = &playing;
	SDL_AudioSpec have;
	SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
	if (device == 0) {
		SDL_Quit();
		return 1;
	}
	SDL_PauseAudioDevice(device, 0);
	int received = 0;
	sigwait(&stop, &received);
	SDL_CloseAudioDevice(device);
	SDL_Quit();
	return 0;
}
