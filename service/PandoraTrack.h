#pragma once

// One playlist item. A plain value; texts as the service sent them.

#include <cstdint>
#include <string>

struct PandoraTrack
{
	std::string songName;
	std::string artistName;
	std::string albumName;
	std::string albumArtUrl;
	std::string audioUrl;   // the additional MP3 URL when the item carries one
	std::string trackToken; // what the feedback calls take
	int32_t songRating = 0;
	int32_t trackLength = 0; // seconds
	bool allowSkip = true;
};
