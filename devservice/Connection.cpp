#include "Connection.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devservice {

namespace {

constexpr int kSliceMs = 50;
constexpr auto kIdleLimit = std::chrono::seconds(15);
constexpr auto kLingerLimit = std::chrono::seconds(2);

} // namespace

Connection::Connection(int fd, SSL_CTX* context, const std::atomic<bool>& stopping)
    : fFd(fd), fStopping(stopping)
{
	fcntl(fFd, F_SETFL, fcntl(fFd, F_GETFL) | O_NONBLOCK);
	if (context != nullptr) {
		fSsl = SSL_new(context);
		if (fSsl != nullptr)
			SSL_set_fd(fSsl, fFd);
	}
}

Connection::~Connection()
{
	SSL_free(fSsl);
	close(fFd);
}

bool Connection::_Wait(short events)
{
	const auto deadline = std::chrono::steady_clock::now() + kIdleLimit;
	while (!fStopping.load()) {
		pollfd entry = {fFd, events, 0};
		const int ready = poll(&entry, 1, kSliceMs);
		if (ready > 0)
			return true;
		if (ready < 0 && errno != EINTR)
			return false;
		if (std::chrono::steady_clock::now() > deadline)
			return false;
	}
	return false;
}

bool Connection::_WaitForTls(int result)
{
	// TLS may need to read while writing and write while reading (renegotiation, the
	// handshake), so the wait follows what OpenSSL asks for, not the call that failed.
	switch (SSL_get_error(fSsl, result)) {
	case SSL_ERROR_WANT_READ:
		return _Wait(POLLIN);
	case SSL_ERROR_WANT_WRITE:
		return _Wait(POLLOUT);
	default:
		return false;
	}
}

bool Connection::Handshake()
{
	if (fSsl == nullptr)
		return true;
	for (;;) {
		const int result = SSL_accept(fSsl);
		if (result == 1)
			return true;
		if (!_WaitForTls(result))
			return false;
	}
}

bool Connection::ReadSome(std::string& data)
{
	char buffer[16384];
	for (;;) {
		if (fSsl != nullptr) {
			size_t count = 0;
			const int result = SSL_read_ex(fSsl, buffer, sizeof(buffer), &count);
			if (result == 1) {
				data.append(buffer, count);
				return true;
			}
			if (!_WaitForTls(result))
				return false;
		} else {
			const ssize_t count = recv(fFd, buffer, sizeof(buffer), 0);
			if (count > 0) {
				data.append(buffer, count);
				return true;
			}
			if (count == 0)
				return false;
			if (errno == EINTR)
				continue;
			if (errno != EAGAIN && errno != EWOULDBLOCK)
				return false;
			if (!_Wait(POLLIN))
				return false;
		}
	}
}

bool Connection::WriteAll(const char* data, size_t size)
{
	size_t done = 0;
	while (done < size) {
		if (fSsl != nullptr) {
			size_t count = 0;
			const int result = SSL_write_ex(fSsl, data + done, size - done, &count);
			if (result == 1) {
				done += count;
				continue;
			}
			if (!_WaitForTls(result))
				return false;
		} else {
			const ssize_t count = send(fFd, data + done, size - done, MSG_NOSIGNAL);
			if (count > 0) {
				done += count;
				continue;
			}
			if (count < 0 && errno == EINTR)
				continue;
			if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
				return false;
			if (!_Wait(POLLOUT))
				return false;
		}
	}
	return true;
}

void Connection::Shutdown()
{
	// One close_notify, not waiting for the peer's: the client closes without answering.
	if (fSsl != nullptr)
		SSL_shutdown(fSsl);
	shutdown(fFd, SHUT_WR);
	// Closing with unread input would reset the connection and could destroy the reply
	// before the client has read it; wait briefly for the client to close first.
	const auto deadline = std::chrono::steady_clock::now() + kLingerLimit;
	char buffer[4096];
	while (!fStopping.load() && std::chrono::steady_clock::now() < deadline) {
		pollfd entry = {fFd, POLLIN, 0};
		const int ready = poll(&entry, 1, kSliceMs);
		if (ready < 0 && errno != EINTR)
			return;
		if (ready > 0) {
			const ssize_t count = recv(fFd, buffer, sizeof(buffer), 0);
			if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
				return;
		}
	}
}

void Connection::WaitForPeerOrStop()
{
	while (!fStopping.load()) {
		pollfd entry = {fFd, POLLIN, 0};
		const int ready = poll(&entry, 1, kSliceMs);
		if (ready < 0 && errno != EINTR)
			return;
		if (ready > 0) {
			char byte;
			// Anything readable after the request is either the end of the stream or
			// bytes we ignore; the end of the stream means the client gave up.
			const ssize_t count = recv(fFd, &byte, 1, MSG_PEEK);
			if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
				return;
			if (fSsl != nullptr) {
				std::string ignored;
				if (!ReadSome(ignored))
					return;
			} else {
				recv(fFd, &byte, 1, 0);
			}
		}
	}
}

} // namespace devservice
