/*
 * Checks the cipher class through known single-block answers, padding and its removal, lenient hex
 * reading and key handling. The vector test takes each table row through both the string interface
 * and the block interface, so the two must agree on the same expected hex. The later tests mostly
 * compare the cipher's outputs with one another, which fixes relations such as "these keys act
 * alike" rather than literal ciphertext. FromHex and Lower bridge the table's upper-case digits
 * and the raw bytes and lower-case digits that the string interface works with.
 */
#include "Blowfish.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string FromHex(const std::string& hex)
{
	std::string bytes;
	// Needs a full pair of digits, so "4EF" gives just the byte 0x4E. Writing i + 1 < size rather
	// than i < size - 1 keeps the unsigned arithmetic from wrapping on an empty string. std::stoi
	// throws if a pair does not start with a number.
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
	return bytes;
}

std::string Lower(std::string text)
{
	// tolower is undefined for negative values other than EOF, hence the detour through unsigned
	// char.
	for (char& c : text)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return text;
}

// Eric Young's ECB test set: key, clear block, enciphered block.
struct Vector
{
	const char* key;
	const char* clear;
	const char* cipher;
};
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(BlowfishTest, ReproducesThePublishedVectors)
{
	for (const Vector& v : kVectors) {
		SCOPED_TRACE(std::string(v.key) + " " + v.clear);
		Blowfish cipher(FromHex(v.key));
		ASSERT_TRUE(cipher.InitCheck());
		std::string clear = FromHex(v.clear);
		EXPECT_EQ(cipher.EncryptToHex(clear), Lower(v.cipher));

		// The count of 8 cuts off the first half: 0123456789ABCDEF becomes 0x01234567 and
		// 0x89ABCDEF. stoul is needed because a half such as FFFFFFFF does not fit the int that
		// stoi returns.
		uint32_t left = std::stoul(std::string(v.clear, 8), nullptr, 16);
		uint32_t right = std::stoul(std::string(v.clear + 8), nullptr, 16);
		// Both halves are changed in place, so the DecryptBlock call further down starts from the
		// enciphered values and must lead back to the clear ones.
		cipher.EncryptBlock(left, right);
		// Sixteen digits and the terminating zero.
		char written[17];
		snprintf(written, sizeof(written), "%08X%08X", left, right);
		EXPECT_STREQ(written, v.cipher);
		cipher.DecryptBlock(left, right);
		snprintf(written, sizeof(written), "%08X%08X", left, right);
		EXPECT_STREQ(written, v.clear);
	}
}

TEST(BlowfishTest, PadsTextToWholeBlocks)
{
	Blowfish cipher("abcdefghijk");
	struct Case
	{
		// A length is rounded up to a multiple of 8 and each byte takes two digits: 300 bytes grow
		// to 304, which is 608 digits. Length 0 makes no block at all, and 8 does not gain an
		// extra one.
		size_t length;
		size_t hexDigits;
	} cases[] = {{0, 0}, {1, 16}, {7, 16}, {8, 16}, {9, 32}, {16, 32}, {300, 608}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.length);
		std::string text(c.length, 'x');
		std::string hex = cipher.EncryptToHex(text);
		EXPECT_EQ(hex.size(), c.hexDigits);
		EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
		// The text ends in 'x', so dropping trailing zeros removes the padding and nothing else.
		EXPECT_EQ(cipher.DecryptHex(hex), text);
	}
	// The zero extension is a block of the clear text: 9 bytes encipher as their first
	// block followed by the ninth byte and seven zeros.
	EXPECT_EQ(cipher.EncryptToHex("123456789"),
	          cipher.EncryptToHex("12345678") +
	              cipher.EncryptToHex(std::string("9\0\0\0\0\0\0\0", 8)));
}

// Padding carries no length, so zeros that belonged to the text cannot be told from added ones:
// "abc" with two zeros is padded with three more, and all five go.
TEST(BlowfishTest, DecipheringDropsTrailingZeroBytes)
{
	Blowfish cipher("abcdefghijk");
	struct Case
	{
		// The rows pass explicit lengths, since a string built from a plain literal would stop at
		// its first zero byte.
		std::string clear;
		std::string expected;
	} cases[] = {
	    {std::string("abc\0\0", 5), "abc"},
	    {std::string("12345678\0", 9), "12345678"},
	    {std::string("a\0b", 3), std::string("a\0b", 3)}, // inner zeros stay
	    {std::string(8, '\0'), ""},
	};
	for (const Case& c : cases)
		EXPECT_EQ(cipher.DecryptHex(cipher.EncryptToHex(c.clear)), c.expected);
}

TEST(BlowfishTest, ReadsHexLeniently)
{
	Blowfish cipher("abcdefghijk");
	std::string hex = cipher.EncryptToHex("sync1234");
	ASSERT_EQ(hex.size(), 16u);
	std::string upper = hex;
	for (char& c : upper)
		c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
	// In the third row g counts as the digit after f, that is 16, so "gg" gives 16 * 16 + 16 =
	// 272. Its low byte is 16, the same as for "10".
	struct Case
	{
		const char* name;
		std::string a, b; // must decipher alike
	} cases[] = {
	    {"upper-case digits", upper, hex},
	    {"odd last digit ignored", hex + "f", hex},
	    {"out-of-range digits go through the same arithmetic", "gg" + hex.substr(2),
	     "10" + hex.substr(2)},
	    {"one character is no byte", "a", ""},
	    {"empty", "", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(cipher.DecryptHex(c.a), cipher.DecryptHex(c.b));
	}
	// The table compares two results with each other and would also pass if both were wrong in the
	// same way; these checks fix the actual text.
	EXPECT_EQ(cipher.DecryptHex(upper), "sync1234");
	EXPECT_EQ(cipher.DecryptHex("a"), "");
}

TEST(BlowfishTest, KeyBytesAreUsedCyclicallyUpToSeventyTwo)
{
	std::string longKey;
	// Twenty-four copies of the three-byte key make exactly 72 bytes, which fills Blowfish's
	// eighteen 32-bit subkeys once. A key whose length does not divide 72 would overshoot, and the
	// assertion below would stop the test.
	while (longKey.size() < 72)
		longKey += "key";
	ASSERT_EQ(longKey.size(), 72u);
	const std::string text = "the same request body";
	std::string expected = Blowfish(longKey).EncryptToHex(text);
	EXPECT_EQ(Blowfish("key").EncryptToHex(text), expected);
	EXPECT_EQ(Blowfish(longKey + "ignored beyond 72").EncryptToHex(text), expected);
	// Guards the equalities above, which a cipher that ignored its key would pass as well.
	EXPECT_NE(Blowfish("kez").EncryptToHex(text), expected);
	// Key bytes are unsigned: a high byte must not sign-extend into its neighbours.
	EXPECT_NE(Blowfish("\xff\x01").EncryptToHex(text), Blowfish("\xff\xff").EncryptToHex(text));
	EXPECT_EQ(Blowfish("\xff\x01").DecryptHex(Blowfish("\xff\x01").EncryptToHex(text)), text);
}

TEST(BlowfishTest, EmptyKeyIsRefused)
{
	Blowfish cipher("");
	EXPECT_FALSE(cipher.InitCheck());
	// After a refused key both directions return an empty string instead of working with an
	// unprepared state.
	EXPECT_EQ(cipher.EncryptToHex("body"), "");
	EXPECT_EQ(cipher.DecryptHex("0123456789abcdef"), "");
	EXPECT_TRUE(Blowfish(std::string(1, '\0')).InitCheck()); // one zero byte is a key
}

} // namespace
