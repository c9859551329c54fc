#pragma once

// The client side of the radio service's JSON interface, version 5: the session (partner
// login, user login), the station, playlist, feedback, search and creation calls, and the
// remembered sign-in.
//
// Threads: every operation blocks, doing its network exchange on the calling thread, and
// invokes its callback exactly once on that thread before returning; the texts and lists
// handed to a callback live only for the call. Login, DoPartnerLogin and Logout write the
// session and must not overlap any other operation on the object (the owner keeps them
// apart); all other operations only read it and may run at the same time.
//
// The partner profile comes from PartnerProfile::DefaultPath(), read by the constructor
// and again by every Login, unless one was supplied with SetPartnerProfile. Without a
// complete profile nothing is sent and the operations fail with a text naming the file
// and the missing keys. No secret is printed or kept beyond the profile and the tokens.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PandoraStation.h"
#include "PandoraTrack.h"
#include "PartnerProfile.h"
#include "SearchResult.h"
#include "Transport.h"

using ResultCallback = std::function<void(bool ok, const std::string& error)>;
using StationsCallback = std::function<void(bool ok, const std::vector<PandoraStation>& stations,
                                            const std::string& error)>;
using PlaylistCallback =
    std::function<void(bool ok, const std::vector<PandoraTrack>& tracks, const std::string& error)>;
using SearchCallback = std::function<void(bool ok, const std::vector<SearchResult>& results,
                                          const std::string& error)>;
using StationCallback =
    std::function<void(bool ok, const PandoraStation& station, const std::string& error)>;
// What a request is sent with: host, path, body and content type in, the reply body out
// (empty on any failure, with why in `failure`). HttpsPost unless replaced.
using ServiceTransport = std::function<std::string(
    const std::string& host, const std::string& path, const std::string& body,
    const std::string& contentType, TransportError& failure)>;

class PandoraAPI
{
public:
	PandoraAPI();
	~PandoraAPI();
	PandoraAPI(const PandoraAPI&) = delete;
	PandoraAPI& operator=(const PandoraAPI&) = delete;

	// Session. A failed call's text is the service's message; without one it names the
	// cause in a few words (ServiceFailureCause), after "Partner login failed" or "Login
	// failed" for the two logins.
	void Login(const std::string& username, const std::string& password,
	           const ResultCallback& callback);
	// False with the cause in `cause` when given.
	bool DoPartnerLogin(std::string* cause = nullptr);
	void Logout();

	// Stations and playlists.
	void GetStations(const StationsCallback& callback);
	void GetPlaylist(const std::string& stationToken, const PlaylistCallback& callback);

	// Feedback on a track.
	void ThumbsUp(const std::string& trackToken, const ResultCallback& callback);
	void ThumbsDown(const std::string& trackToken, const ResultCallback& callback);
	void TiredOfSong(const std::string& trackToken, const ResultCallback& callback);

	// Catalogue search and station creation.
	void SearchMusic(const std::string& searchText, const SearchCallback& callback);
	void CreateStation(const std::string& musicToken, const StationCallback& callback);

	// The remembered sign-in: the address in the file at credentialsPath (created private
	// to the user, and used only when it is a regular file of the user's own: see
	// CredentialsFile.h), the password in the key store under the application signature
	// and the address. Saving is false when the password or the address could not be kept;
	// when the key store cannot take the password it is stored nowhere. Loading is true when both
	// an address and a password were found; a file in the earlier two-line form (address, password)
	// is still read, and the next save rewrites it without the password.
	bool SaveCredentials(const std::string& email, const std::string& password);
	bool LoadCredentials(std::string& email, std::string& password);

	// Uses `profile` from now on instead of the settings file.
	void SetPartnerProfile(const PartnerProfile& profile);
	// Sends every request through `transport` from now on (canned replies, for fuzzing).
	// Call before any operation.
	void SetTransport(ServiceTransport transport);
	// The profile in use and, when it is incomplete, why.
	const PartnerProfile& Profile() const { return fProfile; }
	const std::string& ProfileError() const { return fProfileError; }

	// The service clock now: local seconds plus timeOffset, never below 0.
	uint64_t ServiceTime() const;

	// The "code" of the last refusal the service sent to a call on this thread since the
	// last take, which it forgets; 0 when there was none. Operations run wholly on the
	// calling thread, so taken before and after one it tells about that one.
	static int TakeErrorCode();

	// Session state, in this order; written only by Login, DoPartnerLogin and Logout.
	bool loggedIn;
	std::string partnerId;
	std::string partnerAuthToken;
	std::string userId;
	std::string userAuthToken;
	int64_t timeOffset; // service clock minus local clock, seconds
	std::string credentialsPath;

private:
	void _LoadProfile();
	// The service call procedure: enciphers `body`, posts `method` with the session's
	// parameters, and judges the reply. False with the reply's "message" (possibly empty)
	// on failure.
	bool _Call(const char* method, const std::string& body, std::string& reply,
	           std::string& error) const;

	PartnerProfile fProfile;
	std::string fProfileError;
	bool fProfileSupplied;
	ServiceTransport fTransport;
};

// The exchange behind ThumbsUp and ThumbsDown, from copies of the session values; it sends
// whatever they hold, signed in or not.
void SendFeedback(const std::string& trackToken, bool isPositive, const std::string& partnerId,
                  const std::string& userId, const std::string& userAuthToken, int64_t timeOffset,
                  const PartnerProfile& profile, const ResultCallback& callback);

// Why a service call failed when the service gave no message: the transport's reason
// ("no connection: host:port", "certificate not trusted: host", "timed out" …), else
// "empty reply", "malformed reply" for a reply that is not the service's JSON, or
// "refused" for a refusal without a message.
std::string ServiceFailureCause(const std::string& host, const std::string& reply,
                                TransportError failure);
