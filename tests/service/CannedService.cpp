/*
 * Runs a TLS test server that logs the requests it can parse and answers with the reply scripted
 * for their method. _Handle takes one request from raw text to logged entry to response, while
 * tests script replies and read the log through the public methods. fReplies and fRequests are
 * shared between the two sides, and fLock guards them.
 */
#include "CannedService.h"

#include "Blowfish.h"

CannedService::CannedService(const std::string& caPath)
{
	fServer = std::make_unique<TestTlsServer>(TestTlsServer::Options{},
	                                          [this](TestTlsServer& server) { _Handle(server); });
	fServer->Start(caPath);
}

void CannedService::SetReply(const std::string& method, const std::string& body)
{
	std::lock_guard<std::mutex> lock(fLock);
	fReplies[method] = body;
}

std::vector<CannedService::Request> CannedService::Requests()
{
	// Hands out a copy made under the lock, so the caller can walk through it while further
	// requests are logged.
	std::lock_guard<std::mutex> lock(fLock);
	return fRequests;
}

void CannedService::ClearRequests()
{
	std::lock_guard<std::mutex> lock(fLock);
	fRequests.clear();
}

PartnerProfile CannedService::Profile() const
{
	PartnerProfile profile;
	profile.partnerPassword = "0123456789abcdef0123456789abcdef";
	profile.requestKey = kRequestKey;
	profile.responseKey = kResponseKey;
	profile.serviceHost = "localhost:" + std::to_string(fServer->Port());
	return profile;
}

std::string CannedService::PartnerReply(const std::string& clearSyncTime,
                                        const std::string& extra) const
{
	// `extra` is pasted in right after the closing quote of syncTime, so a non-empty value must
	// bring its own leading comma.
	return "{\"stat\":\"ok\",\"result\":{\"syncTime\":\"" +
	       Blowfish(kResponseKey).EncryptToHex(clearSyncTime) + "\"" + extra + "}}";
}

void CannedService::_Handle(TestTlsServer& server)
{
	std::string raw = server.Receive();
	Request request;
	size_t space = raw.find(' ');
	size_t end = raw.find(' ', space + 1);
	// A request line has two spaces, around the path. Without them the request is neither logged
	// nor answered. If the first search fails, space + 1 wraps to 0, which does no harm because
	// this check rejects the request anyway.
	if (space == std::string::npos || end == std::string::npos)
		return;
	request.path = raw.substr(space + 1, end - space - 1);
	// "method=" is 7 characters long. When no '&' follows, the count computed from npos is still
	// huge, and substr cuts it at the end of the path.
	size_t method = request.path.find("method=");
	if (method != std::string::npos)
		request.method =
		    request.path.substr(method + 7, request.path.find('&', method) - method - 7);
	size_t blank = raw.find("\r\n\r\n");
	request.body = blank == std::string::npos ? "" : raw.substr(blank + 4);
	if (request.method != "auth.partnerLogin")
		request.body = Blowfish(kRequestKey).DecryptHex(request.body);

	std::string reply = "{\"stat\":\"ok\"}";
	{
		// Logging comes before sending, so a client that has its reply will find the request in
		// Requests().
		std::lock_guard<std::mutex> lock(fLock);
		fRequests.push_back(request);
		auto found = fReplies.find(request.method);
		if (found != fReplies.end())
			reply = found->second;
	}
	server.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
	            std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
}
