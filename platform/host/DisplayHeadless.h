// A display server without output: a virtual screen (1920 × 1080 unless WF_HEADLESS_SCREEN
// says WIDTHxHEIGHT, or the constructor is given a size) on which windows have frames,
// visibility and stacking but no pixels of their own (tests read the windows' back buffers).
// Requests take effect at once on the calling thread; input is injected by tests through the
// Inject… calls, which behave as the real server's input does (pointer grab while a button is
// held, click counting, focus) and move the virtual pointer.
#ifndef WF_HOST_DISPLAY_HEADLESS_H
#define WF_HOST_DISPLAY_HEADLESS_H

#include "DisplayServer.h"

namespace wf {

class DisplayHeadless : public DisplayServer
{
public:
	DisplayHeadless(int32 width = 0, int32 height = 0);
	~DisplayHeadless() override;

	const char* Name() const override { return "headless"; }
	bool IsHeadless() const override { return true; }

	void Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width, int32 height,
	             int32 left, int32 top, int32 right, int32 bottom) override;
	void GetScreenFrame(int32* left, int32* top, int32* width, int32* height) override;
	void Pump(bigtime_t timeout) override;
	void Wake() override;

	// Pointer input at window coordinates of window id; kind is DisplayInput::kMouseDown,
	// kMouseUp or kMouseMoved. when < 0 stamps the event with the current time.
	void InjectMouse(int32 id, int32 kind, float x, float y, uint32 buttons, bigtime_t when = -1);
	// Pointer input at a screen position, for the window under it (or the one holding the
	// pointer), as a real pointer's would be.
	void InjectScreenMouse(int32 kind, float screenX, float screenY, uint32 buttons,
	                       bigtime_t when = -1);
	void InjectWheel(int32 id, float deltaX, float deltaY, bigtime_t when = -1);
	// Keyboard input for window id (-1: the focused window).
	void InjectKey(int32 id, int32 kind, int32 key, int32 rawChar, const char* bytes,
	               uint32 modifiers, bigtime_t when = -1);
	// The window manager's close button.
	void InjectCloseRequest(int32 id);
	// The window manager moving or resizing a window (width, height in pixels), within the
	// window's size limits.
	void InjectFrameChange(int32 id, int32 left, int32 top, int32 width, int32 height);

	// What the screen knows about a window, for tests; false for an unknown id.
	bool GetWindowState(int32 id, DisplayWindowSettings* settings, bool* visible, bool* minimized);
	int32 PresentCount(int32 id);

protected:
	void _Created(int32 id, Record& record) override;
	void _Destroyed(int32 id) override;
	void _Changed(int32 id, Record& record, int32 what) override;

private:
	int32 fWidth;
	int32 fHeight;
	std::map<int32, int32> fPresents;
	std::condition_variable fWakeCondition;
	bool fWoken = false;
};

} // namespace wf

#endif
