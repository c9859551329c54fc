#pragma once
// The second peer of the first-frame figure: the least an SDL2 program does to show a window
// of the program's size (761 x 241) with a picture in it: SDL_Init(VIDEO), a window, its
// surface filled in two colours and presented, then events pumped until SIGTERM or SIGINT.
// It shows how much of the program's start is SDL's own (libraries, X connection, input
// method) rather than the program's.
//
// Runs as the whole process (the driver starts itself with --sdl-window); exit status 0, or 1
// when SDL cannot show the window.
class SdlWindowPeer
{
public:
	static int Run();
};
