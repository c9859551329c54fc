// The service client over whole replies: a sign-in (the partner login's enciphered sync
// time deciphered and read, the user login's tokens), then every call, each reading its
// reply with the field readers. Input: pieces separated by "\xff\xfe\xfd\xfc": the clear
// sync time (enciphered here with the response key, so that deciphering yields it), then
// the replies in the order the calls are made.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Blowfish.h"
#include "PandoraAPI.h"

namespace {

const std::string_view kNext("\xff\xfe\xfd\xfc", 4);

void Check(bool condition)
{
	if (!condition)
		abort();
}

PandoraAPI& Client()
{
	static PandoraAPI* api = [] {
		PandoraAPI* made = new PandoraAPI();
		PartnerProfile profile;
		profile.partnerPassword = "partner secret";
		profile.requestKey = "R3qu3stK3y";
		profile.responseKey = "R3sp0ns3K3y";
		profile.serviceHost = "tuner.test";
		made->SetPartnerProfile(profile);
		return made;
	}();
	return *api;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::vector<std::string> pieces;
	std::string_view rest(reinterpret_cast<const char*>(data), size);
	for (;;) {
		size_t cut = rest.find(kNext);
		pieces.emplace_back(rest.substr(0, cut));
		if (cut == std::string_view::npos)
			break;
		rest = rest.substr(cut + kNext.size());
	}
	// The partner login's reply: what the input gives, then the enciphered sync time (the
	// first "syncTime" wins, so the input may also bring its own).
	std::vector<std::string> replies;
	std::string sync = Blowfish("R3sp0ns3K3y").EncryptToHex(pieces[0]);
	replies.push_back((pieces.size() > 1 ? pieces[1] : std::string()) + "\"syncTime\":\"" + sync +
	                  "\"");
	replies.insert(replies.end(), pieces.begin() + std::min<size_t>(2, pieces.size()),
	               pieces.end());

	PandoraAPI& api = Client();
	size_t next = 0;
	api.SetTransport(
	    [&](const std::string&, const std::string&, const std::string&, const std::string&,
	        TransportError&) { return next < replies.size() ? replies[next++] : std::string(); });
	api.Logout();
	int calls = 0;
	api.Login("user@example.test", "pw", [&](bool ok, const std::string&) {
		calls++;
		Check(ok == api.loggedIn);
	});
	Check(calls == 1);
	api.ServiceTime();
	if (!api.loggedIn)
		return 0;
	api.GetStations([&](bool ok, const std::vector<PandoraStation>& stations, const std::string&) {
		calls++;
		Check(ok || stations.empty());
		for (const PandoraStation& station : stations)
			Check(!station.stationId.empty());
	});
	api.GetPlaylist("T", [&](bool ok, const std::vector<PandoraTrack>& tracks, const std::string&) {
		calls++;
		Check(ok || tracks.empty());
		for (const PandoraTrack& track : tracks)
			Check(!track.songName.empty());
	});
	api.SearchMusic("q",
	                [&](bool ok, const std::vector<SearchResult>& results, const std::string&) {
		                calls++;
		                Check(ok || results.empty());
		                for (const SearchResult& hit : results)
			                Check(!hit.musicToken.empty());
	                });
	api.CreateStation("m", [&](bool, const PandoraStation&, const std::string&) { calls++; });
	api.ThumbsUp("t", [&](bool, const std::string&) { calls++; });
	api.TiredOfSong("t", [&](bool, const std::string&) { calls++; });
	Check(calls == 7);
	return 0;
}
