// The analyser's fft_perform on 512 points against FFTW doing the same job in the same run:
// a 512-point real-to-complex transform planned with FFTW_MEASURE, then the power of bins
// 0 to 256. A complex-to-complex FFTW transform of the same input is a second reference.
// The ratio of interest is BM_FftPerform / BM_FftwRealPower; BM_FftPerform runs with the
// butterflies on vectors of at most 4, 8 and 16 floats (the processor may cap the width).

#include <benchmark/benchmark.h>

#include <cmath>
#include <fftw3.h>
#include <string>
#include <vector>

#include "VisAnalysis.h"
#include "fft.h"

namespace {

std::vector<float> Input()
{
	std::vector<float> input(kFftSize);
	for (int n = 0; n < kFftSize; n++)
		input[n] = 0.5f * std::sin(0.3f * n) + 0.25f * std::sin(1.7f * n + 0.2f);
	return input;
}

// The power of bins 0 to 256 as fft_perform reports it: the first and last bins quartered.
void PowerOf(const fftwf_complex* out, float* power)
{
	for (int k = 0; k < kFftBins; k++)
		power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
	power[0] *= 0.25f;
	power[kFftSize / 2] *= 0.25f;
}

void BM_FftPerform(benchmark::State& state)
{
	std::vector<float> input = Input();
	std::vector<float> power(kFftBins);
	fft_state* fft = fft_init();
	state.SetLabel("width " + std::to_string(FftSetVectorWidth(int(state.range(0)))));
	for (auto _ : state) {
		fft_perform(input.data(), power.data(), fft);
		benchmark::DoNotOptimize(power.data());
		benchmark::ClobberMemory();
	}
	fft_close(fft);
	FftSetVectorWidth(16);
}
BENCHMARK(BM_FftPerform)->Arg(4)->Arg(8)->Arg(16);

void BM_FftwRealPower(benchmark::State& state)
{
	std::vector<float> input = Input();
	std::vector<float> power(kFftBins);
	float* in = fftwf_alloc_real(kFftSize);
	fftwf_complex* out = fftwf_alloc_complex(kFftBins);
	fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFftSize, in, out, FFTW_MEASURE);
	for (auto _ : state) {
		for (int n = 0; n < kFftSize; n++)
			in[n] = input[n] * 32767.0f;
		fftwf_execute(plan);
		PowerOf(out, power.data());
		benchmark::DoNotOptimize(power.data());
		benchmark::ClobberMemory();
	}
	fftwf_destroy_plan(plan);
	fftwf_free(in);
	fftwf_free(out);
}
BENCHMARK(BM_FftwRealPower);

void BM_FftwComplexPower(benchmark::State& state)
{
	std::vector<float> input = Input();
	std::vector<float> power(kFftBins);
	fftwf_complex* in = fftwf_alloc_complex(kFftSize);
	fftwf_complex* out = fftwf_alloc_complex(kFftSize);
	fftwf_plan plan = fftwf_plan_dft_1d(kFftSize, in, out, FFTW_FORWARD, FFTW_MEASURE);
	for (auto _ : state) {
		for (int n = 0; n < kFftSize; n++) {
			in[n][0] = input[n] * 32767.0f;
			in[n][1] = 0.0f;
		}
		fftwf_execute(plan);
		PowerOf(out, power.data());
		benchmark::DoNotOptimize(power.data());
		benchmark::ClobberMemory();
	}
	fftwf_destroy_plan(plan);
	fftwf_free(in);
	fftwf_free(out);
}
BENCHMARK(BM_FftwComplexPower);

// A whole analyser tick's computation (FFT, bins, bands, falloff) for scale.
void BM_AnalyserTick(benchmark::State& state)
{
	std::vector<float> input = Input();
	fft_state* fft = fft_init();
	int levels[kVisBands];
	double bars[kVisBands] = {}, peaks[kVisBands] = {};
	for (auto _ : state) {
		VisAnalyse(input.data(), fft, levels);
		VisFalloff(levels, bars, peaks);
		benchmark::DoNotOptimize(bars);
		benchmark::ClobberMemory();
	}
	fft_close(fft);
}
BENCHMARK(BM_AnalyserTick);

} // namespace

BENCHMARK_MAIN();
