// "eqmain.bmp": the equaliser. The window is drawn whole as it shows with every slider
// at 0 dB and the buttons off, and cut into the background, the title bar, the close
// button, the buttons and the response graph's well; a second drawing with the buttons lit
// gives their on forms. The 28 slider frames (the lit part of the slot rising with the
// level), the two thumbs and the curve's colour column are drawn in place.
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"
#include "../TitlePieces.h"
#include "../WindowScene.h"

using namespace ownskin;

namespace {

constexpr float kTrackTop = 38;
constexpr float kGraphLeft = 87, kGraphTop = 17;
const char* const kBandLabels[] = {"60", "170", "310", "600", "1K",
                                   "3K", "6K",  "12K", "14K", "16K"};

float SliderX(int slider)
{
	return slider < 0 ? 21 : 78 + 18 * slider;
}

// Colour of the curve at row r (0 at +20 dB, 9 at 0 dB, 18 at -20 dB): warm above the
// middle, green at it, cool below.
rgb_color CurveColour(int32 row)
{
	if (row <= 9)
		return Mix(kRed, kGreen, row / 9.0f);
	return Mix(kGreen, Mix(kTitleTop, kTitleText, 0.4f), (row - 9) / 9.0f);
}

// A button of the row under the title: a raised face with a lamp and its label.
void Button(SkinCanvas& canvas, BRect face, const char* label, bool lamp, bool lit)
{
	canvas.ButtonFace(face, false);
	float textLeft = face.left + 3;
	if (lamp) {
		const BRect light(face.left + 3, face.top + 5, face.left + 5, face.top + 7);
		canvas.Fill(light, lit ? kAmber : kAmberDim);
		if (lit)
			canvas.Pixel(int32(light.left), int32(light.top), kReadoutCore);
		textLeft = light.right + 2;
	}
	BFont font(be_bold_font);
	font.SetSize(7);
	const float x = textLeft + (face.right - 1 - textLeft - SkinCanvas::TextWidth(label, font)) / 2;
	canvas.Text(label, BPoint(x + 1, face.top + 10), font, kGlyphShadow);
	canvas.Text(label, BPoint(x, face.top + 9), font, lit ? Mix(kGlyph, kAmber, 0.5f) : kGlyph);
}

void Buttons(SkinCanvas& canvas, bool lit)
{
	// ON at 14 and AUTO at 39 share three columns; the faces leave them to the chassis.
	Button(canvas, BRect(14, 18, 38, 29), "ON", true, lit);
	Button(canvas, BRect(42, 18, 71, 29), "AUTO", true, lit);
}

// The graph's well, with a faint grid and the 0 dB line.
void GraphWell(SkinCanvas& canvas)
{
	const BRect well(kGraphLeft, kGraphTop, kGraphLeft + 112, kGraphTop + 18);
	canvas.Fill(well, kDisplay);
	canvas.Bevel(well, kOutline, kEngraveLight);
	for (float x = well.left + 11; x < well.right; x += 11)
		for (float y = well.top + 2; y < well.bottom; y += 2)
			canvas.Pixel(int32(x), int32(y), kReadoutOff);
	canvas.Fill(BRect(well.left + 1, well.top + 9, well.right - 1, well.top + 9),
	            Mix(kDisplay, kReadoutOff, 0.8f));
}

// Small lettering centred on x, light on its shadow so it reads on the dark chassis.
void Label(SkinCanvas& canvas, const char* text, float x, float baseline, float size)
{
	BFont font(be_bold_font);
	font.SetSize(size);
	const float left = x - SkinCanvas::TextWidth(text, font) / 2;
	canvas.Text(text, BPoint(left + 1, baseline + 1), font, kOutline);
	canvas.Text(text, BPoint(left, baseline), font, kLabel);
}

void DrawWindow(SkinCanvas& canvas, bool lit)
{
	canvas.Chassis(BRect(0, 0, 274, 115));
	canvas.Bevel(BRect(1, 1, 273, 114), Mix(kChassisTop, kEdgeLight, 0.4f),
	             Mix(kChassisBottom, kEdgeDark, 0.4f));

	TitleBand(canvas, BRect(0, 0, 274, 13));
	canvas.Fill(BRect(0, 0, 0, 13), kEdgeLight);
	canvas.Fill(BRect(274, 1, 274, 13), kEdgeDark);
	BFont font(be_bold_font);
	font.SetSize(8);
	const char* title = "EQUALISER";
	const float width = SkinCanvas::TextWidth(title, font);
	const float left = (275 - width) / 2;
	TitleGrooves(canvas, 4, left - 6, 0);
	TitleGrooves(canvas, left + width + 5, 250, 0);
	TitleText(canvas, title, 0, 274, 9);
	// A grip where a shade button would be: the band's end, not a button.
	for (float x : {255.0f, 258.0f, 261.0f})
		canvas.Fill(BRect(x, 4, x, 9), Mix(kTitleBottom, kOutline, 0.5f));
	CloseButton(canvas, 264, 3);

	Buttons(canvas, lit);
	Button(canvas, BRect(217, 18, 260, 29), "PRESETS", false, false);
	GraphWell(canvas);

	// The sliders' slots, their labels and the dB scale beside the preamplifier.
	for (int slider = -1; slider < 10; slider++) {
		const float x = SliderX(slider);
		canvas.Well(BRect(x - 1, kTrackTop - 1, x + 14, kTrackTop + 63), kChassisBottom);
		const char* label = slider < 0 ? "PREAMP" : kBandLabels[slider];
		Label(canvas, label, x + 7, 110, slider < 0 ? 7 : 6);
	}
	for (auto [text, y] : {std::pair{"+20", 44.0f}, {"0", 72.0f}, {"-20", 99.0f}})
		Label(canvas, text, 70, y, 6);
	canvas.Groove(BRect(40, 70, 62, 70));
	canvas.Groove(BRect(78, 70, 256, 70));
}

// Slider frame k (0 at -20 dB, 27 at +20 dB): a slot lit from the bottom up to the
// thumb's middle, the light warming with the level.
void SliderFrame(SkinCanvas& canvas, float left, float top, int k)
{
	const BRect frame(left, top, left + 13, top + 62);
	canvas.VerticalGradient(frame, Mix(kChassisTop, kChassisBottom, 0.5f), kChassisBottom);
	canvas.Bevel(frame, kEdgeDark, kEngraveLight);
	const BRect slot(left + 5, top + 2, left + 8, top + 60);
	canvas.Fill(slot, kOutline);
	const float lit = top + 6 + 51.0f * (27 - k) / 27;
	const rgb_color colour = Mix(kGreen, kAmber, k / 27.0f);
	canvas.VerticalGradient(BRect(slot.left + 1, lit, slot.right - 1, slot.bottom - 1), colour,
	                        Mix(colour, kOutline, 0.6f));
	// The 0 dB mark.
	canvas.Fill(BRect(left + 2, top + 31, left + 3, top + 31), kEngraveLight);
	canvas.Fill(BRect(left + 10, top + 31, left + 11, top + 31), kEngraveLight);
}

void Thumb(SkinCanvas& canvas, float left, float top, bool pressed)
{
	canvas.ButtonFace(BRect(left, top, left + 10, top + 10), pressed);
	for (float y : {top + 3, top + 5, top + 7})
		canvas.Fill(BRect(left + 3, y, left + 7, y), pressed ? kEngraveDark : kGlyphShadow);
}

void DrawEqMain(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kChassisBottom);
	WindowScene off(275, 116), on(275, 116);
	DrawWindow(off.Canvas(), false);
	DrawWindow(on.Canvas(), true);
	// The frames, thumbs and colour column as they stand in the sheet.
	WindowScene parts(275, 315);
	for (int k = 0; k < 28; k++)
		SliderFrame(parts.Canvas(), 13 + 15 * (k % 14), k <= 13 ? 164 : 229, k);
	Thumb(parts.Canvas(), 0, 164, false);
	Thumb(parts.Canvas(), 0, 176, true);
	for (int32 row = 0; row < 19; row++)
		parts.Canvas().Pixel(115, 294 + row, CurveColour(row));

	const struct
	{
		const WindowScene& scene;
		BRect from;
		BPoint sheet;
	} pieces[] = {
	    {off, BRect(0, 0, 274, 115), BPoint(0, 0)},           // background
	    {off, BRect(0, 0, 274, 13), BPoint(0, 134)},          // title bar
	    {off, BRect(264, 3, 272, 11), BPoint(0, 116)},        // close button
	    {off, BRect(14, 18, 41, 29), BPoint(10, 119)},        // ON, off
	    {off, BRect(39, 18, 71, 29), BPoint(35, 119)},        // AUTO, off
	    {on, BRect(14, 18, 41, 29), BPoint(69, 119)},         // ON, on
	    {on, BRect(39, 18, 71, 29), BPoint(94, 119)},         // AUTO, on
	    {off, BRect(87, 17, 199, 35), BPoint(0, 294)},        // graph well
	    {parts, BRect(0, 164, 10, 174), BPoint(0, 164)},      // thumb
	    {parts, BRect(0, 176, 10, 186), BPoint(0, 176)},      // thumb, pressed
	    {off, BRect(217, 18, 260, 29), BPoint(224, 164)},     // PRESETS
	    {parts, BRect(115, 294, 115, 312), BPoint(115, 294)}, // curve colours
	};
	for (const auto& piece : pieces)
		piece.scene.CutTo(canvas, piece.from, piece.sheet);
	for (int k = 0; k < 28; k++) {
		const BPoint at(13 + 15 * (k % 14), k <= 13 ? 164 : 229);
		parts.CutTo(canvas, BRect(at.x, at.y, at.x + 13, at.y + 62), at);
	}
}

const OwnSheet kEqMain("eqmain.bmp", 275, 315, DrawEqMain);

} // namespace
