#pragma once

// Blowfish in ECB mode with big-endian block halves, as the service speaks it: request
// bodies arrive as lowercase hex of the enciphered JSON, and the partner login's sync time
// goes out the same way. The cipher is OpenSSL's, not the client's, so that the service stays
// an independent peer of the client.
//
// A keyed object is read-only after construction; any thread may use it. An empty key is
// treated as the single byte 0 (the key schedule needs at least one byte).

#include <cstdint>
#include <memory>
#include <string>

// OpenSSL's key schedule, kept out of this header so that its deprecation stays in one file.
struct bf_key_st;

namespace devservice {

class Blowfish
{
public:
	explicit Blowfish(const std::string& key);
	~Blowfish();

	void EncryptBlock(uint32_t& left, uint32_t& right) const;
	void DecryptBlock(uint32_t& left, uint32_t& right) const;

	// Zero-pads to a multiple of 8 bytes, enciphers, returns lowercase hex.
	std::string EncryptToHex(const std::string& text) const;
	// Strict: false for an odd length or a character that is not a hex digit. The result
	// has its trailing zero bytes removed.
	bool DecryptHex(const std::string& hex, std::string& text) const;

private:
	std::unique_ptr<bf_key_st> fKey;
};

} // namespace devservice
