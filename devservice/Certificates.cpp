/*
 * Builds a certificate authority and a server certificate in memory, then turns them into a PEM
 * file for clients and TLS contexts for the server. Create must succeed first, since the PEM file
 * needs the authority's certificate and the server context needs the leaf pair. The anonymous
 * context uses none of this state. Failures come back as false or null, and half-built OpenSSL
 * objects are freed on the way out.
 */
#include "Certificates.h"

#include <cstdio>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace devservice {

namespace {

constexpr long kDay = 24 * 60 * 60;

// The context lets OpenSSL derive values from the certificates: "hash" digests the subject's
// public key, and "keyid" copies the issuer's key identifier.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
	X509V3_CTX context;
	X509V3_set_ctx_nodb(&context);
	X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
	X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
	if (extension == nullptr)
		return false;
	// X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
	const bool added = X509_add_ext(cert, extension, -1) == 1;
	X509_EXTENSION_free(extension);
	return added;
}

bool SetRandomSerial(X509* cert)
{
	unsigned char bytes[16];
	if (RAND_bytes(bytes, sizeof(bytes)) != 1)
		return false;
	// The bytes are read big-endian, so this clears the number's top bit: 0xff becomes 0x7f.
	bytes[0] &= 0x7f; // a positive serial
	BIGNUM* number = BN_bin2bn(bytes, sizeof(bytes), nullptr);
	if (number == nullptr)
		return false;
	const bool set = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) != nullptr;
	BN_free(number);
	return set;
}

// Makes a certificate for `key` named `commonName`, valid from `notBefore` to `notAfter`
// seconds relative to now, signed by issuerKey (self-signed when issuer is null).
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, long notBefore, long notAfter,
                      X509* issuer, EVP_PKEY* issuerKey, bool isCa, const char* hostName)
{
	X509* cert = X509_new();
	if (cert == nullptr)
		return nullptr;
	// Version value 2 means X.509 v3, which extensions require. Each later step runs only while ok
	// holds, so the first failure skips the rest.
	bool ok = X509_set_version(cert, 2) == 1 && SetRandomSerial(cert) &&
	          X509_gmtime_adj(X509_getm_notBefore(cert), notBefore) != nullptr &&
	          X509_gmtime_adj(X509_getm_notAfter(cert), notAfter) != nullptr &&
	          X509_set_pubkey(cert, key) == 1;
	X509_NAME* name = X509_get_subject_name(cert);
	ok = ok &&
	     X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
	                                (const unsigned char*)"Wrenfold development", -1, -1, 0) == 1 &&
	     X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)commonName, -1,
	                                -1, 0) == 1;
	// A self-signed certificate is its own issuer, so its subject name must be complete before it
	// is copied here.
	X509* signer = issuer != nullptr ? issuer : cert;
	ok = ok && X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1;
	ok = ok && AddExtension(cert, signer, NID_subject_key_identifier, "hash");
	// This reads the issuer's subject key identifier, which is why the authority gets one too.
	if (issuer != nullptr)
		ok = ok && AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
	if (isCa) {
		ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
		     AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
	} else {
		const std::string altName = std::string("DNS:") + hostName;
		ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
		     AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature") &&
		     AddExtension(cert, signer, NID_ext_key_usage, "serverAuth") &&
		     AddExtension(cert, signer, NID_subject_alt_name, altName.c_str());
	}
	// Signing comes last because the signature covers every field above. X509_sign returns the
	// signature's size, hence the test for more than zero.
	ok = ok && X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0;
	if (!ok) {
		X509_free(cert);
		return nullptr;
	}
	return cert;
}

} // namespace

Certificates::Certificates() = default;

Certificates::~Certificates()
{
	// The OpenSSL free functions accept null, so this also works after a Create that stopped
	// early.
	X509_free(fLeafCert);
	EVP_PKEY_free(fLeafKey);
	X509_free(fCaCert);
	EVP_PKEY_free(fCaKey);
}

bool Certificates::Create(CertKind kind)
{
	fCaKey = EVP_EC_gen("P-256");
	fLeafKey = EVP_EC_gen("P-256");
	if (fCaKey == nullptr || fLeafKey == nullptr)
		return false;
	fCaCert = MakeCertificate(fCaKey, "Wrenfold Development CA", -kDay, 30 * kDay, nullptr, nullptr,
	                          true, nullptr);
	if (fCaCert == nullptr)
		return false;
	switch (kind) {
	case CertKind::Good:
		fLeafCert = MakeCertificate(fLeafKey, "localhost", -kDay, 30 * kDay, fCaCert, fCaKey, false,
		                            "localhost");
		break;
	// The authority still exists and can be written out, but it did not sign this leaf.
	case CertKind::SelfSigned:
		fLeafCert = MakeCertificate(fLeafKey, "localhost", -kDay, 30 * kDay, nullptr, nullptr,
		                            false, "localhost");
		break;
	case CertKind::WrongHost:
		fLeafCert = MakeCertificate(fLeafKey, "elsewhere.wrenfold.test", -kDay, 30 * kDay, fCaCert,
		                            fCaKey, false, "elsewhere.wrenfold.test");
		break;
	// The validity runs from 30 days ago to one day ago; everything else matches the good
	// certificate.
	case CertKind::Expired:
		fLeafCert = MakeCertificate(fLeafKey, "localhost", -30 * kDay, -kDay, fCaCert, fCaKey,
		                            false, "localhost");
		break;
	}
	return fLeafCert != nullptr;
}

bool Certificates::WriteCaPem(const std::string& path) const
{
	if (fCaCert == nullptr || path.empty())
		return false;
	FILE* file = fopen(path.c_str(), "w");
	if (file == nullptr)
		return false;
	const bool written = PEM_write_X509(file, fCaCert) == 1;
	// fclose comes first so that the file is closed even after a failed write, and because
	// buffered data may only fail to reach the disk at that point.
	return fclose(file) == 0 && written;
}

SSL_CTX* Certificates::NewServerContext() const
{
	if (fLeafCert == nullptr)
		return nullptr;
	SSL_CTX* context = SSL_CTX_new(TLS_server_method());
	if (context == nullptr)
		return nullptr;
	// The context takes its own references to the certificate and key, so it may outlive this
	// object.
	if (SSL_CTX_use_certificate(context, fLeafCert) != 1 ||
	    SSL_CTX_use_PrivateKey(context, fLeafKey) != 1 || SSL_CTX_check_private_key(context) != 1) {
		SSL_CTX_free(context);
		return nullptr;
	}
	return context;
}

SSL_CTX* Certificates::NewAnonymousContext()
{
	SSL_CTX* context = SSL_CTX_new(TLS_server_method());
	if (context == nullptr)
		return nullptr;
	// Anonymous suites are refused at higher security levels. TLS 1.3 has none and ignores this
	// cipher list, so the version is capped at 1.2.
	SSL_CTX_set_security_level(context, 0);
	if (SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) != 1 ||
	    SSL_CTX_set_cipher_list(context, "aNULL:!eNULL:@SECLEVEL=0") != 1) {
		SSL_CTX_free(context);
		return nullptr;
	}
	SSL_CTX_set_dh_auto(context, 1);
	return context;
}

} // namespace devservice
