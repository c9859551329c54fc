/*
 * Handles paths as text; the one system call is getcwd, for a relative path with no base.
 * ParentPath and LeafOf split what AbsolutePath has tidied and rely on its form: a leading slash,
 * and none at the end except in "/".
 */
#include "PathUtils.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace BPrivate {

std::string AbsolutePath(const std::string& path, const std::string& base)
{
	if (path.empty())
		return std::string();
	std::string full;
	if (path[0] == '/') {
		full = path;
	} else {
		// A given base is used as it is, so it has to be absolute already.
		std::string start = base;
		if (start.empty()) {
			char buffer[PATH_MAX];
			if (getcwd(buffer, sizeof(buffer)) == NULL)
				return std::string();
			start = buffer;
		}
		full = start + "/" + path;
	}

	std::vector<std::string> parts;
	size_t position = 0;
	// /a/./b/../c/ pushes a and b, pops b, pushes c and gives /a/c. A ".." at the root has nothing
	// to pop and is ignored.
	while (position <= full.size()) {
		size_t slash = full.find('/', position);
		if (slash == std::string::npos)
			slash = full.size();
		std::string part = full.substr(position, slash - position);
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		position = slash + 1;
	}
	std::string tidy;
	for (const std::string& part : parts)
		tidy += "/" + part;
	return tidy.empty() ? std::string("/") : tidy;
}

std::string ParentPath(const std::string& path)
{
	if (path.empty() || path == "/")
		return std::string();
	size_t slash = path.rfind('/');
	if (slash == 0 || slash == std::string::npos)
		return std::string("/");
	return path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace BPrivate
