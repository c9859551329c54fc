#pragma once

// The service's throw-away public-key infrastructure: a fresh certificate authority and
// one server certificate of the requested kind, all with P-256 keys, made at each start.
// The CA's PEM file is what the client is told to trust (SSL_CERT_FILE).
//
// Build it, check Create(), then hand out server contexts; the object owns its keys and
// certificates and frees them on destruction. Not for use by several threads at once
// while Create() runs; the contexts it returns are the caller's (SSL_CTX_free).

#include <openssl/ssl.h>
#include <string>

#include "DevService.h"

namespace devservice {

class Certificates
{
public:
	Certificates();
	~Certificates();
	Certificates(const Certificates&) = delete;
	Certificates& operator=(const Certificates&) = delete;

	bool Create(CertKind kind);
	bool WriteCaPem(const std::string& path) const;

	// A TLS server context presenting the server certificate; null on failure.
	SSL_CTX* NewServerContext() const;
	// A context that offers anonymous TLS 1.2 suites only, so that no certificate is
	// presented at all; verifying clients refuse the handshake.
	static SSL_CTX* NewAnonymousContext();

private:
	EVP_PKEY* fCaKey = nullptr;
	X509* fCaCert = nullptr;
	EVP_PKEY* fLeafKey = nullptr;
	X509* fLeafCert = nullptr;
};

} // namespace devservice
