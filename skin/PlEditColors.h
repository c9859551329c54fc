// PlEditColors: the playlist colours read from a skin's "pledit.txt", with the defaults
// used when the file or a key is missing. A plain value.
#pragma once

#include <SupportDefs.h>

struct SkinColor
{
	uint8 red;
	uint8 green;
	uint8 blue;

	bool operator==(const SkinColor&) const = default;
};

struct PlEditColors
{
	SkinColor Normal = {0, 200, 0};
	SkinColor NormalBg = {0, 0, 0};
	SkinColor Selected = {255, 255, 255};
	SkinColor SelectedBg = {0, 0, 150};
	SkinColor Current = {255, 255, 0};

	bool operator==(const PlEditColors&) const = default;
};
