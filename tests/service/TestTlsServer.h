#pragma once

// A tiny TLS (or plain) server on 127.0.0.1 for transport tests that need no development
// service: it makes its own certificate authority and a leaf for a chosen name and
// validity, accepts connections one at a time on a thread of its own, and hands each to
// the test's handler. The CA certificate is written to a PEM file for SSL_CERT_FILE.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

class TestTlsServer
{
public:
	struct Options
	{
		bool tls = true;
		std::string certHost = "localhost";
		bool expired = false;
		bool selfSigned = false;    // the leaf is signed by a key nobody trusts
		bool subjectAltName = true; // false: the leaf names its host in the common name only
	};
	// The handler writes with Send and reads with Receive; returning closes the connection.
	using Handler = std::function<void(TestTlsServer& server)>;

	TestTlsServer(Options options, Handler handler);
	~TestTlsServer();

	bool Start(const std::string& caPemPath);
	void Stop();
	uint16_t Port() const { return fPort; }
	bool Stopping() const { return fStopping; }

	// False once the client has gone.
	bool Send(const std::string& data);
	// One request: its header (what arrives within 0.5 s if it never ends) and its body.
	std::string Receive();

	std::atomic<int> accepted{0};
	// Fatal alerts the clients sent, such as the one a client sends when it refuses the
	// certificate during the handshake.
	std::atomic<int> fatalAlerts{0};

private:
	void _Run();

	Options fOptions;
	Handler fHandler;
	SSL_CTX* fContext = nullptr;
	SSL* fSsl = nullptr;
	int fListen = -1;
	int fClient = -1;
	uint16_t fPort = 0;
	std::atomic<bool> fStopping{false};
	std::thread fThread;
};
