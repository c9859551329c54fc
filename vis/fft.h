// The analyser's 512-point FFT: radix-2, decimation in time, 32-bit floats throughout.
//
// fft_init allocates one state (scratch for one caller) and (re)fills the twiddle and
// bit-reversal tables shared by all states; it returns null when the allocation fails.
// fft_perform turns 512 samples in -1 ... 1 into the 257-entry power spectrum of bins 0 to
// 256, scaled as 16-bit audio (the input is multiplied by 32767 first). fft_close frees a
// state and ignores null. A state is used by one thread at a time; fft_init writes the
// shared tables, so it must not run while another thread is inside fft_perform.
#pragma once

static constexpr int kFftSize = 512;
static constexpr int kFftBins = kFftSize / 2 + 1;

struct fft_state
{
	float real[kFftSize];
	float imag[kFftSize];
};

fft_state* fft_init();
void fft_perform(const float* input, float* output, fft_state* state);
void fft_close(fft_state* state);

// The butterflies run on vectors of 4, 8 or 16 floats, the widest the processor has
// (chosen by the first fft_init); all widths give the same bits. Limits the width to at
// most width (at least 4) and returns the width now in use; for tests and benchmarks.
int FftSetVectorWidth(int width);
