// What the menu, alert and file panel tests share: a window that records the messages it
// receives, and waits on conditions instead of sleeping.
#ifndef WF_TESTS_MENU_TEST_SUPPORT_H
#define WF_TESTS_MENU_TEST_SUPPORT_H

#include "WindowTestSupport.h"

#include <cctype>
#include <condition_variable>
#include <mutex>
#include <ostream>

// Readable frames in failures.
inline void PrintTo(const BRect& rect, std::ostream* out)
{
	*out << "BRect(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
	     << ")";
}

namespace wf::testing {

// Keeps a copy of every message its handler gets that is not the kits' own.
class Recorder
{
public:
	void Record(const BMessage* message)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// Waits until a message with the code has arrived; returns a copy of the first.
	bool WaitFor(uint32 what, BMessage* copy = nullptr, bigtime_t timeout = 10000000)
	{
		std::unique_lock<std::mutex> guard(fLock);
		bool found = fChanged.wait_for(guard, std::chrono::microseconds(timeout),
		                               [&] { return _Find(what) != nullptr; });
		if (found && copy != nullptr)
			*copy = *_Find(what);
		return found;
	}

	std::vector<uint32> Codes()
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<uint32> codes;
		for (const BMessage& message : fMessages)
			codes.push_back(message.what);
		return codes;
	}

	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

private:
	const BMessage* _Find(uint32 what) const
	{
		for (const BMessage& message : fMessages) {
			if (message.what == what)
				return &message;
		}
		return nullptr;
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
};

// A window that records application messages (lower-case or upper-case four-letter codes
// the tests use) and passes the rest on.
class RecordingWindow : public ProbeWindow
{
public:
	using ProbeWindow::ProbeWindow;

	void MessageReceived(BMessage* message) override
	{
		if (isalpha((int)(message->what >> 24)))
			recorder.Record(message);
		else
			ProbeWindow::MessageReceived(message);
	}

	Recorder recorder;
};

// Waits until pred() holds, checking every millisecond.
template <typename Predicate> bool WaitUntil(Predicate pred, bigtime_t timeout = 10000000)
{
	bigtime_t limit = system_time() + timeout;
	while (!pred()) {
		if (system_time() > limit)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// A WindowTest whose window records what it receives.
class RecordingWindowTest : public WindowTest
{
protected:
	RecordingWindow* MakeRecordingWindow(BRect frame, const char* title = "test window")
	{
		auto* window = new RecordingWindow(frame, title);
		fWindow = window;
		fDeleted = false;
		fWindow->deleted = &fDeleted;
		return window;
	}

	RecordingWindow* Recording() { return static_cast<RecordingWindow*>(fWindow); }
};

} // namespace wf::testing

#endif
