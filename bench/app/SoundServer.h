#pragma once
// A private PulseAudio for the sound-server figures: Debian's pulseaudio started in a scratch
// folder with no configuration but a null sink (paced by the clock, as a desktop's sink is by
// its card) and a native socket open to anonymous clients, then stopped with the driver.
// Clients reach it through Environment() (PULSE_SERVER); nothing else on the machine does.
//
// Owned by one thread; Start() false when the server cannot be found or does not answer.
#include <sys/types.h>

#include <string>

#include "ChildProcess.h"

class SoundServer
{
public:
	// `folder` must exist; the server keeps its runtime files and socket there.
	bool Start(const std::string& binary, const std::string& folder);
	void Stop() { fProcess.Stop(); }

	pid_t Pid() const { return fProcess.Pid(); }
	// "PULSE_SERVER=unix:…" for the clients.
	std::string Environment() const { return "PULSE_SERVER=unix:" + fSocket; }

private:
	ChildProcess fProcess;
	std::string fSocket;
};
