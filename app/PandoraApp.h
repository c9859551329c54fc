#pragma once

// The application object: initialises the TLS library once and opens the main window when
// it is ready to run. It keeps no pointer to the window, which quits the application when
// it closes.
//
// The TLS library is loaded (an add-on, TlsSession.h) and initialised on a thread of its own
// once the main window has drawn its first frame (kMsgFirstFrame); a sign-in before that
// loads it itself, and one meanwhile waits for it, as it is loaded once.

#include <Application.h>

#include <thread>

class PandoraApp : public BApplication
{
public:
	PandoraApp();
	~PandoraApp() override;

	bool QuitRequested() override;
	void ReadyToRun() override;
	void MessageReceived(BMessage* message) override;

private:
	std::thread fTlsStart;
};
