#include "fft.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The first two stages on groups of four, in registers, from the bit-reversed input. The
// imaginary parts are all zero here and the first twiddle is (1, 0), so those products are
// left out; that changes at most the sign of a zero, never a magnitude, and so never the
// power.
[[gnu::always_inline]] inline void FirstStages(const float* input, float* __restrict real,
                                               float* __restrict imag)
{
	const float c1 = gCosTable[kFftSize / 4];
	const float s1 = gSinTable[kFftSize / 4];
	for (int k = 0; k < kFftSize; k += 4) {
		float a0 = input[gBitReverse[k]] * 32767.0f;
		float a1 = input[gBitReverse[k + 1]] * 32767.0f;
		float a2 = input[gBitReverse[k + 2]] * 32767.0f;
		float a3 = input[gBitReverse[k + 3]] * 32767.0f;
		float b0 = a0 + a1, b1 = a0 - a1;
		float b2 = a2 + a3, b3 = a2 - a3;
		float tr = c1 * b3;
		float ti = s1 * b3;
		real[k] = b0 + b2;
		imag[k] = 0.0f;
		real[k + 2] = b0 - b2;
		imag[k + 2] = 0.0f;
		real[k + 1] = b1 + tr;
		imag[k + 1] = ti;
		real[k + 3] = b1 - tr;
		imag[k + 3] = -ti;
	}
}

// One stage of butterflies, width at a time; exchanges must be a multiple of width. The
// butterflies of a stage are independent, so they may run in any order: blocks outside,
// exchanges inside, which keeps the inner loop contiguous. Element-wise vector arithmetic
// is the same 32-bit float arithmetic as the scalar form (this file is built without
// contraction into fused multiply-adds).
template <int width>
[[gnu::always_inline]] inline void Stage(float* __restrict real, float* __restrict imag,
                                         int exchanges)
{
	typedef float Vector __attribute__((vector_size(4 * width)));
	const float* cs = gStageCos + exchanges;
	const float* sn = gStageSin + exchanges;
	for (int block = 0; block < kFftSize; block += 2 * exchanges) {
		float* r0 = real + block;
		float* i0 = imag + block;
		float* r1 = r0 + exchanges;
		float* i1 = i0 + exchanges;
		for (int j = 0; j < exchanges; j += width) {
			Vector c, s, vr0, vi0, vr1, vi1;
			std::memcpy(&c, cs + j, sizeof(c));
			std::memcpy(&s, sn + j, sizeof(s));
			std::memcpy(&vr0, r0 + j, sizeof(c));
			std::memcpy(&vi0, i0 + j, sizeof(c));
			std::memcpy(&vr1, r1 + j, sizeof(c));
			std::memcpy(&vi1, i1 + j, sizeof(c));
			Vector tr = c * vr1 - s * vi1;
			Vector ti = c * vi1 + s * vr1;
			Vector nr1 = vr0 - tr, ni1 = vi0 - ti, nr0 = vr0 + tr, ni0 = vi0 + ti;
			std::memcpy(r1 + j, &nr1, sizeof(c));
			std::memcpy(i1 + j, &ni1, sizeof(c));
			std::memcpy(r0 + j, &nr0, sizeof(c));
			std::memcpy(i0 + j, &ni0, sizeof(c));
		}
	}
}

// The whole transform with vectors of up to width floats: each stage uses the widest of
// 4, 8 and 16 that does not exceed width or its number of exchanges.
template <int width>
[[gnu::always_inline]] inline void Perform(const float* input, float* output, fft_state* state)
{
	float* __restrict real = state->real;
	float* __restrict imag = state->imag;
	FirstStages(input, real, imag);
	for (int exchanges = 4; exchanges < kFftSize; exchanges *= 2) {
		if (width >= 16 && exchanges >= 16)
			Stage<(width >= 16 ? 16 : 4)>(real, imag, exchanges);
		else if (width >= 8 && exchanges >= 8)
			Stage<(width >= 8 ? 8 : 4)>(real, imag, exchanges);
		else
			Stage<4>(real, imag, exchanges);
	}
	for (int i = 0; i < kFftBins; i++)
		output[i] = real[i] * real[i] + imag[i] * imag[i];
	output[0] *= 0.25f;
	output[kFftSize / 2] *= 0.25f;
}

using PerformFunction = void (*)(const float*, float*, fft_state*);

void Perform4(const float* input, float* output, fft_state* state)
{
	Perform<4>(input, output, state);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void Perform8(const float* input, float* output, fft_state* state)
{
	Perform<8>(input, output, state);
}

__attribute__((target("avx512f"))) void Perform16(const float* input, float* output,
                                                  fft_state* state)
{
	Perform<16>(input, output, state);
}

int WidestSupported()
{
	if (__builtin_cpu_supports("avx512f"))
		return 16;
	return __builtin_cpu_supports("avx2") ? 8 : 4;
}
#else
int WidestSupported()
{
	return 4;
}
#endif

std::atomic<PerformFunction> gPerform{Perform4};
std::atomic<int> gWidth{0}; // 0: not chosen yet

PerformFunction FunctionFor(int width)
{
#if defined(__x86_64__) || defined(__i386__)
	if (width >= 16)
		return Perform16;
	if (width >= 8)
		return Perform8;
#endif
	return Perform4;
}

} // namespace

int FftSetVectorWidth(int width)
{
	const int widest = WidestSupported();
	int chosen = 4;
	for (int candidate : {8, 16}) {
		if (candidate <= width && candidate <= widest)
			chosen = candidate;
	}
	gPerform = FunctionFor(chosen);
	gWidth = chosen;
	return chosen;
}

fft_state* fft_init()
{
	fft_state* state = new (std::nothrow) fft_state;
	if (state == nullptr)
		return nullptr;
	FillTables();
	if (gWidth == 0)
		FftSetVectorWidth(16);
	return state;
}

void fft_close(fft_state* state)
{
	delete state;
}

void fft_perform(const float* input, float* output, fft_state* state)
{
	gPerform.load(std::memory_order_relaxed)(input, output, state);
}
