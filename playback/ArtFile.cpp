/*
 * Builds the cover file's path and writes it through WriteOwnFile; an empty path makes the write
 * fail before any file is touched.
 */
#include "ArtFile.h"

#include <FindDirectory.h>
#include <Path.h>

#include "OwnFile.h"

std::string ArtFilePath()
{
	BPath path;
	if (find_directory(B_SYSTEM_TEMP_DIRECTORY, &path) != B_OK ||
	    path.Append("wrenfold_art.jpg") != B_OK)
		return "";
	return path.Path();
}

bool WriteArtFile(const std::vector<uint8_t>& bytes)
{
	std::string path = ArtFilePath();
	return !path.empty() && WriteOwnFile(path, bytes.data(), bytes.size());
}
