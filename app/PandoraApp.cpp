#include "PandoraApp.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include "MainWindow.h"

PandoraApp::PandoraApp() : BApplication("application/x-vnd.Wrenfold")
{
	OPENSSL_init_ssl(0, nullptr);
	OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
}

PandoraApp::~PandoraApp() = default;

bool PandoraApp::QuitRequested()
{
	return true;
}

void PandoraApp::ReadyToRun()
{
	new MainWindow();
}
