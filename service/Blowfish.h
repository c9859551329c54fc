#pragma once

// The Blowfish block cipher (64-bit blocks, 16 rounds) in electronic codebook mode with
// big-endian halves, as the service uses it for request bodies and the partner login's
// sync time. An object is keyed once by its constructor and never written afterwards, so
// a keyed object may be shared by threads; it is small enough (about 4 KB) for the stack.
//
// Keys are byte strings; only their first 72 bytes take part. A key of zero bytes has no
// key schedule: the object stays unkeyed, InitCheck() is false and both text operations
// return an empty text instead of reading a key that is not there.

#include <cstdint>
#include <string>
#include <string_view>

class Blowfish
{
public:
	explicit Blowfish(std::string_view key);

	bool InitCheck() const { return fKeyed; }

	// Zero bytes are appended up to a multiple of 8, then every block is enciphered and
	// written as 16 lowercase hex digits. An empty text gives an empty text.
	std::string EncryptToHex(std::string_view text) const;
	// Pairs of hex digits (either case; other characters are not rejected, an odd last one
	// is ignored) become bytes, zero-extended to a multiple of 8, deciphered, and stripped
	// of trailing zero bytes.
	std::string DecryptHex(std::string_view hex) const;

	void EncryptBlock(uint32_t& left, uint32_t& right) const;
	void DecryptBlock(uint32_t& left, uint32_t& right) const;

private:
	uint32_t _F(uint32_t x) const;

	uint32_t P[18];
	uint32_t S[1024];
	bool fKeyed;
};
