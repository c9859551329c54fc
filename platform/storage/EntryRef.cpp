/*
 * Manages the strings of an entry_ref: each object owns heap copies of its name and path, made by
 * strdup() and released by free(), so copied refs share no memory. The path is optional beside
 * device, directory and name, but where it is present the setters keep the name's text in step
 * with its last part, and it decides equality.
 */
#include <Entry.h>

#include <stdlib.h>
#include <string.h>

#include <string>

// strdup() must not be given null, so a missing string stays null.
static char* Duplicate(const char* text)
{
	return text != NULL ? strdup(text) : NULL;
}

entry_ref::entry_ref() : device(-1), directory(-1), name(NULL), fPath(NULL)
{
}

entry_ref::entry_ref(dev_t device, ino_t directory, const char* name)
    : device(device), directory(directory), name(Duplicate(name)), fPath(NULL)
{
}

entry_ref::entry_ref(const entry_ref& other)
    : device(other.device), directory(other.directory), name(Duplicate(other.name)),
      fPath(Duplicate(other.fPath))
{
}

entry_ref::~entry_ref()
{
	free(name);
	free(fPath);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	// Without this test the strings would be freed and then copied from freed memory.
	if (this == &other)
		return *this;
	device = other.device;
	directory = other.directory;
	free(name);
	name = Duplicate(other.name);
	free(fPath);
	fPath = Duplicate(other.fPath);
	return *this;
}

status_t entry_ref::set_name(const char* newName)
{
	free(name);
	name = Duplicate(newName);
	if (fPath != NULL) {
		std::string path = fPath;
		size_t slash = path.rfind('/');
		// Keeps everything up to and including the last slash: "/a/b" with the new name "c"
		// becomes "/a/c".
		path = path.substr(0, slash == std::string::npos ? 0 : slash + 1) +
		       (newName != NULL ? newName : "");
		free(fPath);
		fPath = strdup(path.c_str());
	}
	return B_OK;
}

status_t entry_ref::set_path(const char* path)
{
	free(fPath);
	free(name);
	fPath = NULL;
	name = NULL;
	if (path == NULL || path[0] == '\0')
		return B_OK;
	fPath = strdup(path);
	const char* slash = strrchr(path, '/');
	// "/a/b" gives "b"; the root gives an empty name, not null.
	name = strdup(slash != NULL ? slash + 1 : path);
	return B_OK;
}

bool entry_ref::operator==(const entry_ref& other) const
{
	// A ref with a path does not equal one without, even if device, directory and name agree.
	if ((fPath == NULL) != (other.fPath == NULL))
		return false;
	if (fPath != NULL)
		return strcmp(fPath, other.fPath) == 0;
	return device == other.device && directory == other.directory &&
	       ((name == NULL && other.name == NULL) ||
	        (name != NULL && other.name != NULL && strcmp(name, other.name) == 0));
}
