#include "SyntheticTrack.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTau = 6.283185307179586;
constexpr double kBeat = 0.5;                                  // seconds, 120 beats a minute
constexpr int kScale[] = {0, 3, 5, 7, 10, 12, 15, 17, 19, 22}; // minor pentatonic steps
constexpr int kBass[] = {0, 0, 5, 3};                          // roots of the bars

double Hertz(int semitonesFromA3)
{
	return 220.0 * std::pow(2.0, semitonesFromA3 / 12.0);
}

} // namespace

std::vector<int16_t> SyntheticTrack(int32_t seconds)
{
	const int64_t frames = int64_t(seconds) * kSyntheticRate;
	std::vector<int16_t> pcm(size_t(frames) * 2);
	uint32_t noise = 12345;
	for (int64_t n = 0; n < frames; n++) {
		const double t = double(n) / kSyntheticRate;
		const int64_t beat = int64_t(t / kBeat);
		const double inBeat = t - beat * kBeat;
		const int root = kBass[(beat / 4) % 4];

		// Bass: a sine with its octave on every beat, fading within it.
		const double bassHz = Hertz(root - 24);
		double bass = (std::sin(kTau * bassHz * t) + 0.4 * std::sin(kTau * 2 * bassHz * t)) *
		              std::exp(-inBeat * 5);

		// Arpeggio: eighth notes up and down the scale, four overtones each.
		const int64_t step = int64_t(t / (kBeat / 2));
		const double inStep = t - step * (kBeat / 2);
		const int count = int(sizeof(kScale) / sizeof(kScale[0]));
		int index = int(step % (2 * count - 2));
		if (index >= count)
			index = 2 * count - 2 - index;
		const double leadHz = Hertz(root + kScale[index]);
		double lead = 0;
		for (int k = 1; k <= 4; k++)
			lead += std::sin(kTau * k * leadHz * t) / k;
		lead *= std::exp(-inStep * 6);

		// Hi-hat: a burst of noise on the off-beats.
		noise = noise * 1664525u + 1013904223u;
		const double white = double(int32_t(noise)) / 2147483648.0;
		const double hat = inBeat > kBeat / 2 ? white * std::exp(-(inBeat - kBeat / 2) * 40) : 0;

		const double left = 0.45 * bass + 0.30 * lead + 0.12 * hat;
		const double right = 0.45 * bass + 0.22 * lead + 0.18 * hat;
		pcm[size_t(n) * 2] = int16_t(std::lround(std::clamp(left, -1.0, 1.0) * 32000));
		pcm[size_t(n) * 2 + 1] = int16_t(std::lround(std::clamp(right, -1.0, 1.0) * 32000));
	}
	return pcm;
}
