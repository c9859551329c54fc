// The program against a development service of its own: a scratch HOME with the service's
// partner profile, its CA trusted, the cover-art file and the audio driver's output file
// in that HOME, and helpers that read the main window's own views under its lock.
#pragma once

#include "ScratchDir.h"

#include <Window.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DevService.h"
#include "TestApplication.h"

class BButton;
class BView;

// A session bus that takes connections and never answers, as a wedged dbus-daemon does or a
// stale address naming another program's socket: a listening socket that nobody accepts on,
// whose connections the kernel completes into the backlog.
class SilentSessionBus
{
public:
	SilentSessionBus();
	~SilentSessionBus();
	SilentSessionBus(const SilentSessionBus&) = delete;
	SilentSessionBus& operator=(const SilentSessionBus&) = delete;

	bool Listening() const { return fSocket >= 0; }
	// For DBUS_SESSION_BUS_ADDRESS.
	std::string Address() const { return "unix:path=" + fFolder + "/bus"; }

private:
	std::string fFolder;
	int fSocket = -1;
};

class AppTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	void StartService(devservice::Options options = {});
	// Starts the program and waits for its window.
	void StartProgram();
	// Asks the application to quit and waits until it has.
	void QuitProgram();

	// Polls `condition` until it holds; false after `seconds`.
	static bool WaitFor(const std::function<bool()>& condition, double seconds = 20);

	// Reads from the window under its lock.
	std::string Status();
	std::string TimeLabel();
	std::string FormMessage();
	int32 Progress();
	int32 Volume(); // the volume slider
	std::vector<std::string> StationRows();
	int32 StationSelected(); // the list's selected row, -1 for none
	bool NowPlayingHasArt();
	std::string NowPlayingTitle();
	int32 NowPlayingRating();
	bool FormShown();
	bool PlayerShown();
	BRect WindowBounds();
	std::string ButtonLabel(int index); // the transport buttons, left to right

	// Input through the window, as a user gives it.
	void ClickButtonLabelled(const char* label);
	void ClickView(BView* view);
	void SignIn(const char* email, const char* password, bool remember = true);
	void ChooseStation(int32 row);
	// Signs in as the demo account and waits for the station list.
	void SignInAndLoadStations();
	// Opens the station search from the player and searches for `text`; null when no
	// search window came.
	BWindow* SearchStations(const char* text);
	// The rows a search window lists, -1 once it is gone.
	static int32 ResultRows(BWindow* search);

	// Service log helpers.
	int CountRequests(const std::string& method);
	// The audio driver's output so far.
	std::vector<int16_t> AudioOutput();

	std::unique_ptr<wftest::ScratchDir> fScratch;
	std::string fHome;
	std::string fAudioPath;
	std::unique_ptr<devservice::DevService> fService;
	std::unique_ptr<wf::testing::TestApplication> fApp;
	BWindow* fWindow = nullptr;

private:
	template <typename T> T _Read(const std::function<T()>& read);
	BView* _Find(const char* name);
	BButton* _Button(const char* label);
	std::vector<std::pair<std::string, std::string>> fSavedEnv;
};
