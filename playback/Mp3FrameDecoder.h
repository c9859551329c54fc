#pragma once

// MPEG audio frame decoding with minimp3's interface, carried out by libmpg123.
//
// mp3dec_decode_frame() looks for the first frame in the bytes given, hands exactly that
// frame to libmpg123 and returns the frame's samples per channel (interleaved signed 16-bit
// values in `pcm`, which must hold MINIMP3_MAX_SAMPLES_PER_FRAME). MPEG-1, 2 and 2.5,
// layers I to III; free-format streams are not decoded. Neither gapless trimming nor
// resampling is applied: every frame comes out as it is, in its own rate and channel count,
// so a stream whose layout changes part-way decodes frame by frame.
//
//   return  frame_bytes  meaning
//   > 0     > 0          a frame was decoded; frame_bytes counts any junk before it
//   0       > 0          junk was skipped (up to an incomplete frame or to the end), or a
//                        frame was consumed that produced no sound (e.g. one whose bit
//                        reservoir lies before the data seen)
//   0       0            no frame starts at the first byte and none was found before the
//                        end: the data begins with an incomplete frame, or there is none
//
// A frame is only recognised where the next frame's header follows (or the data ends),
// unless it continues the stream decoded so far, so stray sync bytes in junk are passed by.
// One mp3dec_t is used by one thread at a time; it owns a libmpg123 handle, freed by its
// destructor. mp3dec_init() (re)starts a stream. Failures are values: a handle that cannot
// be created decodes nothing (0, 0).

#include <cstddef>
#include <cstdint>

#define MINIMP3_MAX_SAMPLES_PER_FRAME (1152 * 2)

typedef int16_t mp3d_sample_t;

struct mpg123_handle_struct;

struct mp3dec_frame_info_t
{
	int frame_bytes;
	int frame_offset; // junk bytes before the frame
	int channels;
	int hz;
	int layer;
	int bitrate_kbps;
};

struct mp3dec_t
{
	mp3dec_t() = default;
	~mp3dec_t();
	mp3dec_t(const mp3dec_t&) = delete;
	mp3dec_t& operator=(const mp3dec_t&) = delete;

	mpg123_handle_struct* handle = nullptr;
	uint8_t lastHeader[4] = {}; // all zero while not in step with a stream
	int rate = 0;               // libmpg123's output format, as last announced
	int channels = 0;
};

void mp3dec_init(mp3dec_t* dec);
int mp3dec_decode_frame(mp3dec_t* dec, const uint8_t* mp3, int mp3_bytes, mp3d_sample_t* pcm,
                        mp3dec_frame_info_t* info);
