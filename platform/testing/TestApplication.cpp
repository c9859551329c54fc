/*
 * Runs the application loop on a second thread and reports its end through an atomic flag that the
 * waiting side polls every millisecond.
 */
#include "TestApplication.h"

#include <AppDefs.h>
#include <OS.h>

#include <chrono>

namespace wf::testing {

TestApplication::TestApplication(BApplication* application)
    : fApplication(application != nullptr ? application
                                          : new BApplication("application/x-vnd.Wrenfold-Test"))
{
	// Started in the body because fDone is declared after fThread and must be initialised before
	// the thread can set it.
	fThread = std::thread([this] {
		fApplication->Run();
		fDone = true;
	});
}

TestApplication::~TestApplication()
{
	// Ask until it agrees: a window may refuse once.
	while (!WaitUntilDone(100000))
		fApplication->PostMessage(B_QUIT_REQUESTED);
	// The loop's thread must be over before the application it uses is deleted.
	fThread.join();
	delete fApplication;
}

bool TestApplication::WaitUntilDone(bigtime_t timeout)
{
	bigtime_t limit = system_time() + timeout;
	while (!fDone) {
		if (system_time() > limit)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

} // namespace wf::testing
