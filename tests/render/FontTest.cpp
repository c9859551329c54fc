/*
 * Measures text and draws it into in-memory canvases, then judges the result by the pixels that
 * changed. The drawing tests go through Draw, which paints in black and needs a canvas filled with
 * kWhite, because every pixel of another colour counts as ink. Glyph lookups in the shared
 * FontEngine are held against FreeType and fontconfig, called directly as a second opinion. The
 * tests rely on the installed fonts: the DejaVu faces by name, and others that cover the symbols
 * and scripts used here.
 */
#include "Canvas.h"

#include "host/FontEngine.h"
#include "host/Painter.h"

#include <Font.h>
#include <Region.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32 kWhite = Argb(255, 255, 255);
constexpr rgb_color kBlack = {0, 0, 0, 255};

struct Ink
{
	int32 count = 0;
	// The limits start inside out, so the first inked pixel sets all four. With a count of 0 they
	// mean nothing, so check the count first.
	int32 left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
};

Ink InkOf(const Canvas& canvas, uint32 background)
{
	Ink ink;
	for (int32 y = 0; y < canvas.height; y++) {
		for (int32 x = 0; x < canvas.width; x++) {
			// Any difference counts, down to the faintest antialiased edge.
			if (canvas.At(x, y) == background)
				continue;
			ink.count++;
			ink.left = std::min(ink.left, x);
			ink.right = std::max(ink.right, x);
			ink.top = std::min(ink.top, y);
			ink.bottom = std::max(ink.bottom, y);
		}
	}
	return ink;
}

Ink Draw(const char* text, const BFont& font, BPoint baseline, Canvas& canvas)
{
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetHighColor(kBlack);
	// -1 draws up to the terminating zero.
	painter.DrawString(text, -1, baseline, font);
	// Takes in everything on the canvas, so ink from an earlier call on the same canvas would be
	// included.
	return InkOf(canvas, kWhite);
}

uint32 FirstCodepoint(const char* utf8)
{
	uint32 codepoint;
	DecodeUtf8(utf8, (int32)strlen(utf8), &codepoint);
	return codepoint;
}

TEST(Font, SystemFontsAreTheDocumentedOnes)
{
	struct Case
	{
		const BFont* font;
		const char* family;
		const char* style;
	} cases[] = {
	    {be_plain_font, "DejaVu Sans", "Book"},
	    {be_bold_font, "DejaVu Sans", "Bold"},
	    {be_fixed_font, "DejaVu Sans Mono", "Book"},
	};
	for (const Case& test : cases) {
		font_family family;
		font_style style;
		test.font->GetFamilyAndStyle(&family, &style);
		EXPECT_STREQ(family, test.family);
		EXPECT_STREQ(style, test.style);
		EXPECT_EQ(test.font->Size(), 12);
	}
	EXPECT_TRUE(BFont() == *be_plain_font);

	// Changing the face must land on the same font as the matching system font, and changing it
	// back must leave no trace.
	BFont bold;
	bold.SetFace(B_BOLD_FACE);
	EXPECT_TRUE(bold == *be_bold_font);
	bold.SetFace(B_REGULAR_FACE);
	EXPECT_TRUE(bold == *be_plain_font);

	// The fixed font's letters all advance alike.
	EXPECT_FLOAT_EQ(be_fixed_font->StringWidth("i"), be_fixed_font->StringWidth("W"));
	EXPECT_GT(be_bold_font->StringWidth("Wrenfold"), be_plain_font->StringWidth("Wrenfold"));

	// A family that is not found leaves the font as it was. A null style lets the engine choose
	// one, which for this family is the fixed font's own.
	BFont font;
	EXPECT_EQ(font.SetFamilyAndStyle("No Such Family Anywhere", "Book"), B_NAME_NOT_FOUND);
	EXPECT_TRUE(font == *be_plain_font);
	EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans Mono", nullptr), B_OK);
	EXPECT_TRUE(font == *be_fixed_font);
}

TEST(Font, StandardFontsAreTheFilesFontconfigChooses)
{
	// The engine opens the standard fonts without asking fontconfig; it must land on the
	// faces fontconfig would have picked for the same family and style.
	FcConfig* config = FcInitLoadConfigAndFonts();
	ASSERT_NE(config, nullptr);
	for (const BFont* font : {be_plain_font, be_bold_font, be_fixed_font}) {
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		SCOPED_TRACE(std::string(family) + " " + style);
		FcPattern* pattern = FcPatternCreate();
		FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
		FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
		FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
		// Both substitutions have to run before FcFontMatch: the first applies the configuration's
		// rules, the second fills in what the pattern leaves open.
		FcConfigSubstitute(config, pattern, FcMatchPattern);
		FcDefaultSubstitute(pattern);
		FcResult result;
		FcPattern* match = FcFontMatch(config, pattern, &result);
		FcPatternDestroy(pattern);
		ASSERT_NE(match, nullptr);
		// Points into the match and is not a copy, so it has to be compared before the match is
		// destroyed.
		FcChar8* chosen = nullptr;
		ASSERT_EQ(FcPatternGetString(match, FC_FILE, 0, &chosen), FcResultMatch);
		std::string file;
		uint32 index = 0;
		// A Latin letter that the standard faces have themselves, so the lookup gives the font's
		// own file and not a fallback.
		ASSERT_TRUE(FontEngine::Default().FindGlyph(*font, 'R', &file, &index));
		EXPECT_EQ(file, reinterpret_cast<const char*>(chosen));
		FcPatternDestroy(match);
	}
	FcConfigDestroy(config);
}

TEST(Font, TextInksInsideItsBox)
{
	struct Case
	{
		const char* text;
		float size;
	} cases[] = {{"Hxg", 12}, {"No track loaded", 14}, {"Ready", 7.5f}, {"Wrenfold", 20}};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		BFont font;
		font.SetSize(test.size);
		font_height height;
		font.GetHeight(&height);
		float width = font.StringWidth(test.text);
		Canvas canvas(200, 60, kWhite);
		const BPoint baseline(10, 40);
		Ink ink = Draw(test.text, font, baseline, canvas);
		ASSERT_GT(ink.count, 0);
		// One pixel of slack at the sides leaves room for antialiased edges and for glyphs that
		// reach slightly over their advance.
		EXPECT_GE(ink.left, baseline.x - 1);
		EXPECT_LE(ink.right, baseline.x + std::ceil(width) + 1);
		// y grows downwards, so the ascent is subtracted from the baseline and the descent added.
		EXPECT_GE(ink.top, baseline.y - std::ceil(height.ascent));
		EXPECT_LE(ink.bottom, baseline.y + std::ceil(height.descent));
		EXPECT_TRUE(canvas.PaddingIntact());
	}
}

TEST(Font, HeightsAndWidthsFollowTheSize)
{
	BFont small, large, fractional;
	small.SetSize(12);
	large.SetSize(24);
	fractional.SetSize(7.5f);
	font_height a, b, c;
	small.GetHeight(&a);
	large.GetHeight(&b);
	fractional.GetHeight(&c);
	EXPECT_GT(a.ascent, 8);
	EXPECT_GT(a.descent, 1);
	EXPECT_LT(a.ascent + a.descent + a.leading, 18);
	// Metrics scale in proportion to the size without rounding to whole pixels: 24 gives twice the
	// values of 12, and 7.5 gives 0.625 of them.
	EXPECT_NEAR(b.ascent, 2 * a.ascent, 1e-3);
	EXPECT_NEAR(c.ascent, a.ascent * 7.5 / 12, 1e-3);
	const char* text = "Station 42";
	EXPECT_NEAR(large.StringWidth(text), 2 * small.StringWidth(text), 1e-2);
	EXPECT_NEAR(fractional.StringWidth(text), small.StringWidth(text) * 7.5 / 12, 1e-2);

	// If 7.5 were rounded to a whole size, its width would equal that of 7 or of 8, and one of the
	// two strict comparisons would fail.
	BFont seven, eight;
	seven.SetSize(7);
	eight.SetSize(8);
	EXPECT_LT(seven.StringWidth(text), fractional.StringWidth(text));
	EXPECT_GT(eight.StringWidth(text), fractional.StringWidth(text));
}

TEST(Font, WidthsOfPartsAddUp)
{
	// The pairs split where widths could fail to add up: between a symbol and Latin text, which
	// may come from different faces, and between V and A, a pair that kerning would pull together.
	const char* pairs[][2] = {
	    {"Hello", " World"}, {"▶", "  Play"}, {"😴", "  Tired"}, {"AV", "AWA"}, {"", "x"}};
	BFont font;
	for (float size : {12.0f, 7.5f}) {
		font.SetSize(size);
		for (const auto& pair : pairs) {
			std::string whole = std::string(pair[0]) + pair[1];
			EXPECT_NEAR(font.StringWidth(whole.c_str()),
			            font.StringWidth(pair[0]) + font.StringWidth(pair[1]), 1e-3)
			    << whole;
		}
	}
	// A length stops early, also in the middle of the text.
	EXPECT_FLOAT_EQ(font.StringWidth("Hello World", 5), font.StringWidth("Hello"));
	// A length of 0 means no text at all, unlike -1, and a null text has no width either.
	EXPECT_EQ(font.StringWidth("Hello", 0), 0);
	EXPECT_EQ(font.StringWidth(nullptr), 0);
}

TEST(Font, EveryLabelSymbolHasARealGlyph)
{
	const char* symbols[] = {"▶", "⏸", "⏭", "▲", "▼", "😴", "⚡", "♪", "…", "—", "×"};
	// Separate from the engine's own FreeType use, so the files it names are opened and asked
	// afresh.
	FT_Library library;
	ASSERT_EQ(FT_Init_FreeType(&library), 0);
	for (const BFont* font : {be_plain_font, be_bold_font, be_fixed_font}) {
		for (const char* symbol : symbols) {
			SCOPED_TRACE(symbol);
			std::string file;
			uint32 index = 0;
			ASSERT_TRUE(
			    FontEngine::Default().FindGlyph(*font, FirstCodepoint(symbol), &file, &index));
			// Glyph 0 is the missing-glyph box in FreeType, so a lookup that succeeds is not
			// enough by itself.
			EXPECT_NE(index, 0u) << "drawn as the missing-glyph box";

			// The face the engine picked really maps the character to that glyph.
			FT_Face face;
			ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << file;
			EXPECT_EQ(FT_Get_Char_Index(face, FirstCodepoint(symbol)), index) << file;
			FT_Done_Face(face);

			Canvas canvas(60, 40, kWhite);
			Ink ink = Draw(symbol, *font, BPoint(10, 28), canvas);
			// More than a few stray pixels: the symbol has to leave a visible shape.
			EXPECT_GT(ink.count, 4);
			EXPECT_GT(font->StringWidth(symbol), 0);
		}
	}
	FT_Done_FreeType(library);
}

TEST(Font, EachCharacterOfAMixedRowComesFromAFaceThatHasIt)
{
	// A station name as users write them: Latin, Japanese, Cyrillic, Arabic and an emoji.
	const char* row = "日本のポップ Radio — Ночь ليل 😴";
	FT_Library library;
	ASSERT_EQ(FT_Init_FreeType(&library), 0);
	std::string plainFile;
	uint32 index = 0;
	// Remembers which file serves plain Latin, to compare with the characters of the row.
	ASSERT_TRUE(FontEngine::Default().FindGlyph(*be_plain_font, 'R', &plainFile, &index));
	for (const BFont* font : {be_plain_font, be_bold_font}) {
		const int32 length = (int32)strlen(row);
		for (int32 at = 0; at < length;) {
			uint32 codepoint;
			// At least one byte is consumed even for malformed input, so the loop always moves on.
			const int32 bytes = DecodeUtf8(row + at, length - at, &codepoint);
			const std::string character(row + at, bytes);
			at += bytes;
			// A space leaves no ink, so its glyph is not checked.
			if (codepoint == ' ')
				continue;
			SCOPED_TRACE(character);
			std::string file;
			ASSERT_TRUE(FontEngine::Default().FindGlyph(*font, codepoint, &file, &index));
			EXPECT_NE(index, 0u) << "drawn as the missing-glyph box";
			FT_Face face;
			ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << file;
			EXPECT_EQ(FT_Get_Char_Index(face, codepoint), index) << file;
			FT_Done_Face(face);
			// The font's own face keeps what it has; only the rest falls back.
			if (codepoint < 0x80 && font == be_plain_font) {
				// plainFile belongs to the plain font, so the bold one, which has a file of its
				// own, is not compared with it.
				EXPECT_EQ(file, plainFile);
			}
		}
	}
	FT_Done_FreeType(library);

	// The whole row inks every character, as wide as its parts.
	BFont font;
	Canvas canvas(400, 40, kWhite);
	Ink ink = Draw(row, font, BPoint(4, 28), canvas);
	EXPECT_GT(ink.count, 200);
	EXPECT_NEAR(font.StringWidth(row),
	            font.StringWidth("日本のポップ") + font.StringWidth(" Radio — Ночь ليل 😴"), 1e-3);
}

TEST(Font, MalformedUtf8IsReplacedNotTrusted)
{
	struct Case
	{
		const char* name;
		// Some literals are split because a hex escape takes in every hex digit that follows:
		// \x80A would be read as one escape, not as a byte and the letter A.
		std::string bytes;
		// Payload bits joined, as in c3 97: 3 * 64 + 0x17 = 0xd7. Forms that would give a value
		// but are not allowed become 0xfffd: c0 af would be a slash, ed a0 80 would be 0xd800, and
		// f4 90 80 80 would be 0x110000.
		uint32 codepoint;
		// An error uses up one byte only, so a good character right after the bad byte is still
		// read: in the row with e2 and then AB, both letters survive.
		int32 consumed;
	} cases[] = {
	    {"ascii", "A", 'A', 1},
	    {"two bytes", "\xc3\x97", 0xd7, 2},
	    {"three bytes", "\xe2\x96\xb6", 0x25b6, 3},
	    {"four bytes", "\xf0\x9f\x98\xb4", 0x1f634, 4},
	    {"stray continuation",
	     "\x80"
	     "A",
	     0xfffd, 1},
	    {"truncated", "\xe2\x96", 0xfffd, 1},
	    {"bad continuation",
	     "\xe2"
	     "AB",
	     0xfffd, 1},
	    {"overlong", "\xc0\xaf", 0xfffd, 1},
	    {"surrogate", "\xed\xa0\x80", 0xfffd, 1},
	    {"beyond unicode", "\xf4\x90\x80\x80", 0xfffd, 1},
	    {"invalid lead", "\xff", 0xfffd, 1},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		uint32 codepoint = 0;
		EXPECT_EQ(DecodeUtf8(test.bytes.data(), (int32)test.bytes.size(), &codepoint),
		          test.consumed);
		EXPECT_EQ(codepoint, test.codepoint);
	}

	// A malformed byte measures and draws as one replacement character.
	BFont font;
	// ef bf bd is the replacement character written out in UTF-8.
	EXPECT_FLOAT_EQ(font.StringWidth("a\xff"
	                                 "b"),
	                font.StringWidth("a\xef\xbf\xbd"
	                                 "b"));
	Canvas canvas(80, 30, kWhite);
	// The text ends two bytes into a four-byte character, so decoding must not run on past its
	// end.
	Ink ink = Draw("\xe2\x96\xff\x80\xf0\x9f", font, BPoint(5, 20), canvas);
	EXPECT_GT(ink.count, 0);
}

TEST(Font, TextIsClippedAndKeepsItsBackground)
{
	BFont font;
	font.SetSize(20);
	Canvas full(120, 40, kWhite);
	Draw("Wrenfold", font, BPoint(4, 30), full);

	Canvas clipped(120, 40, kWhite);
	wf::Painter painter(clipped.Bits(), clipped.BytesPerRow(), clipped.width, clipped.height);
	// A BRect includes its right and bottom edges, so columns 20 to 50 stay visible over the full
	// height.
	BRegion clip(BRect(20, 0, 50, 39));
	painter.SetClipping(&clip);
	painter.SetHighColor(kBlack);
	// Origin (2, 10) plus the point (2, 20) gives the baseline (4, 30) of the unclipped drawing.
	// The clip was set before and stays in canvas coordinates, as the loop below expects.
	painter.SetOrigin(BPoint(2, 10));
	painter.DrawString("Wrenfold", -1, BPoint(2, 20), font);
	for (int32 y = 0; y < 40; y++) {
		for (int32 x = 0; x < 120; x++) {
			// Inside the clip each pixel must match the full drawing exactly, so glyphs cut by the
			// edge are not shifted or blended differently.
			uint32 want = clip.Contains(x, y) ? full.At(x, y) : kWhite;
			ASSERT_EQ(clipped.At(x, y), want) << x << "," << y;
		}
	}
}

TEST(Font, HugeGlyphsDoNotDisturbTheOthers)
{
	// Glyphs this large overflow the glyph cache, which starts again; text drawn before
	// and after must come out the same.
	BFont font;
	Canvas before(120, 30, kWhite);
	Draw("Play ▶", font, BPoint(4, 20), before);
	BFont huge;
	huge.SetSize(3000);
	// Far smaller than the glyphs, so nearly all of their area falls outside and has to be cut off
	// by the painter.
	Canvas scratch(64, 64, kWhite);
	Draw("WMQ@#%&", huge, BPoint(0, 60), scratch);
	EXPECT_GT(huge.StringWidth("WMQ@#%&"), 3000);
	Canvas after(120, 30, kWhite);
	Draw("Play ▶", font, BPoint(4, 20), after);
	// Compares whole buffers, the padding after each row included.
	EXPECT_EQ(before.pixels, after.pixels);
}

TEST(Font, SeveralThreadsDrawTheSameAsOne)
{
	const char* texts[] = {"▶  Play", "⏸  Pause", "😴  Tired", "No track loaded"};
	const float sizes[] = {12, 7.5f, 14, 30};
	// Reference drawings first, each from a cold glyph cache for its size as the
	// threads below would see it.
	std::vector<Canvas> expected;
	for (int i = 0; i < 4; i++) {
		BFont font(i % 2 ? be_bold_font : be_plain_font);
		font.SetSize(sizes[i] + 10);
		Canvas canvas(400, 60, kWhite);
		Draw(texts[i], font, BPoint(3, 45), canvas);
		expected.push_back(canvas);
	}
	std::vector<std::thread> threads;
	// int and not bool: vector<bool> packs its elements into shared words, and threads writing
	// neighbouring ones would race. Here each thread writes an element of its own.
	std::vector<int> same(4, 0);
	for (int i = 0; i < 4; i++) {
		// i is copied because the loop goes on changing it. The rest is taken by reference and
		// stays valid, since the threads are joined before the test ends.
		threads.emplace_back([&, i] {
			BFont font(i % 2 ? be_bold_font : be_plain_font);
			for (int round = 0; round < 20; round++) {
				// New sizes make the threads render (and cache) glyphs concurrently.
				font.SetSize(sizes[i] + round * 0.25f);
				Canvas scratch(160, 50, kWhite);
				Draw(texts[i], font, BPoint(3, 38), scratch);
				// Measures a text that changes with the round, so threads also look up glyphs that
				// others are drawing at the time.
				font.StringWidth(texts[(i + round) % 4]);
			}
			// The size of the reference drawing, for instance 12 + 10 = 22 for the first text.
			font.SetSize(sizes[i] + 10);
			Canvas canvas(400, 60, kWhite);
			Draw(texts[i], font, BPoint(3, 45), canvas);
			same[i] = canvas.pixels == expected[i].pixels;
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	// Read only after all threads are joined, so no thread is still writing a result.
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(same[i]) << texts[i];
}

} // namespace
