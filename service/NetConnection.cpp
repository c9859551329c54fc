/*
 * Opens one outgoing TCP connection, optionally inside TLS, and moves bytes over it with waits
 * bounded by time limits and a stop flag. The socket is non-blocking: WriteAll, Read and the
 * handshake try their step first and, when it would block, go to _Wait, which polls in short
 * slices. fSocket and fTls hold what is open, and fFailure the reason an attempt failed. Open has
 * to succeed before data can flow; after Close the object can be opened again.
 */
#include "NetConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TlsSession.h"

namespace {

std::atomic<int> gConnectTimeoutMs{NetConnection::kDefaultConnectTimeoutMs};
std::atomic<int> gIoTimeoutMs{NetConnection::kDefaultIoTimeoutMs};

// How often a wait looks at the stop flag.
constexpr int kStopPollMs = 100;

using Clock = std::chrono::steady_clock;

// Whole milliseconds left, rounded down, so 0.9 ms already counts as time run out. The result must
// fit an int, which _Wait ensures by taking the earlier of fDeadline and its own timeout.
int RemainingMs(Clock::time_point deadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
	return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A write to a peer that has closed raises SIGPIPE, which would end the process. OpenSSL
// writes through write(), where MSG_NOSIGNAL cannot be passed, so the signal is blocked on
// this thread for the write and a SIGPIPE the write caused is consumed before unblocking.
class SigpipeGuard
{
public:
	SigpipeGuard()
	{
		sigset_t pending;
		sigemptyset(&pending);
		sigpending(&pending);
		// A SIGPIPE pending before the write is not the write's own. The destructor leaves it,
		// since a second one would merge with it and could not be told apart.
		fWasPending = sigismember(&pending, SIGPIPE) == 1;
		sigset_t block;
		sigemptyset(&block);
		sigaddset(&block, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &block, &fOldMask);
	}

	~SigpipeGuard()
	{
		if (!fWasPending) {
			sigset_t pending;
			sigemptyset(&pending);
			sigpending(&pending);
			if (sigismember(&pending, SIGPIPE) == 1) {
				sigset_t only;
				sigemptyset(&only);
				sigaddset(&only, SIGPIPE);
				struct timespec zero = {0, 0};
				while (sigtimedwait(&only, nullptr, &zero) < 0 && errno == EINTR) {
				}
			}
		}
		// Restoring the saved mask keeps SIGPIPE blocked for a caller that had it blocked. Done
		// before the signal is consumed, it could deliver it.
		pthread_sigmask(SIG_SETMASK, &fOldMask, nullptr);
	}

private:
	sigset_t fOldMask;
	bool fWasPending;
};

bool IsIpLiteral(const std::string& host)
{
	unsigned char buffer[sizeof(struct in6_addr)];
	return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
	       inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

NetConnection::NetConnection()
    : fSocket(-1), fTls(nullptr), fStop(nullptr), fDeadline(kNoDeadline),
      fConnectTimeoutMs(kDefaultConnectTimeoutMs), fIoTimeoutMs(kDefaultIoTimeoutMs),
      fFailure(TransportError::kNone)
{
}

NetConnection::~NetConnection()
{
	Close();
}

void NetConnection::SetDefaultTimeouts(int connectMs, int ioMs)
{
	gConnectTimeoutMs = connectMs > 0 ? connectMs : kDefaultConnectTimeoutMs;
	gIoTimeoutMs = ioMs > 0 ? ioMs : kDefaultIoTimeoutMs;
}

int NetConnection::ConnectTimeoutMs()
{
	return gConnectTimeoutMs;
}

int NetConnection::IoTimeoutMs()
{
	return gIoTimeoutMs;
}

bool NetConnection::Open(const std::string& host, uint16_t port, bool tls,
                         const std::atomic<bool>* stop, Deadline deadline)
{
	// Must come first: Close clears fStop and fDeadline, so the new values have to be stored after
	// it.
	Close();
	fFailure = TransportError::kNone;
	fStop = stop;
	fDeadline = deadline;
	fConnectTimeoutMs = gConnectTimeoutMs;
	fIoTimeoutMs = gIoTimeoutMs;
	if (host.empty()) {
		fFailure = TransportError::kBadAddress;
		return false;
	}
	if (!_Connect(host, port) || (tls && !_Handshake(host))) {
		TransportError failure = fFailure;
		Close();
		fFailure = failure;
		return false;
	}
	return true;
}

ByteReader NetConnection::Reader()
{
	// The lambda captures this, so the connection must outlive the reader. `failure` is written
	// only on a negative result.
	return [this](void* buffer, size_t size, TransportError& failure) {
		ssize_t got = Read(buffer, size);
		if (got < 0)
			failure = fFailure;
		return got;
	};
}

void NetConnection::_Failed(WaitResult result)
{
	fFailure = result == kStopped    ? TransportError::kStopped
	           : result == kTimedOut ? TransportError::kTimedOut
	                                 : TransportError::kNoReply;
}

bool NetConnection::_Stopped() const
{
	return fStop != nullptr && fStop->load();
}

NetConnection::WaitResult NetConnection::_Wait(short events, int timeoutMs)
{
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
	if (fDeadline < deadline)
		deadline = fDeadline;
	for (;;) {
		if (_Stopped())
			return kStopped;
		int left = RemainingMs(deadline);
		if (left == 0)
			return kTimedOut;
		struct pollfd entry = {fSocket, events, 0};
		// With 250 ms left and a silent peer, the polls last about 100, 100 and 50 ms before time
		// runs out. A positive result also covers an error or hang-up, which the caller's next
		// call on the socket reports.
		int result = poll(&entry, 1, left < kStopPollMs ? left : kStopPollMs);
		if (result > 0)
			return kReady;
		if (result < 0 && errno != EINTR)
			return kFailed;
	}
}

bool NetConnection::_Connect(const std::string& host, uint16_t port)
{
	struct addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	struct addrinfo* list = nullptr;
	std::string service = std::to_string(port);
	if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
		fFailure = TransportError::kUnresolved;
		return false;
	}
	fFailure = TransportError::kUnreachable;

	for (struct addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
		if (_Stopped())
			break;
		// Non-blocking from the start, so connect() returns at once and the waiting is left to
		// _Wait; later reads and writes rely on it too.
		fSocket = socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
		                 entry->ai_protocol);
		if (fSocket < 0)
			continue;
		bool connected = connect(fSocket, entry->ai_addr, entry->ai_addrlen) == 0;
		if (!connected && errno == EINPROGRESS) {
			WaitResult waited = _Wait(POLLOUT, fConnectTimeoutMs);
			int error = 0;
			socklen_t length = sizeof(error);
			// Writable alone does not mean connected: a refused connection also wakes poll(), and
			// SO_ERROR holds the outcome, 0 for success.
			connected = waited == kReady &&
			            getsockopt(fSocket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
			            error == 0;
			// The call's own time or its stop flag ends the whole attempt; one address's
			// connect limit only moves on to the next.
			if (waited == kStopped || (waited == kTimedOut && Clock::now() >= fDeadline)) {
				_Failed(waited);
				close(fSocket);
				fSocket = -1;
				break;
			}
			// A timeout on one address stays the reported cause even if a later address is
			// refused; success or the stop flag replaces it.
			if (waited == kTimedOut)
				fFailure = TransportError::kTimedOut;
		}
		if (connected)
			break;
		close(fSocket);
		fSocket = -1;
	}
	freeaddrinfo(list);
	// Covers the flag being set between two addresses, where no wait was running to report it.
	if (fSocket < 0 && _Stopped())
		fFailure = TransportError::kStopped;
	if (fSocket >= 0)
		fFailure = TransportError::kNone;
	return fSocket >= 0;
}

bool NetConnection::_Handshake(const std::string& host)
{
	fFailure = TransportError::kHandshake;
	const TlsFunctions* tls = LoadTls();
	// Read, WriteAll and Close use LoadTls() without a null check, relying on fTls being set only
	// after it gave a table here.
	fTls = tls != nullptr ? tls->open(fSocket, host.c_str(), IsIpLiteral(host)) : nullptr;
	if (fTls == nullptr)
		return false;

	// The whole handshake gets one wait's time, so a peer trickling bytes cannot hold it.
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(fIoTimeoutMs);
	for (;;) {
		TlsStep step;
		{
			SigpipeGuard guard;
			step = tls->handshake(fTls);
		}
		if (step == TlsStep::kDone)
			break;
		if (step != TlsStep::kWantRead && step != TlsStep::kWantWrite) {
			if (tls->peer(fTls) == TlsPeer::kRefused)
				fFailure = TransportError::kCertificate;
			return false;
		}
		int left = RemainingMs(deadline);
		WaitResult waited =
		    left == 0 ? kTimedOut : _Wait(step == TlsStep::kWantRead ? POLLIN : POLLOUT, left);
		if (waited != kReady) {
			_Failed(waited);
			return false;
		}
	}

	// A completed handshake is not enough: any verdict other than kVerified fails the connection
	// before application data is sent.
	if (tls->peer(fTls) != TlsPeer::kVerified) {
		fFailure = TransportError::kCertificate;
		return false;
	}
	fFailure = TransportError::kNone;
	return true;
}

bool NetConnection::WriteAll(const void* data, size_t size)
{
	if (fSocket < 0)
		return false;
	fFailure = TransportError::kNone;
	const char* cursor = static_cast<const char*>(data);
	// A size of 0 sends nothing and succeeds. After a wait the write is repeated with the same
	// cursor and chunk, as OpenSSL by default requires of a retry.
	while (size > 0) {
		if (_Stopped() || Clock::now() >= fDeadline) {
			_Failed(_Stopped() ? kStopped : kTimedOut);
			return false;
		}
		// The length passed on is an int, so 3 GiB is offered as 2147483647 bytes and, if those
		// are taken whole, 1073741825 more.
		int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
		short events = POLLOUT;
		if (fTls != nullptr) {
			int written = 0;
			TlsStep step;
			{
				SigpipeGuard guard;
				step = LoadTls()->write(fTls, cursor, chunk, &written);
			}
			if (step == TlsStep::kDone) {
				cursor += written;
				size -= written;
				continue;
			}
			if (step == TlsStep::kWantRead) {
				events = POLLIN;
			} else if (step != TlsStep::kWantWrite) {
				fFailure = TransportError::kNoReply;
				return false;
			}
		} else {
			ssize_t written = send(fSocket, cursor, chunk, MSG_NOSIGNAL);
			if (written > 0) {
				cursor += written;
				size -= written;
				continue;
			}
			if (written < 0 && errno == EINTR)
				continue;
			if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
				fFailure = TransportError::kNoReply;
				return false;
			}
		}
		// Each wait gets the full I/O limit afresh, so a long upload may outlast it while the peer
		// keeps taking data; fDeadline still bounds the whole.
		WaitResult waited = _Wait(events, fIoTimeoutMs);
		if (waited != kReady) {
			_Failed(waited);
			return false;
		}
	}
	return true;
}

ssize_t NetConnection::Read(void* buffer, size_t size)
{
	if (fSocket < 0)
		return -1;
	if (size == 0)
		return 0;
	int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
	fFailure = TransportError::kNone;
	// One limit for the whole call, unlike WriteAll: TLS records that yield no data do not restart
	// it.
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(fIoTimeoutMs);
	// The read is tried before any wait, because OpenSSL may already hold decrypted bytes that
	// poll() on the socket would not show.
	for (;;) {
		// Checked before every read, so a peer trickling bytes cannot outlast the deadline.
		if (_Stopped() || Clock::now() >= fDeadline) {
			_Failed(_Stopped() ? kStopped : kTimedOut);
			return -1;
		}
		short events = POLLIN;
		if (fTls != nullptr) {
			int got = 0;
			TlsStep step;
			{
				// A read may answer a renegotiation or key update with a write.
				SigpipeGuard guard;
				step = LoadTls()->read(fTls, buffer, chunk, &got);
			}
			if (step == TlsStep::kDone)
				return got;
			if (step == TlsStep::kClosed)
				return 0;
			if (step == TlsStep::kWantWrite) {
				events = POLLOUT;
			} else if (step != TlsStep::kWantRead) {
				fFailure = TransportError::kNoReply;
				return -1;
			}
		} else {
			ssize_t result = recv(fSocket, buffer, chunk, 0);
			if (result >= 0)
				return result;
			if (errno == EINTR)
				continue;
			if (errno != EAGAIN && errno != EWOULDBLOCK) {
				fFailure = TransportError::kNoReply;
				return -1;
			}
		}
		int left = RemainingMs(deadline);
		WaitResult waited = left == 0 ? kTimedOut : _Wait(events, left);
		if (waited != kReady) {
			_Failed(waited);
			return -1;
		}
	}
}

void NetConnection::Close()
{
	// TLS goes first because its close notification travels over the socket. fFailure is left
	// alone, so the reason stays readable after a close.
	if (fTls != nullptr) {
		SigpipeGuard guard;
		LoadTls()->close(fTls);
		fTls = nullptr;
	}
	if (fSocket >= 0) {
		close(fSocket);
		fSocket = -1;
	}
	fStop = nullptr;
	fDeadline = kNoDeadline;
}
