// The visualiser's computations, free of any window: spectrum bins, the 75 analyser bands,
// the falloff of bars and peak marks, the oscilloscope's 76 samples, and the plan of which
// unit of the 76 x 16-unit view gets which of the skin's 24 analyser colours.
//
// All functions are pure and allocate nothing; arrays are the caller's, of the sizes named
// by the constants below. Any thread may call them.
#pragma once

#include <cstdint>

struct fft_state;

static constexpr int kVisBands = 75;
static constexpr int kVisSpectrumBins = 256;
static constexpr int kVisScopePoints = 76;
static constexpr int kVisColumns = 76;
static constexpr int kVisRows = 16;
static constexpr int kVisSnapshotSize = 512;

// Band i covers the spectrum bins kXscaleLong[i] up to, not including, kXscaleLong[i + 1].
extern const int kXscaleLong[kVisBands + 2];

// Colour indices into the skin's analyser table.
static constexpr uint8_t kVisBackground = 0;
static constexpr uint8_t kVisGridDot = 1;
static constexpr uint8_t kVisBarBottom = 18; // row r of a bar is colour 18 - r
static constexpr uint8_t kVisScopeBase = 18;
static constexpr uint8_t kVisPeak = 23;

// bins[k - 1] = trunc(sqrt(power[k])) >> 8 for k = 1 ... 256. A value beyond the 16-bit
// range (louder than a full-scale sine, e.g. a full-scale square wave) is held at 32767
// instead of wrapping to a negative value that would blank the band.
void VisSpectrumBins(const float* power, int16_t* bins);

// The level 0 ... 15 that a band's largest bin, shifted right by 7, shows.
int VisBandLevel(int v);

// levels[i] for the 75 bands from the 256 bins.
void VisBandLevels(const int16_t* bins, int* levels);

// One analyser tick on a 512-sample snapshot: FFT, bins and band levels. With no FFT state
// (its allocation failed) every level is 0, as for silence.
void VisAnalyse(const float* snapshot, fft_state* state, int* levels);

// Bars jump up to a new level at once and sink 2.2 levels per tick; peaks sink 0.2.
void VisFalloff(const int* levels, double* bars, double* peaks);

// The oscilloscope's 76 values in -4 ... 4 from a 512-sample snapshot.
void VisScopeSample(const float* snapshot, int32_t* scope);

// Colour index of every unit, row 0 at the top: the dotted grid, and in mode 1 the bars
// (columns 0 to 74) and peak marks over it. Modes 0 and 2 give the grid alone.
void VisPlanUnits(int mode, const double* bars, const double* peaks,
                  uint8_t units[kVisRows][kVisColumns]);

// One oscilloscope stroke in units: from (x0, yTop) to (x1, yBottom); the view multiplies
// every coordinate by its scale.
struct VisSegment
{
	int32_t x0;
	int32_t x1;
	int32_t yTop;
	int32_t yBottom;
	uint8_t color;
};

// The 75 strokes of the trace joining scope[j] and scope[j + 1].
void VisPlanScope(const int32_t* scope, VisSegment* segments);
