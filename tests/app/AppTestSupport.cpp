/*
 * Runs the whole program inside the test process against a local service and drives it as a user
 * would. SetUp makes a private home folder and points the environment at it; StartService then
 * writes its certificate and partner profile there, and StartProgram opens the main window in
 * fWindow. Actions such as ClickView and SignIn send input to that window, while the reading
 * methods look views up by name under its lock. Handling goes on in the background, so a test
 * polls the readers through WaitFor rather than checking once. TearDown ends the program and the
 * service and puts the environment back.
 */
#include "AppTestSupport.h"

#include <Button.h>
#include <CheckBox.h>
#include <ListView.h>
#include <Slider.h>
#include <StringItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "LoginView.h"
#include "NetConnection.h"
#include "NowPlayingView.h"
#include "PandoraApp.h"
#include "WindowTesting.h"

using namespace wf::testing;

// Listens but does not accept: the kernel completes a client's connection from the backlog, and
// the client then hears nothing.
SilentSessionBus::SilentSessionBus()
{
	// A short path of its own: a socket's path has room for 107 bytes only.
	char folder[] = "/tmp/wf-bus-XXXXXX";
	if (mkdtemp(folder) == nullptr)
		return;
	// Kept before the socket is tried, so the destructor removes the folder even if bind or listen
	// fails.
	fFolder = folder;
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// The path is 18 bytes for the folder and 4 for "/bus", so 23 with its terminator.
	strcpy(address.sun_path, (fFolder + "/bus").c_str());
	const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	// Room for every connection the program makes while a test runs.
	if (fd >= 0 && bind(fd, (const sockaddr*)&address, sizeof(address)) == 0 &&
	    listen(fd, 256) == 0) {
		fSocket = fd;
	} else if (fd >= 0) {
		close(fd);
	}
}

SilentSessionBus::~SilentSessionBus()
{
	if (fSocket >= 0)
		close(fSocket);
	// Closing a bound socket leaves its name on disk, and rmdir takes empty folders only, so the
	// name goes first.
	if (!fFolder.empty()) {
		unlink((fFolder + "/bus").c_str());
		rmdir(fFolder.c_str());
	}
}

void AppTest::SetUpTestSuite()
{
	// The display belongs to the process, so a later suite finds the first one's and keeps it.
	if (Headless() == nullptr)
		UseHeadlessDisplay(1920, 1080);
	// The service shares this process and writes TLS to clients that may have gone (an
	// abandoned download); its writes must not end the test.
	signal(SIGPIPE, SIG_IGN);
}

void AppTest::SetUp()
{
	const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string name = std::string(test->test_suite_name()) + "-" + test->name();
	// Parameterised tests have names such as "Suite/0"; the slash would split the folder's name
	// into two path levels.
	for (char& c : name)
		if (c == '/')
			c = '-';
	fScratch = std::make_unique<wftest::ScratchDir>(("wrenfold-" + name).c_str());
	fHome = fScratch->Path();
	std::string dir = fHome;
	// mkdir makes one level at a time, so dir grows through /config and /config/settings to
	// /config/settings/Wrenfold.
	for (const char* part : {"/config", "/settings", "/Wrenfold"}) {
		dir += part;
		mkdir(dir.c_str(), 0700);
	}
	fAudioPath = fHome + "/audio.raw";
	unlink(fAudioPath.c_str());
	unlink((fHome + "/config/settings/Wrenfold/credentials").c_str());
	for (const char* key :
	     {"HOME", "SSL_CERT_FILE", "TMPDIR", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE",
	      "SDL_DISKAUDIODELAY", "DBUS_SESSION_BUS_ADDRESS"}) {
		const char* value = getenv(key);
		// "\x01" marks a variable that was not set, which differs from one set to an empty string;
		// TearDown unsets the former and restores the latter.
		fSavedEnv.emplace_back(key, value != nullptr ? value : std::string("\x01"));
	}
	setenv("HOME", fHome.c_str(), 1);
	setenv("SSL_CERT_FILE", (fHome + "/ca.pem").c_str(), 1);
	setenv("TMPDIR", fHome.c_str(), 1);
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", fAudioPath.c_str(), 1);
	// The driver keeps real time, as the clock and the end of a track rely on it.
	unsetenv("SDL_DISKAUDIODELAY");
	NetConnection::SetDefaultTimeouts(5000, 10000);
}

void AppTest::TearDown()
{
	// The program goes first, while the service it talks to still runs. Its window goes with it,
	// so the pointer is cleared and later reads return empty values.
	fApp.reset();
	fWindow = nullptr;
	fService.reset();
	NetConnection::SetDefaultTimeouts(0, 0);
	for (const auto& [key, value] : fSavedEnv) {
		if (value == "\x01")
			unsetenv(key.c_str());
		else
			setenv(key.c_str(), value.c_str(), 1);
	}
}

void AppTest::StartService(devservice::Options options)
{
	// The same path SetUp gave SSL_CERT_FILE, which is how the program comes to accept the
	// service's certificate.
	options.caPemPath = fHome + "/ca.pem";
	fService = std::make_unique<devservice::DevService>(options);
	ASSERT_TRUE(fService->Start());
	ASSERT_TRUE(fService->WriteProfile(fHome + "/config/settings/Wrenfold/partner"));
}

void AppTest::StartProgram()
{
	fApp = std::make_unique<TestApplication>(new PandoraApp());
	fWindow = WaitForWindow("Wrenfold");
	ASSERT_NE(fWindow, nullptr);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
}

void AppTest::QuitProgram()
{
	fApp.reset();
	fWindow = nullptr;
}

// The condition is tried before the clock, so it is tested at least once even with 0 seconds, and
// once more after the last sleep. It runs without the window's lock, which the reading methods
// take for themselves.
bool AppTest::WaitFor(const std::function<bool()>& condition, double seconds)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// Runs read with the window locked and copies the result out before unlocking. With no window, or
// one that cannot be locked, the result is T(): an empty string, false or 0.
template <typename T> T AppTest::_Read(const std::function<T()>& read)
{
	if (fWindow == nullptr || !fWindow->Lock())
		return T();
	T value = read();
	fWindow->Unlock();
	return value;
}

// Takes no lock and expects a window, so call it from inside _Read.
BView* AppTest::_Find(const char* name)
{
	return fWindow->FindView(name);
}

// Searches depth first and returns the first button whose label matches exactly.
static BButton* FindButton(BView* view, const char* label)
{
	if (BButton* button = dynamic_cast<BButton*>(view))
		if (std::string(button->Label()) == label)
			return button;
	for (int32 i = 0; i < view->CountChildren(); i++)
		if (BButton* found = FindButton(view->ChildAt(i), label))
			return found;
	return nullptr;
}

BButton* AppTest::_Button(const char* label)
{
	for (int32 i = 0; i < fWindow->CountChildren(); i++)
		if (BButton* found = FindButton(fWindow->ChildAt(i), label))
			return found;
	return nullptr;
}

std::string AppTest::Status()
{
	return _Read<std::string>([&] {
		// The station box shares the name "sb" with the status line.
		BView* player = _Find("player");
		for (int32 i = 0; player != nullptr && i < player->CountChildren(); i++)
			if (auto* line = dynamic_cast<BStringView*>(player->ChildAt(i)))
				return std::string(line->Text());
		return std::string();
	});
}

std::string AppTest::TimeLabel()
{
	return _Read<std::string>([&] {
		auto* label = dynamic_cast<BStringView*>(_Find("tl"));
		return label != nullptr ? std::string(label->Text()) : std::string();
	});
}

std::string AppTest::FormMessage()
{
	return _Read<std::string>([&] {
		auto* line = dynamic_cast<BStringView*>(_Find("e"));
		return line != nullptr ? std::string(line->Text()) : std::string();
	});
}

// A missing slider gives -1, but a missing window gives 0, from _Read.
int32 AppTest::Progress()
{
	return _Read<int32>([&] {
		auto* slider = dynamic_cast<BSlider*>(_Find("pg"));
		return slider != nullptr ? slider->Value() : -1;
	});
}

int32 AppTest::Volume()
{
	return _Read<int32>([&] {
		auto* slider = dynamic_cast<BSlider*>(_Find("vol"));
		return slider != nullptr ? slider->Value() : -1;
	});
}

std::vector<std::string> AppTest::StationRows()
{
	return _Read<std::vector<std::string>>([&] {
		std::vector<std::string> rows;
		if (auto* list = dynamic_cast<BListView*>(_Find("sl")))
			for (int32 i = 0; i < list->CountItems(); i++)
				rows.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
		return rows;
	});
}

// -1 means either that no row is selected or that there is no list.
int32 AppTest::StationSelected()
{
	return _Read<int32>([&] {
		auto* list = dynamic_cast<BListView*>(_Find("sl"));
		return list != nullptr ? list->CurrentSelection() : -1;
	});
}

std::string AppTest::NowPlayingTitle()
{
	return _Read<std::string>([&] {
		auto* view = dynamic_cast<NowPlayingView*>(_Find("np"));
		return view != nullptr ? view->title : std::string();
	});
}

bool AppTest::NowPlayingHasArt()
{
	return _Read<bool>([&] {
		auto* view = dynamic_cast<NowPlayingView*>(_Find("np"));
		return view != nullptr && view->art != nullptr;
	});
}

int32 AppTest::NowPlayingRating()
{
	return _Read<int32>([&] {
		auto* view = dynamic_cast<NowPlayingView*>(_Find("np"));
		return view != nullptr ? view->rating : 99;
	});
}

bool AppTest::FormShown()
{
	return _Read<bool>([&] {
		BView* form = _Find("loginView");
		return form != nullptr && !form->IsHidden();
	});
}

bool AppTest::PlayerShown()
{
	return _Read<bool>([&] {
		BView* player = _Find("player");
		return player != nullptr && !player->IsHidden();
	});
}

BRect AppTest::WindowBounds()
{
	return _Read<BRect>([&] { return fWindow->Bounds(); });
}

// Counts just the buttons directly inside "rp", from 0: with a label, button A and button B as
// children, index 1 gives B. Past the last button the result is empty.
std::string AppTest::ButtonLabel(int index)
{
	return _Read<std::string>([&] {
		BView* right = _Find("rp");
		int seen = 0;
		for (int32 i = 0; right != nullptr && i < right->CountChildren(); i++)
			if (auto* button = dynamic_cast<BButton*>(right->ChildAt(i)))
				if (seen++ == index)
					return std::string(button->Label());
		return std::string();
	});
}

// Goes through screen coordinates because the view may be nested at any depth, while Click wants a
// point in the window. A view at (20, 40), 80 wide and 24 high, is clicked at (60, 52). The lock
// is released before the click, as the window needs it to handle the input.
void AppTest::ClickView(BView* view)
{
	BRect frame = _Read<BRect>([&] {
		BRect screen = view->ConvertToScreen(view->Bounds());
		BPoint topLeft = fWindow->ConvertFromScreen(screen.LeftTop());
		return BRect(topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height());
	});
	Click(fWindow, BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	// The control posts its message to the window; let it be handled.
	WaitUntilIdle(fWindow);
}

void AppTest::ClickButtonLabelled(const char* label)
{
	BButton* button = _Read<BButton*>([&] { return _Button(label); });
	ASSERT_NE(button, nullptr) << label;
	ClickView(button);
}

void AppTest::SignIn(const char* email, const char* password, bool remember)
{
	auto* form = _Read<LoginView*>([&] { return dynamic_cast<LoginView*>(_Find("loginView")); });
	ASSERT_NE(form, nullptr);
	// The inner text view is clicked, since the control's own frame also takes in its label.
	ClickView(form->EmailField()->TextView());
	Type(fWindow, email);
	ClickView(form->PasswordField()->TextView());
	Type(fWindow, password);
	// The box is expected to start ticked, so a click is needed only to clear it.
	if (!remember)
		ClickView(form->RememberBox());
	// Enter in the password field presses the default button.
	KeyPress(fWindow, B_ENTER);
	// An idle window does not mean the sign-in has been answered; wait for its effect, as
	// SignInAndLoadStations does.
	WaitUntilIdle(fWindow);
}

void AppTest::ChooseStation(int32 row)
{
	// Posts the message straight to the window instead of clicking the row, and returns before it
	// is handled.
	BMessage choose('Stnx');
	choose.AddInt32("index", row);
	fWindow->PostMessage(&choose);
}

void AppTest::SignInAndLoadStations()
{
	SignIn("demo@wrenfold.test", "demo");
	// What the callers need is the list. The prompt is no sign of it: a key store slowed past
	// its limit by a loaded machine puts its notice beside the prompt, or in its place when
	// the list came first.
	ASSERT_TRUE(WaitFor([&] { return !StationRows().empty(); })) << Status();
}

// Returns once the search is sent, not answered: poll ResultRows for the rows. Null means the
// search window did not open or settle.
BWindow* AppTest::SearchStations(const char* text)
{
	ClickButtonLabelled("+ Add Station");
	BWindow* search = WaitForWindow("Add Station");
	if (search == nullptr || !WaitUntilIdle(search))
		return nullptr;
	Type(search, text);
	KeyPress(search, B_ENTER);
	return search;
}

int32 AppTest::ResultRows(BWindow* search)
{
	if (!search->Lock())
		return -1;
	int32 count = static_cast<BListView*>(search->FindView("results"))->CountItems();
	search->Unlock();
	return count;
}

int AppTest::CountRequests(const std::string& method)
{
	int count = 0;
	for (const devservice::LoggedRequest& request : fService->Requests())
		if (request.method == method)
			count++;
	return count;
}

std::vector<int16_t> AppTest::AudioOutput()
{
	std::ifstream file(fAudioPath, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(file)), {});
	// Two bytes make a sample, and an odd last byte is dropped: 7 bytes give 3 samples. A file
	// that cannot be opened gives none.
	std::vector<int16_t> samples(bytes.size() / 2);
	// An empty vector's data() may be null, which memcpy must not get even for 0 bytes.
	if (!samples.empty())
		memcpy(samples.data(), bytes.data(), samples.size() * 2);
	return samples;
}
