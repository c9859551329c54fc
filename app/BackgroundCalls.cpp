/*
 * Keeps blocking work off the window thread: each operation copies what it needs (the shared link,
 * a messenger, a session number) before starting a detached thread, which makes its call and posts
 * the outcome. Service calls other than sign-in and sign-out go through CallRenewing. A completion
 * that reaches into this object or the playback controller takes the link's aliveLock first and
 * then compares its session number with the current one, so an answer asked for earlier is not
 * stored. Where both locks are needed, aliveLock comes before fLock.
 */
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
	// The art thread holds its own share of the flag, so it can still read it after this object is
	// gone.
	if (fArtStop != nullptr)
		*fArtStop = true;
	// Waits for a completion that is copying its result right now. Without the lock, fStations
	// could be destroyed in the middle of the assignment.
	std::lock_guard<std::mutex> hold(fLink->aliveLock);
	fLink->alive = false;
}

namespace {

// Runs one service call through the session keeper; a renewal of the session on the way is
// told to the window, whose status line says so.
void CallRenewing(BackgroundLink& link, const BMessenger& window, const std::function<void()>& call)
{
	// The note is sent before the caller builds its own reply, so the window hears of the renewal
	// first.
	if (link.session.Call(call))
		window.SendMessage(kMsgSessionRenewed);
}

} // namespace

StationSearchWindow::CallRunner BackgroundCalls::SearchCallRunner() const
{
	// The window's calls hold the client alive and stay clear of sign-in and sign-out.
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	// The runner holds copies and no pointer to this object, so a search window may go on using it
	// after the main window's calls are gone.
	return [link, target](const std::function<void()>& call) { CallRenewing(*link, target, call); };
}

void BackgroundCalls::AsyncLoadCredentials()
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	std::thread([link, target] {
		std::string email, password;
		// A half-filled entry counts as none: nothing is posted and the form stays as it is.
		if (!link->api.LoadCredentials(email, password) || email.empty() || password.empty())
			return;
		BMessage found(kMsgCredentials);
		found.AddString("email", email.c_str());
		found.AddString("password", password.c_str());
		target.SendMessage(&found);
	}).detach();
}

void BackgroundCalls::AsyncLogin(const std::string& email, const std::string& password,
                                 bool remember)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	// Taken on the calling thread, so tickets are drawn in the order of the calls, whichever
	// thread gets to run first.
	const uint64_t ticket = link->session.TakeTicket();
	std::thread([link, target, email, password, remember, ticket] {
		// Stays false if SignIn returns without calling back; the window then gets a failure with
		// an empty text.
		bool ok = false;
		std::string error;
		link->session.SignIn(ticket, email, password, [&](bool success, const std::string& text) {
			ok = success;
			error = text;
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
		// A list asked for under number 0 finds 1 here after a sign-out and is not stored.
		fSession++;
	}
	std::shared_ptr<BackgroundLink> link = fLink;
	const uint64_t ticket = link->session.TakeTicket();
	std::thread([link, ticket] { link->session.SignOut(ticket); }).detach();
}

void BackgroundCalls::AsyncGetStations()
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	BackgroundCalls* calls = this;
	const uint64_t session = fSession;
	std::thread([link, target, calls, session] {
		bool ok = false;
		std::vector<PandoraStation> stations;
		std::string error;
		// The call may run twice, so the callback assigns its results and never appends; the
		// second answer replaces the first.
		CallRenewing(*link, target, [&] {
			link->api.GetStations([&](bool success, const std::vector<PandoraStation>& list,
			                          const std::string& text) {
				ok = success;
				stations = list;
				error = text;
			});
		});
		BMessage reply(kMsgStationsLoaded);
		if (!ok) {
			reply.what = kMsgError;
			reply.AddString("e", ("Stations: " + error).c_str());
		} else {
			// `calls` is a bare pointer, valid only while this lock is held and `alive` is true.
			std::lock_guard<std::mutex> alive(link->aliveLock);
			if (!link->alive)
				return;
			std::lock_guard<std::mutex> hold(calls->fLock);
			if (calls->fSession == session)
				calls->fStations = stations;
		}
		target.SendMessage(&reply);
	}).detach();
}

void BackgroundCalls::AsyncGetPlaylist(const std::string& stationToken)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	PlaybackController* playback = &fPlayback;
	// The controller's number for the station at the time of asking; it travels with the reply so
	// that the controller can tell a late one.
	const uint64_t session = fPlayback.Session();
	std::thread([link, target, playback, session, stationToken] {
		bool ok = false;
		std::vector<PandoraTrack> tracks;
		std::string error;
		CallRenewing(*link, target, [&] {
			link->api.GetPlaylist(
			    stationToken,
			    [&](bool success, const std::vector<PandoraTrack>& list, const std::string& text) {
				    ok = success;
				    tracks = list;
				    error = text;
			    });
		});
		BMessage reply(kMsgPlaylistLoaded);
		{
			// A reply for a station left since is dropped, a failure as well.
			std::lock_guard<std::mutex> alive(link->aliveLock);
			if (!link->alive)
				return;
			if (!ok) {
				if (!playback->PlaylistFailed(session))
					return;
				reply.what = kMsgError;
				reply.AddString("e", ("Playlist: " + error).c_str());
			} else if (!playback->Enqueue(session, tracks)) {
				// Tracks the controller refuses end the thread without a message.
				return;
			}
		}
		target.SendMessage(&reply);
	}).detach();
}

void BackgroundCalls::AsyncFeedback(const std::string& trackToken, bool positive, bool tired)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(fWindow);
	std::thread([link, target, trackToken, positive, tired] {
		CallRenewing(*link, target, [&] {
			auto ignore = [](bool, const std::string&) {};
			// `tired` is looked at first, so `positive` has no effect when it is set.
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
	// Cleared before the URL check, so a track without a cover also ends the previous load. The
	// next load gets a fresh flag, since resetting the old one would set the stopped thread going
	// again.
	fArtStop = nullptr;
	if (url.empty())
		return;
	const BMessenger target(fWindow);
	std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
	fArtStop = stop;
	std::thread([target, url, stop] {
		std::vector<uint8_t> bytes = Fetch(url, FetchLimits::Art(), stop.get());
		// The stop may come when the download has just finished, so the flag is read again before
		// the art file is overwritten.
		if (*stop)
			return;
		BBitmap* bitmap = nullptr;
		bool written = false;
		// Each load decodes its own download: loads running at once share the file. The
		// cover shows even when the file cannot be written (something else stands there).
		if (!bytes.empty()) {
			written = WriteArtFile(bytes);
			bitmap = BTranslationUtils::GetBitmap(bytes.data(), bytes.size());
		}
		// Posted with a null bitmap too when the download or the decoding failed, so the window
		// hears of every load that was not stopped.
		BMessage reply(kMsgArtLoaded);
		reply.AddPointer("bm", bitmap);
		// Bytes that were written but do not decode are not reported as a usable cover file.
		reply.AddBool("file", written && bitmap != nullptr);
		// The bitmap passes to the window with the message; if that cannot be delivered, it is
		// still this thread's to free.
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
	// The sign is tested before the cast, which would turn -1 into a huge index. With an empty
	// list row 0 fails as well, and `token` is left untouched.
	if (row < 0 || size_t(row) >= fStations.size())
		return false;
	*token = fStations[size_t(row)].stationToken;
	return true;
}
