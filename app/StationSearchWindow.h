#pragma once

// The "Add Station" window: searches the service's catalogue and creates a station from a
// chosen artist or song, then tells the main window ('StCr' with "token" and "name") and
// closes.
//
// Ownership: the window owns itself (closing deletes it) and its views; the PandoraAPI is
// the main window's, only borrowed. Each service call is made through the call runner
// given at construction, which the main window uses to keep its client alive for calls
// that outlive it and to keep them apart from sign-in and sign-out; without a runner the
// call is made directly and the PandoraAPI must outlive every worker.
// Threads: all interface state lives on the window's thread. Each search and each creation
// runs on a detached worker ("search worker", "station creator") that only calls the
// service and posts one message back. A worker reaches the window only through a
// BMessenger and a liveness flag shared with it; the window clears the flag when it goes,
// so a result that arrives later is dropped and touches nothing.
// Failures: service and network errors are shown on the status line after "Error: ".

#include <Messenger.h>
#include <Window.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SearchResult.h"

class BButton;
class BListView;
class BStringView;
class BTextControl;
class PandoraAPI;

class StationSearchWindow : public BWindow
{
public:
	enum : uint32
	{
		kMsgSearch = 'SrSr',
		kMsgSelection = 'selc',
		kMsgAdd = 'SrAd',
		kMsgResults = 'SrRs',        // "name", "token" (strings), "artist" (bool), once per hit
		kMsgError = 'SrEr',          // "e": string
		kMsgCreated = 'SrDn',        // "token", "name": strings
		kMsgStationCreated = 'StCr', // to the main window: "token", "name"
	};

	// Runs call (a blocking service call) on the worker's thread and returns when it is done;
	// it may run it once more after renewing the session, and the second outcome stands.
	using CallRunner = std::function<void(const std::function<void()>& call)>;

	StationSearchWindow(BMessenger target, PandoraAPI* api, CallRunner runCall = {});
	~StationSearchWindow() override;

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

private:
	void _BuildLayout();
	void _Search();
	void _ShowResults(BMessage* message);
	void _ShowError(BMessage* message);
	void _Create();
	void _Created(BMessage* message);
	void _EmptyList();
	void _UpdateAddButton();

	BMessenger fTarget;
	PandoraAPI* fApi;
	CallRunner fRunCall;
	// Shared with the workers; cleared by the destructor.
	std::shared_ptr<std::atomic<bool>> fAlive;

	BTextControl* fQuery;
	BButton* fSearchButton;
	BButton* fAddButton;
	BButton* fCancelButton;
	BListView* fResultList;
	BStringView* fStatusLine;
	std::vector<SearchResult> fResults; // parallel to the rows of fResultList
};
