// Add-ons, as the kernel kit loads them: shared objects loaded while the program runs, whose
// symbols are looked up by name.
//
// load_add_on takes a path, or a file name alone for one of the program's own add-ons: those
// are looked for in the folder its package installs them in (../lib/wrenfold beside the
// program's folder), and for a program inside the build folder in the build's lib folder
// (never the other way round, so an installed program loads nothing from where it was built).
// It returns the add-on's id, B_ENTRY_NOT_FOUND when no such file exists, or
// B_MISSING_LIBRARY when the file cannot be loaded (a library it needs is missing, say).
// get_image_symbol finds a function or a variable of an add-on by name (B_ENTRY_NOT_FOUND
// when it has none). Each load is an id of its own, until unload_add_on gives it back. All
// calls may come from any thread; nothing is printed.
#ifndef WF_IMAGE_H
#define WF_IMAGE_H

#include <SupportDefs.h>

typedef int32 image_id;

enum
{
	B_SYMBOL_TYPE_DATA = 0x1,
	B_SYMBOL_TYPE_TEXT = 0x2,
	B_SYMBOL_TYPE_ANY = 0x5,
};

image_id load_add_on(const char* path);
status_t unload_add_on(image_id image);
status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** location);

#endif
