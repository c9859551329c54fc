/*
 * Fixed tables that refer to each other by position: stations list song indices, and songs carry
 * artist indices. Reordering or removing a row therefore changes what the other tables point at.
 */
#include "Catalogue.h"

namespace devservice {

const CatalogueArtist kCatalogueArtists[] = {
    {"The Night Owls", "R1001"},
    {"Mira Sol\xc3\xa8ne", "R1002"},
    {"Quartz & Co", "R1003"},
    {"Lowland Brass", "R1004"},
};
const size_t kCatalogueArtistCount = std::size(kCatalogueArtists);

const CatalogueSong kCatalogueSongs[] = {
    {"Midnight Switchback", 0, "Owl Hours", 0, "S2001", 0, true, false},
    {"Paper Lanterns", 0, "Owl Hours", 0, "S2002", 1, true, false},
    {"\xc3\x89t\xc3\xa9 indien", 1, "Cartes postales", 1, "S2003", 2, true, false},
    {"Say \"Hello\"", 2, "Facets", 2, "S2004", 0, true, false},
    {"Slow Tide", 3, "Estuary", 3, "S2005", 1, true, true},
    {"Copper Kettle", 3, "Estuary", 3, "S2006", 2, false, false},
};
const size_t kCatalogueSongCount = std::size(kCatalogueSongs);

// Station 3001 plays songs 0, 1 and 4. Its fourth slot is zero-filled, which is also a valid song
// index, so the count must match the list.
const CatalogueStation kCatalogueStations[] = {
    {"3000", "QuickMix", true, {0, 2, 4, 5}, 4},
    {"3001", "Night Owls Radio", false, {0, 1, 4}, 3},
    {"3002", "Chansons d'\xc3\xa9t\xc3\xa9 \xe2\x98\x80", false, {2, 5, 3}, 3},
    {"3003", "The \"Quoted\" Station", false, {3, 1}, 2},
};
const size_t kCatalogueStationCount = std::size(kCatalogueStations);

} // namespace devservice
