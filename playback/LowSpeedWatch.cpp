/*
 * Keeps a queue of times with their running byte totals and compares the bytes gained since the
 * oldest with what the limit demands over that span.
 */
#include "LowSpeedWatch.h"

LowSpeedWatch::LowSpeedWatch(int bytesPerSecond, int windowMs, Clock::time_point start)
    : fBytesPerSecond(bytesPerSecond), fWindow(std::chrono::milliseconds(windowMs))
{
	fMarks.push_back({start, 0});
}

bool LowSpeedWatch::TooSlow(Clock::time_point now, uint64_t total)
{
	if (fBytesPerSecond <= 0 || fWindow <= Clock::duration::zero())
		return false;
	if (now - fMarks.back().when >= fWindow / 10)
		fMarks.push_back({now, total});
	// Testing the second mark, not the first, keeps one mark at least a window old as the base.
	while (fMarks.size() > 1 && now - fMarks[1].when >= fWindow)
		fMarks.pop_front();
	const Mark& base = fMarks.front();
	Clock::duration span = now - base.when;
	if (span < fWindow)
		return false;
	double seconds = std::chrono::duration<double>(span).count();
	return double(total - base.total) < fBytesPerSecond * seconds;
}
