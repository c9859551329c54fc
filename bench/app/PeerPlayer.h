#pragma once
// The peer of the playback figures: the least a player of the program's PCM can do. With
// SDL's audio subsystem up from the start, it downloads the track with the program's Fetch, decodes
// it with the program's decoder into the same interleaved 16-bit PCM (which prints the same
// "[DEBUG] Decoded" line), drops the MP3, then opens an SDL2 audio device with the program's format
// (1024 frames a buffer) whose callback only copies samples, and plays until SIGTERM or SIGINT. No
// window.
//
// Runs as the whole process (the driver starts itself with --play URL); its exit status is
// 0, or 1 when the track cannot be fetched, decoded or played.
#include <string>

class PeerPlayer
{
public:
	static int Run(const std::string& url);
};
