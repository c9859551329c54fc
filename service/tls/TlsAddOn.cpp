// libwf_tls.so: TlsSession.h's functions over OpenSSL.
#include "TlsSession.h"

#include "TlsClientContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

struct TlsSession
{
	SSL_CTX* context = nullptr;
	SSL* ssl = nullptr;
};

namespace {

void Free(TlsSession* session)
{
	SSL_free(session->ssl);
	SSL_CTX_free(session->context);
	delete session;
	ERR_clear_error();
}

TlsSession* Open(int socket, const char* host, bool address)
{
	ERR_clear_error();
	TlsSession* session = new TlsSession;
	session->context = AcquireTlsClientContext();
	if (session->context == nullptr) {
		Free(session);
		return nullptr;
	}
	session->ssl = SSL_new(session->context);
	bool named = session->ssl != nullptr && SSL_set_fd(session->ssl, socket) == 1;
	if (named && address) {
		// Server name indication carries host names only; an address is checked as such.
		named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session->ssl), host) == 1;
	} else if (named) {
		// Only the subject alternative names count: OpenSSL would otherwise fall back on
		// the subject's common name when a certificate has none, which browsers refuse.
		SSL_set_hostflags(session->ssl, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
		named = SSL_set_tlsext_host_name(session->ssl, host) == 1 &&
		        SSL_set1_host(session->ssl, host) == 1;
	}
	if (!named) {
		Free(session);
		return nullptr;
	}
	return session;
}

TlsStep Step(TlsSession* session, int result)
{
	const int error = SSL_get_error(session->ssl, result);
	ERR_clear_error();
	switch (error) {
	case SSL_ERROR_WANT_READ:
		return TlsStep::kWantRead;
	case SSL_ERROR_WANT_WRITE:
		return TlsStep::kWantWrite;
	case SSL_ERROR_ZERO_RETURN:
		return TlsStep::kClosed;
	default:
		return TlsStep::kFailed;
	}
}

TlsStep Handshake(TlsSession* session)
{
	ERR_clear_error();
	const int result = SSL_connect(session->ssl);
	return result == 1 ? TlsStep::kDone : Step(session, result);
}

TlsStep Read(TlsSession* session, void* buffer, int size, int* done)
{
	ERR_clear_error();
	const int result = SSL_read(session->ssl, buffer, size);
	*done = result > 0 ? result : 0;
	return result > 0 ? TlsStep::kDone : Step(session, result);
}

TlsStep Write(TlsSession* session, const void* data, int size, int* done)
{
	ERR_clear_error();
	const int result = SSL_write(session->ssl, data, size);
	*done = result > 0 ? result : 0;
	if (result > 0)
		return TlsStep::kDone;
	// A write never ends the stream in order.
	const TlsStep step = Step(session, result);
	return step == TlsStep::kClosed ? TlsStep::kFailed : step;
}

TlsPeer Peer(TlsSession* session)
{
	if (SSL_get_verify_result(session->ssl) != X509_V_OK)
		return TlsPeer::kRefused;
	return SSL_get0_peer_certificate(session->ssl) != nullptr ? TlsPeer::kVerified
	                                                          : TlsPeer::kUnknown;
}

void Close(TlsSession* session)
{
	if (session == nullptr)
		return;
	ERR_clear_error();
	if (SSL_is_init_finished(session->ssl))
		SSL_shutdown(session->ssl);
	Free(session);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const TlsFunctions* wf_tls()
{
	static const TlsFunctions functions = [] {
		// Nothing shows OpenSSL's error texts: their tables (some 0.3 MiB) stay unloaded. The
		// configuration file is read as ever (a system's policy may tighten TLS there).
		OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
		                 nullptr);
		OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
		return TlsFunctions{Open, Handshake, Read, Write, Peer, Close};
	}();
	return &functions;
}
