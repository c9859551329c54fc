#include "Blowfish.h"

#include <cstring>
#include <utility>

#include "BlowfishTables.h"

namespace devservice {

namespace {

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

uint32_t ReadBig(const unsigned char* p)
{
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WriteBig(uint32_t v, unsigned char* p)
{
	p[0] = v >> 24;
	p[1] = v >> 16;
	p[2] = v >> 8;
	p[3] = v;
}

} // namespace

Blowfish::Blowfish(const std::string& key)
{
	memcpy(fP, kBlowfishInitialP, sizeof(fP));
	memcpy(fS, kBlowfishInitialS, sizeof(fS));
	const std::string k = key.empty() ? std::string(1, '\0') : key;
	const size_t n = k.size();
	for (size_t i = 0; i < 18; i++) {
		uint32_t word = 0;
		for (size_t j = 0; j < 4; j++)
			word = (word << 8) | (unsigned char)k[(4 * i + j) % n];
		fP[i] ^= word;
	}
	uint32_t left = 0, right = 0;
	for (size_t i = 0; i < 18; i += 2) {
		EncryptBlock(left, right);
		fP[i] = left;
		fP[i + 1] = right;
	}
	for (size_t i = 0; i < 1024; i += 2) {
		EncryptBlock(left, right);
		fS[i] = left;
		fS[i + 1] = right;
	}
}

uint32_t Blowfish::_F(uint32_t x) const
{
	return ((fS[x >> 24] + fS[256 + ((x >> 16) & 0xff)]) ^ fS[512 + ((x >> 8) & 0xff)]) +
	       fS[768 + (x & 0xff)];
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const
{
	uint32_t l = left, r = right;
	for (int i = 0; i < 16; i++) {
		l ^= fP[i];
		r ^= _F(l);
		std::swap(l, r);
	}
	std::swap(l, r);
	r ^= fP[16];
	l ^= fP[17];
	left = l;
	right = r;
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const
{
	uint32_t l = left, r = right;
	for (int i = 17; i > 1; i--) {
		l ^= fP[i];
		r ^= _F(l);
		std::swap(l, r);
	}
	std::swap(l, r);
	r ^= fP[1];
	l ^= fP[0];
	left = l;
	right = r;
}

std::string Blowfish::EncryptToHex(const std::string& text) const
{
	static const char kDigits[] = "0123456789abcdef";
	std::string padded = text;
	padded.resize((padded.size() + 7) / 8 * 8, '\0');
	std::string hex;
	hex.reserve(padded.size() * 2);
	for (size_t i = 0; i < padded.size(); i += 8) {
		const unsigned char* block = (const unsigned char*)padded.data() + i;
		uint32_t words[2] = {ReadBig(block), ReadBig(block + 4)};
		EncryptBlock(words[0], words[1]);
		for (uint32_t w : words) {
			for (int shift = 28; shift >= 0; shift -= 4)
				hex += kDigits[(w >> shift) & 0xf];
		}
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
		int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
		if (high < 0 || low < 0)
			return false;
		bytes += char((high << 4) | low);
	}
	bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
	for (size_t i = 0; i < bytes.size(); i += 8) {
		unsigned char* block = (unsigned char*)bytes.data() + i;
		uint32_t left = ReadBig(block), right = ReadBig(block + 4);
		DecryptBlock(left, right);
		WriteBig(left, block);
		WriteBig(right, block + 4);
	}
	while (!bytes.empty() && bytes.back() == '\0')
		bytes.pop_back();
	text = std::move(bytes);
	return true;
}

} // namespace devservice
