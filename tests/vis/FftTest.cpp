/*
 * Checks the FFT's power spectrum against two references computed here: a direct sum in double
 * precision, compared within a tolerance, and a plain 32-bit radix-2 loop that must give equal
 * values at each vector width tried. The remaining tests cover an untouched input, two states
 * giving the same result, and closing a null state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "fft.h"

namespace {

// Closes the state on leaving the scope, also when an ASSERT returns early. A copy would close the
// same state twice.
struct FftState
{
	fft_state* state = fft_init();
	~FftState() { fft_close(state); }
};

// Power spectrum of the same input by the definition, in double precision.
std::vector<double> DirectPower(const std::vector<float>& input)
{
	std::vector<double> power(kFftBins);
	for (int k = 0; k < kFftBins; k++) {
		std::complex<double> sum = 0;
		for (int n = 0; n < kFftSize; n++) {
			double angle = 2.0 * M_PI * k * n / kFftSize;
			// The sign of the angle does not matter here: for real input either sign gives the
			// same power.
			sum += input[n] * 32767.0 * std::complex<double>(std::cos(angle), std::sin(angle));
		}
		power[k] = std::norm(sum);
	}
	// A quarter of the power is half the amplitude. For real input these two bins have no mirror
	// image, unlike those between them.
	power[0] *= 0.25;
	power[kFftSize / 2] *= 0.25;
	return power;
}

// The transform exactly as the analyser defines it, loop for loop, in 32-bit floats.
std::vector<float> WrittenOutPower(const std::vector<float>& input)
{
	unsigned bitReverse[kFftSize];
	float costable[kFftSize / 2], sintable[kFftSize / 2];
	for (unsigned i = 0; i < kFftSize; i++) {
		// Mirrors the 9 bits of the index: 1 becomes 256, and 6 (bits 1 and 2) becomes 128 + 64 =
		// 192.
		bitReverse[i] = 0;
		for (int bit = 0; bit < 9; bit++)
			bitReverse[i] |= ((i >> bit) & 1) << (8 - bit);
	}
	for (int i = 0; i < kFftSize / 2; i++) {
		// The angle is rounded to float before the cosine and sine are taken; keeping more digits
		// could change the last bits and break the exact comparison.
		float angle = float(2.0 * M_PI * i / kFftSize);
		costable[i] = float(std::cos(double(angle)));
		sintable[i] = float(std::sin(double(angle)));
	}
	float real[kFftSize], imag[kFftSize];
	for (int i = 0; i < kFftSize; i++) {
		real[i] = input[bitReverse[i]] * 32767.0f;
		imag[i] = 0;
	}
	// exchanges * step stays 256, so each stage spreads its factors over the half-circle table:
	// with exchanges 4 and step 64, j reads entries 0, 64, 128 and 192.
	for (int exchanges = 1, step = 256; exchanges < kFftSize; exchanges *= 2, step /= 2) {
		for (int j = 0; j < exchanges; j++) {
			float c = costable[j * step], s = sintable[j * step];
			for (int k = j; k < kFftSize; k += 2 * exchanges) {
				int k1 = k + exchanges;
				float tr = c * real[k1] - s * imag[k1];
				float ti = c * imag[k1] + s * real[k1];
				// The lower half is written first because it needs real[k] and imag[k] before they
				// are updated.
				real[k1] = real[k] - tr;
				imag[k1] = imag[k] - ti;
				real[k] = real[k] + tr;
				imag[k] = imag[k] + ti;
			}
		}
	}
	std::vector<float> power(kFftBins);
	for (int i = 0; i < kFftBins; i++)
		power[i] = real[i] * real[i] + imag[i] * imag[i];
	power[0] *= 0.25f;
	power[kFftSize / 2] *= 0.25f;
	return power;
}

TEST(Fft, SameValuesAsTheWrittenOutLoopsOnEveryVectorWidth)
{
	FftState fft;
	for (int width : {4, 8, 16}) {
		// Returns the width really used, which may be narrower than the one asked for.
		const int used = FftSetVectorWidth(width);
		SCOPED_TRACE(used);
		EXPECT_LE(used, width);
		// Seeded again for each width, so all widths get the same inputs.
		std::mt19937 random(11);
		std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
		for (int round = 0; round < 20; round++) {
			std::vector<float> input(kFftSize);
			for (float& value : input)
				value = round == 0 ? 0.0f : sample(random);
			std::vector<float> output(kFftBins);
			fft_perform(input.data(), output.data(), fft.state);
			ASSERT_EQ(output, WrittenOutPower(input)) << "round " << round;
		}
	}
	// The width is not set through a state, so the last one asked for here is the widest.
	FftSetVectorWidth(16);
}

TEST(Fft, MatchesDirectTransform)
{
	FftState fft;
	ASSERT_NE(fft.state, nullptr);
	std::mt19937 random(7);
	std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
	struct Case
	{
		const char* name;
		std::vector<float> input;
	} cases[] = {
	    {"noise", {}},
	    {"impulse at 3", std::vector<float>(kFftSize, 0.0f)},
	    {"dc plus nyquist", {}},
	};
	for (int n = 0; n < kFftSize; n++)
		cases[0].input.push_back(sample(random));
	cases[1].input[3] = 1.0f;
	// Alternates 0.75 and -0.25: the mean of 0.25 lands in bin 0 and the swing of 0.5 in the
	// middle bin, the two that are scaled by a quarter.
	for (int n = 0; n < kFftSize; n++)
		cases[2].input.push_back(0.25f + ((n % 2) ? -0.5f : 0.5f));

	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<float> output(kFftBins, -1.0f);
		fft_perform(c.input.data(), output.data(), fft.state);
		std::vector<double> expected = DirectPower(c.input);
		double largest = 0;
		for (double p : expected)
			largest = std::max(largest, p);
		// The tolerance follows the largest bin, since float rounding grows with the whole signal
		// and a bin near 0 would fail a tolerance relative to itself.
		for (int k = 0; k < kFftBins; k++)
			EXPECT_NEAR(output[k], expected[k], largest * 1e-5) << "bin " << k;
	}
}

TEST(Fft, InputIsLeftUnchangedAndStatesAreIndependent)
{
	FftState a, b;
	std::vector<float> input(kFftSize);
	for (int n = 0; n < kFftSize; n++)
		input[n] = std::sin(2.0 * M_PI * 5 * n / kFftSize);
	std::vector<float> copy = input;
	std::vector<float> first(kFftBins), second(kFftBins);
	fft_perform(input.data(), first.data(), a.state);
	fft_perform(input.data(), second.data(), b.state);
	EXPECT_EQ(input, copy);
	EXPECT_EQ(first, second);
}

TEST(Fft, CloseAcceptsNull)
{
	fft_close(nullptr);
}

} // namespace
