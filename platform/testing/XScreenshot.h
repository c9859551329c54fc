// What an X server shows of a screen rectangle, read with xwd and ImageMagick's convert, for
// tests that look at real windows on the test display.
#ifndef WF_TESTING_X_SCREENSHOT_H
#define WF_TESTING_X_SCREENSHOT_H

#include <Rect.h>
#include <SupportDefs.h>

#include <vector>

namespace wf::testing {

// The area's pixels as 0x00RRGGBB words, row by row; empty on failure.
std::vector<uint32> XScreenshot(const char* display, BRect area);

} // namespace wf::testing

#endif
