/*
 * Checks the block cipher at two levels: raw pairs of 32-bit halves against known vectors, then
 * whole texts turned to hex and back. FromHex builds the binary keys for the block vectors, while
 * the text tests pass their keys as plain strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "Blowfish.h"

namespace {

using devservice::Blowfish;

std::string FromHex(const std::string& hex)
{
	std::string bytes;
	// Stopping at i + 1 keeps substr on full pairs, so 16 digits give 8 key bytes and a trailing
	// odd digit is dropped.
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
	return bytes;
}

TEST(BlowfishTest, ReproducesPublishedVectors)
{
	struct Case
	{
		const char* key;
		uint32_t plain[2];
		uint32_t cipher[2];
	};
	const Case cases[] = {
	    {"0000000000000000", {0x00000000, 0x00000000}, {0x4EF99745, 0x6198DD78}},
	    {"FFFFFFFFFFFFFFFF", {0xFFFFFFFF, 0xFFFFFFFF}, {0x51866FD5, 0xB85ECB8A}},
	    {"3000000000000000", {0x10000000, 0x00000001}, {0x7D856F9A, 0x613063F2}},
	    {"0123456789ABCDEF", {0x11111111, 0x11111111}, {0x61F9C380, 0x2281B096}},
	    {"FEDCBA9876543210", {0x01234567, 0x89ABCDEF}, {0x0ACEAB0F, 0xC6A0A28D}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.key);
		Blowfish cipher(FromHex(c.key));
		uint32_t left = c.plain[0], right = c.plain[1];
		cipher.EncryptBlock(left, right);
		EXPECT_EQ(left, c.cipher[0]);
		EXPECT_EQ(right, c.cipher[1]);
		cipher.DecryptBlock(left, right);
		EXPECT_EQ(left, c.plain[0]);
		EXPECT_EQ(right, c.plain[1]);
	}
}

TEST(BlowfishTest, HexTextsWithATextKey)
{
	// Checked against another implementation: an 11-byte key as the profiles carry.
	Blowfish cipher("R=U!LH$O2B#");
	EXPECT_EQ(cipher.EncryptToHex("hello wrenfold"), "7b31647fb4af42fbed27acbc4b65ba53");
	std::string text;
	ASSERT_TRUE(cipher.DecryptHex("7B31647FB4AF42FBED27ACBC4B65BA53", text));
	EXPECT_EQ(text, "hello wrenfold");
	EXPECT_EQ(cipher.EncryptToHex(""), "");
	// Text is filled up to whole 8-byte blocks: 9 bytes take two blocks, 16 bytes, hence 32 hex
	// digits.
	EXPECT_EQ(cipher.EncryptToHex(std::string(9, 'x')).size(), 32u);
}

TEST(BlowfishTest, RefusesTextThatIsNotHex)
{
	Blowfish cipher("key");
	std::string text = "left over";
	// The first has an odd length; the other two have 16 characters but hold a 'g' and a space, so
	// length alone cannot refuse them.
	for (const char* bad : {"abc", "7b31647fb4af42fg", "7b31 47fb4af42fb"}) {
		EXPECT_FALSE(cipher.DecryptHex(bad, text)) << bad;
		EXPECT_TRUE(text.empty());
	}
}

} // namespace
