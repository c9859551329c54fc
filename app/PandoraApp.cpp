#include "PandoraApp.h"

#include "MainWindow.h"
#include "MessageCodes.h"
#include "TlsSession.h"

PandoraApp::PandoraApp() : BApplication("application/x-vnd.Wrenfold")
{
}

PandoraApp::~PandoraApp()
{
	if (fTlsStart.joinable())
		fTlsStart.join();
}

bool PandoraApp::QuitRequested()
{
	return true;
}

void PandoraApp::ReadyToRun()
{
	new MainWindow();
}

void PandoraApp::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgFirstFrame:
		// OpenSSL is loaded and initialised (all ciphers and digests) with the TLS add-on.
		// Mapping libcrypto beside the first frame's drawing made it 2-3 ms later.
		if (!fTlsStart.joinable())
			fTlsStart = std::thread([] { LoadTls(); });
		break;
	default:
		BApplication::MessageReceived(message);
		break;
	}
}
