// "viscolor.txt": the analyser's 24 colours, matching the sheets: the display's black
// with dim green dots, bars from red at the top through amber to the readout's green at
// the bottom, the oscilloscope in greens and the peaks in the title's pale blue.
#include <cstdio>
#include <string>

#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"

using namespace ownskin;

namespace {

std::string Line(rgb_color colour, const char* comment)
{
	char line[64];
	std::snprintf(line, sizeof(line), "%d,%d,%d, // %s\r\n", colour.red, colour.green, colour.blue,
	              comment);
	return line;
}

std::string ViscolorText()
{
	std::string text = Line(kDisplay, "background");
	text += Line(kReadoutOff, "dots");
	text += Line(kRed, "unused");
	// Bars: colour 3 at the top of a full bar, 18 at its foot.
	for (int i = 3; i <= 18; i++) {
		const float t = (i - 3) / 15.0f;
		rgb_color colour =
		    t < 0.4f ? Mix(kRed, kAmber, t / 0.4f) : Mix(kAmber, kGreen, (t - 0.4f) / 0.6f);
		text += Line(colour, i == 3 ? "bar top" : i == 18 ? "bar foot" : "bar");
	}
	// The oscilloscope, brightest near the middle line (colour 18 is shared with the bars).
	for (int i = 19; i <= 22; i++)
		text += Line(Mix(kGreen, kReadoutOff, (i - 18) / 5.0f), "scope");
	text += Line(kTitleText, "peaks");
	return text;
}

const OwnText kViscolor("viscolor.txt", ViscolorText);

} // namespace
