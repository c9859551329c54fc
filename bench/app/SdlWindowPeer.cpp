#include "SdlWindowPeer.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>

namespace {

std::atomic<bool> gStop{false};

void RequestStop(int)
{
	gStop = true;
}

} // namespace

int SdlWindowPeer::Run()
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
