#pragma once

// One accepted connection of the service, plain TCP or TLS over a non-blocking socket.
// Every wait is sliced so that the service's stop flag ends it promptly, and bounded by
// an idle time limit so that a silent peer cannot hold its thread. Owned and used by one
// connection thread; the destructor frees the TLS object and closes the socket.

#include <atomic>
#include <cstddef>
#include <openssl/ssl.h>
#include <string>
#include <sys/types.h>

namespace devservice {

class Connection
{
public:
	// Takes ownership of fd. context null: plain TCP.
	Connection(int fd, SSL_CTX* context, const std::atomic<bool>& stopping);
	~Connection();
	Connection(const Connection&) = delete;
	Connection& operator=(const Connection&) = delete;

	bool Handshake(); // true at once for plain TCP
	// Appends what arrives to `data`; false on the end of the stream, an error, the idle
	// limit or the stop flag.
	bool ReadSome(std::string& data);
	bool WriteAll(const char* data, size_t size);
	bool WriteAll(const std::string& data) { return WriteAll(data.data(), data.size()); }
	// Sends TLS close_notify; the socket closes in the destructor.
	void Shutdown();
	// Holds the connection open without a word until the peer goes away or the service
	// stops.
	void WaitForPeerOrStop();

private:
	bool _Wait(short events);
	// After an SSL call returned `result`: waits for what TLS wants and returns true to
	// retry, or false when the call failed for good (or the wait ended).
	bool _WaitForTls(int result);

	int fFd;
	SSL* fSsl = nullptr;
	const std::atomic<bool>& fStopping;
};

} // namespace devservice
