#include "fft.h"

#include <cmath>
#include <cstdint>
#include <new>

namespace {

constexpr int kStages = 9;

uint32_t gBitReverse[kFftSize];
float gCosTable[kFftSize / 2];
float gSinTable[kFftSize / 2];

// The twiddles of each stage laid out contiguously (stage with e exchanges uses entries
// j * (256 / e) for j < e), so the butterfly loop reads them in order. The values are
// copies of the tables above, so the results are the same as indexing those.
float gStageCos[kFftSize];
float gStageSin[kFftSize];

void FillTables()
{
	for (uint32_t i = 0; i < kFftSize; i++) {
		uint32_t reversed = 0;
		for (int bit = 0; bit < kStages; bit++)
			reversed |= ((i >> bit) & 1u) << (kStages - 1 - bit);
		gBitReverse[i] = reversed;
	}
	for (int i = 0; i < kFftSize / 2; i++) {
		float angle = static_cast<float>(2.0 * M_PI * i / kFftSize);
		gCosTable[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
		gSinTable[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
	}
	// Stage with e exchanges starts at offset e (1 + 2 + ... + e/2 = e - 1 entries before it,
	// plus one unused slot at 0).
	for (int exchanges = 1, step = kFftSize / 2; exchanges < kFftSize; exchanges *= 2, step /= 2) {
		for (int j = 0; j < exchanges; j++) {
			gStageCos[exchanges + j] = gCosTable[j * step];
			gStageSin[exchanges + j] = gSinTable[j * step];
		}
	}
}

} // namespace

fft_state* fft_init()
{
	fft_state* state = new (std::nothrow) fft_state;
	if (state == nullptr)
		return nullptr;
	FillTables();
	return state;
}

void fft_close(fft_state* state)
{
	delete state;
}

void fft_perform(const float* input, float* output, fft_state* state)
{
	float* __restrict real = state->real;
	float* __restrict imag = state->imag;

	for (int i = 0; i < kFftSize; i++) {
		real[i] = input[gBitReverse[i]] * 32767.0f;
		imag[i] = 0.0f;
	}

	// The butterflies of one stage are independent of each other, so they may run in any
	// order: blocks outside, exchanges inside, which keeps the inner loop contiguous.
	for (int exchanges = 1; exchanges < kFftSize; exchanges *= 2) {
		const float* __restrict cs = gStageCos + exchanges;
		const float* __restrict sn = gStageSin + exchanges;
		for (int block = 0; block < kFftSize; block += 2 * exchanges) {
			float* __restrict r0 = real + block;
			float* __restrict i0 = imag + block;
			float* __restrict r1 = r0 + exchanges;
			float* __restrict i1 = i0 + exchanges;
			for (int j = 0; j < exchanges; j++) {
				float c = cs[j];
				float s = sn[j];
				float tr = c * r1[j] - s * i1[j];
				float ti = c * i1[j] + s * r1[j];
				r1[j] = r0[j] - tr;
				i1[j] = i0[j] - ti;
				r0[j] = r0[j] + tr;
				i0[j] = i0[j] + ti;
			}
		}
	}

	for (int i = 0; i < kFftBins; i++)
		output[i] = real[i] * real[i] + imag[i] * imag[i];
	output[0] *= 0.25f;
	output[kFftSize / 2] *= 0.25f;
}
