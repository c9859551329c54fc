/*
 * Supplies the fixed colors of the user interface and computes lighter and darker shades of a
 * color. Neither function keeps any state, so the same arguments give the same color.
 */
#include <InterfaceDefs.h>

#include <algorithm>

// Haiku's default look.
rgb_color ui_color(color_which which)
{
	switch (which) {
	case B_PANEL_BACKGROUND_COLOR:
	case B_MENU_BACKGROUND_COLOR:
		return {216, 216, 216, 255};
	case B_PANEL_TEXT_COLOR:
	case B_DOCUMENT_TEXT_COLOR:
	case B_CONTROL_TEXT_COLOR:
	case B_MENU_ITEM_TEXT_COLOR:
	case B_MENU_SELECTED_ITEM_TEXT_COLOR:
	case B_LIST_ITEM_TEXT_COLOR:
	case B_LIST_SELECTED_ITEM_TEXT_COLOR:
	case B_TOOL_TIP_TEXT_COLOR:
	case B_WINDOW_TEXT_COLOR:
	case B_NAVIGATION_PULSE_COLOR:
	case B_SHADOW_COLOR:
		return {0, 0, 0, 255};
	case B_DOCUMENT_BACKGROUND_COLOR:
	case B_LIST_BACKGROUND_COLOR:
	case B_SHINE_COLOR:
		return {255, 255, 255, 255};
	case B_CONTROL_BACKGROUND_COLOR:
		return {245, 245, 245, 255};
	case B_CONTROL_BORDER_COLOR:
		return {172, 172, 172, 255};
	case B_CONTROL_HIGHLIGHT_COLOR:
		return {102, 152, 203, 255};
	case B_KEYBOARD_NAVIGATION_COLOR:
		return {0, 0, 229, 255};
	case B_MENU_SELECTED_BACKGROUND_COLOR:
		return {168, 168, 168, 255};
	case B_MENU_SELECTED_BORDER_COLOR:
		return {96, 96, 96, 255};
	case B_LIST_SELECTED_BACKGROUND_COLOR:
		return {190, 190, 190, 255};
	case B_TOOL_TIP_BACKGROUND_COLOR:
		return {255, 255, 203, 255};
	case B_SUCCESS_COLOR:
		return {0, 255, 0, 255};
	case B_FAILURE_COLOR:
		return {255, 0, 0, 255};
	case B_WINDOW_TAB_COLOR:
		return {255, 203, 0, 255};
	case B_WINDOW_INACTIVE_TAB_COLOR:
		return {232, 232, 232, 255};
	case B_WINDOW_INACTIVE_TEXT_COLOR:
		return {80, 80, 80, 255};
	// A constant not listed above gives opaque black rather than an error.
	default:
		return {0, 0, 0, 255};
	}
}

// A tint of 1 leaves the color alone, smaller ones move it towards white and larger ones towards
// black; alpha is kept. For a channel of 216, a tint of 0.5 gives 236 and one of 1.2 gives 173.
// Adding 0.5 rounds to the nearest value, as the cast cuts off the fraction.
rgb_color tint_color(rgb_color color, float tint)
{
	auto lighten = [tint](uint8 c) { return (uint8)(255 - (255 - c) * tint + 0.5f); };
	auto darken = [tint](uint8 c) {
		// Above a tint of 2 the factor turns negative; the clamp holds the channel at 0, since a
		// negative float has no defined uint8 value.
		return (uint8)std::clamp(c * (2.0f - tint) + 0.5f, 0.0f, 255.0f);
	};
	if (tint < 1.0f) {
		tint = std::max(tint, 0.0f);
		return {lighten(color.red), lighten(color.green), lighten(color.blue), color.alpha};
	}
	return {darken(color.red), darken(color.green), darken(color.blue), color.alpha};
}
