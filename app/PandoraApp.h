#pragma once

// The application object: initialises the TLS library once and opens the main window when
// it is ready to run. It keeps no pointer to the window, which quits the application when
// it closes.
//
// The TLS library is initialised on a thread of its own once the display is up, beside the
// main window's construction; its first user (a sign-in) would wait for it inside OpenSSL,
// which initialises once.

#include <Application.h>

#include <thread>

class PandoraApp : public BApplication
{
public:
	PandoraApp();
	~PandoraApp() override;

	bool QuitRequested() override;
	void ReadyToRun() override;

private:
	std::thread fTlsStart;
};
