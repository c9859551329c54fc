// A synthetic piece of music for the skinned-window gallery: interleaved stereo 16-bit PCM
// at 44100 Hz with a bass line, an arpeggio with overtones and a hi-hat, so the analyser
// moves across all its bands. Deterministic: the same length gives the same samples.
#pragma once

#include <cstdint>
#include <vector>

static constexpr int32_t kSyntheticRate = 44100;

std::vector<int16_t> SyntheticTrack(int32_t seconds);
