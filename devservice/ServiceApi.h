#pragma once

// The service's JSON interface, version 5: partner and user login, the station list,
// playlists, feedback, tired, search and station creation, over a catalogue that each
// account gets its own copy of. It is strict on purpose, so that a client that sends a
// wrong request hears about it: every method checks the path's parameters (names, order,
// values), the body's members (names, order, types), the tokens in body and path, and the
// sync time against the service clock (time() + clockOffset).
//
// Handle() may be called from any number of connection threads at once; one lock guards
// the sessions and the accounts' stations. Failures are replies ({"stat":"fail",...}),
// never exceptions.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DevService.h"
#include "HttpRequest.h"

namespace devservice {

class ServiceApi
{
public:
	struct MediaUrls
	{
		std::string httpsBase; // "https://localhost:<port>"
		std::string httpBase;  // "http://127.0.0.1:<port>"
	};

	ServiceApi(const Options& profile, MediaUrls urls);

	// The method named by the request's query, empty when there is none.
	static std::string MethodOf(const HttpRequest& request);

	// Answers one request to /services/json/. `fault` is a refusal injected for this
	// request (RefusePartnerLogin or RefuseUserLogin), Fault::None otherwise. Fills `log`.
	std::string Handle(const HttpRequest& request, Fault fault, const std::string& faultMessage,
	                   LoggedRequest& log);

	int64_t ServiceClock() const;

	// Forgets every user auth token issued so far (see DevService::ExpireSessions).
	void ExpireSessions();

	// The paths of the media (under either base URL) that the catalogue hands out.
	static std::string TrackPath(size_t track, bool lowQuality);
	static std::string ArtPath(size_t album);

private:
	struct Station
	{
		std::string id, token, name;
		bool isQuickMix = false;
		std::vector<size_t> songs;
		size_t cursor = 0; // where the next playlist starts
	};
	struct Account
	{
		std::string username, password, userId;
		std::vector<Station> stations;
		std::map<size_t, int> ratings; // song → 1 / -1
	};
	struct Session
	{
		size_t account;
		std::chrono::steady_clock::time_point issued;
	};
	struct Issued
	{
		size_t account;
		size_t song;
	};
	struct Call;

	std::string _PartnerLogin(Call& call);
	std::string _UserLogin(Call& call);
	std::string _StationList(Call& call, size_t account);
	std::string _Playlist(Call& call, size_t account);
	std::string _Feedback(Call& call, size_t account);
	std::string _SleepSong(Call& call, size_t account);
	std::string _Search(Call& call, size_t account);
	std::string _CreateStation(Call& call, size_t account);

	bool _InTolerance(uint64_t syncTime) const;
	std::string _NewToken();
	std::string _Url(bool https, const std::string& path) const;

	const Options fProfile;
	const MediaUrls fUrls;
	const std::string fPartnerId;

	mutable std::mutex fLock;
	std::set<std::string> fPartnerTokens;
	std::map<std::string, Session> fUserTokens; // by user auth token
	std::map<std::string, Issued> fTrackTokens;
	std::vector<Account> fAccounts;
	uint64_t fNextStation = 3100;
};

} // namespace devservice
