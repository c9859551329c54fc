/*
 * Loads add-ons with dlopen and hands out small numbers for them. An id is the handle's place in
 * gImages plus one; unloading empties the slot but keeps it, so an old id is refused and never
 * passes to a later add-on. gLock guards the table.
 */
#include <Errors.h>
#include <image.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex gLock;
// The handle of each add-on loaded, at its id - 1; null once unloaded.
std::vector<void*> gImages;

// Where the program's own add-on called `name` may be, in the order tried.
std::vector<std::string> OwnAddOnPaths(const char* name)
{
	std::vector<std::string> paths;
	char program[4096];
	const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
	if (length <= 0)
		return paths;
	std::string path(program, size_t(length));
	// The + 1 keeps the slash: /opt/bin/tool leaves /opt/bin/ in front of the installed folder.
	paths.push_back(path.substr(0, path.rfind('/') + 1) + WF_ADD_ONS_INSTALLED "/" + name);
	char* folder = realpath(WF_BUILD_FOLDER, nullptr);
	// The slash after the prefix matters: a build folder /work/build must not match a program in
	// /work/build2.
	if (folder != nullptr && path.compare(0, strlen(folder), folder) == 0 &&
	    path[strlen(folder)] == '/')
		paths.push_back(std::string(WF_ADD_ONS_BUILT "/") + name);
	free(folder);
	return paths;
}

} // namespace

image_id load_add_on(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::vector<std::string> paths;
	if (strchr(path, '/') != nullptr)
		paths.push_back(path);
	else
		paths = OwnAddOnPaths(path);
	// An absent file leaves this result alone; one that exists but won't load changes it to
	// B_MISSING_LIBRARY, and the next candidate is still tried.
	status_t result = B_ENTRY_NOT_FOUND;
	for (const std::string& candidate : paths) {
		struct stat info;
		if (stat(candidate.c_str(), &info) != 0)
			continue;
		// RTLD_NOW makes unresolved functions fail here and not at some later call.
		void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (handle == nullptr) {
			result = B_MISSING_LIBRARY;
			continue;
		}
		// Each load holds a reference of its own, which its unload gives back.
		std::lock_guard<std::mutex> lock(gLock);
		gImages.push_back(handle);
		// The size after the push is the slot plus one, so the first id is 1.
		return image_id(gImages.size());
	}
	return result;
}

status_t unload_add_on(image_id image)
{
	std::lock_guard<std::mutex> lock(gLock);
	if (image <= 0 || size_t(image) > gImages.size() || gImages[image - 1] == nullptr)
		return B_BAD_IMAGE_ID;
	dlclose(gImages[image - 1]);
	gImages[image - 1] = nullptr;
	return B_OK;
}

status_t get_image_symbol(image_id image, const char* name, int32, void** location)
{
	if (name == nullptr || location == nullptr)
		return B_BAD_VALUE;
	void* handle = nullptr;
	{
		std::lock_guard<std::mutex> lock(gLock);
		if (image <= 0 || size_t(image) > gImages.size() || gImages[image - 1] == nullptr)
			return B_BAD_IMAGE_ID;
		handle = gImages[image - 1];
	}
	*location = dlsym(handle, name);
	return *location != nullptr ? B_OK : B_ENTRY_NOT_FOUND;
}
