// BApplication: the application's looper, run on the thread that calls Run() (the main
// thread). There is one; be_app points to it while it exists.
//
// Run() delivers B_READY_TO_RUN (ReadyToRun()) first, then handles messages until the
// application quits, and returns; the object is not deleted (it usually lives in main).
// Quit() from any thread makes Run() return after the current message. QuitRequested()
// asks every window first (see the display side); the application quits only when all
// agree. While Run() waits it lets the display server handle its events on this thread.
#ifndef WF_APPLICATION_H
#define WF_APPLICATION_H

#include <Looper.h>
#include <Messenger.h>

class BWindow;

namespace BPrivate {
class ApplicationHooks;
}

class BApplication : public BLooper
{
public:
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	status_t InitCheck() const { return fInitStatus; }
	const char* Signature() const;

	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();
	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void AboutRequested();
	virtual void RefsReceived(BMessage* message);
	virtual void Pulse();
	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	bool IsLaunching() const { return fLaunching; }

	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	// The display server's hooks into Run() and QuitRequested(); NULL removes them.
	// Call before Run() on the main thread. Not owned.
	static void SetHooks(BPrivate::ApplicationHooks* hooks);

private:
	void _Init(const char* signature, status_t* error);

	char* fSignature;
	status_t fInitStatus;
	bool fLaunching;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
