#include "PandoraApp.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include "MainWindow.h"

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
	// The display is up by now: before it, a second thread would slow Xlib's start (see
	// DisplayHooks::RunStarting).
	fTlsStart = std::thread([] {
		OPENSSL_init_ssl(0, nullptr);
		OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
	});
	new MainWindow();
}
