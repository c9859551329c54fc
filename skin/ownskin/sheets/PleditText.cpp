// "pledit.txt": the station list's colours, matching the sheets: the main player's green
// readout on its near-black display, the playing station in amber, the selected row on
// the title band's steel blue.
#include <string>

#include "../OwnSkin.h"

namespace {

std::string PleditText()
{
	return "[Text]\r\n"
	       "Normal=#54EE7C\r\n"
	       "Current=#FFB234\r\n"
	       "NormalBG=#0D0D0D\r\n"
	       "SelectedBG=#2C3F5E\r\n"
	       "Selected=#E2EAF6\r\n";
}

const OwnText kPledit("pledit.txt", PleditText);

} // namespace
