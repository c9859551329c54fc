#pragma once
// Watches the file that SDL's disk audio driver writes, through inotify on its folder (the
// file need not exist yet). The driver opens the file afresh ("wb") for every device, so a
// new device shows as an open of the file, a truncation, then writes of one buffer each.
//
// Expect() arms the watch for the next device: from then on the first open of the file is
// that device, and the first modification after it that leaves the file non-empty is its
// first buffer written. The driver's own look at the first buffer opens the file too, after
// the figure is taken. Owned by one thread; InitCheck() false when inotify fails.
#include <cstdint>
#include <string>

class DiskAudioWatch
{
public:
	explicit DiskAudioWatch(const std::string& path);
	~DiskAudioWatch();
	DiskAudioWatch(const DiskAudioWatch&) = delete;
	DiskAudioWatch& operator=(const DiskAudioWatch&) = delete;

	bool InitCheck() const { return fFd >= 0; }
	int Fd() const { return fFd; }
	const std::string& Path() const { return fPath; }

	void Expect();
	// Reads pending events (never blocks).
	void Read();
	// When the armed device first wrote; -1 until then.
	int64_t FirstWrite() const { return fFirstWrite; }
	// Whether that first buffer already held sound (a sample other than zero), that is, the
	// program's callback filled it rather than the driver's silence for a paused device.
	bool FirstBufferHasSound() const { return fFirstHasSound; }

private:
	std::string fPath;
	std::string fName;
	int fFd = -1;
	bool fArmed = false;
	bool fOpened = false;
	int64_t fFirstWrite = -1;
	bool fFirstHasSound = false;
};
