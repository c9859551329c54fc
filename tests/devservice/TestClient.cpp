/*
 * Sends one prepared HTTP request over a fresh loopback connection, plain or TLS, and collects
 * whatever comes back until the stream ends. Exchange does the socket work; PostJson and Get build
 * the request text for it and keep only the body, so a refused connection and an empty body look
 * alike to their callers. Both ask for "Connection: close" because Exchange reads until the peer
 * closes and does not look at Content-Length. Unchunk is a separate step that the caller applies
 * to a body.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace devtest {

std::string RawReply::Head() const
{
	// Without a blank line find gives npos and substr returns all the bytes, so a cut-off reply is
	// all head.
	return bytes.substr(0, bytes.find("\r\n\r\n"));
}

std::string RawReply::Body() const
{
	const size_t end = bytes.find("\r\n\r\n");
	return end == std::string::npos ? std::string() : bytes.substr(end + 4);
}

int RawReply::Status() const
{
	// An empty or short reply fails this comparison too and gives 0. Otherwise atoi stops at the
	// space after the code: "HTTP/1.1 404 Not Found" gives 404.
	if (bytes.compare(0, 9, "HTTP/1.1 ") != 0)
		return 0;
	return atoi(bytes.c_str() + 9);
}

RawReply Exchange(uint16_t port, bool tls, const std::string& caPath, const std::string& request,
                  const std::string& hostName)
{
	RawReply reply;
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	timeval limit = {10, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(port);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (connect(fd, (sockaddr*)&address, sizeof(address)) != 0) {
		close(fd);
		return reply;
	}
	if (!tls) {
		reply.connected = true;
		send(fd, request.data(), request.size(), MSG_NOSIGNAL);
		char buffer[16384];
		ssize_t count;
		while ((count = recv(fd, buffer, sizeof(buffer), 0)) > 0)
			reply.bytes.append(buffer, count);
		// A timeout or a reset makes recv return -1, which leaves this false although bytes may
		// have arrived.
		reply.cleanEnd = count == 0;
		close(fd);
		return reply;
	}

	SSL_CTX* context = SSL_CTX_new(TLS_client_method());
	SSL_CTX_load_verify_locations(context, caPath.c_str(), nullptr);
	SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
	SSL* ssl = SSL_new(context);
	SSL_set_fd(ssl, fd);
	SSL_set_tlsext_host_name(ssl, hostName.c_str());
	SSL_set1_host(ssl, hostName.c_str());
	if (SSL_connect(ssl) == 1) {
		reply.connected = true;
		size_t written = 0;
		SSL_write_ex(ssl, request.data(), request.size(), &written);
		char buffer[16384];
		size_t count = 0;
		int result;
		while ((result = SSL_read_ex(ssl, buffer, sizeof(buffer), &count)) == 1)
			reply.bytes.append(buffer, count);
		reply.cleanEnd = SSL_get_error(ssl, result) == SSL_ERROR_ZERO_RETURN;
	}
	// Read after a failed handshake as well, so a test can see a rejected certificate.
	reply.verifyResult = SSL_get_verify_result(ssl);
	ERR_clear_error();
	SSL_free(ssl);
	SSL_CTX_free(context);
	close(fd);
	return reply;
}

std::string PostJson(uint16_t port, const std::string& caPath, const std::string& target,
                     const std::string& body)
{
	const std::string request =
	    "POST " + target +
	    " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: " +
	    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
	return Exchange(port, true, caPath, request).Body();
}

std::string Get(uint16_t port, bool tls, const std::string& caPath, const std::string& target)
{
	return Exchange(port, tls, caPath,
	                "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
	    .Body();
}

bool Unchunk(const std::string& body, std::string& decoded)
{
	decoded.clear();
	size_t position = 0;
	for (;;) {
		const size_t lineEnd = body.find("\r\n", position);
		if (lineEnd == std::string::npos)
			return false;
		char* end = nullptr;
		const std::string line = body.substr(position, lineEnd - position);
		const unsigned long size = strtoul(line.c_str(), &end, 16);
		if (end == line.c_str() || (*end != '\0' && *end != ';'))
			return false;
		if (size == 0)
			return body.compare(lineEnd + 2, 2, "\r\n") == 0;
		// The data and its closing CRLF must both be present. In "5\r\nhello\r\n0\r\n\r\n" lineEnd
		// is 1, the data starts at 3 and the next size line at 10.
		if (lineEnd + 2 + size + 2 > body.size() ||
		    body.compare(lineEnd + 2 + size, 2, "\r\n") != 0)
			return false;
		decoded.append(body, lineEnd + 2, size);
		position = lineEnd + 2 + size + 2;
	}
}

} // namespace devtest
