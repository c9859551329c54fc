/*
 * Makes a uniquely named directory with mkdtemp() and deletes its whole tree when the object goes;
 * an empty fPath marks a failed creation and keeps the destructor from deleting anything.
 */
#include "ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace wftest {

ScratchDir::ScratchDir(const char* name)
{
	std::error_code error;
	std::string pattern = (std::filesystem::temp_directory_path(error) / name).string();
	if (error)
		pattern = std::string("/tmp/") + name;
	pattern += ".XXXXXX";
	// mkdtemp() replaces the X's in place, so it needs a writable copy ending in NUL.
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	if (mkdtemp(buffer.data()) != nullptr)
		fPath = buffer.data();
}

ScratchDir::~ScratchDir()
{
	if (fPath.empty())
		return;
	std::error_code error;
	std::filesystem::remove_all(fPath, error);
}

} // namespace wftest
