// wf_sdl_window, the second peer of wf_app_bench's first-frame figure: the least an SDL2
// program does to show a window of the program's size (761 x 241) with a picture in it:
// SDL_Init(VIDEO), a window, its surface filled in two colours and presented, then events
// pumped until SIGTERM or SIGINT. A program of its own that links SDL2 and nothing else (the
// driver's Xlib extensions and OpenSSL stay out of it), so it shows how much of a start is
// SDL's (its libraries, the X connection, the input method) rather than the program's.
// Exit status 0, or 1 when SDL cannot show the window.
#include <SDL.h>
#include <signal.h>

namespace {

volatile sig_atomic_t gStop = 0;

void RequestStop(int)
{
	gStop = 1;
}

} // namespace

int main()
{
	signal(SIGTERM, RequestStop);
	signal(SIGINT, RequestStop);
	// As the program does: an accelerated surface would make SDL recreate the X window.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	// SIGTERM stays this program's: SDL's own handler would only post SDL_QUIT.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		return 1;
	SDL_Window* window = SDL_CreateWindow("wf_app_bench peer", SDL_WINDOWPOS_CENTERED,
	                                      SDL_WINDOWPOS_CENTERED, 761, 241, 0);
	SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
	if (surface == nullptr) {
		SDL_Quit();
		return 1;
	}
	SDL_Rect band = {0, 0, 761, 20};
	SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 216, 216, 216));
	SDL_FillRect(surface, &band, SDL_MapRGB(surface->format, 40, 40, 40));
	SDL_UpdateWindowSurface(window);
	while (!gStop) {
		SDL_Event event;
		if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_WINDOWEVENT &&
		    event.window.event == SDL_WINDOWEVENT_EXPOSED)
			SDL_UpdateWindowSurface(window);
	}
	SDL_DestroyWindow(window);
	SDL_Quit();
	return 0;
}
