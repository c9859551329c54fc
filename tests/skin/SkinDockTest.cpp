/*
 * Checks how skin windows snap, dock and move as a group, without opening a real window. FakeHost
 * keeps a frame and a hidden flag per token and answers the dock's questions from them. A drag
 * runs through Move, which returns the snapped place for the dragged window and shifts the docked
 * ones through the host. UpdateDock must run after a drag before the docked flags reflect the new
 * layout.
 */
#include <gtest/gtest.h>

#include <map>

#include "SkinDock.h"
#include "SkinDockHost.h"

namespace {

// Windows are tokens here: the dock never looks inside a BWindow, only asks the host.
class FakeHost : public SkinDockHost
{
public:
	struct Window
	{
		BRect frame;
		bool hidden = false;
	};

	BWindow* Add(BRect frame, bool hidden = false)
	{
		// The address of an unused slot serves as a distinct window pointer and is never followed.
		// There are slots for eight windows, so a test can add no more than that.
		BWindow* token = reinterpret_cast<BWindow*>(&fTokens[fWindows.size()]);
		fWindows[token] = {frame, hidden};
		return token;
	}
	Window& operator[](BWindow* window) { return fWindows.at(window); }

	BRect Frame(BWindow* window) const override { return fWindows.at(window).frame; }
	bool IsHidden(BWindow* window) const override { return fWindows.at(window).hidden; }
	void MoveTo(BWindow* window, BPoint position) override
	{
		fWindows.at(window).frame.OffsetTo(position);
	}
	BRect ScreenFrame() const override { return BRect(0, 0, 1919, 1079); }

	// What a view does with Move's answer for its own window.
	void Drag(SkinDock& dock, BWindow* window, BPoint proposed)
	{
		MoveTo(window, dock.Move(window, proposed));
	}

private:
	alignas(8) char fTokens[8][8];
	std::map<BWindow*, Window> fWindows;
};

// Classic sizes: 275 x 116 pixels at single size.
BRect Frame(float left, float top, float width = 275, float height = 116)
{
	return BRect(left, top, left + width - 1, top + height - 1);
}

TEST(SkinDock, SnapsBelowWithinTwelvePixels)
{
	// Distances are taken between facing edges, to either side. A top of 227 is 12 from 215 and
	// snaps; a top of -3 puts the bottom at 112, 12 past the main player's top, and moves to -15.
	// Snapped windows share a row, and left edges line up too if they are within 12, as 108 does
	// with 100.
	const BRect main = Frame(100, 100); // bottom 215
	struct Case
	{
		const char* name;
		BPoint proposed;
		BPoint snapped;
	} cases[] = {
	    {"12 below, overlapping", {150, 227}, {150, 215}},
	    {"13 below", {150, 228}, {150, 228}},
	    {"12 above", {150, -3}, {150, -15}},
	    {"12 below, left edges near", {108, 220}, {100, 215}},
	    {"5 below, 5 to the left", {95, 220}, {100, 215}},
	    {"12 below, wholly to the right", {400, 227}, {400, 227}},
	    {"12 below, corner to its right corner", {374, 227}, {374, 227}},
	    {"12 below, corner to its left corner", {-174, 227}, {-174, 227}},
	    {"12 right of it, tops near", {383, 110}, {374, 100}},
	    {"12 left of it, tops level", {-162, 100}, {-174, 100}},
	};
	for (const Case& c : cases) {
		BPoint p = SkinDock::Snap(c.proposed, Frame(0, 0), main);
		EXPECT_EQ(p, c.snapped) << c.name << ": " << p.x << "," << p.y;
	}
}

TEST(SkinDock, ScreenSnap)
{
	const BRect screen(0, 0, 1919, 1079);
	// At x 1640 the right edge is 1914, five short of 1919, so the window moves to 1645; at y 950
	// the bottom is 1065, 14 short, and it stays.
	const BRect frame = Frame(0, 0);
	struct Case
	{
		BPoint proposed;
		BPoint snapped;
	} cases[] = {
	    {{12, 500}, {0, 500}},      {{-12, -5}, {0, 0}},      {{13, 13}, {13, 13}},
	    {{1640, 500}, {1645, 500}}, {{700, 960}, {700, 964}}, {{700, 950}, {700, 950}},
	};
	for (const Case& c : cases)
		EXPECT_EQ(SkinDock::SnapToScreen(c.proposed, frame, screen), c.snapped)
		    << c.proposed.x << "," << c.proposed.y;
}

TEST(SkinDock, Touching)
{
	// Facing edges may differ by at most 1, and the windows must overlap along the other axis: a
	// top of 216 touches the bottom 215, 217 does not, and sharing one corner pixel is not enough.
	const BRect a = Frame(100, 100);
	struct Case
	{
		const char* name;
		BRect b;
		bool touching;
	} cases[] = {
	    {"sharing the bottom row", Frame(100, 215), true},
	    {"one blank row apart", Frame(100, 216), true},
	    {"two blank rows apart", Frame(100, 218), false},
	    {"edges 2 apart, below", Frame(100, 217), false},
	    {"edges 2 apart, above", Frame(100, -17), false},
	    {"edges 2 apart, right", Frame(376, 150), false},
	    {"edges 2 apart, left", Frame(-176, 50), false},
	    {"edges 1 apart, right", Frame(375, 150), true},
	    {"below, not overlapping", Frame(400, 215), false},
	    {"side by side", Frame(374, 150), true},
	    {"side by side, left", Frame(-174, 50), true},
	    {"corner to corner", Frame(374, 215), false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(SkinDock::Touching(a, c.b), c.touching) << c.name;
}

class SkinDockWindows : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fMain = fHost.Add(Frame(100, 100));
		// As first placed: three pixels below each other, not touching.
		fPlaylist = fHost.Add(Frame(100, 218));
		fEqualiser = fHost.Add(Frame(100, 336));
		// The host goes in before Build, which already works out what is docked and would
		// otherwise treat the tokens as real windows.
		fDock.SetHost(&fHost);
		fDock.Build(fMain, fPlaylist, fEqualiser);
	}

	FakeHost fHost;
	SkinDock fDock;
	BWindow* fMain;
	BWindow* fPlaylist;
	BWindow* fEqualiser;
};

TEST_F(SkinDockWindows, ThreePixelGapIsNotDockedUntilSnapped)
{
	ASSERT_EQ(fDock.windows.size(), 3u);
	EXPECT_FALSE(fDock.docked[1]);
	EXPECT_FALSE(fDock.docked[2]);
	// At top 336 it would be 3 from the playlist's bottom 333, as near as the main player on the
	// other side, and could pull the playlist the wrong way.
	fHost[fEqualiser].frame = Frame(600, 600); // out of the way

	fHost.Drag(fDock, fPlaylist, BPoint(100, 218));
	EXPECT_EQ(fHost[fPlaylist].frame, Frame(100, 215));
	fDock.UpdateDock();
	EXPECT_TRUE(fDock.docked[1]);
	EXPECT_FALSE(fDock.docked[2]);
	EXPECT_EQ(fDock.offsets[1], BPoint(0, 115));
}

TEST_F(SkinDockWindows, ChainMovesWithTheMainPlayer)
{
	fHost[fPlaylist].frame = Frame(100, 215);
	fHost[fEqualiser].frame = Frame(100, 330); // under the playlist, not the main player
	fDock.UpdateDock();
	// The equaliser's top meets the playlist's bottom at 330, while the main player ends at 215,
	// so it is docked only through the playlist.
	ASSERT_TRUE(fDock.docked[1]);
	ASSERT_TRUE(fDock.docked[2]);

	fHost.Drag(fDock, fMain, BPoint(400, 300));
	EXPECT_EQ(fHost[fMain].frame, Frame(400, 300));
	EXPECT_EQ(fHost[fPlaylist].frame, Frame(400, 415));
	EXPECT_EQ(fHost[fEqualiser].frame, Frame(400, 530));
}

TEST_F(SkinDockWindows, DraggingAwayUndocksAndBackDocks)
{
	fHost[fPlaylist].frame = Frame(100, 215);
	fDock.UpdateDock();
	ASSERT_TRUE(fDock.docked[1]);

	fHost.Drag(fDock, fPlaylist, BPoint(800, 600));
	fDock.UpdateDock();
	EXPECT_FALSE(fDock.docked[1]);
	fHost.Drag(fDock, fMain, BPoint(150, 150));
	EXPECT_EQ(fHost[fPlaylist].frame, Frame(800, 600)); // left behind

	fHost.Drag(fDock, fPlaylist, BPoint(160, 275)); // 9 below the main player's bottom 265
	EXPECT_EQ(fHost[fPlaylist].frame, Frame(150, 265));
	fDock.UpdateDock();
	EXPECT_TRUE(fDock.docked[1]);
}

TEST_F(SkinDockWindows, DockedGroupSnapsToTheScreenEdge)
{
	fHost[fPlaylist].frame = Frame(100, 215);
	fDock.UpdateDock();
	// 5 pixels short of the right edge: each window snaps its own right edge.
	fHost.Drag(fDock, fMain, BPoint(1640, 100));
	EXPECT_EQ(fHost[fMain].frame.right, 1919);
	EXPECT_EQ(fHost[fPlaylist].frame.right, 1919);
	EXPECT_EQ(fHost[fPlaylist].frame.top, 215);

	// Only the playlist comes near the bottom edge: the main player follows it there.
	fHost.Drag(fDock, fMain, BPoint(1645, 844));
	// With the main player at 844 the playlist's bottom lands on 1074; the 5 missing pixels are
	// added to the whole group.
	EXPECT_EQ(fHost[fPlaylist].frame.bottom, 1079);
	EXPECT_EQ(fHost[fMain].frame.top, 849);
}

TEST_F(SkinDockWindows, DockedWindowSnapsToOutsideWindows)
{
	fHost[fPlaylist].frame = Frame(100, 215);
	fHost[fEqualiser].frame = Frame(600, 600);
	fDock.UpdateDock();
	ASSERT_TRUE(fDock.docked[1]);
	ASSERT_FALSE(fDock.docked[2]);
	// The playlist would land 10 pixels above the equaliser: the group is pulled down.
	fHost.Drag(fDock, fMain, BPoint(600, 360));
	// The main player's bottom goes to 475 and the playlist's to 590, 10 short of 600; both
	// windows take the extra 10.
	EXPECT_EQ(fHost[fPlaylist].frame, Frame(600, 485));
	EXPECT_EQ(fHost[fMain].frame, Frame(600, 370));
}

TEST_F(SkinDockWindows, HiddenWindowsAreIgnored)
{
	fHost[fPlaylist].frame = Frame(100, 215);
	fHost[fPlaylist].hidden = true;
	fDock.UpdateDock();
	EXPECT_FALSE(fDock.docked[1]);

	// The equaliser passes the hidden playlist by, and snaps to the main player only.
	fHost.Drag(fDock, fEqualiser, BPoint(100, 325)); // 5 from the hidden playlist's bottom
	EXPECT_EQ(fHost[fEqualiser].frame, Frame(100, 325));
	fHost.Drag(fDock, fMain, BPoint(100, 200)); // 9 above the equaliser's top
	// With no UpdateDock since that drag, the equaliser still counts as an outside window: the
	// main player's bottom moves from 315 to meet its top at 325, instead of carrying it along.
	EXPECT_EQ(fHost[fMain].frame, Frame(100, 210));
	EXPECT_EQ(fHost[fPlaylist].frame, Frame(100, 215)); // not dragged along
}

TEST(SkinDock, WithoutWindowsMovesFreely)
{
	FakeHost host;
	SkinDock dock(&host);
	BWindow* window = host.Add(Frame(5, 5));
	// Before Build the dock holds no windows, and even the nearby screen corner does not pull.
	EXPECT_EQ(dock.Move(window, BPoint(3, 4)), BPoint(3, 4));
	dock.Build(window, nullptr, nullptr);
	EXPECT_EQ(dock.windows.size(), 1u);
	EXPECT_EQ(dock.Move(window, BPoint(3, 40)), BPoint(0, 40)); // the screen still pulls
}

} // namespace
