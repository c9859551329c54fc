#pragma once

// The process's TLS client context, shared by every session the add-on opens (TlsSession.h).
//
// Contract:
// - Peers are verified against the default trust store, as SSL_CTX_set_default_verify_paths
//   makes it: the bundle file (SSL_CERT_FILE, else OpenSSL's default) and the hashed
//   directory (SSL_CERT_DIR, else OpenSSL's default), neither more nor less. The directory
//   is asked first; the bundle is read (whole, once per context) only when the directory
//   lacks an issuer. On a desktop the directory holds every authority of the bundle, whose
//   some 140 certificates would otherwise be parsed again for each connection.
// - Made on first use and kept; made anew when SSL_CERT_FILE or SSL_CERT_DIR names another
//   place or the bundle file has changed since (tests write each new authority there).
//   Connections opened before keep the context they took.
// - Any thread. Returns a reference that the caller gives back with SSL_CTX_free, or null
//   when OpenSSL cannot make a context.

typedef struct ssl_ctx_st SSL_CTX;

SSL_CTX* AcquireTlsClientContext();
