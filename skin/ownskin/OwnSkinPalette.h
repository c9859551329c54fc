// The colours of the program's own skin, shared by every sheet so that the windows match:
// a graphite chassis with a steel-blue title band, near-black displays with green
// readouts, and amber for what is lit.
#pragma once

#include <GraphicsDefs.h>

namespace ownskin {

// Chassis: a top-to-bottom gradient with a light and a dark edge.
inline constexpr rgb_color kChassisTop = {82, 88, 98, 255};
inline constexpr rgb_color kChassisBottom = {46, 50, 57, 255};
inline constexpr rgb_color kEdgeLight = {142, 150, 162, 255};
inline constexpr rgb_color kEdgeDark = {18, 20, 24, 255};
inline constexpr rgb_color kOutline = {8, 9, 11, 255};
// Engraved lettering and grooves: a dark cut with a light lip below it.
inline constexpr rgb_color kEngraveDark = {30, 33, 38, 255};
inline constexpr rgb_color kEngraveLight = {112, 119, 130, 255};
inline constexpr rgb_color kLabel = {172, 180, 192, 255};

// Title band.
inline constexpr rgb_color kTitleTop = {92, 116, 152, 255};
inline constexpr rgb_color kTitleBottom = {40, 54, 80, 255};
inline constexpr rgb_color kTitleText = {226, 234, 246, 255};

// Displays. The time and analyser well matches the analyser's default background
// (13, 13, 13); the song title well is the pure black the title strip is filled with.
inline constexpr rgb_color kDisplay = {13, 13, 13, 255};
inline constexpr rgb_color kTitleWell = {0, 0, 0, 255};
inline constexpr rgb_color kReadout = {84, 238, 124, 255};
inline constexpr rgb_color kReadoutCore = {190, 255, 206, 255};
inline constexpr rgb_color kReadoutOff = {22, 44, 28, 255};

// Buttons: a raised face lit from above.
inline constexpr rgb_color kFaceTop = {120, 127, 139, 255};
inline constexpr rgb_color kFaceBottom = {70, 75, 84, 255};
inline constexpr rgb_color kFacePressedTop = {52, 56, 63, 255};
inline constexpr rgb_color kFacePressedBottom = {78, 83, 93, 255};
inline constexpr rgb_color kGlyph = {226, 230, 236, 255};
inline constexpr rgb_color kGlyphShadow = {36, 39, 45, 255};

// What is lit: the LEDs of the toggles, a paused state, the loud end of the volume.
inline constexpr rgb_color kAmber = {255, 178, 52, 255};
inline constexpr rgb_color kAmberDim = {86, 62, 30, 255};
inline constexpr rgb_color kGreen = {84, 238, 124, 255};
inline constexpr rgb_color kRed = {242, 72, 56, 255};

// a + (b - a) * t, per channel, t in 0 ... 1.
inline rgb_color Mix(rgb_color a, rgb_color b, float t)
{
	auto channel = [t](uint8 from, uint8 to) {
		return uint8(float(from) + (float(to) - float(from)) * t + 0.5f);
	};
	return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), 255};
}

} // namespace ownskin
