#include "data/field_numbers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace data {

using components::TComponent;

// ------------------------------------------------------------- the integers

TLargeintField::TLargeintField(TComponent* owner) : TIntegerFieldBase(owner, TFieldType::ftLargeint) {}

TLongWordField::TLongWordField(TComponent* owner) : TIntegerFieldBase(owner, TFieldType::ftLongWord) {}

// ------------------------------------------------------------------- floats

TSingleField::TSingleField(TComponent* owner) : TFloatFieldOf(owner, TFieldType::ftSingle, 7) {}

TExtendedField::TExtendedField(TComponent* owner) : TFloatFieldOf(owner, TFieldType::ftExtended, 15) {}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner, TFieldType::ftCurrency, 15)
{
    SetCurrency(true);
}

// Writes the mantissa into bytes 0 to 7 and the sign and exponent into bytes 8 and 9, both in host
// byte order, with the integer bit explicit. Example: 1.0 has exponent 1023 and fraction 0, giving
// exponent 16383 and mantissa 1<<63.
void Extended80::FromDouble(double value, uint8_t out[10])
{
    std::memset(out, 0, 10);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    const bool negative = bits >> 63;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
    uint16_t exp80 = 0;
    uint64_t mant = 0;
    if (exp == 0 && frac == 0) {
        // zero
    } else if (exp == 0x7FF) {
        exp80 = 0x7FFF;
        mant = (uint64_t{1} << 63) | (frac << 11);
    } else if (exp == 0) {
        // Subnormal double: normalise into the wider exponent.
        int shift = 0;
        // The loop ends because a fraction of zero was handled above, so some bit is set.
        while (!(frac & (uint64_t{1} << 52))) {
            frac <<= 1;
            ++shift;
        }
        // Example: the smallest subnormal has fraction 1, which needs shift 52, giving 1 - 1023 -
        // 52 + 16383 = 15309.
        exp80 = static_cast<uint16_t>(1 - 1023 - shift + 16383);
        mant = frac << 11;
    } else {
        exp80 = static_cast<uint16_t>(exp - 1023 + 16383);
        mant = (uint64_t{1} << 63) | (frac << 11);
    }
    if (negative)
        exp80 |= 0x8000;
    std::memcpy(out, &mant, 8);
    std::memcpy(out + 8, &exp80, 2);
}

double Extended80::ToDouble(const uint8_t in[10])
{
    uint64_t mant;
    uint16_t se;
    std::memcpy(&mant, in, 8);
    std::memcpy(&se, in + 8, 2);
    const bool negative = se & 0x8000;
    const int exp = se & 0x7FFF;
    double v;
    // Shifting left drops the explicit integer bit: any remaining bits mean NaN, and none mean
    // infinity.
    if (exp == 0x7FFF)
        v = (mant << 1) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    else
        v = std::ldexp(static_cast<double>(mant), exp - 16383 - 63);
    return negative ? -v : v;
}

// clang-format off
DEFINE_CLASS(TLargeintField)
    .Property(u"MaxValue", &TLargeintField::MaxValue, &TLargeintField::SetMaxValue).Default(0)
    .Property(u"MinValue", &TLargeintField::MinValue, &TLargeintField::SetMinValue).Default(0)
END_CLASS
DEFINE_CLASS(TLongWordField)
    .Property(u"MaxValue", &TLongWordField::MaxValue, &TLongWordField::SetMaxValue).Default(0)
    .Property(u"MinValue", &TLongWordField::MinValue, &TLongWordField::SetMinValue).Default(0)
END_CLASS
DEFINE_CLASS(TSingleField)
END_CLASS
DEFINE_CLASS(TExtendedField)
END_CLASS
DEFINE_CLASS(TCurrencyField)
END_CLASS
// clang-format on

} // namespace data
