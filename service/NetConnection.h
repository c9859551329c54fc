#pragma once

// One outgoing TCP connection, optionally wrapped in verified TLS (OpenSSL, in the add-on of
// TlsSession.h). Both transports use it: HttpsPost for the service's requests and Fetch for
// media and cover art.
//
// Contract:
// - Open() resolves the host (any address family, stream sockets), tries the addresses in
//   the order returned, each with the connect limit, and for TLS performs a handshake that
//   verifies the peer's chain against the default trust store (SSL_CERT_FILE and
//   SSL_CERT_DIR are honoured), checks that the certificate names the host, sends the host
//   as server name indication and refuses a peer without a certificate. Every failure is a
//   false result and leaves the object closed; nothing is printed.
// - Write() sends everything or fails; Read() returns >0 bytes, 0 at the orderly end of
//   the stream, <0 on an error, when no byte arrives within the read limit, once the
//   deadline (when given) has passed, or once the stop flag (when given) is set. The flag
//   is looked at at least every 100 ms. Failure() tells why the last Open, Read or
//   WriteAll failed.
// - Close() (also run by the destructor) sends one TLS close notification without waiting
//   for the peer's, then closes the socket. The object may be opened again afterwards.
// - An object is used by one thread at a time; separate objects are independent. Writing
//   to a peer that has gone never raises SIGPIPE.
// - The limits default to 15 s for connecting and 30 s for each wait for the peer (the
//   next byte, the whole handshake, room to write). SetDefaultTimeouts changes them
//   process-wide for connections opened afterwards, so tests needn't wait that long. The
//   deadline bounds everything after name resolution, which cannot be interrupted and is
//   bounded only by the system resolver's own limits.
// - A certificate must name the host in its subject alternative names; a host named only
//   in the subject's common name is refused, as browsers refuse it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

#include "Transport.h"

struct TlsSession;

class NetConnection
{
public:
	static constexpr int kDefaultConnectTimeoutMs = 15000;
	static constexpr int kDefaultIoTimeoutMs = 30000;
	using Deadline = std::chrono::steady_clock::time_point;
	static constexpr Deadline kNoDeadline = Deadline::max();

	NetConnection();
	~NetConnection();
	NetConnection(const NetConnection&) = delete;
	NetConnection& operator=(const NetConnection&) = delete;

	// `stop` may be null; otherwise it must outlive the connection. It and `deadline` are
	// honoured while connecting (not during name resolution, which cannot be
	// interrupted), during the handshake and by every later Read and Write.
	bool Open(const std::string& host, uint16_t port, bool tls,
	          const std::atomic<bool>* stop = nullptr, Deadline deadline = kNoDeadline);
	bool IsOpen() const { return fSocket >= 0; }

	bool WriteAll(const void* data, size_t size);
	bool WriteAll(const std::string& data) { return WriteAll(data.data(), data.size()); }
	ssize_t Read(void* buffer, size_t size);
	// Read as the reply loops take it.
	ByteReader Reader();
	// Why the last Open, Read or WriteAll failed: kTimedOut when it ran out of time,
	// kStopped when the stop flag ended it, kNoReply when the peer or the network failed
	// a Read or WriteAll; for Open also kUnresolved, kUnreachable, kCertificate and
	// kHandshake.
	TransportError Failure() const { return fFailure; }
	bool TimedOut() const
	{
		return fFailure == TransportError::kTimedOut || fFailure == TransportError::kStopped;
	}
	void Close();

	static void SetDefaultTimeouts(int connectMs, int ioMs);
	static int ConnectTimeoutMs();
	static int IoTimeoutMs();

private:
	enum WaitResult
	{
		kReady,
		kTimedOut,
		kStopped,
		kFailed
	};

	bool _Connect(const std::string& host, uint16_t port);
	bool _Handshake(const std::string& host);
	WaitResult _Wait(short events, int timeoutMs);
	bool _Stopped() const;
	// Sets the failure of a wait that did not end ready.
	void _Failed(WaitResult result);

	int fSocket;
	TlsSession* fTls;
	const std::atomic<bool>* fStop;
	Deadline fDeadline;
	int fConnectTimeoutMs;
	int fIoTimeoutMs;
	TransportError fFailure;
};
