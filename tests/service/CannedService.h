#pragma once

// A stand-in for the radio service with scripted replies, for checking exactly what the
// client sends and what it makes of odd replies. Each request is logged with its method,
// path and body (deciphered with the request key unless it is the partner login); the
// reply is the one set for its method, or {"stat":"ok"}.

#include "PartnerProfile.h"
#include "TestTlsServer.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CannedService
{
public:
	struct Request
	{
		std::string method;
		std::string path;
		std::string body;
	};

	explicit CannedService(const std::string& caPath);

	void SetReply(const std::string& method, const std::string& body);
	std::vector<Request> Requests();
	void ClearRequests();
	void Stop() { fServer->Stop(); }

	// A complete profile for this service; responseKey enciphers the sync times.
	PartnerProfile Profile() const;
	// A partner login reply whose "syncTime" deciphers to `clearSyncTime`.
	std::string PartnerReply(
	    const std::string& clearSyncTime,
	    const std::string& extra = ",\"partnerId\":\"P1\",\"partnerAuthToken\":\"PAT\"") const;

	static constexpr const char* kRequestKey = "R3qu3stK3y!";
	static constexpr const char* kResponseKey = "R3sp0ns3K3y";

private:
	void _Handle(TestTlsServer& server);

	std::unique_ptr<TestTlsServer> fServer;
	std::mutex fLock;
	std::map<std::string, std::string> fReplies;
	std::vector<Request> fRequests;
};
