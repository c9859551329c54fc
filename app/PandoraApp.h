#pragma once

// The application object: initialises the TLS library once and opens the main window when
// it is ready to run. It keeps no pointer to the window, which quits the application when
// it closes.

#include <Application.h>

class PandoraApp : public BApplication
{
public:
	PandoraApp();
	~PandoraApp() override;

	bool QuitRequested() override;
	void ReadyToRun() override;
};
