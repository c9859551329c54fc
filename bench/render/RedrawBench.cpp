// A skinned window's full redraw: 40 sprite copies from a sheet and one line of text, at
// 1× (550 × 232 buffer, 275 × 116 sheet) and 2× (everything doubled, the sheet doubled
// beforehand, so the copies stay equal-size). The peer is one memcpy of as many bytes as
// the copies move.
#include "host/Painter.h"

#include <Bitmap.h>
#include <Font.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One width and height serve both the sheet and the window, so a copy never has to resize.
struct Sprite
{
	int32 x, y, width, height; // in the sheet
	int32 dx, dy;              // in the window
};

// Four whole-sheet backgrounds, then 36 pieces of typical button, digit and slider sizes.
std::vector<Sprite> Layout(int32 scale)
{
	std::vector<Sprite> sprites;
	// i % 2 picks the column and i / 2 the row, so the four sheets tile the 550 × 232 window at
	// (0, 0), (275, 0), (0, 116) and (275, 116).
	for (int32 i = 0; i < 4; i++)
		sprites.push_back({0, 0, 275, 116, (i % 2) * 275, (i / 2) * 116});
	const int32 sizes[][2] = {{25, 18},  {23, 18}, {22, 16}, {9, 13},  {68, 36},  {154, 16},
	                          {248, 10}, {14, 14}, {29, 15}, {46, 12}, {100, 20}, {57, 12}};
	for (int32 i = 0; i < 36; i++) {
		const int32* size = sizes[i % 12];
		// The multipliers scatter the pieces the same way on each run, and the remainders keep
		// them inside the sheet and the window. For i = 8 the size is 29 × 15, so x = 296 % 247 =
		// 49 and y = 104 % 102 = 2.
		int32 x = (i * 37) % (275 - size[0] + 1);
		int32 y = (i * 13) % (116 - size[1] + 1);
		int32 dx = (i * 53) % (550 - size[0] + 1);
		int32 dy = (i * 29) % (232 - size[1] + 1);
		sprites.push_back({x, y, size[0], size[1], dx, dy});
	}
	// Scaling comes last, after the remainders, so 2× has exactly the 1× arrangement with four
	// times the pixels.
	for (Sprite& sprite : sprites) {
		sprite.x *= scale;
		sprite.y *= scale;
		sprite.width *= scale;
		sprite.height *= scale;
		sprite.dx *= scale;
		sprite.dy *= scale;
	}
	return sprites;
}

std::unique_ptr<BBitmap> Sheet(int32 scale)
{
	// BRect edges are inclusive, hence the - 1: a width of 275 spans 0 to 274.
	auto sheet = std::make_unique<BBitmap>(BRect(0, 0, 275 * scale - 1, 116 * scale - 1), B_RGB32);
	uint8* bits = static_cast<uint8*>(sheet->Bits());
	for (int32 y = 0; y < 116 * scale; y++) {
		uint32* row = reinterpret_cast<uint32*>(bits + (size_t)y * sheet->BytesPerRow());
		// x * 7 outgrows its byte and spills into the alpha bits, but those are already 0xff and
		// an OR cannot clear them, so each pixel stays opaque.
		for (int32 x = 0; x < 275 * scale; x++)
			row[x] = 0xff000000u | (x * 7 << 16) | (y * 5 << 8) | ((x + y) & 0xff);
	}
	return sheet;
}

// At 1× the backgrounds give 510,400 bytes and the 36 pieces 151,104, 661,504 in all; 2× gives
// four times that.
size_t CopiedBytes(const std::vector<Sprite>& sprites)
{
	size_t bytes = 0;
	for (const Sprite& sprite : sprites)
		bytes += (size_t)sprite.width * sprite.height * 4;
	return bytes;
}

void Redraw(benchmark::State& state)
{
	const int32 scale = (int32)state.range(0);
	const int32 width = 550 * scale, height = 232 * scale;
	std::vector<uint32> buffer((size_t)width * height);
	auto sheet = Sheet(scale);
	const std::vector<Sprite> sprites = Layout(scale);
	BFont font(be_plain_font);
	font.SetSize(8 * scale);
	const char* title = "1. Some Artist - A Song With A Long Title (3:45) *** ";
	wf::Painter painter(reinterpret_cast<uint8*>(buffer.data()), width * 4, width, height);
	painter.SetHighColor(rgb_color{0, 226, 0, 255});
	painter.DrawString(title, -1, BPoint(112 * scale, 27 * scale), font); // warm the cache
	for (auto _ : state) {
		for (const Sprite& sprite : sprites) {
			painter.DrawBitmap(sheet.get(),
			                   BRect(sprite.x, sprite.y, sprite.x + sprite.width - 1,
			                         sprite.y + sprite.height - 1),
			                   BRect(sprite.dx, sprite.dy, sprite.dx + sprite.width - 1,
			                         sprite.dy + sprite.height - 1));
		}
		painter.DrawString(title, -1, BPoint(112 * scale, 27 * scale), font);
		benchmark::ClobberMemory();
	}
	// Only the sprite bytes are counted. The text's time is in the measurement but its pixels are
	// not, so the rate is slightly below that of the copies alone.
	state.SetBytesProcessed(state.iterations() * CopiedBytes(sprites));
}

void MemcpyPeer(benchmark::State& state)
{
	const size_t bytes = CopiedBytes(Layout((int32)state.range(0)));
	std::vector<uint8> from(bytes, 1), to(bytes);
	for (auto _ : state) {
		memcpy(to.data(), from.data(), bytes);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(Redraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyPeer)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
