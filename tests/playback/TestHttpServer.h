#pragma once

// A plain-HTTP server on 127.0.0.1 for the fetch tests. It serves one connection at a
// time: reads the request up to its blank line, records it, and answers with the reply
// the handler gives for the path. A stalling reply sends its bytes and then holds the
// connection open until the server stops. A dripping one then sends `piece` every
// `everyMs`, `repeat` times or until the client leaves.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer
{
public:
	struct Reply
	{
		std::string bytes;
		bool stall = false;
		std::string piece = {};
		int everyMs = 0;
		int repeat = 0;
	};
	using Handler = std::function<Reply(const std::string& path)>;

	explicit TestHttpServer(Handler handler) : fHandler(std::move(handler))
	{
		fListener = socket(AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
		listen(fListener, 16);
		socklen_t length = sizeof(address);
		getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
		fPort = ntohs(address.sin_port);
		fThread = std::thread([this] { _Run(); });
	}

	~TestHttpServer()
	{
		fStopping = true;
		fThread.join();
		close(fListener);
	}

	uint16_t Port() const { return fPort; }
	std::string Url(const std::string& path) const
	{
		return "http://127.0.0.1:" + std::to_string(fPort) + path;
	}

	std::vector<std::string> Requests() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRequests;
	}

private:
	bool _WaitReadable(int fd)
	{
		while (!fStopping) {
			pollfd entry = {fd, POLLIN, 0};
			if (poll(&entry, 1, 20) > 0)
				return true;
		}
		return false;
	}

	static bool _SendAll(int client, const std::string& bytes)
	{
		size_t sent = 0;
		while (sent < bytes.size()) {
			ssize_t put = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
			if (put <= 0)
				return false;
			sent += put;
		}
		return true;
	}

	void _Run()
	{
		while (_WaitReadable(fListener)) {
			int client = accept(fListener, nullptr, nullptr);
			if (client < 0)
				continue;
			std::string request;
			char buffer[4096];
			while (request.find("\r\n\r\n") == std::string::npos && _WaitReadable(client)) {
				ssize_t got = recv(client, buffer, sizeof(buffer), 0);
				if (got <= 0)
					break;
				request.append(buffer, got);
			}
			{
				std::lock_guard<std::mutex> guard(fLock);
				fRequests.push_back(request);
			}
			size_t start = request.find(' ') + 1;
			std::string path = request.substr(start, request.find(' ', start) - start);
			Reply reply = fHandler(path);
			bool more = _SendAll(client, reply.bytes);
			for (int i = 0; more && i < reply.repeat && !fStopping; i++) {
				std::this_thread::sleep_for(std::chrono::milliseconds(reply.everyMs));
				more = _SendAll(client, reply.piece);
			}
			if (reply.stall) {
				// Hold on until the server stops or the client gives up.
				while (_WaitReadable(client) && recv(client, buffer, sizeof(buffer), 0) > 0) {
				}
			}
			close(client);
		}
	}

	Handler fHandler;
	int fListener = -1;
	uint16_t fPort = 0;
	std::atomic<bool> fStopping{false};
	mutable std::mutex fLock;
	std::vector<std::string> fRequests;
	std::thread fThread;
};
