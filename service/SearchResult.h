#pragma once

// One hit of a catalogue search. A plain value.

#include <string>

struct SearchResult
{
	std::string name;       // the artist, or "song — artist"
	std::string musicToken; // what CreateStation takes
	bool isArtist = false;
};
