#pragma once

// The cover-art file: the last downloaded cover, written to "wrenfold_art.jpg" in the
// system's temporary directory and overwritten by every art load, never deleted.
//
// The directory is shared with other users and the name fixed, so the file is written
// only when it is a regular file of the user's own (OwnFile.h): a link, a FIFO or another
// user's file planted under the name is left alone. The file is kept readable by the user
// alone. Callable from any thread; loads running at once write the same file (each decodes
// its own download, not the file).

#include <cstdint>
#include <string>
#include <vector>

// The file's path; empty when the temporary directory cannot be found.
std::string ArtFilePath();

// Writes `bytes` over the file; false when it could not be written.
bool WriteArtFile(const std::vector<uint8_t>& bytes);
