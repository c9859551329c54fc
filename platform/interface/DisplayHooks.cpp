#include "DisplayHooks.h"

#include <Application.h>
#include <Font.h>
#include <Messenger.h>
#include <Window.h>

#include "host/DisplayServer.h"
#include "host/FontEngine.h"
#include "interface/WindowPort.h"

#include <thread>
#include <vector>

namespace wf {

namespace {

DisplayHooks gHooks;

// Messengers rather than pointers: a window may quit and be deleted while we walk them.
std::vector<BMessenger> WindowMessengers()
{
	std::vector<BMessenger> windows;
	for (int32 i = 0; i < WindowPort::CountWindows(); i++) {
		if (BWindow* window = WindowPort::WindowAt(i))
			windows.push_back(BMessenger(nullptr, window));
	}
	return windows;
}

// The messenger's looper, locked; null for one that is going away on its own.
BLooper* LockedLooper(const BMessenger& messenger)
{
	if (!messenger.LockTarget())
		return nullptr;
	BLooper* looper = nullptr;
	messenger.Target(&looper);
	return looper;
}

} // namespace

DisplayHooks::DisplayHooks()
{
	BApplication::SetHooks(this);
}

DisplayHooks* DisplayHooks::Installed()
{
	return &gHooks;
}

void DisplayHooks::RunStarting()
{
	// The server is made on the main thread, which SDL wants for its video calls. No other
	// thread may exist yet: Xlib reads the Compose file a character at a time while the
	// display opens, and in a process with threads every such read takes the file's lock,
	// which costs more than anything a thread beside it could take over.
	DisplayServer::Get();
	// The auto-hinter takes a face's measures (a few hundred glyphs loaded) when its first
	// text is drawn. For the standard faces that happens here, beside the building of the
	// first window, rather than in the drawing of its first frame; only now, as a thread
	// beside the display's opening would have slowed Xlib.
	if (!DisplayServer::Get()->IsHeadless()) {
		std::thread([] {
			for (const BFont* font : {be_plain_font, be_bold_font})
				FontEngine::Default().VisitGlyphs(
				    *font, "x", 1, [](void*, const GlyphImage&, float) {}, nullptr);
		}).detach();
	}
}

void DisplayHooks::WaitForEvents(bigtime_t timeout)
{
	DisplayServer::Get()->Pump(timeout >= B_INFINITE_TIMEOUT ? -1 : timeout);
}

void DisplayHooks::Wake()
{
	DisplayServer::Get()->Wake();
}

bool DisplayHooks::QuitAllWindows()
{
	for (const BMessenger& messenger : WindowMessengers()) {
		BLooper* looper = LockedLooper(messenger);
		if (looper == nullptr)
			continue;
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window == nullptr) {
			looper->Unlock();
			continue;
		}
		if (!window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		window->Quit();
	}
	return true;
}

void DisplayHooks::RunEnded()
{
	for (const BMessenger& messenger : WindowMessengers()) {
		if (BLooper* looper = LockedLooper(messenger))
			looper->Quit();
	}
}

int32 DisplayHooks::CountWindows()
{
	return WindowPort::CountWindows();
}

BWindow* DisplayHooks::WindowAt(int32 index)
{
	return WindowPort::WindowAt(index);
}

} // namespace wf
