#pragma once
// Values of the optional parameters (attributes) a table keeps for itself
// and for its fields, in the packet's attribute form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ustring.h"
#include "engine/packetformat.h"

namespace data {

// An attribute value without its length prefix; fixed values lose their
// trailing terminators.
inline bool AttrBytes(std::uint32_t type, const void* value, std::uint32_t length, const uint8_t*& data,
                      std::size_t& size)
{
    const auto* p = static_cast<const uint8_t*>(value);
    if (!p)
        return false;
    if (engine::IsVarying(type)) {
        const std::uint32_t w = engine::SizeBits(type);
        if ((w != 1 && w != 2 && w != 4) || length < w)
            return false;
        std::uint32_t n = 0;
        for (std::uint32_t k = 0; k < w; ++k)
            n |= std::uint32_t{p[k]} << (8 * k);
        if (n > length - w)
            return false;
        data = p + w;
        size = n;
    } else {
        data = p;
        size = length;
    }
    while (size > 0 && data[size - 1] == 0 && engine::BaseType(type) == engine::dsfldZSTRING)
        --size;
    return true;
}

// The name of the field-level attribute "FIELDNAME": a field's whole name
// when its descriptor holds only the first 31 bytes.
inline constexpr const char* kFieldNameAttr = "FIELDNAME";

// A string attribute value (8-bit text as UTF-8, or UTF-16) as UTF-8; false
// when the value is not a string.
inline bool AttrText(std::uint32_t type, const void* value, std::uint32_t length, std::string& text)
{
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    const std::uint32_t base = engine::BaseType(type);
    if ((base != engine::dsfldZSTRING && base != engine::dsfldUNICODE) || !AttrBytes(type, value, length, data, size))
        return false;
    if (base == engine::dsfldZSTRING) {
        text.assign(reinterpret_cast<const char*>(data), size);
        return true;
    }
    std::u16string wide;
    for (std::size_t k = 0; k + 1 < size; k += 2)
        wide.push_back(static_cast<char16_t>(data[k] | data[k + 1] << 8));
    while (!wide.empty() && wide.back() == 0)
        wide.pop_back();
    text = core::ToUtf8(wide);
    return true;
}

} // namespace data
