#pragma once

// The TLS side of NetConnection, in an add-on of its own (libwf_tls.so, with OpenSSL inside
// it): a program that links libssl and libcrypto maps and binds them before main, some 2 ms
// of every start, and the first frame needs neither. The add-on is loaded, and OpenSSL
// initialised (OPENSSL_init_ssl, OPENSSL_init_crypto with all ciphers and digests), on the
// first call of LoadTls: the application makes it on a thread of its own once the display is
// up, and a connection made before would make it itself.
//
// Contract:
// - open() wraps a connected socket in a client session for `host`: the default trust store
//   (SSL_CERT_FILE and SSL_CERT_DIR are honoured; one for all sessions, see
//   tls/TlsClientContext.h), peer verification, the host as server
//   name indication and as the name the certificate must carry in its subject alternative
//   names (the subject's common name does not count); when `address` is true the host is an
//   IP address, checked as such and not sent as a name. Null on failure. A peer that closes
//   without a close notification ends the stream as an orderly close would.
// - handshake(), read() and write() each make one step: kDone (read and write then set
//   `done` to the bytes moved, at least 1), kWantRead or kWantWrite when the socket must be
//   ready for that before the same step is made again, kClosed when the peer ended the
//   stream in order (read only), kFailed otherwise. They block only as the socket does.
// - peer() after the handshake, or after it failed, tells what became of the peer's
//   certificate.
// - close() sends one close notification when the handshake had finished (without waiting
//   for the peer's) and frees the session; it leaves the socket open.
// - A session is used by one thread at a time; sessions are independent. OpenSSL's error
//   queue is cleared around every call; nothing is printed. SIGPIPE is the caller's to keep
//   away (OpenSSL writes with write()).

struct TlsSession;

enum class TlsStep
{
	kDone,
	kWantRead,
	kWantWrite,
	kClosed,
	kFailed
};

enum class TlsPeer
{
	kVerified, // a certificate that verified and names the host
	kRefused,  // a certificate that did not verify or names another host
	kUnknown   // no certificate seen (yet)
};

struct TlsFunctions
{
	TlsSession* (*open)(int socket, const char* host, bool address);
	TlsStep (*handshake)(TlsSession* session);
	TlsStep (*read)(TlsSession* session, void* buffer, int size, int* done);
	TlsStep (*write)(TlsSession* session, const void* data, int size, int* done);
	TlsPeer (*peer)(TlsSession* session);
	void (*close)(TlsSession* session);
};

// The add-on's functions, loaded once; null when it cannot be loaded (every TLS connection
// then fails its handshake). Any thread.
const TlsFunctions* LoadTls();

// The one name the add-on exports.
extern "C" const TlsFunctions* wf_tls();
