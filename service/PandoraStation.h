#pragma once

// One station of the signed-in user, as the service lists or creates it. A plain value.

#include <string>

struct PandoraStation
{
	std::string stationId;
	std::string stationToken; // what GetPlaylist takes
	std::string stationName;
	bool isQuickMix = false; // the service's shuffle station
};
