/*
 * Implements the stepping rules shared by picker columns over their inclusive range from
 * GetMinValue to GetMaxValue: single steps, multi-step moves that wrap when the column is cyclic,
 * wrapping and clamping of arbitrary values, and the minimum cell size.
 */
#include "pickers/picker_column.h"

#include <cstdlib>

#include "core/ustring.h"

namespace pickers {

TPickerColumn::TPickerColumn()
{
    FUpButton.FButtonType = TPickerButtonType::pbtUp;
    FDownButton.FButtonType = TPickerButtonType::pbtDown;
}

std::optional<int> TPickerColumn::NextValue(int value) const
{
    // At the maximum a cyclic column wraps to its minimum; otherwise there is no next value.
    if (value < GetMaxValue())
        return value + 1;
    if (IsCyclic())
        return GetMinValue();
    return std::nullopt;
}

std::optional<int> TPickerColumn::PreviousValue(int value) const
{
    if (value > GetMinValue())
        return value - 1;
    if (IsCyclic())
        return GetMaxValue();
    return std::nullopt;
}

// Example with range 1..12, cyclic: value 11 and delta 5 runs to 12 (1 step), wraps to 1 (1 step),
// then 3 more to 4, giving {4, 5}. Not cyclic it stops at {12, 1}.
TPickerStep TPickerColumn::CalcNextValue(int value, int delta) const
{
    // Same result as applying NextValue/PreviousValue |delta| times, computed
    // in closed form so that a huge delta (a wheel set to scroll "a page")
    // costs nothing.
    const long long lo = GetMinValue();
    const long long hi = GetMaxValue();
    long long v = value;
    long long left = std::llabs(static_cast<long long>(delta));
    long long taken = 0;
    // Takes at most the steps still left and counts them in taken, the step count returned.
    const auto take = [&](long long n) {
        n = n < left ? n : left;
        left -= n;
        taken += n;
        return n;
    };
    if (delta > 0) {
        if (v < hi)
            v += take(hi - v);
        if (left > 0 && IsCyclic()) {
            take(1); // at or beyond Max: wraps to Min
            v = lo;
            const long long n = take(left);
            // A one-value range stays at lo however many steps remain.
            if (lo < hi)
                v = lo + n % (hi - lo + 1);
        }
    } else if (delta < 0) {
        if (v > lo)
            v -= take(v - lo);
        if (left > 0 && IsCyclic()) {
            take(1); // at or below Min: wraps to Max
            v = hi;
            const long long n = take(left);
            if (lo < hi)
                v = hi - n % (hi - lo + 1);
        }
    }
    return {static_cast<int>(v), static_cast<int>(delta > 0 ? taken : -taken)};
}

int TPickerColumn::GetCyclicValue(int value) const
{
    const long long lo = GetMinValue();
    const long long range = static_cast<long long>(GetMaxValue()) - lo + 1;
    // Example for 1..12: value 0 gives -1, moved up to 11, returning 12.
    if (range <= 0) // an empty range has no cycle
        return GetMinValue();
    long long r = (static_cast<long long>(value) - lo) % range;
    if (r < 0)
        r += range;
    return static_cast<int>(lo + r);
}

int TPickerColumn::LimitValue(int value) const
{
    // The maximum is applied first, so if the minimum exceeds the maximum the minimum wins.
    if (value > GetMaxValue())
        value = GetMaxValue();
    if (value < GetMinValue())
        value = GetMinValue();
    return value;
}

std::u16string TPickerColumn::GetValueString(int value) const { return core::IntToStr(value); }

TSize TPickerColumn::GetMinSize(const TTextMeasure& measure) const
{
    // Without a measure function the base size is zero. Example: height 15 gives a 5-pixel margin,
    // so the size grows by 10 in each direction.
    TSize s = measure ? measure(GetValueString(GetMaxValue())) : TSize{};
    const int grow = s.Height / 3;
    s.Width += 2 * grow;
    s.Height += 2 * grow;
    return s;
}

} // namespace pickers
