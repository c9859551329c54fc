#pragma once

// A deliberately plain HTTP/1.1 client for the service's own tests: one request per
// connection, the raw reply bytes back. TLS verifies the peer against the CA file and the
// host name "localhost", as the program does. Every read has a time limit so that a broken
// service fails a test instead of hanging it.

#include <cstdint>
#include <string>

namespace devtest {

struct RawReply
{
	bool connected = false; // the TCP connection and, for TLS, the verified handshake
	long verifyResult = 0;  // X509_V_OK or the verification error of the handshake
	std::string bytes;      // everything that arrived until the service closed
	bool cleanEnd = false;  // the stream ended with a TLS close_notify (or a plain FIN)

	std::string Head() const; // before the blank line
	std::string Body() const; // after it (still chunked if the reply was)
	int Status() const;
};

RawReply Exchange(uint16_t port, bool tls, const std::string& caPath, const std::string& request,
                  const std::string& hostName = "localhost");

// A POST to the JSON interface; returns the reply's body.
std::string PostJson(uint16_t port, const std::string& caPath, const std::string& target,
                     const std::string& body);

std::string Get(uint16_t port, bool tls, const std::string& caPath, const std::string& target);

// Decodes a chunked body; false when it is malformed or has no last chunk.
bool Unchunk(const std::string& body, std::string& decoded);

} // namespace devtest
