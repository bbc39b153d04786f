#pragma once
// Colour shades for the grid's drawing styles: a colour made lighter or
// darker by moving its luminance (hue, lightness, saturation with each on a
// 0..240 scale) by `amount` steps, clamped to black and white.
#include "platform/types.h"

namespace grids {

platform::COLORREF AdjustLuma(platform::COLORREF color, int amount);

// The framework's shadow and highlight functions: both move the luminance;
// a negative amount darkens.
inline platform::COLORREF ShadowColor(platform::COLORREF color, int amount) { return AdjustLuma(color, amount); }
inline platform::COLORREF HighlightColor(platform::COLORREF color, int amount) { return AdjustLuma(color, amount); }

} // namespace grids
