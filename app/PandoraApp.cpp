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
		// The program never shows OpenSSL's error texts: their tables (some 0.3 MiB) stay unloaded.
		// The configuration file is read as ever (a system's policy may tighten TLS there).
		OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
		                 nullptr);
		OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
	});
	new MainWindow();
}
