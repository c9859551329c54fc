/*
 * Captures the root window through a shell pipeline that crops it and emits raw RGB bytes, then
 * packs them into one word per pixel.
 */
#include "XScreenshot.h"

#include <cstdio>
#include <string>

namespace wf::testing {

std::vector<uint32> XScreenshot(const char* display, BRect area)
{
	// IntegerWidth is right minus left, so a rectangle from 0 to 99 needs the 1 to cover 100
	// pixels.
	int32 width = area.IntegerWidth() + 1, height = area.IntegerHeight() + 1;
	std::string command = std::string("xwd -root -silent -display ") + display +
	                      " | convert xwd:- -crop " + std::to_string(width) + "x" +
	                      std::to_string(height) + "+" + std::to_string((int)area.left) + "+" +
	                      std::to_string((int)area.top) + " +repage -depth 8 rgb:- 2>/dev/null";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return {};
	std::vector<uint32> pixels;
	std::vector<uint8> rgb((size_t)width * height * 3);
	// A short read, as from a failed command, leaves the list empty rather than partly filled.
	if (fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
		pixels.reserve((size_t)width * height);
		// Bytes 0x12, 0x34, 0x56 become 0x00123456.
		for (size_t i = 0; i < (size_t)width * height; i++)
			pixels.push_back(((uint32)rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]);
	}
	pclose(pipe);
	return pixels;
}

} // namespace wf::testing
