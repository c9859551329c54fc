#include "TrackEncoder.h"

#include <algorithm>
#include <cmath>
#include <lame/lame.h>

namespace devservice {

namespace {

struct Chord
{
	int root; // semitones above the key
	bool minor;
};

struct Style
{
	double bpm;
	int key; // MIDI note of the key's root
	Chord progression[4];
};

const Style kStyles[] = {
    {100, 57, {{0, false}, {7, false}, {9, true}, {5, false}}},
    {116, 60, {{9, true}, {5, false}, {0, false}, {7, false}}},
    {88, 55, {{0, false}, {5, false}, {7, false}, {5, false}}},
};

double NoteFrequency(int midi)
{
	return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A small deterministic noise source for the drums.
class Noise
{
public:
	explicit Noise(uint32_t seed) : fState(seed * 2654435761u + 1) {}
	double Next()
	{
		fState = fState * 1664525u + 1013904223u;
		return (fState >> 8) / double(1 << 23) - 1.0;
	}

private:
	uint32_t fState;
};

} // namespace

std::vector<int16_t> TrackEncoder::Synthesise(size_t track, double seconds, int rate, int channels)
{
	const Style& style = kStyles[track % std::size(kStyles)];
	const size_t frames = size_t(std::max(0.0, seconds) * rate);
	const double beat = 60.0 / style.bpm;
	const double chordLength = 2 * beat;
	const double kTwoPi = 2 * M_PI;
	Noise noise(uint32_t(track) + 7);
	double previousNoise = 0;

	std::vector<int16_t> pcm(frames * channels);
	for (size_t i = 0; i < frames; i++) {
		const double t = double(i) / rate;
		const size_t chordIndex = size_t(t / chordLength);
		const double inChord = t - chordIndex * chordLength;
		const Chord& chord = style.progression[chordIndex % 4];
		const int root = style.key + chord.root;
		const int tones[3] = {root, root + (chord.minor ? 3 : 4), root + 7};

		// The pad: three voices spread across the stereo field, with a soft attack and
		// a release before the next chord.
		double left = 0, right = 0;
		const double envelope = std::min(1.0, inChord / 0.03) *
		                        (0.6 + 0.4 * std::exp(-inChord * 3)) *
		                        std::min(1.0, (chordLength - inChord) / 0.05);
		for (int v = 0; v < 3; v++) {
			const double f = NoteFrequency(tones[v] + 12);
			const double wave = std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2 * f * t);
			const double pan = (v - 1) * 0.5;
			left += wave * envelope * 0.12 * (1 - pan);
			right += wave * envelope * 0.12 * (1 + pan);
		}

		const size_t beatIndex = size_t(t / beat);
		const double inBeat = t - beatIndex * beat;
		// Bass on every beat, the chord's root two octaves down.
		const double bass = std::sin(kTwoPi * NoteFrequency(root - 12) * t) *
		                    std::exp(-inBeat * 4) * std::min(1.0, inBeat / 0.005) * 0.35;
		double drums = 0;
		if (beatIndex % 2 == 0) {
			// Kick: a falling sine.
			const double phase = kTwoPi * (45 * inBeat + 105 / 20.0 * (1 - std::exp(-inBeat * 20)));
			drums += std::sin(phase) * std::exp(-inBeat * 8) * 0.6;
		} else {
			// Snare: noise and a short tone.
			drums += (noise.Next() * 0.35 + std::sin(kTwoPi * 180 * inBeat) * 0.25) *
			         std::exp(-inBeat * 18);
		}
		// Hi-hat on the eighths: differentiated noise, so mostly highs.
		const double inEighth = std::fmod(t, beat / 2);
		const double white = noise.Next();
		const double hat = (white - previousNoise) * std::exp(-inEighth * 70) * 0.08;
		previousNoise = white;

		left += bass + drums + hat * 0.6;
		right += bass + drums + hat * 1.0;
		// Fade the very ends so the track starts and stops without a click.
		const double fade = std::min({1.0, t / 0.01, (double(frames) / rate - t) / 0.01});
		left = std::tanh(left * fade) * 0.85;
		right = std::tanh(right * fade) * 0.85;
		if (channels == 2) {
			pcm[2 * i] = int16_t(std::lround(left * 32767));
			pcm[2 * i + 1] = int16_t(std::lround(right * 32767));
		} else {
			pcm[i] = int16_t(std::lround((left + right) * 0.5 * 32767));
		}
	}
	return pcm;
}

std::string TrackEncoder::Encode(const std::vector<int16_t>& pcm, int rate, int channels,
                                 int kilobitsPerSecond)
{
	lame_t lame = lame_init();
	if (lame == nullptr)
		return std::string();
	lame_set_in_samplerate(lame, rate);
	lame_set_out_samplerate(lame, rate);
	lame_set_num_channels(lame, channels);
	lame_set_mode(lame, channels == 2 ? JOINT_STEREO : MONO);
	lame_set_brate(lame, kilobitsPerSecond);
	lame_set_VBR(lame, vbr_off);
	lame_set_quality(lame, 5);
	// No Xing/Info frame: every frame of the file is audio.
	lame_set_bWriteVbrTag(lame, 0);
	if (lame_init_params(lame) < 0) {
		lame_close(lame);
		return std::string();
	}
	const int frames = int(pcm.size() / channels);
	std::vector<unsigned char> buffer(size_t(frames) * 5 / 4 + 7200 + 8192);
	int written;
	if (channels == 2) {
		written = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data()), frames,
		                                         buffer.data(), int(buffer.size()));
	} else {
		written = lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, buffer.data(),
		                             int(buffer.size()));
	}
	std::string mp3;
	if (written >= 0) {
		mp3.assign((const char*)buffer.data(), written);
		const int flushed = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
		if (flushed >= 0)
			mp3.append((const char*)buffer.data(), flushed);
		else
			mp3.clear();
	}
	lame_close(lame);
	return mp3;
}

std::string TrackEncoder::Id3Tag(const std::string& title, const std::string& artist)
{
	const auto syncSafe = [](size_t value) {
		std::string bytes(4, '\0');
		for (int i = 3; i >= 0; i--) {
			bytes[i] = char(value & 0x7f);
			value >>= 7;
		}
		return bytes;
	};
	const auto frame = [&](const char* id, const std::string& data) {
		return std::string(id, 4) + syncSafe(data.size()) + std::string(2, '\0') + data;
	};
	std::string frames;
	frames += frame("TIT2", std::string(1, '\x03') + title); // 3: UTF-8
	frames += frame("TPE1", std::string(1, '\x03') + artist);
	// Private data that a decoder must not take for audio: an MPEG-1 layer III header.
	frames += frame("PRIV", std::string("wrenfold.test\0\xff\xfb\x90\x64\x00\x00", 20));
	frames += std::string(512, '\0'); // padding
	return std::string("ID3\x04\x00\x00", 6) + syncSafe(frames.size()) + frames;
}

} // namespace devservice
