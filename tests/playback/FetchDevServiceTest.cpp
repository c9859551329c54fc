#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include "DevService.h"
#include "Fetch.h"
#include "NetConnection.h"

namespace {

using devservice::CertKind;
using devservice::DevService;
using devservice::Fault;

std::string Text(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

// A development service per test, trusted through SSL_CERT_FILE.
class FetchDevService : public testing::Test
{
protected:
	void TearDown() override
	{
		fService.reset();
		NetConnection::SetDefaultTimeouts(NetConnection::kDefaultConnectTimeoutMs,
		                                  NetConnection::kDefaultIoTimeoutMs);
		if (!fScratch.empty()) {
			unlink((fScratch + "/ca.pem").c_str());
			rmdir(fScratch.c_str());
		}
	}

	DevService& Start(CertKind cert = CertKind::Good)
	{
		char pattern[] = "/tmp/wrenfold-fetch.XXXXXX";
		fScratch = mkdtemp(pattern);
		devservice::Options options;
		options.caPemPath = fScratch + "/ca.pem";
		options.cert = cert;
		fService = std::make_unique<DevService>(options);
		EXPECT_TRUE(fService->Start());
		setenv("SSL_CERT_FILE", options.caPemPath.c_str(), 1);
		return *fService;
	}

	std::string Url(bool tls, const std::string& path) const
	{
		return tls ? "https://localhost:" + std::to_string(fService->HttpsPort()) + path
		           : "http://localhost:" + std::to_string(fService->HttpPort()) + path;
	}

	std::unique_ptr<DevService> fService;
	std::string fScratch;
};

const char kMissing[] = "No such resource.\n";

TEST_F(FetchDevService, RepliesOverHttpAndVerifiedHttps)
{
	DevService& service = Start();
	NetConnection::SetDefaultTimeouts(5000, 1000);
	struct Case
	{
		const char* name;
		Fault fault;
		std::string body;
	} cases[] = {
	    {"404 keeps its body", Fault::None, kMissing},
	    {"chunked", Fault::Chunked, kMissing},
	    {"cut off half-way", Fault::CutOff, std::string(kMissing).substr(0, 9)},
	    {"stalled", Fault::Stall, ""},
	};
	for (bool tls : {false, true}) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(tls ? "https: " : "http: ") + c.name);
			if (c.fault != Fault::None)
				service.InjectFault(c.fault, "GET");
			testing::internal::CaptureStderr();
			EXPECT_EQ(Text(Fetch(Url(tls, "/no/such/track.mp3"))), c.body);
			testing::internal::GetCapturedStderr();
		}
	}
}

TEST_F(FetchDevService, UntrustedPeersFail)
{
	struct Case
	{
		const char* name;
		CertKind cert;
	} cases[] = {
	    {"self-signed", CertKind::SelfSigned},
	    {"for another host", CertKind::WrongHost},
	    {"expired", CertKind::Expired},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.cert);
		testing::internal::CaptureStderr();
		EXPECT_TRUE(Fetch(Url(true, "/x.mp3")).empty());
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		TearDown();
	}
	DevService& service = Start();
	service.InjectFault(Fault::NoCertificate);
	EXPECT_TRUE(Fetch(Url(true, "/x.mp3")).empty());
	EXPECT_EQ(Text(Fetch(Url(true, "/x.mp3"))), kMissing);
}

} // namespace
