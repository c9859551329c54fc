// The real display the tests may use: the Xvfb that scripts/session-run starts and names in
// WF_TEST_DISPLAY. Tests that need it skip themselves when it is not there.
#ifndef WF_TESTING_TEST_DISPLAY_H
#define WF_TESTING_TEST_DISPLAY_H

namespace wf {
class DisplaySdl;
}

namespace wf::testing {

// The test display's name, or null when there is none.
const char* TestDisplayName();
// Points SDL at that display and installs an SDL display server on it for the process;
// null when it cannot be opened.
DisplaySdl* InstallSdlOnTestDisplay(const char* display);

} // namespace wf::testing

#endif
