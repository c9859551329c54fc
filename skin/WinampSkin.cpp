/*
 * Turns a skin archive into bitmaps and colours. Load and LoadFromMemory empty the object,
 * ExtractZip fills files by member name, and _FinishLoad reads the two text members into colors
 * and the vis arrays. Bitmaps come from files either singly and at source size, when Sheet is
 * asked for a name, or together in SetScale, which also doubles them at scale 2; a load at scale 2
 * therefore needs SetScale after it. The sheets map owns the bitmaps it holds, under fSheetLock,
 * and pointers got from Sheet end with the next load, SetScale or Clear.
 */
#include "WinampSkin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include <Bitmap.h>

namespace {

// Little-endian and byte by byte, so p needs no alignment; the caller checks that the bytes exist.
uint32 Read16(const unsigned char* p)
{
	return static_cast<uint32>(p[0]) | static_cast<uint32>(p[1]) << 8;
}

uint32 Read32(const unsigned char* p)
{
	return Read16(p) | Read16(p + 2) << 16;
}

// Width times height as a BMP header gives them; 0 for what cannot be a picture.
uint64 BmpPixels(const std::vector<unsigned char>& data)
{
	// The height field ends at byte 25, so 26 bytes are enough here, fewer than DecodeBMP asks
	// for.
	if (data.size() < 26)
		return 0;
	const int32 width = static_cast<int32>(Read32(data.data() + 18));
	const int32 height = static_cast<int32>(Read32(data.data() + 22));
	// Negated in 64 bits because a height of -2147483648 has no positive int32.
	const uint64 rows = height < 0 ? uint64(-int64(height)) : uint64(height);
	return width > 0 ? uint64(width) * rows : 0;
}

// Changes only A to Z and keeps the length, so an offset found in the lowered text also fits the
// original; ParsePleditTxt relies on this.
std::string Lowercase(std::string text)
{
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	return text;
}

// Width and height in pixels of a bitmap's bounds (inclusive corners).
void PixelSize(const BBitmap* bitmap, int32& width, int32& height)
{
	BRect bounds = bitmap->Bounds();
	width = static_cast<int32>(bounds.right - bounds.left + 1);
	height = static_cast<int32>(bounds.bottom - bounds.top + 1);
}

// Returns null when either the object or its pixel memory cannot be had. The caller owns the
// result. The sizes are 64-bit because callers pass multiplied dimensions.
BBitmap* NewSheet(int64 width, int64 height)
{
	BBitmap* bitmap = new (std::nothrow) BBitmap(
	    BRect(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1)), B_RGB32);
	if (bitmap != nullptr && bitmap->InitCheck() != B_OK) {
		delete bitmap;
		return nullptr;
	}
	return bitmap;
}

constexpr uint8 kDefaultVis[3][kSkinVisColors] = {
    {13, 13, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31,
     31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 64},
    {13,  13,  104, 104, 104, 104, 104, 104, 104, 104, 104, 104,
     104, 104, 104, 104, 104, 104, 104, 104, 104, 104, 104, 125},
    {13,  13,  236, 236, 236, 236, 236, 236, 236, 236, 236, 236,
     236, 236, 236, 236, 236, 236, 236, 236, 236, 236, 236, 236},
};

// A hexadecimal digit's value, or -1.
int HexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// Quotes go first, then everything from "//" on. Blanks before the comment remain, so callers trim
// afterwards.
void RemoveQuotesAndComment(std::string& text)
{
	text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
	size_t comment = text.find("//");
	if (comment != std::string::npos)
		text.erase(comment);
}

// The two character sets may differ, so text can survive the leading pass and still consist wholly
// of trailing characters; it then ends up empty.
void Trim(std::string& text, const char* leading, const char* trailing)
{
	size_t first = text.find_first_not_of(leading);
	if (first == std::string::npos) {
		text.clear();
		return;
	}
	text.erase(0, first);
	size_t last = text.find_last_not_of(trailing);
	text.erase(last == std::string::npos ? 0 : last + 1);
}

// One "%d" conversion: leading white space, an optional sign, at least one digit. Values
// past the int range are held at its ends rather than left undefined.
bool ReadDecimal(const char*& p, int& value)
{
	while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
		p++;
	bool negative = false;
	if (*p == '+' || *p == '-')
		negative = *p++ == '-';
	if (*p < '0' || *p > '9')
		return false;
	int64 magnitude = 0;
	while (*p >= '0' && *p <= '9') {
		// Held at 2^32 on each digit, so a long run of digits cannot overflow int64, yet the value
		// stays beyond the int range and the clamp below still takes effect: "99999999999" gives
		// 2147483647.
		magnitude = std::min<int64>(magnitude * 10 + (*p - '0'), int64(1) << 32);
		p++;
	}
	int64 signedValue = negative ? -magnitude : magnitude;
	value = static_cast<int>(std::clamp<int64>(signedValue, INT32_MIN, INT32_MAX));
	return true;
}

// The comma must follow the digits directly, while blanks after it are skipped: "24, 33, 41" is
// read and "24 ,33,41" is refused. Text after the third number is ignored. On failure values may
// be partly written.
bool ReadThreeDecimals(const std::string& line, int values[3])
{
	const char* p = line.c_str();
	for (int i = 0; i < 3; i++) {
		if (i > 0) {
			if (*p != ',')
				return false;
			p++;
		}
		if (!ReadDecimal(p, values[i]))
			return false;
	}
	return true;
}

} // namespace

WinampSkin::WinampSkin()
{
	_ResetVisColors();
}

WinampSkin::~WinampSkin()
{
	Clear();
}

// Takes fSheetLock itself; the mutex is not recursive, so callers must not hold it.
void WinampSkin::_DeleteSheets()
{
	std::lock_guard<std::mutex> guard(fSheetLock);
	for (auto& [name, bitmap] : sheets)
		delete bitmap;
	sheets.clear();
}

void WinampSkin::_ResetVisColors()
{
	std::memcpy(visRed, kDefaultVis[0], kSkinVisColors);
	std::memcpy(visGreen, kDefaultVis[1], kSkinVisColors);
	std::memcpy(visBlue, kDefaultVis[2], kSkinVisColors);
}

// Leaves scale and smooth alone, so the display settings outlast a load; Clear sets them back.
void WinampSkin::_Reset()
{
	_DeleteSheets();
	files.clear();
	gaps = SkinArchiveGaps();
	loaded = false;
	colors = PlEditColors();
	_ResetVisColors();
}

bool WinampSkin::_FinishLoad(bool extracted)
{
	if (!extracted)
		return false;
	// Without that member the skin would draw as its author never made it.
	if (!gaps.tooLarge.empty()) {
		files.clear();
		return false;
	}
	loaded = true;
	ParsePleditTxt();
	ParseViscolorTxt();
	return true;
}

// The previous skin is dropped before the archive is opened, so a failed load leaves no skin
// rather than the old one.
bool WinampSkin::Load(const char* path)
{
	_Reset();
	return _FinishLoad(ExtractZip(path));
}

bool WinampSkin::LoadFromMemory(const unsigned char* data, size_t size)
{
	_Reset();
	return _FinishLoad(ExtractZip(data, size));
}

void WinampSkin::Clear()
{
	_DeleteSheets();
	files.clear();
	loaded = false;
	scale = 1;
	smooth = false;
	colors = PlEditColors();
}

bool WinampSkin::ExtractZip(const char* path)
{
	FILE* file = std::fopen(path, "rb");
	if (file == nullptr)
		return false;
	// A directory opens too, and reports a size it cannot deliver.
	struct stat status;
	// Stays -1 unless the file is regular and its end can be reached; an empty file is refused by
	// the same test below.
	long size = -1;
	if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
	    std::fseek(file, 0, SEEK_END) == 0)
		size = std::ftell(file);
	if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
		std::fclose(file);
		return false;
	}
	std::vector<unsigned char> archive;
	try {
		archive.resize(static_cast<size_t>(size));
	} catch (const std::bad_alloc&) {
		// More than memory holds: the file cannot be read whole.
		std::fclose(file);
		return false;
	}
	size_t got = std::fread(archive.data(), 1, archive.size(), file);
	std::fclose(file);
	// A short read, as when the file shrinks meanwhile, fails instead of scanning a half-filled
	// buffer.
	if (got != archive.size())
		return false;
	return ExtractZip(archive.data(), archive.size());
}

bool WinampSkin::ExtractZip(const unsigned char* data, size_t size)
{
	gaps = SkinArchiveGaps();
	if (data != nullptr && size > 0)
		gaps = ScanSkinArchive(data, size, files);
	// One extracted member is enough here; _FinishLoad then judges the gaps.
	return !files.empty();
}

// Returns a new opaque bitmap at source size, owned by the caller, or null when the header is
// refused. Sheet and SetScale store the null too, as a sheet that is missing.
BBitmap* WinampSkin::DecodeBMP(const std::vector<unsigned char>& data) const
{
	const uint64 size = data.size();
	if (size < 54)
		return nullptr;
	const unsigned char* bytes = data.data();
	if (bytes[0] != 'B' || bytes[1] != 'M')
		return nullptr;
	uint64 pixelOffset = Read32(bytes + 10);
	uint64 infoSize = Read32(bytes + 14);
	int32 width = static_cast<int32>(Read32(bytes + 18));
	int32 height = static_cast<int32>(Read32(bytes + 22));
	uint32 bits = Read16(bytes + 28);
	uint32 compression = Read32(bytes + 30);
	if (infoSize < 40 || pixelOffset >= size || width <= 0 || height == 0)
		return nullptr;
	if (compression != 0 && compression != 3)
		return nullptr;
	// 64 bits: |INT32_MIN| does not fit 32.
	const int64 h = height < 0 ? -static_cast<int64>(height) : height;
	// Bounding both sides before anything is allocated also keeps the stride and offset sums below
	// far inside 64 bits.
	if (width > BBitmap::kMaxDimension || h > BBitmap::kMaxDimension)
		return nullptr;

	uint8 palette[256][3] = {};
	if (bits <= 8) {
		// The colour table follows the info header at four bytes an entry: with infoSize 40, entry
		// 0 is at byte 54 and entry 255 at 1074. Entries past the end of the data stay black.
		uint64 entries = uint64(1) << bits;
		for (uint64 i = 0; i < entries; i++) {
			uint64 at = 14 + infoSize + 4 * i;
			if (at + 2 >= size)
				break;
			palette[i][0] = bytes[at];
			palette[i][1] = bytes[at + 1];
			palette[i][2] = bytes[at + 2];
		}
	}

	BBitmap* bitmap = NewSheet(width, h);
	if (bitmap == nullptr)
		return nullptr;

	// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
	// words, 16 bytes.
	const uint64 stride = ((uint64(width) * bits + 31) / 32) * 4;
	uint8* out = static_cast<uint8*>(bitmap->Bits());
	const int32 outStride = bitmap->BytesPerRow();
	for (int64 y = 0; y < h; y++) {
		// A positive height means the rows are stored bottom up: with h = 116, output row 0 reads
		// stored row 115. A negative height is stored top down.
		int64 r = height > 0 ? h - 1 - y : y;
		uint64 o = pixelOffset + stride * r;
		if (o + stride > size)
			break;
		const unsigned char* src = bytes + o;
		uint8* row = out + y * outStride;
		switch (bits) {
		case 24:
		case 32: {
			// Blue, green, red; the fourth byte of a 32-bit pixel is ignored: the image is opaque.
			const int32 step = bits / 8;
			for (int32 x = 0; x < width; x++) {
				row[4 * x] = src[step * x];
				row[4 * x + 1] = src[step * x + 1];
				row[4 * x + 2] = src[step * x + 2];
				row[4 * x + 3] = 255;
			}
			break;
		}
		case 8:
		case 4:
			for (int32 x = 0; x < width; x++) {
				// With 4 bits the left pixel of a pair is the high half of the byte: x = 2 takes
				// the high half of src[1], x = 3 the low half.
				uint32 index =
				    bits == 8 ? src[x] : (x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 15);
				row[4 * x] = palette[index][0];
				row[4 * x + 1] = palette[index][1];
				row[4 * x + 2] = palette[index][2];
				row[4 * x + 3] = 255;
			}
			break;
		// Other depths give a zeroed picture, not null, which is why UnshownSheets also looks at
		// the depth.
		default:
			std::memset(row, 0, outStride);
			break;
		}
	}
	return bitmap;
}

BBitmap* WinampSkin::Sheet(const char* name) const
{
	std::string key = Lowercase(name);
	// Held while decoding as well, so two threads asking for the same sheet cannot both decode it
	// and lose one bitmap.
	std::lock_guard<std::mutex> guard(fSheetLock);
	auto found = sheets.find(key);
	if (found != sheets.end())
		return found->second;
	auto member = files.find(key);
	BBitmap* sheet = member != files.end() ? DecodeBMP(member->second) : nullptr;
	// Null is remembered too, so a missing or unreadable sheet is not tried again on every drawing
	// pass.
	sheets[key] = sheet;
	return sheet;
}

void WinampSkin::SetScale(int s, bool newSmooth)
{
	smooth = newSmooth;
	scale = s < 2 ? 1 : 2;
	// Without a skin only the settings are kept.
	if (!loaded)
		return;
	// Before the guard, because _DeleteSheets locks the same mutex.
	_DeleteSheets();
	std::lock_guard<std::mutex> guard(fSheetLock);
	// A few bytes of deflated 1-bit picture can ask for gigabytes of pixels: the sheets
	// together stay within the limit at display size, and those past it stay missing.
	uint64 pixels = 0;
	for (const auto& [name, content] : files) {
		if (name.size() < 5 || name.compare(name.size() - 4, 4, ".bmp") != 0)
			continue;
		// Taken from the header alone, so an oversized picture is turned away before its pixels
		// are allocated. Scale 2 counts fourfold: 275 x 116 is 31900 pixels, or 127600 when
		// doubled.
		const uint64 needed = BmpPixels(content) * scale * scale;
		BBitmap* sheet = pixels + needed <= sheetPixelLimit ? DecodeBMP(content) : nullptr;
		if (sheet != nullptr)
			pixels += needed;
		// A null entry makes Sheet answer null for a picture past the limit instead of decoding it
		// after all.
		sheets[name] = sheet;
	}
	if (scale < 2)
		return;
	for (auto& [name, sheet] : sheets) {
		if (sheet == nullptr)
			continue;
		// If the larger bitmap cannot be made, the entry becomes null and the sheet counts as
		// missing; the small one is not kept, since it would not match the scale.
		BBitmap* larger = smooth ? _SmoothDouble(sheet) : Scale(sheet, scale);
		delete sheet;
		sheet = larger;
	}
}

// Names the known sheets that are in the archive but give no picture; those the archive lacks are
// left out. A sheet not yet decoded is listed as well, so this is meaningful after SetScale.
std::vector<std::string> WinampSkin::UnshownSheets() const
{
	std::vector<std::string> names;
	std::lock_guard<std::mutex> guard(fSheetLock);
	for (const char* name : kSkinSheets) {
		auto member = files.find(name);
		if (member == files.end())
			continue;
		auto sheet = sheets.find(name);
		const std::vector<unsigned char>& bytes = member->second;
		// The depth field is bytes 28 and 29; shorter data gives 0, which matches no drawable
		// depth.
		const uint32 bits = bytes.size() >= 30 ? Read16(bytes.data() + 28) : 0;
		if (sheet == sheets.end() || sheet->second == nullptr ||
		    (bits != 4 && bits != 8 && bits != 24 && bits != 32))
			names.push_back(name);
	}
	return names;
}

// Repeats each pixel as a factor by factor block: at factor 2, source pixel (3, 1) fills columns 6
// and 7 of rows 2 and 3. A factor below 2 makes a plain copy. The source stays the caller's.
BBitmap* WinampSkin::Scale(const BBitmap* source, int factor) const
{
	if (source == nullptr)
		return nullptr;
	int32 width, height;
	PixelSize(source, width, height);
	const int64 n = factor < 2 ? 1 : factor;
	BBitmap* result = NewSheet(n * width, n * height);
	if (result == nullptr)
		return nullptr;
	const uint8* in = static_cast<const uint8*>(source->Bits());
	uint8* out = static_cast<uint8*>(result->Bits());
	const int32 inStride = source->BytesPerRow();
	const int32 outStride = result->BytesPerRow();
	for (int32 y = 0; y < height; y++) {
		const uint8* src = in + y * inStride;
		for (int64 dy = 0; dy < n; dy++) {
			uint32* dst = reinterpret_cast<uint32*>(out + (n * y + dy) * outStride);
			for (int32 x = 0; x < width; x++) {
				uint32 pixel;
				std::memcpy(&pixel, src + 4 * x, 4);
				for (int64 dx = 0; dx < n; dx++)
					dst[n * x + dx] = pixel;
			}
		}
	}
	return result;
}

// A B_RGB32 pixel's blue, green and red in 16-bit lanes of one word, so the weighted sums
// of the smooth filter (at most 16 x 255) run on all three channels at once.
static inline uint64 Spread(const uint8* pixel)
{
	uint32 value;
	std::memcpy(&value, pixel, 4);
	return (value & 0xff) | (value & 0xff00) << 8 | uint64(value & 0xff0000) << 16;
}

static inline uint32 Pack(uint64 sum)
{
	// The weights add up to 16, so the shift by 4 divides by their sum, rounding down: 9 x 255 =
	// 2295 gives 143. The shift also pushes low bits of one lane into the top of the next, and the
	// mask removes them.
	uint64 lanes = (sum >> 4) & 0x000000ff00ff00ffull;
	return 0xff000000u | uint32(lanes & 0xff) | uint32(lanes >> 8 & 0xff00) |
	       uint32(lanes >> 16 & 0xff0000);
}

// Makes four pixels of each one, every one weighted 9 to its nearest source pixel, 3 to each of
// two neighbours and 1 to the diagonal.
BBitmap* WinampSkin::_SmoothDouble(const BBitmap* source) const
{
	int32 width, height;
	PixelSize(source, width, height);
	BBitmap* result = NewSheet(2 * int64(width), 2 * int64(height));
	if (result == nullptr)
		return nullptr;
	const uint8* in = static_cast<const uint8*>(source->Bits());
	uint8* out = static_cast<uint8*>(result->Bits());
	const int32 inStride = source->BytesPerRow();
	const int32 outStride = result->BytesPerRow();
	for (int32 y = 0; y < height; y++) {
		const uint8* row = in + y * inStride;
		// On the last row below is the row itself, so nothing past the bitmap is read.
		const uint8* below = in + std::min(y + 1, height - 1) * inStride;
		uint8* top = out + (2 * y) * outStride;
		uint8* bottom = top + outStride;
		for (int32 x = 0; x < width; x++) {
			int32 right = std::min(x + 1, width - 1);
			// P this pixel, R the one to the right, D the one below, Q below right; the
			// last column and row repeat themselves.
			uint64 p = Spread(row + 4 * x);
			uint64 r = Spread(row + 4 * right);
			uint64 d = Spread(below + 4 * x);
			uint64 q = Spread(below + 4 * right);
			uint32 pixels[4] = {
			    Pack(9 * p + 3 * r + 3 * d + q),
			    Pack(3 * p + 9 * r + d + 3 * q),
			    Pack(3 * p + r + 9 * d + 3 * q),
			    Pack(p + 3 * r + 3 * d + 9 * q),
			};
			// The first two results are the upper pair and the last two the lower pair, 8 bytes
			// each.
			std::memcpy(top + 8 * x, pixels, 8);
			std::memcpy(bottom + 8 * x, pixels + 2, 8);
		}
	}
	return result;
}

// Relies on colors holding the defaults from _Reset: a key that is absent or unreadable leaves its
// colour untouched.
void WinampSkin::ParsePleditTxt()
{
	auto member = files.find("pledit.txt");
	if (member == files.end())
		return;
	const std::string text(member->second.begin(), member->second.end());
	const std::string lower = Lowercase(text);
	struct Key
	{
		const char* name;
		SkinColor* color;
	} keys[] = {
	    {"Normal", &colors.Normal},     {"NormalBg", &colors.NormalBg},
	    {"Selected", &colors.Selected}, {"SelectedBg", &colors.SelectedBg},
	    {"Current", &colors.Current},
	};
	for (const Key& key : keys) {
		// The "=" belongs to the search, so "normal=" does not stop at "normalbg=".
		size_t at = lower.find(Lowercase(key.name) + "=");
		if (at == std::string::npos)
			continue;
		size_t start = at + std::strlen(key.name) + 1;
		size_t end = text.find_first_of("\r\n", start);
		std::string value = text.substr(start, end == std::string::npos ? end : end - start);
		RemoveQuotesAndComment(value);
		Trim(value, " \t", " \t\r");
		if (value.empty())
			continue;
		if (value[0] != '#')
			value.insert(0, "#");
		// Keeps the last six digits of a longer value: "#FF00CC00" becomes "#00CC00".
		if (value.size() >= 8)
			value = "#" + value.substr(value.size() - 6);
		std::string v = value.substr(1);
		// A colour that cannot be read keeps its default: read as black it would draw
		// the list black on black.
		if (v.size() < 6 ||
		    std::any_of(v.begin(), v.begin() + 6, [](char c) { return HexDigit(c) < 0; }))
			continue;
		auto pair = [&v](size_t i) {
			return static_cast<uint8>(HexDigit(v[i]) * 16 + HexDigit(v[i + 1]));
		};
		*key.color = {pair(0), pair(2), pair(4)};
	}
}

// Also puts the defaults back first, so a short or absent list leaves the remaining colours at
// theirs.
void WinampSkin::ParseViscolorTxt()
{
	_ResetVisColors();
	auto member = files.find("viscolor.txt");
	if (member == files.end())
		return;
	const std::string text(member->second.begin(), member->second.end());
	int index = 0;
	size_t start = 0;
	while (start < text.size() && index < kSkinVisColors) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		start = end + 1;
		RemoveQuotesAndComment(line);
		Trim(line, " \t\r", " \t\r\n");
		int values[3];
		// A line that does not parse uses up no index: the next good line takes that colour's
		// place.
		if (line.empty() || !ReadThreeDecimals(line, values))
			continue;
		// Clamped before narrowing, so 300 becomes 255 instead of wrapping to 44.
		visRed[index] = static_cast<uint8>(std::clamp(values[0], 0, 255));
		visGreen[index] = static_cast<uint8>(std::clamp(values[1], 0, 255));
		visBlue[index] = static_cast<uint8>(std::clamp(values[2], 0, 255));
		index++;
	}
}
