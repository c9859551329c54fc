// EncryptToHex of a typical request body, key schedule included, against OpenSSL's
// low-level Blowfish (BF_set_key + BF_ecb_encrypt, which needs no provider) doing the same
// work: the same zero padding, big-endian blocks and lowercase hex output.

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Blowfish.h"

namespace {

const std::string kKey = "R3qu3stK3y!";

std::string Body()
{
	std::string body = R"({"stationToken":"4189612342881272331","userAuthToken":")";
	// Filler is added past 240 characters and cut back to exactly 240. The closing part is 60
	// long, which makes 300, so the last resize changes nothing.
	while (body.size() < 300 - 60)
		body += "XXBcqk6b9O1fq9nK8qGfW3rF4Y";
	body.resize(300 - 60);
	body += R"(","syncTime":1700000000,"additionalAudioUrl":"HTTP_128_MP3"})";
	body.resize(300, ' ');
	return body;
}

void BM_EncryptToHex(benchmark::State& state)
{
	std::string body = Body();
	for (auto _ : state) {
		// The object is built inside the loop so that the key schedule is timed, as BF_set_key is
		// in the peer.
		std::string hex = Blowfish(kKey).EncryptToHex(body);
		benchmark::DoNotOptimize(hex.data());
	}
	state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_EncryptToHex);

void BM_OpenSslPeer(benchmark::State& state)
{
	static const char kHex[] = "0123456789abcdef";
	std::string body = Body();
	for (auto _ : state) {
		BF_KEY key;
		BF_set_key(&key, static_cast<int>(kKey.size()),
		           reinterpret_cast<const unsigned char*>(kKey.data()));
		// Rounds up to whole blocks: 300 bytes need 38, which become 608 hex digits.
		size_t blocks = (body.size() + 7) / 8;
		std::string hex(blocks * 16, '\0');
		for (size_t b = 0; b < blocks; b++) {
			// Zeroed for each block, so the last one, with only 300 - 296 = 4 bytes of text, ends
			// in four zero bytes.
			unsigned char in[8] = {}, out[8];
			size_t count = body.size() - b * 8 < 8 ? body.size() - b * 8 : 8;
			memcpy(in, body.data() + b * 8, count);
			BF_ecb_encrypt(in, out, &key, BF_ENCRYPT);
			for (int i = 0; i < 8; i++) {
				hex[b * 16 + i * 2] = kHex[out[i] >> 4];
				hex[b * 16 + i * 2 + 1] = kHex[out[i] & 0xf];
			}
		}
		benchmark::DoNotOptimize(hex.data());
	}
	// Counts the 300 input bytes, not the hex, as the other benchmark does.
	state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_OpenSslPeer);

} // namespace

BENCHMARK_MAIN();
