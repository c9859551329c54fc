// Runs an application's loop on a thread of its own, as tests need it: the test thread stays
// free to drive windows. Takes ownership of the application. The destructor asks it to quit
// (B_QUIT_REQUESTED, which asks each window), waits for Run() to return and deletes it.
#ifndef WF_TESTING_TEST_APPLICATION_H
#define WF_TESTING_TEST_APPLICATION_H

#include <Application.h>

#include <atomic>
#include <thread>

namespace wf::testing {

class TestApplication
{
public:
	// Null makes a plain BApplication.
	explicit TestApplication(BApplication* application = nullptr);
	~TestApplication();

	BApplication* Application() const { return fApplication; }
	// Whether Run() has returned; waits up to timeout for it.
	bool WaitUntilDone(bigtime_t timeout = 10000000);
	bool IsDone() const { return fDone; }

private:
	TestApplication(const TestApplication&) = delete;
	TestApplication& operator=(const TestApplication&) = delete;

	BApplication* fApplication;
	std::thread fThread;
	std::atomic<bool> fDone{false};
};

} // namespace wf::testing

#endif
