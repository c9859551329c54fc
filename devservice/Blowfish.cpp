#include "Blowfish.h"

// The low-level Blowfish API is deprecated in OpenSSL 3 but present, and needs no provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <utility>

#include "Hex.h"

namespace devservice {

Blowfish::Blowfish(const std::string& key) : fKey(std::make_unique<BF_KEY>())
{
	// The key schedule needs at least one byte; OpenSSL reads past an empty key.
	const std::string k = key.empty() ? std::string(1, '\0') : key;
	BF_set_key(fKey.get(), static_cast<int>(k.size()),
	           reinterpret_cast<const unsigned char*>(k.data()));
}

Blowfish::~Blowfish() = default;

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const
{
	BF_LONG words[2] = {left, right};
	BF_encrypt(words, fKey.get());
	left = words[0];
	right = words[1];
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const
{
	BF_LONG words[2] = {left, right};
	BF_decrypt(words, fKey.get());
	left = words[0];
	right = words[1];
}

std::string Blowfish::EncryptToHex(const std::string& text) const
{
	std::string padded = text;
	padded.resize((padded.size() + 7) / 8 * 8, '\0');
	std::string hex;
	hex.reserve(padded.size() * 2);
	for (size_t i = 0; i < padded.size(); i += 8) {
		unsigned char out[8];
		BF_ecb_encrypt(reinterpret_cast<const unsigned char*>(padded.data()) + i, out, fKey.get(),
		               BF_ENCRYPT);
		AppendHex(hex, out, sizeof(out));
	}
	return hex;
}

bool Blowfish::DecryptHex(const std::string& hex, std::string& text) const
{
	text.clear();
	if (hex.size() % 2 != 0)
		return false;
	std::string bytes;
	bytes.reserve(hex.size() / 2 + 8);
	for (size_t i = 0; i < hex.size(); i += 2) {
		int high = HexDigitValue(hex[i]), low = HexDigitValue(hex[i + 1]);
		if (high < 0 || low < 0)
			return false;
		bytes += char((high << 4) | low);
	}
	bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
	for (size_t i = 0; i < bytes.size(); i += 8) {
		unsigned char* block = reinterpret_cast<unsigned char*>(bytes.data()) + i;
		// OpenSSL allows the output block to be the input block.
		BF_ecb_encrypt(block, block, fKey.get(), BF_DECRYPT);
	}
	while (!bytes.empty() && bytes.back() == '\0')
		bytes.pop_back();
	text = std::move(bytes);
	return true;
}

} // namespace devservice
