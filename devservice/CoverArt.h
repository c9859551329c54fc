#pragma once

// Draws a small cover for each album (a gradient in the album's colour with a disc and
// stripes) and encodes it as a baseline JPEG with libjpeg. Deterministic; any thread. An
// empty result means the encoder failed.

#include <cstddef>
#include <string>

namespace devservice {

class CoverArt
{
public:
	static constexpr int kSize = 160;

	static std::string Jpeg(size_t album);
};

} // namespace devservice
