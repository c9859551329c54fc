// Private to the Storage Kit: lexical path handling shared by BPath, BEntry, BDirectory.
#ifndef WF_PATH_UTILS_H
#define WF_PATH_UTILS_H

#include <string>

namespace BPrivate {

// path made absolute against base (the current directory when base is empty), with
// repeated and trailing slashes, "." and ".." removed. Empty when the current directory
// cannot be found or path is empty.
std::string AbsolutePath(const std::string& path, const std::string& base = std::string());
// The parent of a tidy absolute path ("/" for "/x"); empty for "/".
std::string ParentPath(const std::string& path);
// The last component of a tidy absolute path; "" for "/".
std::string LeafOf(const std::string& path);

} // namespace BPrivate

#endif
