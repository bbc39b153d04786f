/*
 * Paints picker cells, borders and buttons onto a device context, taking colours from the bound
 * TPickerColors and the per-call draw info. DrawOkCancel and DrawPickerButton share
 * DrawPickerBorder, and DrawCell and DrawPickerCell share DrawCentredText. Button glyphs are drawn
 * as polylines inside the largest square centred in the button.
 */
#include "pickers/picker_drawer.h"

#include <algorithm>
#include <vector>

#include "platform/syscolors.h"

namespace pickers {

using platform::ColorToRGB;
using platform::DeviceContext;

namespace {

platform::TRect Inset(platform::TRect r, int d) { return {r.Left + d, r.Top + d, r.Right - d, r.Bottom - d}; }

} // namespace

void TPickerDrawer::DrawCentredText(DeviceContext& dc, const std::u16string& text, platform::TRect r,
                                    const platform::Font& font, core::TColor color)
{
    // Empty text or an empty rectangle draws nothing, and no font or colour is selected.
    if (text.empty() || r.IsEmpty())
        return;
    dc.SelectFont(font);
    // A transparent background keeps whatever fill lies under the text.
    dc.SetBkMode(platform::TRANSPARENT);
    dc.SetTextColor(ColorToRGB(color));
    dc.DrawText(text, r, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
}

void TPickerDrawer::DrawCell(DeviceContext& dc, const TPickerCellDrawInfo& info)
{
    // Text sits inside the border so it never overlaps the frame.
    const platform::TRect text = Inset(info.FBounds, info.FBorderSize);
    // A selected cell fills nothing, leaving what is already painted beneath it visible.
    if (info.FSelected) {
        DrawCentredText(dc, info.FText, text, info.FFont, GetSelectionFontColor());
        return;
    }
    dc.FillSolidRect(info.FBounds, ColorToRGB(info.FHighlighted ? info.FHighlightColor : info.FColor));
    DrawCentredText(dc, info.FText, text, info.FFont, info.FFontColor);
}

void TPickerDrawer::DrawPickerBorder(DeviceContext& dc, const platform::TRect& r, core::TColor color, int size)
{
    const auto brush = platform::Brush::Solid(ColorToRGB(color));
    platform::TRect f = r;
    // Draws concentric 1-pixel frames, each one pixel further in, stopping early once the
    // rectangle is empty.
    for (int i = 0; i < size && !f.IsEmpty(); ++i) {
        dc.FrameRect(f, brush);
        f = Inset(f, 1);
    }
}

core::TColor TPickerDrawer::GetButtonColor(const TPickerButton& button) const
{
    // Pressed, hot and idle states each map to a system colour.
    switch (button.FState) {
    case TPickerButtonState::pbsPressed: return core::clBtnShadow;
    case TPickerButtonState::pbsHot: return core::clInactiveBorder;
    default: return core::clBtnFace;
    }
}

void TPickerDrawer::DrawPickerButton(DeviceContext& dc, const TPickerButtonDrawInfo& info)
{
    if (!info.FButton)
        return;
    const platform::TRect r = ToPlatform(info.FButton->FBoundsRect);
    if (r.IsEmpty())
        return;
    dc.FillSolidRect(r, ColorToRGB(info.FColor));
    if (info.FBorderWidth > 0)
        DrawPickerBorder(dc, r, GetBorderColor(), info.FBorderWidth);

    // The glyph inside the largest square centred in the button.
    const int s = std::min(r.Width(), r.Height());
    const int left = r.Left + (r.Width() - s) / 2;
    const int top = r.Top + (r.Height() - s) / 2;
    const int k = s / 2;
    // Centres the glyph's half-square height vertically. Example: s = 20 gives k = 10 and top2 =
    // top + 5, so the up chevron runs from (left, top + 15) to (left + 10, top + 5) to (left + 20,
    // top + 15).
    const int top2 = top + (s - k) / 2;
    std::vector<std::vector<platform::TPoint>> lines;
    switch (info.FButton->FButtonType) {
    case TPickerButtonType::pbtUp:
        lines.push_back({{left, top2 + k}, {left + k, top2}, {left + 2 * k, top2 + k}});
        break;
    case TPickerButtonType::pbtDown: lines.push_back({{left, top2}, {left + k, top2 + k}, {left + 2 * k, top2}}); break;
    case TPickerButtonType::pbtOk:
        // Example: k = 10 starts the check mark's short stroke at (left + 6, top2 + 6).
        lines.push_back({{left + 2 * (k / 3), top2 + 2 * (k / 3)}, {left + k, top2 + k}, {left + 2 * k, top2}});
        break;
    case TPickerButtonType::pbtCancel: {
        // Example: s = 20 gives d = 5, so each diagonal spans ten pixels inside the square.
        const int d = s / 4;
        lines.push_back({{left + d, top + d}, {left + s - d, top + s - d}});
        lines.push_back({{left + s - d, top + d}, {left + d, top + s - d}});
        break;
    }
    case TPickerButtonType::pbtNone: break;
    }
    if (lines.empty())
        return;
    // The pen is at least 1 pixel wide, and the previous pen is restored after drawing.
    const platform::Pen old =
        dc.SelectPen(platform::Pen{platform::PS_SOLID, std::max(1, info.FPenWidth), ColorToRGB(info.FForegroundColor)});
    dc.PolyPolyline(lines);
    dc.SelectPen(old);
}

void TPickerDrawer::DrawOkCancel(DeviceContext& dc, const TPickerOkCancelButtons& buttons, int frameWidth, int penWidth)
{
    const platform::TRect r = ToPlatform(buttons.FBounds);
    if (r.IsEmpty())
        return;
    dc.FillSolidRect(r, ColorToRGB(GetPopupColor()));
    // The frame is at least 1 pixel even when frameWidth is 0 or less.
    DrawPickerBorder(dc, r, GetBorderColor(), std::max(1, frameWidth));
    for (const TPickerButton* b : {&buttons.FOkButton, &buttons.FCancelButton}) {
        // FBorderWidth stays 0 here, so neither button gets its own frame.
        TPickerButtonDrawInfo info;
        info.FButton = b;
        info.FColor = GetButtonColor(*b);
        info.FForegroundColor = GetButtonFontColor();
        info.FPenWidth = penWidth;
        DrawPickerButton(dc, info);
    }
}

void TPickerDrawer::DrawPickerCell(DeviceContext& dc, const TPickerCellDrawInfo& info)
{
    // Fills, frames and draws text in that order, so the frame and text lie over the fill.
    dc.FillSolidRect(info.FBounds, ColorToRGB(info.FColor));
    if (info.FBorderSize > 0)
        DrawPickerBorder(dc, info.FBounds, info.FBorderColor, info.FBorderSize);
    DrawCentredText(dc, info.FText, Inset(info.FBounds, info.FBorderSize), info.FFont, info.FFontColor);
}

} // namespace pickers
