/*
 * Runs a loopback test server whose keys and certificates are made afresh in Start. Start launches
 * the thread last; _Run then accepts a connection, does the handshake when TLS is on and calls the
 * handler, which talks to the client through Send and Receive on that same thread. fSsl and
 * fClient describe the current connection; a null fSsl is what makes Send and Receive use the bare
 * socket. Stop raises a flag that _Run checks between connections, so a handler still running
 * delays it.
 */
#include "TestTlsServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

// X509_add_ext stores a copy, so the extension made here is freed again; -1 appends it after those
// already present.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
	X509V3_CTX context;
	X509V3_set_ctx_nodb(&context);
	X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
	X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
	X509_add_ext(cert, extension, -1);
	X509_EXTENSION_free(extension);
}

// A null issuer makes the certificate its own issuer. The caller owns the result.
X509* MakeCert(EVP_PKEY* key, EVP_PKEY* signerKey, X509* issuer, const std::string& name, bool ca,
               bool expired, long serial, bool altName = true)
{
	X509* cert = X509_new();
	// The version field counts from zero: 2 means X.509 v3, which extensions require.
	X509_set_version(cert, 2);
	ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
	if (expired) {
		// Both ends lie in the past, three days and one day ago, so the certificate counts as
		// expired and not as not yet valid.
		X509_gmtime_adj(X509_getm_notBefore(cert), -3 * 86400);
		X509_gmtime_adj(X509_getm_notAfter(cert), -86400);
	} else {
		X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
		X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
	}
	X509_set_pubkey(cert, key);
	X509_NAME* subject = X509_get_subject_name(cert);
	X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
	                           reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
	// The subject must be complete by now, because a self-issued certificate copies it as its
	// issuer.
	X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject);
	X509* issuerCert = issuer ? issuer : cert;
	if (ca) {
		AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
		AddExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
	} else {
		AddExtension(cert, issuerCert, NID_basic_constraints, "CA:FALSE");
		std::string san = "DNS:" + name;
		if (altName)
			AddExtension(cert, issuerCert, NID_subject_alt_name, san.c_str());
	}
	// The signature covers all the fields above, so signing comes last.
	X509_sign(cert, signerKey, EVP_sha256());
	return cert;
}

// OpenSSL packs the alert level into the high byte and the description into the low one: 0x0230 is
// level 2, fatal, with description 48.
void CountFatalAlerts(const SSL* ssl, int where, int alert)
{
	if ((where & SSL_CB_READ_ALERT) != 0 && (alert >> 8) == SSL3_AL_FATAL)
		static_cast<TestTlsServer*>(SSL_get_app_data(ssl))->fatalAlerts++;
}

} // namespace

TestTlsServer::TestTlsServer(Options options, Handler handler)
    : fOptions(std::move(options)), fHandler(std::move(handler))
{
}

TestTlsServer::~TestTlsServer()
{
	// The thread uses fContext for each new connection, so it must have ended before the context
	// is freed.
	Stop();
	if (fContext != nullptr)
		SSL_CTX_free(fContext);
}

bool TestTlsServer::Start(const std::string& caPemPath)
{
	EVP_PKEY* caKey = EVP_EC_gen("P-256");
	EVP_PKEY* leafKey = EVP_EC_gen("P-256");
	EVP_PKEY* otherKey = EVP_EC_gen("P-256");
	X509* ca = MakeCert(caKey, caKey, nullptr, "Wrenfold Test CA", true, false, 1);
	X509* other = MakeCert(otherKey, otherKey, nullptr, "Somebody Else", true, false, 2);
	// With selfSigned the leaf is issued by the second authority, while the PEM file still holds
	// the first, so a client trusting that file finds no path to the leaf.
	X509* leaf =
	    MakeCert(leafKey, fOptions.selfSigned ? otherKey : caKey, fOptions.selfSigned ? other : ca,
	             fOptions.certHost, false, fOptions.expired, 3, fOptions.subjectAltName);

	FILE* file = fopen(caPemPath.c_str(), "w");
	bool ok = file != nullptr && PEM_write_X509(file, ca) == 1;
	if (file != nullptr)
		fclose(file);

	if (ok && fOptions.tls) {
		fContext = SSL_CTX_new(TLS_server_method());
		// The context takes its own references to the leaf and its key, which is why both can be
		// released below on success and failure alike.
		ok = fContext != nullptr && SSL_CTX_use_certificate(fContext, leaf) == 1 &&
		     SSL_CTX_use_PrivateKey(fContext, leafKey) == 1;
		if (ok)
			SSL_CTX_set_info_callback(fContext, CountFatalAlerts);
	}
	X509_free(ca);
	X509_free(other);
	X509_free(leaf);
	EVP_PKEY_free(caKey);
	EVP_PKEY_free(leafKey);
	EVP_PKEY_free(otherKey);
	if (!ok)
		return false;

	fListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	// Port 0 in the zeroed address lets the kernel pick a free port; getsockname reads back which
	// one.
	struct sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (fListen < 0 || bind(fListen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
	    listen(fListen, 16) != 0 ||
	    getsockname(fListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
		return false;
	fPort = ntohs(address.sin_port);
	// The thread reads fListen and fContext, so both are set before it starts.
	fThread = std::thread(&TestTlsServer::_Run, this);
	return true;
}

void TestTlsServer::Stop()
{
	// The thread is joined before the socket is closed, so it never polls a closed descriptor. A
	// second call finds nothing to join or close.
	fStopping = true;
	if (fThread.joinable())
		fThread.join();
	if (fListen >= 0) {
		close(fListen);
		fListen = -1;
	}
}

void TestTlsServer::_Run()
{
	// A client that gives up mid-handshake leaves the server writing to a closed socket;
	// that must fail the write, not end the test process.
	sigset_t block;
	sigemptyset(&block);
	sigaddset(&block, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &block, nullptr);
	while (!fStopping) {
		struct pollfd entry = {fListen, POLLIN, 0};
		// The 50 ms timeout bounds how long an idle server takes to notice fStopping.
		if (poll(&entry, 1, 50) <= 0)
			continue;
		fClient = accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
		if (fClient < 0)
			continue;
		// Counted before the handshake, so clients that refuse the certificate are included.
		accepted++;
		bool ready = true;
		if (fOptions.tls) {
			fSsl = SSL_new(fContext);
			// CountFatalAlerts finds the server through this pointer, so it must be set before
			// SSL_accept can report an alert.
			SSL_set_app_data(fSsl, this);
			SSL_set_fd(fSsl, fClient);
			ready = SSL_accept(fSsl) == 1;
		}
		if (ready)
			fHandler(*this);
		if (fSsl != nullptr) {
			// A close notification only makes sense after a completed handshake. SSL_free leaves
			// the descriptor open, hence the separate close below.
			if (ready)
				SSL_shutdown(fSsl);
			SSL_free(fSsl);
			fSsl = nullptr;
		}
		close(fClient);
		fClient = -1;
	}
}

bool TestTlsServer::Send(const std::string& data)
{
	if (fSsl != nullptr)
		return data.empty() || SSL_write(fSsl, data.data(), static_cast<int>(data.size())) > 0;
	return data.empty() || send(fClient, data.data(), data.size(), MSG_NOSIGNAL) > 0;
}

std::string TestTlsServer::Receive()
{
	std::string received;
	char buffer[4096];
	while (received.find("\r\n\r\n") == std::string::npos) {
		// Bytes OpenSSL has already decrypted are invisible to poll, so waiting on the socket
		// while some are pending could time out with data at hand.
		if (fSsl == nullptr || SSL_pending(fSsl) == 0) {
			struct pollfd entry = {fClient, POLLIN, 0};
			if (poll(&entry, 1, 500) <= 0)
				break;
		}
		int n = fSsl != nullptr ? SSL_read(fSsl, buffer, sizeof(buffer))
		                        : static_cast<int>(recv(fClient, buffer, sizeof(buffer), 0));
		if (n <= 0)
			break;
		received.append(buffer, n);
	}
	size_t end = received.find("\r\n\r\n");
	size_t field = received.find("Content-Length: ");
	if (end == std::string::npos || field == std::string::npos || field > end)
		return received;
	// The field name with its colon and space is 16 characters, and the blank line adds 4 to end:
	// a header ending at 60 with length 5 gives 69. Body bytes that came with the header already
	// count.
	size_t want = end + 4 + std::stoul(received.substr(field + 16));
	while (received.size() < want) {
		int n = fSsl != nullptr ? SSL_read(fSsl, buffer, sizeof(buffer))
		                        : static_cast<int>(recv(fClient, buffer, sizeof(buffer), 0));
		if (n <= 0)
			break;
		received.append(buffer, n);
	}
	return received;
}
