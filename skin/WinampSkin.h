// WinampSkin: one loaded classic skin in memory: the archive's members, the sprite sheets
// decoded at the display size, the scale (1 or 2) and smoothing, the playlist colours of
// "pledit.txt" and the 24 analyser colours of "viscolor.txt".
//
// Ownership: the model owns every sheet bitmap; views never delete one and look sheets up
// anew on every drawing pass. Threads: Load, LoadFromMemory, Clear and SetScale run on the
// main window's thread while it holds the lock of every skinned window, so no drawing pass
// overlaps them; Sheet may be called from the three skinned windows' threads at once, and
// its cache insertion is serialised by a lock of the model's own. Failures are values: a
// null sheet for a missing or undecodable one, false from the loaders, defaults for
// missing or malformed colour files. Nothing here prints or throws.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "PlEditColors.h"
#include "SkinArchive.h"
#include "SkinRect.h"

class BBitmap;

static constexpr int kSkinVisColors = 24;

// The most pixels all sheets together hold at display size (256 MiB): a whole classic skin
// at double size needs under two million.
static constexpr uint64 kSkinSheetPixelLimit = 64ull << 20;

// The sheets the skinned windows draw from.
inline constexpr const char* kSkinSheets[] = {
    "main.bmp",     "titlebar.bmp", "cbuttons.bmp", "volume.bmp",  "balance.bmp", "posbar.bmp",
    "playpaus.bmp", "nums_ex.bmp",  "numbers.bmp",  "shufrep.bmp", "pledit.bmp",  "eqmain.bmp",
};

class WinampSkin
{
public:
	WinampSkin();
	~WinampSkin();

	WinampSkin(const WinampSkin&) = delete;
	WinampSkin& operator=(const WinampSkin&) = delete;

	// Empties the model (sheets, members, colours, analyser colours) and reads a new
	// archive; scale and smoothing are kept and no sheet is decoded until SetScale. An
	// archive holding a member too large to read is refused whole (the model stays
	// empty); one cut short loads what is whole. Either way gaps says what is missing.
	bool Load(const char* path);
	// The same from an archive already in memory.
	bool LoadFromMemory(const unsigned char* data, size_t size);
	// Empties the model and goes back to scale 1 without smoothing and the default
	// playlist colours; the analyser colours stay.
	void Clear();

	// Adds the archive's members to files (not emptied first) and sets gaps; true when
	// files then holds at least one member. False for a file that cannot be opened or read
	// whole, or is empty.
	bool ExtractZip(const char* path);
	bool ExtractZip(const unsigned char* data, size_t size);

	// A new B_RGB32 bitmap (owned by the caller) from a BMP file's bytes, or null.
	BBitmap* DecodeBMP(const std::vector<unsigned char>& data) const;

	// The sheet under name (any case) at display size, or null. Caches what it decodes,
	// including the absence of a sheet.
	BBitmap* Sheet(const char* name) const;

	// Stores the scale (1 below 2, else 2) and smoothing, and when a skin is loaded
	// rebuilds every sheet at the new size, in name order while they fit together within
	// sheetPixelLimit (the rest stay missing).
	void SetScale(int s, bool smooth);
	// The sheets of kSkinSheets that the archive holds but the windows cannot show: not
	// decodable, not made at this size, or of a depth that decodes to black. After
	// SetScale; any thread.
	std::vector<std::string> UnshownSheets() const;

	// A new bitmap, source enlarged factor times by pixel repetition (a plain copy below
	// 2), owned by the caller; null for a null source or when it cannot be created.
	BBitmap* Scale(const BBitmap* source, int factor) const;

	void ParsePleditTxt();
	void ParseViscolorTxt();

	bool loaded = false;
	int scale = 1;
	bool smooth = false;
	PlEditColors colors;
	uint8 visRed[kSkinVisColors];
	uint8 visGreen[kSkinVisColors];
	uint8 visBlue[kSkinVisColors];
	SkinFiles files;
	SkinArchiveGaps gaps;
	// Lowered by tests.
	uint64 sheetPixelLimit = kSkinSheetPixelLimit;
	mutable std::map<std::string, BBitmap*> sheets;

private:
	void _DeleteSheets();
	void _Reset();
	void _ResetVisColors();
	bool _FinishLoad(bool extracted);
	BBitmap* _SmoothDouble(const BBitmap* source) const;

	mutable std::mutex fSheetLock;
};
