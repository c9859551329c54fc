#pragma once

// Files under a fixed name in a place others can write to, such as the shared temporary
// folder, where anyone may plant a link, a FIFO or a file of their own under the name
// first. A file is opened without following a symbolic link and without blocking (a FIFO
// would hold the caller for ever), and used only when it is a regular file of this
// user's own with no other name. Any thread; nothing is printed.

#include <cstddef>
#include <string>

// The descriptor, or -1 when the file cannot be opened or is not such a file (nothing is
// left open). `flags` as open(2) takes them; O_TRUNC is not to be given, since a file must
// not be cut before it is known to be one's own.
int OpenOwnFile(const std::string& path, int flags);

// Replaces the file's contents with `size` bytes, creating it private to the user; false
// when that fails or something else stands at `path` (it is left alone).
bool WriteOwnFile(const std::string& path, const void* data, size_t size);
