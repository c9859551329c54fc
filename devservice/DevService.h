#pragma once

// The development service: a local stand-in for the radio service's JSON interface
// (version 5) over verified TLS, plus media and cover art over HTTP and HTTPS.
// It binds to 127.0.0.1 only. Tests link it as a library and start one per fixture;
// the wrenfold-devservice executable wraps it for the demo.
//
// Threads: Start() spawns the accept threads; every other method may be called from
// any thread while it runs. Stop() (also run by the destructor) joins them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devservice {

enum class CertKind {
	Good,        // chains to the CA written to caPemPath, valid for "localhost"
	SelfSigned,  // a self-signed leaf that chains to nothing trusted
	WrongHost,   // signed by the CA, but for another host name
	Expired,     // signed by the CA, for "localhost", but out of date
};

// A fault the next matching request(s) get instead of a normal reply.
enum class Fault {
	None,
	RefusePartnerLogin,  // auth.partnerLogin answers stat "fail"
	RefuseUserLogin,     // auth.userLogin answers stat "fail" with faultMessage
	Chunked,             // the reply goes out with Transfer-Encoding: chunked
	CutOff,              // the connection closes half-way through the reply
	Stall,               // the reply's headers go out, then nothing until Stop()
	NoCertificate,       // (TLS) the handshake offers an anonymous suite only
};

// A fault to inject: see DevService::InjectFault. count < 0: every matching request.
struct FaultRule {
	Fault fault = Fault::None;
	std::string method;
	int count = 1;
	std::string message = "Invalid username or password.";
};

struct Account {
	std::string username;
	std::string password;
};

struct Options {
	uint16_t httpsPort = 0;  // 0: a free port
	uint16_t httpPort = 0;   // 0: a free port; media and art only
	CertKind cert = CertKind::Good;
	std::string caPemPath;   // where the CA certificate is written (required)
	int64_t clockOffset = 0; // the service clock runs this many seconds ahead of time()
	int64_t syncTolerance = 300;  // seconds a request's syncTime may differ from the service clock
	double trackSeconds = 2.0;    // length of the synthesised tracks
	std::vector<Account> accounts = {{"demo@wrenfold.test", "demo"}};
	// Partner profile the service accepts. Empty values are filled with fresh random
	// ones at Start(); read them back with Profile().
	std::string partnerUser = "android";
	std::string partnerPassword;
	std::string deviceModel = "android-generic";
	std::string requestKey;   // 11 characters
	std::string responseKey;  // 11 characters
	std::vector<FaultRule> faults;  // in force from Start(), as if injected then
};

struct LoggedRequest {
	std::string method;       // e.g. "auth.userLogin", or "GET" for media
	std::string path;         // the full request path with its query
	std::string partnerId, userId, authToken;  // the path's parameters as received
	std::string body;         // the deciphered body (partner login: the clear body)
	bool accepted = false;    // the service answered stat "ok"
};

class DevService {
public:
	explicit DevService(Options options);
	~DevService();
	DevService(const DevService&) = delete;
	DevService& operator=(const DevService&) = delete;

	bool Start();  // false when a port cannot be bound or the certificates fail
	void Stop();

	uint16_t HttpsPort() const;
	uint16_t HttpPort() const;
	std::string Host() const;  // "localhost:<https port>", as the client's serviceHost
	const Options& Profile() const;  // the options with the generated secrets filled in

	// The next `count` requests (for the JSON methods: of `method`, or any when empty)
	// get `fault`. faultMessage is the "message" of a refused user login.
	// A fault only applies where it makes sense: the refusals to their login method,
	// NoCertificate to the next TLS handshakes (method ignored), the reply faults to JSON
	// replies (method: the JSON method) and to media ("GET", or empty for any). Faults are
	// taken in the order injected; count < 0 keeps the fault for every matching request.
	void InjectFault(Fault fault, const std::string& method = "", int count = 1,
		const std::string& faultMessage = "Invalid username or password.");
	void ClearFaults();

	std::vector<LoggedRequest> Requests() const;
	void ClearRequests();

	// Writes the partner profile ("key=value" lines) that lets the client reach this
	// service. The file is created readable by the user only.
	bool WriteProfile(const std::string& path) const;

private:
	struct Impl;
	std::unique_ptr<Impl> fImpl;
};

}  // namespace devservice
