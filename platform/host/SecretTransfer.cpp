/*
 * Agrees a session key with the peer and uses it to encrypt and decrypt secrets, or passes them
 * through unchanged in plain mode. A transfer becomes ready in one of two ways: MakeKeys and then
 * Agree, which fills fKey and sets fAgreed, or SetPlain alone. Seal and Open look at fPlain first,
 * so plain mode wins even after an agreement, and both return false while neither flag is set.
 */
#include "SecretTransfer.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace BPrivate {

namespace {

constexpr size_t kPrimeBytes = 128;
constexpr int kBlock = 16;

} // namespace

SecretTransfer::SecretTransfer()
{
}

SecretTransfer::~SecretTransfer()
{
	BN_free(fPrime);
	BN_clear_free(fPrivate);
	OPENSSL_cleanse(fKey, sizeof(fKey));
}

bool SecretTransfer::MakeKeys(std::vector<uint8>* publicKey)
{
	fPrime = BN_get_rfc2409_prime_1024(nullptr);
	fPrivate = BN_secure_new();
	BIGNUM* generator = BN_new();
	BIGNUM* key = BN_new();
	BN_CTX* context = BN_CTX_secure_new();
	// The private exponent is drawn from 0 to p - 1; 0 and 1 are turned down because they would
	// give the public keys 1 and 2.
	bool made = fPrime != nullptr && fPrivate != nullptr && generator != nullptr &&
	            key != nullptr && context != nullptr && BN_set_word(generator, 2) &&
	            BN_priv_rand_range_ex(fPrivate, fPrime, 0, context) && !BN_is_zero(fPrivate) &&
	            !BN_is_one(fPrivate);
	if (made) {
		// Makes BN_mod_exp take its constant-time path, so that its timing does not depend on the
		// exponent.
		BN_set_flags(fPrivate, BN_FLG_CONSTTIME);
		made = BN_mod_exp(key, generator, fPrivate, fPrime, context);
	}
	if (made) {
		// Leading zero bytes are dropped, so the public key can be shorter than kPrimeBytes.
		publicKey->resize(BN_num_bytes(key));
		BN_bn2bin(key, publicKey->data());
	}
	BN_CTX_free(context);
	BN_free(key);
	BN_free(generator);
	return made;
}

bool SecretTransfer::Agree(const uint8* peerKey, size_t length)
{
	// Agree needs the fPrivate and fPrime that MakeKeys leaves behind.
	if (fPrivate == nullptr || length == 0 || length > kPrimeBytes)
		return false;
	BIGNUM* peer = BN_bin2bn(peerKey, (int)length, nullptr);
	BIGNUM* limit = BN_dup(fPrime);
	BIGNUM* shared = BN_secure_new();
	BN_CTX* context = BN_CTX_secure_new();
	uint8 secret[kPrimeBytes];
	// 1 < peer < p - 1: anything else would give a key that an onlooker knows.
	bool agreed = peer != nullptr && limit != nullptr && shared != nullptr && context != nullptr &&
	              BN_sub_word(limit, 1) && BN_cmp(peer, BN_value_one()) > 0 &&
	              BN_cmp(peer, limit) < 0 && BN_mod_exp(shared, peer, fPrivate, fPrime, context) &&
	              BN_bn2binpad(shared, secret, sizeof(secret)) == (int)sizeof(secret);
	if (agreed) {
		EVP_KDF* hkdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
		EVP_KDF_CTX* derivation = hkdf != nullptr ? EVP_KDF_CTX_new(hkdf) : nullptr;
		char digest[] = "SHA256";
		OSSL_PARAM parameters[] = {
		    OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
		    OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret, sizeof(secret)),
		    OSSL_PARAM_construct_end()};
		agreed = derivation != nullptr &&
		         EVP_KDF_derive(derivation, fKey, sizeof(fKey), parameters) == 1;
		EVP_KDF_CTX_free(derivation);
		EVP_KDF_free(hkdf);
	}
	OPENSSL_cleanse(secret, sizeof(secret));
	BN_CTX_free(context);
	BN_clear_free(shared);
	BN_free(limit);
	BN_free(peer);
	// A failed call also cancels an earlier agreement.
	fAgreed = agreed;
	return agreed;
}

void SecretTransfer::SetPlain()
{
	fPlain = true;
}

bool SecretTransfer::Seal(const std::string& secret, std::vector<uint8>* parameters,
                          std::vector<uint8>* value) const
{
	if (fPlain) {
		parameters->clear();
		value->assign(secret.begin(), secret.end());
		return true;
	}
	if (!fAgreed)
		return false;
	parameters->resize(kBlock);
	// The padding adds 1 to 16 bytes, so one extra block is always enough: a 20-byte secret gets a
	// 36-byte buffer and fills 32, a 16-byte one fills all 32.
	value->resize(secret.size() + kBlock);
	EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
	int written = 0;
	int last = 0;
	bool sealed =
	    cipher != nullptr && RAND_bytes(parameters->data(), kBlock) == 1 &&
	    EVP_EncryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, fKey, parameters->data()) == 1 &&
	    EVP_EncryptUpdate(cipher, value->data(), &written, (const uint8*)secret.data(),
	                      (int)secret.size()) == 1 &&
	    EVP_EncryptFinal_ex(cipher, value->data() + written, &last) == 1;
	EVP_CIPHER_CTX_free(cipher);
	value->resize(sealed ? written + last : 0);
	return sealed;
}

bool SecretTransfer::Open(const uint8* parameters, size_t parametersLength, const uint8* value,
                          size_t valueLength, std::string* secret) const
{
	if (fPlain) {
		secret->assign((const char*)value, valueLength);
		return true;
	}
	// Padding gives even an empty secret one full block, so a value that is empty or not whole
	// blocks cannot be valid.
	if (!fAgreed || parametersLength != kBlock || valueLength == 0 || valueLength % kBlock != 0)
		return false;
	std::string plain(valueLength, '\0');
	EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
	int written = 0;
	int last = 0;
	bool opened =
	    cipher != nullptr &&
	    EVP_DecryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, fKey, parameters) == 1 &&
	    EVP_DecryptUpdate(cipher, (uint8*)plain.data(), &written, value, (int)valueLength) == 1 &&
	    EVP_DecryptFinal_ex(cipher, (uint8*)plain.data() + written, &last) == 1;
	EVP_CIPHER_CTX_free(cipher);
	// Bad padding fails the final step, and the caller's string is then left as it was.
	if (opened)
		secret->assign(plain.data(), written + last);
	// The buffer is wiped on failure too, since it may hold blocks already decrypted.
	OPENSSL_cleanse(plain.data(), plain.size());
	return opened;
}

} // namespace BPrivate
