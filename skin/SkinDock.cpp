/*
 * Works out where a dragged skin window lands and which windows travel with it. Build fills three
 * parallel vectors, in which an index means the same window, and runs UpdateDock, which derives
 * the docked flags and offsets from the current frames. Move relies on both, so UpdateDock has to
 * run again once a drag ends. Snapping and touching are plain arithmetic on rectangles, while
 * frames, visibility and moves go through fHost.
 */
#include "SkinDock.h"

#include <cmath>

#include "WindowDockHost.h"

namespace {

WindowDockHost gWindowDockHost;

// One side of Snap: when the facing edges are near, align the ends along the edge and,
// where the windows face each other, pull the moving one onto the edge. along is the
// coordinate parallel to the edge, across the one perpendicular to it.
void SnapEdge(float& along, float& across, float facing, float start, float length,
              float movingLength, float pulled)
{
	if (!SkinDock::Near(facing))
		return;
	// Taken before the ends are aligned, so the overlap test judges the proposed position. With
	// both lengths 100, a value of 95 overlaps and is pulled onto the edge; 105 is not.
	float before = along - start;
	if (SkinDock::Near(along - start))
		along = start;
	if (-movingLength < before && before < length)
		across = pulled;
	// Tested on the already aligned value, so this end wins when both are near. Start 0, length
	// 100, moving length 90, along 4: along becomes 0, then 90 - 100 = -10 is near and it ends at
	// 10.
	if (SkinDock::Near(along + movingLength - (start + length)))
		along = start + length - movingLength;
}

} // namespace

SkinDock::SkinDock(SkinDockHost* host)
{
	SetHost(host);
}

void SkinDock::SetHost(SkinDockHost* host)
{
	fHost = host != nullptr ? host : &gWindowDockHost;
}

BPoint SkinDock::Snap(BPoint position, BRect moving, BRect other)
{
	float x = position.x;
	float y = position.y;
	const float left = other.left, top = other.top;
	// Width is right minus left, so top + ho is the other's bottom coordinate itself; Touching
	// then measures a snapped pair as 0 apart.
	const float wo = other.Width(), ho = other.Height();
	const float wm = moving.Width(), hm = moving.Height();
	// Above, then below: the bottom or top edge meets the other's top or bottom edge.
	SnapEdge(x, y, y + hm - top, left, wo, wm, top - hm);
	SnapEdge(x, y, y - (top + ho), left, wo, wm, top + ho);
	// Left of, then right of.
	SnapEdge(y, x, x + wm - left, top, ho, hm, left - wm);
	SnapEdge(y, x, x - (left + wo), top, ho, hm, left + wo);
	return BPoint(x, y);
}

BPoint SkinDock::SnapToScreen(BPoint position, BRect frame, BRect screen)
{
	const float w = frame.Width(), h = frame.Height();
	if (Near(position.x - screen.left))
		position.x = screen.left;
	if (Near(position.y - screen.top))
		position.y = screen.top;
	if (Near(position.x + w - screen.right))
		position.x = screen.right - w;
	if (Near(position.y + h - screen.bottom))
		position.y = screen.bottom - h;
	return position;
}

bool SkinDock::Touching(BRect a, BRect b)
{
	bool vertical = (std::fabs(a.bottom - b.top) < 2 || std::fabs(a.top - b.bottom) < 2) &&
	                b.left < a.right && a.left < b.right;
	bool sideBySide = (std::fabs(a.right - b.left) < 2 || std::fabs(a.left - b.right) < 2) &&
	                  b.top < a.bottom && a.top < b.bottom;
	return vertical || sideBySide;
}

void SkinDock::Build(BWindow* mainPlayer, BWindow* playlist, BWindow* equaliser)
{
	// Runs before the null check, so a null main player leaves an empty dock, for which Move
	// returns positions unchanged.
	Clear();
	if (mainPlayer == nullptr)
		return;
	for (BWindow* window : {mainPlayer, playlist, equaliser}) {
		if (window == nullptr)
			continue;
		windows.push_back(window);
		docked.push_back(false);
		offsets.push_back(BPoint(0, 0));
	}
	UpdateDock();
}

void SkinDock::Clear()
{
	windows.clear();
	docked.clear();
	offsets.clear();
}

bool SkinDock::_Visible(size_t index) const
{
	return !fHost->IsHidden(windows[index]);
}

BRect SkinDock::_Frame(size_t index) const
{
	return fHost->Frame(windows[index]);
}

BPoint SkinDock::Move(BWindow* window, BPoint p)
{
	if (windows.empty())
		return p;
	const BRect screen = fHost->ScreenFrame();
	if (window == windows[0]) {
		const BRect mainFrame = _Frame(0);
		for (size_t i = 1; i < windows.size(); i++) {
			if (docked[i]) {
				// A docked window snaps to the windows outside the group; the group follows.
				BPoint c = p + offsets[i];
				for (size_t k = 1; k < windows.size(); k++) {
					if (!docked[k] && _Visible(k))
						c = Snap(c, _Frame(i), _Frame(k));
				}
				// Turned back into the main player's position, so a snap found by one docked
				// window shifts the group.
				p = c - offsets[i];
			} else if (_Visible(i)) {
				p = Snap(p, mainFrame, _Frame(i));
			}
		}
		p = SnapToScreen(p, mainFrame, screen);
		for (size_t i = 1; i < windows.size(); i++) {
			if (!docked[i])
				continue;
			BPoint c = SnapToScreen(p + offsets[i], _Frame(i), screen);
			// Docked windows are moved here; the main player itself is moved by the caller, to the
			// returned position.
			fHost->MoveTo(windows[i], c);
			p = c - offsets[i];
		}
		return p;
	}

	const BRect frame = fHost->Frame(window);
	for (size_t i = 0; i < windows.size(); i++) {
		docked[i] = false;
		if (windows[i] != window && _Visible(i)) {
			p = Snap(p, frame, _Frame(i));
			p = SnapToScreen(p, frame, screen);
		}
	}
	return p;
}

void SkinDock::UpdateDock()
{
	if (windows.size() < 2)
		return;
	const BRect mainFrame = _Frame(0);
	const bool mainVisible = _Visible(0);
	for (size_t i = 1; i < windows.size(); i++)
		docked[i] = mainVisible && _Visible(i) && Touching(mainFrame, _Frame(i));
	// Spreads docking through docked windows: an equaliser touching only a docked playlist docks
	// too. With two windows besides the main player, one pass covers either order.
	for (size_t j = 1; j < windows.size(); j++) {
		if (!docked[j])
			continue;
		for (size_t k = 1; k < windows.size(); k++) {
			if (!docked[k] && _Visible(k) && _Visible(j) && Touching(_Frame(k), _Frame(j)))
				docked[k] = true;
		}
	}
	const BPoint origin = mainFrame.LeftTop();
	for (size_t i = 1; i < windows.size(); i++)
		offsets[i] = _Frame(i).LeftTop() - origin;
}
