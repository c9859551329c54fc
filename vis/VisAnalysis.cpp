/*
 * Turns a snapshot of samples into band levels or trace points, and those into colour indices and
 * strokes for a view to paint. For the analyser, VisAnalyse chains the FFT, VisSpectrumBins and
 * VisBandLevels; VisFalloff then merges the levels into bars and peaks that the caller keeps from
 * tick to tick. For the oscilloscope, VisScopeSample feeds VisPlanScope.
 */
#include "VisAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fft.h"

// Bands 0 to 57 take one bin each, then they widen: band 58 takes bins 58 to 60, band 74 bins 172
// to 183.
const int kXscaleLong[kVisBands + 2] = {
    0,  1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16, 17, 18, 19,
    20, 21, 22, 23, 24, 25, 26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36, 37, 38, 39,
    40, 41, 42, 43, 44, 45, 46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56, 57, 58, 61,
    66, 71, 76, 81, 87, 93, 100, 107, 114, 122, 131, 140, 150, 161, 172, 184, 255};

void VisSpectrumBins(const float* power, int16_t* bins)
{
	for (int k = 1; k <= kVisSpectrumBins; k++) {
		double magnitude = std::sqrt(static_cast<double>(power[k]));
		// Held below 2^31 before the conversion; the shift then brings it to 16 bits.
		magnitude = std::min(magnitude, 2147483647.0);
		int32_t value = static_cast<int32_t>(magnitude) >> 8;
		bins[k - 1] = static_cast<int16_t>(std::min<int32_t>(value, 32767));
	}
}

int VisBandLevel(int v)
{
	if (v <= 0)
		return 0;
	// The scale is logarithmic: v = 2 gives 2.5 and so level 2, 63 gives 14.9 and so 14.
	double level = std::trunc(std::log(static_cast<double>(v)) * 3.60673760222);
	return static_cast<int>(std::clamp(level, 0.0, 15.0));
}

void VisBandLevels(const int16_t* bins, int* levels)
{
	for (int i = 0; i < kVisBands; i++) {
		int m = 0;
		for (int b = kXscaleLong[i]; b < kXscaleLong[i + 1]; b++)
			m = std::max<int>(m, bins[b]);
		levels[i] = VisBandLevel(m >> 7);
	}
}

void VisAnalyse(const float* snapshot, fft_state* state, int* levels)
{
	if (state == nullptr) {
		std::fill(levels, levels + kVisBands, 0);
		return;
	}
	float power[kFftBins];
	int16_t bins[kVisSpectrumBins];
	fft_perform(snapshot, power, state);
	VisSpectrumBins(power, bins);
	VisBandLevels(bins, levels);
}

void VisFalloff(const int* levels, double* bars, double* peaks)
{
	for (int i = 0; i < kVisBands; i++) {
		bars[i] = std::max(static_cast<double>(levels[i]), bars[i] - 2.2);
		peaks[i] = std::max(static_cast<double>(levels[i]), peaks[i] - 0.2);
	}
}

void VisScopeSample(const float* snapshot, int32_t* scope)
{
	for (int j = 0; j < kVisScopePoints; j++) {
		// The index steps by about 6.7 samples and stays inside the snapshot: j = 0 reads 6, j =
		// 75 reads 511.
		double value = 8.0 * snapshot[((j + 1) * 1724) >> 8];
		scope[j] = static_cast<int32_t>(std::clamp(std::trunc(value), -4.0, 4.0));
	}
}

void VisPlanUnits(int mode, const double* bars, const double* peaks,
                  uint8_t units[kVisRows][kVisColumns])
{
	// 2 x 2-unit cells with the dot in the bottom-left unit: even columns, odd rows.
	for (int row = 0; row < kVisRows; row++) {
		for (int column = 0; column < kVisColumns; column++) {
			bool dot = (column % 2 == 0) && (row % 2 == 1);
			units[row][column] = dot ? kVisGridDot : kVisBackground;
		}
	}
	if (mode != 1)
		return;
	for (int i = 0; i < kVisBands; i++) {
		int height = std::clamp(static_cast<int>(bars[i]), 0, kVisRows - 1);
		// Row 0 is lit even at height 0; a full bar runs from colour 18 up to 3.
		for (int r = 0; r <= height; r++)
			units[kVisRows - 1 - r][i] = static_cast<uint8_t>(kVisBarBottom - r);
		// Written after the bar so that the mark covers the bar's top unit.
		if (peaks[i] > 0) {
			int r = std::clamp(static_cast<int>(peaks[i]), 0, kVisRows - 1);
			units[kVisRows - 1 - r][i] = kVisPeak;
		}
	}
}

void VisPlanScope(const int32_t* scope, VisSegment* segments)
{
	for (int j = 0; j < kVisScopePoints - 1; j++) {
		int32_t lo = std::min(scope[j], scope[j + 1]);
		int32_t hi = std::max(scope[j], scope[j + 1]);
		segments[j].x0 = j;
		segments[j].x1 = j + 1;
		// Rows count downwards, so the larger value is the top: 3 and -2 give rows 5 to 10 in
		// colour 20.
		segments[j].yTop = 8 - hi;
		segments[j].yBottom = 8 - lo;
		segments[j].color = static_cast<uint8_t>(std::min(kVisScopeBase + std::abs(lo), 23));
	}
}
