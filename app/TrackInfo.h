#pragma once

// One queued or playing track of the main window, copied from a PandoraTrack less the
// fields the window does not use. A plain value.

#include <cstdint>
#include <string>

#include "PandoraTrack.h"

struct TrackInfo
{
	std::string songName;
	std::string artistName;
	std::string albumName;
	std::string albumArtUrl;
	std::string audioUrl;
	std::string trackToken;
	int32_t songRating = 0;  // 1 liked, -1 banned, else unrated
	int32_t trackLength = 0; // seconds; 0 or less when the playlist gave none
	bool allowSkip = true;

	TrackInfo() = default;
	explicit TrackInfo(const PandoraTrack& track)
	    : songName(track.songName), artistName(track.artistName), albumName(track.albumName),
	      albumArtUrl(track.albumArtUrl), audioUrl(track.audioUrl), trackToken(track.trackToken),
	      songRating(track.songRating), trackLength(track.trackLength), allowSkip(track.allowSkip)
	{
	}
};
