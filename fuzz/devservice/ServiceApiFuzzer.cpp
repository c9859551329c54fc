// The JSON interface over arbitrary requests: the first line of the input is the request
// target, the rest the body. A body is sent once as it is and once enciphered, so that
// the checks behind the cipher are reached too. Nothing may crash, and every reply must be
// a JSON object with a "stat".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "Blowfish.h"
#include "HttpRequest.h"
#include "ServiceApi.h"

namespace {

devservice::Options FuzzProfile()
{
	devservice::Options options;
	options.partnerPassword = "0123456789abcdef0123456789abcdef";
	options.requestKey = "requestkey1";
	options.responseKey = "responsekey";
	return options;
}

void Check(devservice::ServiceApi& api, const std::string& target, const std::string& body)
{
	devservice::HttpRequest request;
	if (!request.ParseHead("POST " + target + " HTTP/1.1"))
		return;
	request.body = body;
	devservice::LoggedRequest log;
	const std::string reply = api.Handle(request, devservice::Fault::None, "", log);
	const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
	if (parsed.is_discarded() || !parsed.contains("stat"))
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// A fresh service per input: sessions must not pile up across runs.
	devservice::ServiceApi api(FuzzProfile(), {"https://localhost:1", "http://127.0.0.1:2"});
	static const devservice::Blowfish cipher("requestkey1");
	const std::string input((const char*)data, size);
	const size_t newline = input.find('\n');
	const std::string target = input.substr(0, newline);
	const std::string body = newline == std::string::npos ? "" : input.substr(newline + 1);
	Check(api, target, body);
	Check(api, target, cipher.EncryptToHex(body));
	return 0;
}
