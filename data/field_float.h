#pragma once
// How the float fields store a value, per stored type: its size, the I/O
// buffer a transfer needs, the largest magnitude it holds, and the conversion
// to and from the double the fields work in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace data {

// The 80-bit extended type: 64-bit mantissa, then sign and 15-bit exponent,
// little-endian. Kept as a double in memory.
struct Extended80 {
    static void FromDouble(double value, uint8_t out[10]);
    static double ToDouble(const uint8_t in[10]);
};

// A C++ floating-point type, stored as it is.
template <class V>
struct FloatStorage {
    static constexpr int kSize = sizeof(V);
    static constexpr size_t kIOSize = 8;
    static constexpr double kLargest = std::numeric_limits<V>::max();
    static double Load(const uint8_t* in)
    {
        V v;
        std::memcpy(&v, in, sizeof(V));
        return v;
    }
    static void Store(double value, uint8_t* out)
    {
        const auto v = static_cast<V>(value);
        std::memcpy(out, &v, sizeof(V));
    }
};

template <>
struct FloatStorage<Extended80> {
    static constexpr int kSize = 10;
    static constexpr size_t kIOSize = 16;
    // Every double fits.
    static constexpr double kLargest = std::numeric_limits<double>::max();
    static double Load(const uint8_t* in) { return Extended80::ToDouble(in); }
    static void Store(double value, uint8_t* out) { Extended80::FromDouble(value, out); }
};

} // namespace data
