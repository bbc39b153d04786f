// Luminance shades of a colour.
#include "grids/grid_colors.h"

#include <algorithm>
#include <cmath>

namespace grids {

namespace {
// Steps of `amount` move the 0..1 lightness by amount/240, so -25 lowers it by about 0.104.
constexpr double Scale = 240.0;

// The ramp of the HSL-to-RGB conversion: h is wrapped into 0..1, then rises from m1 to m2 over the
// first sixth, holds m2 up to one half, falls back to m1 by two thirds and stays there.
double HueToRgb(double m1, double m2, double h)
{
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    if (6 * h < 1)
        return m1 + (m2 - m1) * 6 * h;
    if (2 * h < 1)
        return m2;
    if (3 * h < 2)
        return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return m1;
}
} // namespace

platform::COLORREF AdjustLuma(platform::COLORREF color, int amount)
{
    // Red is the low byte and blue the third; the top byte is dropped.
    const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    double l = (hi + lo) / 2, h = 0, s = 0;
    if (hi != lo) {
        const double d = hi - lo;
        s = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
        if (hi == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (hi == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    // Clamping keeps black and white at the ends; a grey (s == 0) skips the hue step and stays
    // grey.
    l = std::clamp(l + amount / Scale, 0.0, 1.0);
    double nr = l, ng = l, nb = l;
    if (s > 0) {
        const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        const double m1 = 2 * l - m2;
        nr = HueToRgb(m1, m2, h + 1.0 / 3);
        ng = HueToRgb(m1, m2, h);
        nb = HueToRgb(m1, m2, h - 1.0 / 3);
    }
    auto byte = [](double v) { return static_cast<platform::COLORREF>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(nr) | (byte(ng) << 8) | (byte(nb) << 16);
}

} // namespace grids
