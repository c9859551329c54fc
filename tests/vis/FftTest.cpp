#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "fft.h"

namespace {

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
			sum += input[n] * 32767.0 * std::complex<double>(std::cos(angle), std::sin(angle));
		}
		power[k] = std::norm(sum);
	}
	power[0] *= 0.25;
	power[kFftSize / 2] *= 0.25;
	return power;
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
