#pragma once

// Judges a download by the bytes it received over the last window of time, in the manner
// of curl's low-speed limit: a slow but live link goes on, a trickle that keeps the
// connection alive without ever delivering is given up. Nothing is judged until a whole
// window has passed. One thread at a time; the clock is the caller's.

#include <chrono>
#include <cstdint>
#include <deque>

class LowSpeedWatch
{
public:
	using Clock = std::chrono::steady_clock;

	// A limit of 0 bytes per second or a window of 0 never judges a download too slow.
	LowSpeedWatch(int bytesPerSecond, int windowMs, Clock::time_point start);

	// `total` bytes have arrived by `now`; true when fewer than the limit's worth per
	// second arrived, on average, over the last window.
	bool TooSlow(Clock::time_point now, uint64_t total);

private:
	struct Mark
	{
		Clock::time_point when;
		uint64_t total;
	};

	int fBytesPerSecond;
	Clock::duration fWindow;
	// Marks at least a tenth of the window apart; the first is the newest one that is a
	// whole window old or older.
	std::deque<Mark> fMarks;
};
