/*
 * Runs the main message loop on the thread that calls Run(), using BLooper's queue, lock and
 * message handling but neither its spawned thread nor its self-deletion. Construction claims
 * be_app and be_app_messenger only when the signature is valid and no application holds them yet.
 * Hooks set before Run() replace the blocking wait on the queue and answer the questions about
 * windows. Quit() sets a flag that ends the loop, and Run() then returns to its caller.
 */
#include <Application.h>

#include <stdlib.h>
#include <string.h>

#include "ApplicationHooks.h"
#include "LooperPort.h"

BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

BPrivate::ApplicationHooks* sHooks = NULL;

} // namespace

BApplication::BApplication(const char* signature) : BLooper("application")
{
	_Init(signature, NULL);
}

BApplication::BApplication(const char* signature, status_t* error) : BLooper("application")
{
	_Init(signature, error);
}

void BApplication::_Init(const char* signature, status_t* error)
{
	// Makes _HandleMessage() release the lock even while quitting, since no self-deletion by the
	// loop follows.
	fDeletesItself = false;
	fSignature = strdup(signature != NULL ? signature : "");
	fLaunching = true;
	fInitStatus = B_OK;
	// 12 is the length of "application/": "application/x-demo" passes, while "text/plain" gives
	// B_BAD_VALUE and does not claim be_app.
	if (signature == NULL || strncmp(signature, "application/", 12) != 0)
		fInitStatus = B_BAD_VALUE;
	else if (be_app != NULL)
		fInitStatus = B_ALREADY_RUNNING;
	if (fInitStatus == B_OK) {
		be_app = this;
		be_app_messenger = BMessenger(NULL, this);
	}
	// Unlike other loopers the application starts unlocked, so that Run() may be called
	// from another thread than the constructing one (tests run it on a thread of theirs).
	_Port()->UnlockFully();
	if (error != NULL)
		*error = fInitStatus;
}

BApplication::~BApplication()
{
	// An instance refused with B_ALREADY_RUNNING must leave the first one's globals alone.
	if (be_app == this) {
		be_app = NULL;
		be_app_messenger = BMessenger();
	}
	free(fSignature);
	// The application object is owned by main, not by its loop: ~BLooper closes the queue
	// and withdraws the tokens, so late messengers fail cleanly.
}

const char* BApplication::Signature() const
{
	return fSignature;
}

void BApplication::SetHooks(BPrivate::ApplicationHooks* hooks)
{
	sHooks = hooks;
}

thread_id BApplication::Run()
{
	if (fRunning)
		return B_ALREADY_RUNNING;
	std::shared_ptr<BPrivate::LooperPort> port = _Port();
	fThread = find_thread(NULL);
	fRunning = true;
	port->SetLooperThread(fThread);
	port->UnlockFully();

	BPrivate::ApplicationHooks* hooks = sHooks;
	if (hooks != NULL) {
		port->SetWaker([hooks] { hooks->Wake(); });
		hooks->RunStarting();
	}
	PostMessage(B_READY_TO_RUN);
	while (!IsQuitting()) {
		// A zero timeout only polls: queued messages are handled first, and just an empty queue
		// leads to a wait, in the hooks or else in the blocking _NextMessage() below.
		BMessage* message = _NextMessage(0);
		if (message == NULL) {
			if (hooks != NULL) {
				hooks->WaitForEvents(port->TimeToNextTimer());
				continue;
			}
			message = _NextMessage(B_INFINITE_TIMEOUT);
			if (message == NULL)
				continue;
		}
		_HandleMessage(message);
	}
	if (hooks != NULL) {
		// Drops the waker so that later posts no longer call into the hooks once the loop has
		// ended.
		port->SetWaker(nullptr);
		hooks->RunEnded();
	}
	fRunning = false;
	port->SetLooperThread(0);
	return fThread;
}

void BApplication::Quit()
{
	// Unlike other loopers the application is not deleted: Run() returns and main owns it.
	fQuitting.store(true);
	// On the loop's own thread the flag is seen after the current message; another thread must
	// post something to end a wait.
	if (fRunning.load() && find_thread(NULL) != _Port()->LooperThread()) {
		BMessage wake(BPrivate::kQuitLoopMessage);
		PostMessage(&wake);
	}
}

bool BApplication::QuitRequested()
{
	return sHooks != NULL ? sHooks->QuitAllWindows() : true;
}

void BApplication::ReadyToRun()
{
}

void BApplication::ArgvReceived(int32 argc, char** argv)
{
}

void BApplication::AboutRequested()
{
}

void BApplication::RefsReceived(BMessage* message)
{
}

void BApplication::Pulse()
{
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
	case B_READY_TO_RUN:
		// Only the first B_READY_TO_RUN counts; a repeated one finds fLaunching false.
		if (fLaunching) {
			fLaunching = false;
			ReadyToRun();
		}
		break;
	case B_ABOUT_REQUESTED:
		AboutRequested();
		break;
	case B_REFS_RECEIVED:
		RefsReceived(message);
		break;
	case B_PULSE:
		Pulse();
		break;
	case BPrivate::kQuitLoopMessage:
		break;
	default:
		BLooper::DispatchMessage(message, handler);
		break;
	}
}

int32 BApplication::CountWindows() const
{
	return sHooks != NULL ? sHooks->CountWindows() : 0;
}

BWindow* BApplication::WindowAt(int32 index) const
{
	return sHooks != NULL ? sHooks->WindowAt(index) : NULL;
}
