/*
 * Fixed-length and variable-length byte fields that move raw bytes between the record buffer and
 * callers. TBinaryField turns bytes into text at one character per byte, and back again. It leaves
 * the buffer layout to the GetAsBytes and SetAsBytes of its subclasses. TBytesField keeps exactly
 * Size bytes, padded with zeros. TVarBytesField keeps a two-byte length followed by Size bytes of
 * room. Both stage data in the IOBuffer before calling GetData or SetData.
 */
#include "data/field_binary.h"

#include <algorithm>
#include <cstring>

#include "data/db_error.h"

namespace data {

using components::TComponent;

TBinaryField::TBinaryField(TComponent* owner, TFieldType type) : TField(owner)
{
    SetDataTypeInit(type);
    // Starts at 16 bytes, the same value registered as the default for the Size property below.
    FSize = 16;
}

void TBinaryField::CheckTypeSize(int value)
{
    // Zero is accepted; only a negative size is rejected.
    if (value < 0)
        DatabaseError(msg::InvalidFieldSize);
}

std::u16string TBinaryField::GetAsString() const
{
    const core::Bytes bytes = GetAsBytes();
    std::u16string out;
    out.reserve(bytes.size());
    // Each byte becomes one UTF-16 code unit of the same value: bytes {65, 200} give the two
    // characters with codes 65 and 200. SetAsString reverses this.
    for (uint8_t b : bytes)
        out.push_back(b);
    return out;
}

core::Variant TBinaryField::GetAsVariant() const
{
    if (IsNull())
        return core::Null();
    return GetAsBytes();
}

void TBinaryField::SetAsString(const std::u16string& value)
{
    // Empty text makes the field null rather than storing zero bytes.
    if (value.empty()) {
        Clear();
        return;
    }
    core::Bytes bytes;
    bytes.reserve(value.size());
    for (char16_t c : value) {
        // One byte per character: a character above 255 has no byte.
        if (c > 0xFF)
            InvalidValueError();
        bytes.push_back(static_cast<uint8_t>(c));
    }
    SetAsBytes(bytes);
}

void TBinaryField::SetVarValue(const core::Variant& value) { SetBytesOrText(value); }

TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner, TFieldType::ftBytes) {}

core::Bytes TBytesField::GetAsBytes() const
{
    // A negative FSize counts as zero, so the size_t cast cannot wrap to a huge buffer.
    const size_t size = static_cast<size_t>(std::max(FSize, 0));
    uint8_t* buf = IOBuffer(size);
    // A null field reads as an empty byte vector.
    if (!GetData(buf))
        return {};
    // A successful read returns exactly Size bytes, including any zero padding written by
    // SetAsBytes.
    return core::Bytes(buf, buf + size);
}

void TBytesField::SetAsBytes(const core::Bytes& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    // Longer values are refused and shorter ones are padded. Three bytes in a size-16 field leave
    // 13 trailing zeros, and those zeros come back on read.
    if (static_cast<int>(value.size()) > FSize)
        InvalidValueError();
    const size_t size = static_cast<size_t>(FSize);
    uint8_t* buf = IOBuffer(size);
    std::memset(buf, 0, size);
    std::memcpy(buf, value.data(), value.size());
    SetData(buf);
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner, TFieldType::ftVarBytes) {}

core::Bytes TVarBytesField::GetAsBytes() const
{
    // Two extra bytes hold the stored length ahead of the data, so a size of 16 needs an 18-byte
    // buffer.
    const size_t size = static_cast<size_t>(std::max(FSize, 0)) + 2;
    uint8_t* buf = IOBuffer(size);
    if (!GetData(buf))
        return {};
    uint16_t len;
    // The length is copied with memcpy, in native byte order, so no unaligned 16-bit read is made.
    std::memcpy(&len, buf, 2);
    // Never past the field's own bytes, whatever the stored length says.
    const size_t n = std::min<size_t>(len, size - 2);
    return core::Bytes(buf + 2, buf + 2 + n);
}

void TVarBytesField::SetAsBytes(const core::Bytes& value)
{
    // The length prefix is 16 bits, so more than 65535 bytes is refused even when Size would allow
    // it. Unlike TBytesField, an empty value is stored as length zero, not as null.
    if (static_cast<int>(value.size()) > FSize || value.size() > 0xFFFF)
        InvalidValueError();
    const size_t size = static_cast<size_t>(FSize) + 2;
    uint8_t* buf = IOBuffer(size);
    // The unused room after the value is zeroed, so the stored bytes do not depend on what the
    // buffer held before.
    std::memset(buf, 0, size);
    const auto len = static_cast<uint16_t>(value.size());
    std::memcpy(buf, &len, 2);
    if (!value.empty())
        std::memcpy(buf + 2, value.data(), value.size());
    SetData(buf);
}

// clang-format off
// clang-format off
DEFINE_CLASS(TBinaryField)
    .Property(u"Size", &TBinaryField::Size, &TBinaryField::SetSize).Default(16)
END_CLASS
// clang-format on
DEFINE_CLASS(TBytesField)
END_CLASS
DEFINE_CLASS(TVarBytesField)
END_CLASS
// clang-format on

} // namespace data
