#pragma once

// The service's fixed catalogue: artists, songs and the stations every account starts
// with. Texts are as they go out in replies before JSON escaping (UTF-8; one name holds
// a double quote so that replies carry an escaped quote). Constant data, any thread.

#include <cstddef>
#include <iterator>
#include <string_view>

namespace devservice {

struct CatalogueArtist
{
	std::string_view name;
	std::string_view musicToken;
};

struct CatalogueSong
{
	std::string_view name;
	size_t artist; // index into kCatalogueArtists
	std::string_view album;
	size_t albumIndex; // the cover art served for the album
	std::string_view musicToken;
	size_t track; // which synthesised track plays
	bool allowSkip;
	bool lengthUnknown; // trackLength goes out as 0
};

struct CatalogueStation
{
	std::string_view id;
	std::string_view name;
	bool isQuickMix;
	size_t songs[4]; // song indices; the first `songCount` are used
	size_t songCount;
};

extern const CatalogueArtist kCatalogueArtists[];
extern const size_t kCatalogueArtistCount;
extern const CatalogueSong kCatalogueSongs[];
extern const size_t kCatalogueSongCount;
extern const CatalogueStation kCatalogueStations[];
extern const size_t kCatalogueStationCount;

constexpr size_t kCatalogueAlbumCount = 4;
constexpr size_t kCatalogueTrackCount = 3; // distinct synthesised tracks

} // namespace devservice
