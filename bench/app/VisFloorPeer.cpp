// wf_vis_floor: the least a program can do to show a 25-per-second analyser on X, to
// measure the skinned player's analyser against. No kits, no SDL: one thread, one XCB
// connection, one window the size of the analyser's area. Each frame it sleeps until its
// next deadline (one absolute-time wait), paints the area into a MIT-SHM slot and puts it
// (XCB's flush: a poll and a write of the socket). The segment holds a ring of slots and only
// each round's last put asks for a completion, so the socket is read once in kSlots frames.
//
//   wf_vis_floor [--scale 1|2] [--x X] [--y Y]
//
// Prints "shown" once the window is mapped and the first frame is put; runs until SIGTERM.
#include <signal.h>
#include <sys/shm.h>
#include <time.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kColumns = 76, kRows = 16;
constexpr int kSlots = 4;
constexpr long kIntervalNs = 40000000; // 'VisT' every 40000 µs

volatile sig_atomic_t gStop = 0;

void RequestStop(int)
{
	gStop = 1;
}

struct Floor
{
	xcb_connection_t* connection = nullptr;
	xcb_window_t window = 0;
	xcb_gcontext_t gc = 0;
	xcb_shm_seg_t segment = 0;
	uint8_t* data = nullptr;
	int completion = -1;
	int width = 0, height = 0;
	// The server reads the puts in order: the completion of a round's last slot says the
	// whole ring is free again.
	bool ringBusy = false;
};

// Takes what the server sent; `read` reads the socket once when nothing is queued.
void TakeCompletions(Floor& floor, bool read)
{
	for (xcb_generic_event_t* event = read ? xcb_poll_for_event(floor.connection)
	                                       : xcb_poll_for_queued_event(floor.connection);
	     event != nullptr; event = xcb_poll_for_queued_event(floor.connection)) {
		if ((event->response_type & 0x7f) == floor.completion)
			floor.ringBusy = false;
		free(event);
	}
}

// Bars that move with the frame count, over a dark background: every pixel is written.
void Paint(uint32_t* pixels, int width, int height, int scale, unsigned frame)
{
	for (int y = 0; y < height; y++) {
		int row = kRows - 1 - y / scale;
		for (int x = 0; x < width; x++) {
			int level = int((frame * 7 + unsigned(x / scale) * 13) % kRows);
			pixels[y * width + x] =
			    row <= level ? 0xff00c000u + uint32_t(row) * 0x0a0000u : 0xff101010u;
		}
	}
}

bool Open(Floor& floor, int scale, int x, int y)
{
	int screenNumber = 0;
	floor.connection = xcb_connect(nullptr, &screenNumber);
	if (xcb_connection_has_error(floor.connection) != 0)
		return false;
	const xcb_setup_t* setup = xcb_get_setup(floor.connection);
	xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
	for (int i = 0; i < screenNumber && screen.rem > 0; i++)
		xcb_screen_next(&screen);
	if (screen.rem == 0 || screen.data->root_depth != 24 ||
	    setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
		return false;
	const xcb_query_extension_reply_t* shm = xcb_get_extension_data(floor.connection, &xcb_shm_id);
	if (shm == nullptr || !shm->present)
		return false;
	floor.completion = shm->first_event + XCB_SHM_COMPLETION;
	floor.width = kColumns * scale;
	floor.height = kRows * scale;

	floor.window = xcb_generate_id(floor.connection);
	uint32_t values[] = {screen.data->black_pixel, 1, XCB_EVENT_MASK_EXPOSURE};
	xcb_create_window(floor.connection, XCB_COPY_FROM_PARENT, floor.window, screen.data->root,
	                  int16_t(x), int16_t(y), uint16_t(floor.width), uint16_t(floor.height), 0,
	                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.data->root_visual,
	                  XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
	const char title[] = "wf_vis_floor";
	xcb_change_property(floor.connection, XCB_PROP_MODE_REPLACE, floor.window, XCB_ATOM_WM_NAME,
	                    XCB_ATOM_STRING, 8, sizeof(title) - 1, title);
	floor.gc = xcb_generate_id(floor.connection);
	xcb_create_gc(floor.connection, floor.gc, floor.window, 0, nullptr);
	xcb_map_window(floor.connection, floor.window);
	xcb_flush(floor.connection);

	size_t bytes = size_t(floor.width) * floor.height * 4 * kSlots;
	int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
	if (id < 0)
		return false;
	void* data = shmat(id, nullptr, 0);
	floor.segment = xcb_generate_id(floor.connection);
	xcb_generic_error_t* error =
	    data == (void*)-1
	        ? nullptr
	        : xcb_request_check(floor.connection,
	                            xcb_shm_attach_checked(floor.connection, floor.segment, id, 1));
	shmctl(id, IPC_RMID, nullptr);
	if (data == (void*)-1 || error != nullptr) {
		free(error);
		return false;
	}
	floor.data = static_cast<uint8_t*>(data);

	// Mapped and exposed: a put before that would be clipped away and cost the server nothing.
	while (xcb_generic_event_t* event = xcb_wait_for_event(floor.connection)) {
		bool exposed = (event->response_type & 0x7f) == XCB_EXPOSE;
		free(event);
		if (exposed)
			return true;
	}
	return false;
}

void Put(Floor& floor, int scale, unsigned frame)
{
	int slot = int(frame % kSlots);
	if (slot == 0 && floor.ringBusy)
		TakeCompletions(floor, false);
	if (slot == 0 && floor.ringBusy)
		TakeCompletions(floor, true);
	// Not read yet 40 ms on: the server is behind; wait for it rather than paint under it.
	while (slot == 0 && floor.ringBusy && xcb_connection_has_error(floor.connection) == 0) {
		xcb_generic_event_t* event = xcb_wait_for_event(floor.connection);
		if (event == nullptr)
			return;
		if ((event->response_type & 0x7f) == floor.completion)
			floor.ringBusy = false;
		free(event);
	}
	size_t slotBytes = size_t(floor.width) * floor.height * 4;
	Paint(reinterpret_cast<uint32_t*>(floor.data + slot * slotBytes), floor.width, floor.height,
	      scale, frame);
	bool last = slot == kSlots - 1;
	xcb_shm_put_image(floor.connection, floor.window, floor.gc, uint16_t(floor.width),
	                  uint16_t(floor.height), 0, 0, uint16_t(floor.width), uint16_t(floor.height),
	                  0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, floor.segment,
	                  uint32_t(slot * slotBytes));
	floor.ringBusy = floor.ringBusy || last;
	xcb_flush(floor.connection);
}

} // namespace

int main(int argc, char** argv)
{
	int scale = 1, x = 0, y = 0;
	for (int i = 1; i + 1 < argc; i += 2) {
		std::string flag = argv[i];
		int value = atoi(argv[i + 1]);
		if (flag == "--scale")
			scale = value == 2 ? 2 : 1;
		else if (flag == "--x")
			x = value;
		else if (flag == "--y")
			y = value;
	}
	struct sigaction stop = {};
	stop.sa_handler = RequestStop;
	sigaction(SIGTERM, &stop, nullptr);
	sigaction(SIGINT, &stop, nullptr);

	Floor floor;
	if (!Open(floor, scale, x, y)) {
		fprintf(stderr, "wf_vis_floor: needs an X display with MIT-SHM, depth 24\n");
		return 1;
	}
	unsigned frame = 0;
	Put(floor, scale, frame++);
	printf("shown\n");
	fflush(stdout);

	timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	while (!gStop && xcb_connection_has_error(floor.connection) == 0) {
		deadline.tv_nsec += kIntervalNs;
		if (deadline.tv_nsec >= 1000000000) {
			deadline.tv_nsec -= 1000000000;
			deadline.tv_sec++;
		}
		int waited = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
		if (waited == EINTR)
			continue;
		Put(floor, scale, frame++);
	}
	xcb_disconnect(floor.connection);
	return 0;
}
