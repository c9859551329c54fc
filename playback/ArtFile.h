#pragma once

// The cover-art file: the last downloaded cover, written to "wrenfold_art.jpg" in the
// system's temporary directory and overwritten by every art load, never deleted.
//
// The directory is shared with other users and the name fixed, so the file is opened
// without following a link and kept readable by the user alone. Callable from any thread;
// loads running at once write the same file (each decodes its own download, not the file).

#include <cstdint>
#include <string>
#include <vector>

// The file's path; empty when the temporary directory cannot be found.
std::string ArtFilePath();

// Writes `bytes` over the file; false when it could not be opened.
bool WriteArtFile(const std::vector<uint8_t>& bytes);
