#pragma once

// Haiku's text is UTF-8 everywhere. On Linux the C library and Xlib convert text by the
// process's locale, which stays "C" unless the program sets it: SDL then hands window titles
// to the window manager as Latin-1 and leaves the UTF-8 title unset.

namespace wf {

// Sets LC_CTYPE from the environment; when that locale is missing or not UTF-8, to a UTF-8
// locale (C.UTF-8 first). Only the character type changes: numbers and messages keep the
// "C" forms. Returns whether the character type is UTF-8 now. Call before the display
// starts and before other threads use the locale.
bool UseUtf8CharacterType();

} // namespace wf
