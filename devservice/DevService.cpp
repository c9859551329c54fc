/*
 * Runs two loopback listeners, one TLS and one plain, each with its own accept thread that hands
 * every accepted socket to a worker thread. A worker reads one request, gets its reply from the
 * JSON interface or the media library, logs it, sends it and closes. Injected faults wait in a
 * shared queue; workers take them before the handshake and again once the request is known. One
 * mutex guards the faults and the log, another the worker list. Stopping joins the accept threads
 * first, then the workers, and only then frees what they used.
 */
#include "DevService.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Certificates.h"
#include "Connection.h"
#include "HttpRequest.h"
#include "MediaLibrary.h"
#include "Reply.h"
#include "ServiceApi.h"

namespace devservice {

namespace {

constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 1024 * 1024;
constexpr size_t kMaxConnections = 64;
// Also bounds how long an accept loop takes to notice the stop flag while it has nothing to do.
constexpr int kAcceptSliceMs = 50;

// Each character takes its own random byte for lengths up to 64; the callers ask for 32 and 11.
std::string RandomText(size_t length)
{
	static const char kAlphabet[] =
	    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
	std::string text(length, 'x');
	unsigned char bytes[64];
	RAND_bytes(bytes, sizeof(bytes));
	for (size_t i = 0; i < length; i++)
		text[i] = kAlphabet[bytes[i % sizeof(bytes)] % 62];
	return text;
}

// Returns the listening socket, or -1 with nothing left open. Port 0 lets the kernel choose, so
// the port actually bound is read back with getsockname into boundPort.
int Listen(uint16_t port, uint16_t& boundPort)
{
	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	const int yes = 1;
	// Lets a restarted service bind a fixed port again while old connections linger in TIME_WAIT.
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(port);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (bind(fd, (sockaddr*)&address, sizeof(address)) != 0 || listen(fd, 64) != 0 ||
	    getsockname(fd, (sockaddr*)&address, &length) != 0) {
		close(fd);
		return -1;
	}
	boundPort = ntohs(address.sin_port);
	return fd;
}

const char* Reason(int status)
{
	struct Phrase
	{
		int status;
		const char* text;
	};
	static const Phrase kPhrases[] = {{200, "OK"},
	                                  {301, "Moved Permanently"},
	                                  {302, "Found"},
	                                  {303, "See Other"},
	                                  {307, "Temporary Redirect"},
	                                  {308, "Permanent Redirect"},
	                                  {400, "Bad Request"},
	                                  {404, "Not Found"},
	                                  {405, "Method Not Allowed"},
	                                  {413, "Content Too Large"},
	                                  {431, "Request Header Fields Too Large"},
	                                  {501, "Not Implemented"}};
	for (const Phrase& phrase : kPhrases) {
		if (phrase.status == status)
			return phrase.text;
	}
	return "Error";
}

// Tells the faults that change how or when a reply is sent from those that change the handshake or
// the JSON content. Only these apply to media requests as well.
bool IsReplyFault(Fault fault)
{
	return fault == Fault::Chunked || fault == Fault::CutOff || fault == Fault::Stall ||
	       fault == Fault::Slow;
}

} // namespace

struct DevService::Impl
{
	// The thread sets done as its last act, so that an accept loop can join it without waiting for
	// a connection that is still busy.
	struct Worker
	{
		std::thread thread;
		std::atomic<bool> done{false};
	};

	explicit Impl(Options options) : options(std::move(options)) {}

	void AcceptLoop(int fd, bool tls);
	void Serve(int fd, bool tls);
	FaultRule TakeFault(const std::string& method, bool (*applies)(Fault, const std::string&));
	void Log(LoggedRequest entry);
	void SendReply(Connection& connection, const Reply& reply, Fault fault);

	Options options;
	bool running = false;
	std::unique_ptr<Certificates> certificates;
	SSL_CTX* tlsContext = nullptr;
	SSL_CTX* anonymousContext = nullptr;
	int httpsFd = -1;
	int httpFd = -1;
	uint16_t httpsPort = 0;
	uint16_t httpPort = 0;
	std::atomic<bool> stopping{false};
	std::thread httpsThread;
	std::thread httpThread;
	std::unique_ptr<ServiceApi> api;
	std::unique_ptr<MediaLibrary> media;

	// Both accept loops add to and reap the same list, so the connection limit covers the two
	// listeners together.
	std::mutex workersLock;
	// A list, because each thread keeps a reference to its own element, which must survive the
	// adding and erasing of others.
	std::list<Worker> workers;

	mutable std::mutex lock; // faults and log
	std::vector<FaultRule> faults;
	std::vector<LoggedRequest> log;
};

// Returns a copy of the first rule, in injection order, that passes the caller's filter and names
// this method or none; without a match the fault is None. A rule with count 2 is left with 1, then
// erased at its second use, while a negative count is never lowered.
FaultRule DevService::Impl::TakeFault(const std::string& method,
                                      bool (*applies)(Fault, const std::string&))
{
	std::lock_guard guard(lock);
	for (auto rule = faults.begin(); rule != faults.end(); ++rule) {
		if (!applies(rule->fault, method))
			continue;
		// The handshake comes before any request is read, so there is no method to compare for
		// NoCertificate.
		if (rule->fault != Fault::NoCertificate && !rule->method.empty() && rule->method != method)
			continue;
		// Copied first, since erasing the rule below would leave the iterator dangling.
		FaultRule taken = *rule;
		if (rule->count > 0 && --rule->count == 0)
			faults.erase(rule);
		return taken;
	}
	return FaultRule{Fault::None, "", 0, ""};
}

void DevService::Impl::Log(LoggedRequest entry)
{
	std::lock_guard guard(lock);
	log.push_back(std::move(entry));
}

// Each round reaps finished workers, checks the limit, then waits one short slice for a client.
// Both waits are short so that the stop flag is seen soon.
void DevService::Impl::AcceptLoop(int listenFd, bool tls)
{
	while (!stopping.load()) {
		bool full;
		{
			// Join the connections that have finished.
			std::lock_guard guard(workersLock);
			for (auto worker = workers.begin(); worker != workers.end();) {
				if (worker->done.load()) {
					worker->thread.join();
					worker = workers.erase(worker);
				} else {
					++worker;
				}
			}
			full = workers.size() >= kMaxConnections;
		}
		if (full) {
			// Leave further clients in the backlog until a connection ends.
			std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptSliceMs));
			continue;
		}
		pollfd entry = {listenFd, POLLIN, 0};
		if (poll(&entry, 1, kAcceptSliceMs) <= 0)
			continue;
		const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
		if (fd < 0)
			continue;
		// Held until the thread is assigned. Otherwise the other accept loop could see a quick
		// worker as done and try to join a thread object that is still empty.
		std::lock_guard guard(workersLock);
		Worker& worker = workers.emplace_back();
		worker.thread = std::thread([this, fd, tls, &worker] {
			Serve(fd, tls);
			worker.done.store(true);
		});
	}
}

// Writes the head, then the body in the way the fault asks for. An injected fault takes the place
// of the framing the reply itself requests. A failed write ends the reply without a TLS close.
void DevService::Impl::SendReply(Connection& connection, const Reply& reply, Fault fault)
{
	if (fault == Fault::None)
		fault = reply.framing;
	std::vector<std::pair<std::string, std::string>> headers;
	if (!reply.contentType.empty())
		headers.emplace_back("Content-Type", reply.contentType);
	headers.insert(headers.end(), reply.headers.begin(), reply.headers.end());
	// A chunked reply must not carry a Content-Length as well, as the chunks mark their own end.
	if (fault == Fault::Chunked)
		headers.emplace_back("Transfer-Encoding", "chunked");
	else if (!reply.omitBlankLine)
		headers.emplace_back("Content-Length", std::to_string(reply.body.size()));
	headers.emplace_back("Connection", "close");

	std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status);
	for (auto& [name, value] : headers) {
		if (reply.lowercaseHeaders) {
			for (char& c : name)
				c = char(tolower((unsigned char)c));
		}
		head += "\r\n" + name + ": " + value;
	}
	// Without the blank line the last header still ends its line, but the head never ends.
	head += reply.omitBlankLine ? "\r\n" : "\r\n\r\n";
	if (!connection.WriteAll(head))
		return;
	if (reply.omitBlankLine) {
		connection.Shutdown();
		return;
	}

	switch (fault) {
	// The head has already promised a Content-Length, so the client keeps waiting for the body.
	case Fault::Stall:
		connection.WaitForPeerOrStop();
		return;
	// The Content-Length still states the full size, so the client can tell that bytes are
	// missing: of 1001 bytes it gets 500.
	case Fault::CutOff:
		// Half the body, then the connection drops without a TLS close.
		connection.WriteAll(reply.body.data(), reply.body.size() / 2);
		return;
	case Fault::Chunked: {
		// Chunks of changing sizes, every other one with an extension.
		static const size_t kSizes[] = {7, 300, 4093, 16384};
		size_t done = 0;
		// A body of 5000 bytes goes out as chunks of 7, 300, 4093 and the remaining 600, with the
		// size lines "7;wrenfold=chunk", "12C", "ffd;wrenfold=chunk" and "258". An empty body
		// skips the loop and sends just the final chunk.
		for (size_t n = 0; done < reply.body.size(); n++) {
			const size_t size = std::min(kSizes[n % 4], reply.body.size() - done);
			char line[48];
			snprintf(line, sizeof(line), n % 2 == 0 ? "%zx;wrenfold=chunk\r\n" : "%zX\r\n", size);
			if (!connection.WriteAll(line, strlen(line)) ||
			    !connection.WriteAll(reply.body.data() + done, size) ||
			    !connection.WriteAll("\r\n", 2))
				return;
			done += size;
		}
		if (!connection.WriteAll("0\r\n\r\n", 5))
			return;
		break;
	}
	// Slow lands here too: its delay has passed in Serve, and the reply goes out whole.
	default:
		if (!connection.WriteAll(reply.body))
			return;
		break;
	}
	connection.Shutdown();
}

// Handles exactly one request. The Connection owns the socket, so every early return closes it.
void DevService::Impl::Serve(int fd, bool tls)
{
	SSL_CTX* context = nullptr;
	if (tls) {
		// Taken before the handshake, because the choice of context decides which certificate, if
		// any, the client is shown.
		const FaultRule handshake = TakeFault(
		    "", [](Fault fault, const std::string&) { return fault == Fault::NoCertificate; });
		context = handshake.fault == Fault::NoCertificate && anonymousContext != nullptr
		              ? anonymousContext
		              : tlsContext;
	}
	Connection connection(fd, context, stopping);
	if (!connection.Handshake())
		return;

	std::string data;
	size_t headEnd;
	// One read may bring part of the body along with the head; those bytes stay in data and count
	// towards the body below.
	while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
		if (data.size() > kMaxHead) {
			SendReply(connection, Reply::Text(431, "The request head is too large.\n"),
			          Fault::None);
			return;
		}
		if (!connection.ReadSome(data))
			return;
	}
	HttpRequest request;
	size_t length = 0;
	if (!request.ParseHead(std::string_view(data).substr(0, headEnd)) ||
	    !request.ContentLength(length)) {
		SendReply(connection, Reply::Text(400, "Malformed request.\n"), Fault::None);
		return;
	}
	if (request.HasHeader("Transfer-Encoding")) {
		SendReply(connection, Reply::Text(501, "Request bodies go with a Content-Length.\n"),
		          Fault::None);
		return;
	}
	// Checked before the body is read, so that a large declared length never makes the worker
	// buffer that much.
	if (length > kMaxBody) {
		SendReply(connection, Reply::Text(413, "The request body is too large.\n"), Fault::None);
		return;
	}
	// The body starts 4 bytes after headEnd, past the blank line, so the subtraction cannot wrap.
	// With headEnd 100 and length 20 the loop reads until data holds 124 bytes.
	while (data.size() - headEnd - 4 < length) {
		if (!connection.ReadSome(data))
			return;
	}
	request.body = data.substr(headEnd + 4, length);

	LoggedRequest entry;
	Reply reply;
	FaultRule fault;
	if (request.Path() == "/services/json/" || request.Path() == "/services/json") {
		const std::string method = ServiceApi::MethodOf(request);
		// Lets a login or playlist fault wait in the queue until its own method is called,
		// whatever other requests come before.
		fault = TakeFault(method, [](Fault kind, const std::string& name) {
			return IsReplyFault(kind) ||
			       (kind == Fault::RefusePartnerLogin && name == "auth.partnerLogin") ||
			       (kind == Fault::RefuseUserLogin && name == "auth.userLogin") ||
			       ((kind == Fault::BrokenTracks || kind == Fault::EmptyPlaylist) &&
			        name == "station.getPlaylist");
		});
		reply.contentType = "application/json";
		// Answered here without reaching the API; the log entry keeps accepted false.
		if (!tls) {
			entry.method = method;
			entry.path = request.Target();
			reply.body = "{\"stat\":\"fail\",\"message\":\"The JSON interface is served over "
			             "TLS only.\",\"code\":6}";
		} else {
			reply.body = api->Handle(request, fault.fault, fault.message, entry);
		}
	} else {
		entry.method = request.Method();
		entry.path = request.Target();
		fault = TakeFault(request.Method(),
		                  [](Fault kind, const std::string& name) { return IsReplyFault(kind); });
		reply = media->Serve(request, tls);
		entry.accepted = reply.status == 200;
	}
	// Logged before the delay and the sending, so a client that has its reply will find the
	// request in the log.
	Log(entry);
	// Sleeps in short steps so that Stop() does not have to wait out the delay.
	if (fault.fault == Fault::Slow) {
		const auto due =
		    std::chrono::steady_clock::now() + std::chrono::milliseconds(fault.delayMs);
		while (!stopping.load() && std::chrono::steady_clock::now() < due)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	// Content faults have already shaped the reply. Passing None for them lets the framing the
	// reply asks for still apply.
	SendReply(connection, reply, IsReplyFault(fault.fault) ? fault.fault : Fault::None);
}

DevService::DevService(Options options) : fImpl(std::make_unique<Impl>(std::move(options)))
{
}

DevService::~DevService()
{
	Stop();
}

// Builds everything the workers read before the first thread starts, so those pointers need no
// lock. Returns false if already running or without a path for the CA certificate.
bool DevService::Start()
{
	Impl& d = *fImpl;
	if (d.running || d.options.caPemPath.empty())
		return false;
	// Only empty secrets are filled in, so a second Start() after Stop() keeps the earlier ones.
	if (d.options.partnerPassword.empty())
		d.options.partnerPassword = RandomText(32);
	if (d.options.requestKey.empty())
		d.options.requestKey = RandomText(11);
	if (d.options.responseKey.empty())
		d.options.responseKey = RandomText(11);

	d.certificates = std::make_unique<Certificates>();
	if (!d.certificates->Create(d.options.cert) || !d.certificates->WriteCaPem(d.options.caPemPath))
		return false;
	d.tlsContext = d.certificates->NewServerContext();
	// Without anonymous suites in the TLS library the NoCertificate fault falls back to
	// the normal certificate.
	d.anonymousContext = Certificates::NewAnonymousContext();
	d.httpsFd = Listen(d.options.httpsPort, d.httpsPort);
	d.httpFd = Listen(d.options.httpPort, d.httpPort);
	if (d.tlsContext == nullptr || d.httpsFd < 0 || d.httpFd < 0) {
		// Stop() returns at once unless running is set; setting it here makes Stop() release the
		// sockets and contexts created so far.
		d.running = true;
		Stop();
		return false;
	}
	// The ports must be bound by now, since with port 0 their numbers are known only after Listen.
	d.media = std::make_unique<MediaLibrary>(d.options.trackSeconds, d.httpsPort, d.httpPort);
	if (!d.media->InitCheck()) {
		d.running = true;
		Stop();
		return false;
	}
	d.api = std::make_unique<ServiceApi>(
	    d.options, ServiceApi::MediaUrls{"https://localhost:" + std::to_string(d.httpsPort),
	                                     "http://127.0.0.1:" + std::to_string(d.httpPort)});
	{
		std::lock_guard guard(d.lock);
		// Replaces the queue, so faults injected before Start() are dropped.
		d.faults = d.options.faults;
	}
	d.stopping.store(false);
	d.running = true;
	d.httpsThread = std::thread([&d] { d.AcceptLoop(d.httpsFd, true); });
	d.httpThread = std::thread([&d] { d.AcceptLoop(d.httpFd, false); });
	return true;
}

// Does nothing when not running, so calling it again, as the destructor may, is harmless. The
// order matters: once the accept threads are joined no new worker can appear, and once the workers
// are joined nothing uses the contexts, the API or the media library. The log and the port numbers
// stay readable.
void DevService::Stop()
{
	Impl& d = *fImpl;
	if (!d.running)
		return;
	d.stopping.store(true);
	if (d.httpsThread.joinable())
		d.httpsThread.join();
	if (d.httpThread.joinable())
		d.httpThread.join();
	{
		// Workers never take this lock, so joining them while holding it cannot deadlock.
		std::lock_guard guard(d.workersLock);
		for (Impl::Worker& worker : d.workers)
			worker.thread.join();
		d.workers.clear();
	}
	if (d.httpsFd >= 0)
		close(d.httpsFd);
	if (d.httpFd >= 0)
		close(d.httpFd);
	d.httpsFd = d.httpFd = -1;
	// Freeing a null context does nothing, which covers a Start() that failed early.
	SSL_CTX_free(d.tlsContext);
	SSL_CTX_free(d.anonymousContext);
	d.tlsContext = d.anonymousContext = nullptr;
	d.api.reset();
	d.media.reset();
	d.certificates.reset();
	d.running = false;
}

uint16_t DevService::HttpsPort() const
{
	return fImpl->httpsPort;
}

uint16_t DevService::HttpPort() const
{
	return fImpl->httpPort;
}

std::string DevService::Host() const
{
	return "localhost:" + std::to_string(fImpl->httpsPort);
}

const Options& DevService::Profile() const
{
	return fImpl->options;
}

// Leaves the delay at its default; the overload taking a FaultRule can set it.
void DevService::InjectFault(Fault fault, const std::string& method, int count,
                             const std::string& faultMessage)
{
	// TakeFault lowers only positive counts, so a rule queued with 0 would never run out.
	if (fault == Fault::None || count == 0)
		return;
	std::lock_guard guard(fImpl->lock);
	fImpl->faults.push_back(FaultRule{fault, method, count, faultMessage});
}

void DevService::InjectFault(const FaultRule& rule)
{
	if (rule.fault == Fault::None || rule.count == 0)
		return;
	std::lock_guard guard(fImpl->lock);
	fImpl->faults.push_back(rule);
}

void DevService::ClearFaults()
{
	std::lock_guard guard(fImpl->lock);
	fImpl->faults.clear();
}

void DevService::ExpireSessions()
{
	// The API exists only between a successful Start() and Stop().
	if (fImpl->api != nullptr)
		fImpl->api->ExpireSessions();
}

std::vector<LoggedRequest> DevService::Requests() const
{
	std::lock_guard guard(fImpl->lock);
	return fImpl->log;
}

void DevService::ClearRequests()
{
	std::lock_guard guard(fImpl->lock);
	fImpl->log.clear();
}

// Joins the path to the listener's base address. Chunked with the target "/media/art/1.jpg" gives
// "/fault/chunked/media/art/1.jpg", and since a target may itself begin with a fault prefix,
// prefixes can be nested.
std::string DevService::MediaUrl(Media kind, bool https, int number,
                                 const std::string& target) const
{
	const std::string base = https ? "https://localhost:" + std::to_string(fImpl->httpsPort)
	                               : "http://127.0.0.1:" + std::to_string(fImpl->httpPort);
	const std::string wrapped = target.empty() ? "/media/track/0.mp3" : target;
	switch (kind) {
	case Media::Track:
		return base + "/media/track/" + std::to_string(number) + ".mp3";
	case Media::TrackLowQuality:
		return base + "/media/track/" + std::to_string(number) + "-22k.mp3";
	case Media::TaggedTrack:
		return base + "/media/track/tagged.mp3";
	case Media::Art:
		return base + "/media/art/" + std::to_string(number) + ".jpg";
	case Media::Chunked:
		return base + "/fault/chunked" + wrapped;
	case Media::LowercaseHeaders:
		return base + "/fault/lowercase" + wrapped;
	case Media::CutOff:
		return base + "/fault/cut-off" + wrapped;
	case Media::Stall:
		return base + "/fault/stall" + wrapped;
	case Media::Redirect: {
		const std::string url = base + "/fault/redirect/" + std::to_string(number);
		if (target.empty())
			return url;
		// A target of "-" leaves "to" present but empty, which differs from leaving it out as
		// above.
		return url + "?to=" + (target == "-" ? "" : MediaLibrary::PercentEncode(target));
	}
	case Media::RelativeRedirect:
		return base + "/fault/relative-redirect";
	case Media::RedirectLoop:
		return base + "/fault/redirect-loop";
	case Media::NotFound:
		return base + "/fault/not-found";
	case Media::NoBlankLine:
		return base + "/fault/no-blank-line";
	}
	return std::string();
}

std::string DevService::MediaBody(Media kind, int number) const
{
	return fImpl->media != nullptr ? fImpl->media->Body(kind, number) : std::string();
}

// Writes the secrets as they stand now, so call it after Start(), when the empty ones have been
// filled in and the HTTPS port is known.
bool DevService::WriteProfile(const std::string& path) const
{
	const Options& o = fImpl->options;
	const std::string text = "partnerUser=" + o.partnerUser +
	                         "\npartnerPassword=" + o.partnerPassword +
	                         "\ndeviceModel=" + o.deviceModel + "\nrequestKey=" + o.requestKey +
	                         "\nresponseKey=" + o.responseKey + "\nserviceHost=" + Host() + "\n";
	// O_NOFOLLOW makes the open fail if the path's last part is a symbolic link, so the secrets
	// are not written through it.
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	// An existing file keeps its mode on O_CREAT; the profile holds secrets.
	bool ok = fchmod(fd, 0600) == 0;
	size_t done = 0;
	// A write may take only part of the text, so the loop goes on from done. An interrupted write
	// is retried; any other error, or a write of 0 bytes, ends the loop as a failure.
	while (ok && done < text.size()) {
		const ssize_t count = write(fd, text.data() + done, text.size() - done);
		if (count < 0 && errno == EINTR)
			continue;
		ok = count > 0;
		if (ok)
			done += count;
	}
	// close comes first in the condition so that the descriptor is closed even after a failed
	// write; an error from close also counts as failure.
	return close(fd) == 0 && ok;
}

} // namespace devservice
