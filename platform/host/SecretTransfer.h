// Private to the Secret Service add-on: how secrets cross the bus. With the service's
// "dh-ietf1024-sha256-aes128-cbc-pkcs7" session the two sides agree a key by Diffie-Hellman
// in the 1024-bit MODP group of RFC 2409 (generator 2); the key is HKDF-SHA256 of the shared
// secret (zero-padded to 128 bytes, no salt, no info), 16 bytes, and each secret is sent
// AES-128-CBC with PKCS#7 padding under a random 16-byte IV of its own. A plain session
// sends secrets as they are.
//
// Key material is wiped when the transfer goes.
#ifndef WF_SECRET_TRANSFER_H
#define WF_SECRET_TRANSFER_H

#include <SupportDefs.h>

#include <string>
#include <vector>

typedef struct bignum_st BIGNUM;

namespace BPrivate {

class SecretTransfer
{
public:
	SecretTransfer();
	~SecretTransfer();
	SecretTransfer(const SecretTransfer&) = delete;
	SecretTransfer& operator=(const SecretTransfer&) = delete;

	// Makes this side's key pair; false when it cannot be made.
	bool MakeKeys(std::vector<uint8>* publicKey);
	// Takes the service's public key and derives the session key; false for a key that is
	// not one of the group's.
	bool Agree(const uint8* peerKey, size_t length);
	// Secrets go as they are: the service knows no other transfer.
	void SetPlain();

	// The parameters (the IV) and the value to send for the secret.
	bool Seal(const std::string& secret, std::vector<uint8>* parameters,
	          std::vector<uint8>* value) const;
	// The secret the service sent; false for one that does not decrypt.
	bool Open(const uint8* parameters, size_t parametersLength, const uint8* value,
	          size_t valueLength, std::string* secret) const;

private:
	BIGNUM* fPrime = nullptr;
	BIGNUM* fPrivate = nullptr;
	uint8 fKey[16] = {};
	bool fAgreed = false;
	bool fPlain = false;
};

} // namespace BPrivate

#endif
