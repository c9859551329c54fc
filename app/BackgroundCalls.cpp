#include "BackgroundCalls.h"

#include <thread>

#include <Bitmap.h>
#include <Looper.h>
#include <Messenger.h>
#include <TranslationUtils.h>

#include "ArtFile.h"
#include "Fetch.h"
#include "MessageCodes.h"
#include "PlaybackController.h"

BackgroundCalls::BackgroundCalls(BLooper* window, PlaybackController& playback)
    : fLink(std::make_shared<BackgroundLink>()), fWindow(window), fPlayback(playback), fSession(0)
{
}

BackgroundCalls::~BackgroundCalls()
{
	if (fArtStop != nullptr)
		*fArtStop = true;
	std::lock_guard<std::mutex> hold(fLink->aliveLock);
	fLink->alive = false;
}

StationSearchWindow::CallRunner BackgroundCalls::SearchCallRunner() const
{
	// The window's calls hold the client alive and stay clear of sign-in and sign-out.
	std::shared_ptr<BackgroundLink> link = fLink;
	return [link](const std::function<void()>& call) { link->gate.Read(call); };
}

void BackgroundCalls::AsyncLogin(const std::string& email, const std::string& password,
                                 bool remember)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	const uint64_t ticket = link->gate.TakeTicket();
	std::thread([link, target, email, password, remember, ticket] {
		bool ok = false;
		std::string error;
		link->gate.Write(ticket, [&] {
			link->api.Login(email, password, [&](bool success, const std::string& text) {
				ok = success;
				error = text;
			});
		});
		BMessage reply(kMsgAuth);
		reply.AddBool("ok", ok);
		reply.AddString("err", ok ? "" : error.c_str());
		target.SendMessage(&reply);
		// The player comes first: a key store that does not answer holds only this save,
		// which needs nothing of the session.
		if (ok && remember && !link->api.SaveCredentials(email, password))
			target.SendMessage(kMsgNotRemembered);
	}).detach();
}

void BackgroundCalls::AsyncLogout()
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		fSession++;
	}
	std::shared_ptr<BackgroundLink> link = fLink;
	const uint64_t ticket = link->gate.TakeTicket();
	std::thread([link, ticket] { link->gate.Write(ticket, [&] { link->api.Logout(); }); }).detach();
}

void BackgroundCalls::AsyncGetStations()
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	BackgroundCalls* calls = this;
	const uint64_t session = fSession;
	std::thread([link, target, calls, session] {
		BMessage reply(kMsgStationsLoaded);
		link->gate.Read([&] {
			link->api.GetStations([&](bool ok, const std::vector<PandoraStation>& stations,
			                          const std::string& error) {
				if (!ok) {
					reply.what = kMsgError;
					reply.AddString("e", ("Stations: " + error).c_str());
					return;
				}
				std::lock_guard<std::mutex> alive(link->aliveLock);
				if (!link->alive)
					return;
				std::lock_guard<std::mutex> hold(calls->fLock);
				if (calls->fSession == session)
					calls->fStations = stations;
			});
		});
		target.SendMessage(&reply);
	}).detach();
}

void BackgroundCalls::AsyncGetPlaylist(const std::string& stationToken)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	PlaybackController* playback = &fPlayback;
	const uint64_t session = fPlayback.Session();
	std::thread([link, target, playback, session, stationToken] {
		BMessage reply(kMsgPlaylistLoaded);
		bool post = true;
		link->gate.Read([&] {
			link->api.GetPlaylist(
			    stationToken,
			    [&](bool ok, const std::vector<PandoraTrack>& tracks, const std::string& error) {
				    std::lock_guard<std::mutex> alive(link->aliveLock);
				    if (!link->alive)
					    return;
				    // A reply for a station left since is dropped, a failure as well.
				    if (!ok) {
					    reply.what = kMsgError;
					    reply.AddString("e", ("Playlist: " + error).c_str());
					    post = playback->PlaylistFailed(session);
					    return;
				    }
				    post = playback->Enqueue(session, tracks);
			    });
		});
		if (post)
			target.SendMessage(&reply);
	}).detach();
}

void BackgroundCalls::AsyncFeedback(const std::string& trackToken, bool positive, bool tired)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	std::thread([link, trackToken, positive, tired] {
		link->gate.Read([&] {
			auto ignore = [](bool, const std::string&) {};
			if (tired)
				link->api.TiredOfSong(trackToken, ignore);
			else if (positive)
				link->api.ThumbsUp(trackToken, ignore);
			else
				link->api.ThumbsDown(trackToken, ignore);
		});
	}).detach();
}

void BackgroundCalls::AsyncLoadArt(const std::string& url)
{
	// A cover still downloading belongs to a track no longer shown.
	if (fArtStop != nullptr)
		*fArtStop = true;
	fArtStop = nullptr;
	if (url.empty())
		return;
	const BMessenger target(fWindow);
	std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
	fArtStop = stop;
	std::thread([target, url, stop] {
		std::vector<uint8_t> bytes = Fetch(url, FetchLimits::Art(), stop.get());
		if (*stop)
			return;
		BBitmap* bitmap = nullptr;
		// Each load decodes its own download: loads running at once share the file. The
		// cover shows even when the file cannot be written (something else stands there).
		if (!bytes.empty()) {
			WriteArtFile(bytes);
			bitmap = BTranslationUtils::GetBitmap(bytes.data(), bytes.size());
		}
		BMessage reply(kMsgArtLoaded);
		reply.AddPointer("bm", bitmap);
		if (target.SendMessage(&reply) != B_OK)
			delete bitmap;
	}).detach();
}

std::vector<PandoraStation> BackgroundCalls::Stations() const
{
	std::lock_guard<std::mutex> hold(fLock);
	return fStations;
}

bool BackgroundCalls::StationToken(int32 row, std::string* token) const
{
	std::lock_guard<std::mutex> hold(fLock);
	if (row < 0 || size_t(row) >= fStations.size())
		return false;
	*token = fStations[size_t(row)].stationToken;
	return true;
}
