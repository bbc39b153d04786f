/*
 * Text fields for 16-bit strings and GUIDs. TWideStringField reads and writes its buffer as a
 * 2-byte length in bytes followed by UTF-16 code units, cutting text at Size characters.
 * TGuidField is an 8-bit string field of fixed size 38 that checks the braced hexadecimal form
 * before the text is stored, and clears the field on empty text.
 */
#include "data/field_text.h"

#include <algorithm>
#include <cstring>

#include "data/db_error.h"

namespace data {

using components::TComponent;

// ------------------------------------------------------------ TWideStringField

TWideStringField::TWideStringField(TComponent* owner) : TTextFieldBase(owner)
{
    SetDataTypeInit(TFieldType::ftWideString);
    FSize = 20;
}

// At the largest size, 0x7FFE characters take 65532 bytes, which still fits the 16-bit length.
void TWideStringField::CheckTypeSize(int value)
{
    // The stored length is 16-bit and counts bytes.
    if (value < 0 || value > 0x7FFE)
        DatabaseError(msg::InvalidFieldSize);
}

// The buffer is (Size + 1) * 2 bytes: 2 for the length and Size characters. A null value reads as
// empty. Example: with Size 20 and a stored length of 10 bytes, 5 characters are returned.
std::u16string TWideStringField::GetAsString() const
{
    const size_t size = static_cast<size_t>(GetDataSize());
    uint8_t* buf = IOBuffer(size);
    if (!GetData(buf))
        return {};
    uint16_t bytes;
    std::memcpy(&bytes, buf, 2);
    // Never past the field's own characters, whatever the stored length says.
    const size_t n = std::min<size_t>(bytes / 2, static_cast<size_t>(FSize));
    std::u16string out(n, u'\0');
    std::memcpy(out.data(), buf + 2, n * 2);
    return out;
}

void TWideStringField::SetAsString(const std::u16string& value)
{
    const size_t size = static_cast<size_t>(GetDataSize());
    uint8_t* buf = IOBuffer(size);
    // Zeroed first, so the unused tail of the record is zero. Example: 25 characters with Size 20
    // store length 40 and 20 characters.
    std::memset(buf, 0, size);
    const size_t n = std::min(value.size(), static_cast<size_t>(FSize));
    const auto bytes = static_cast<uint16_t>(n * 2);
    std::memcpy(buf, &bytes, 2);
    std::memcpy(buf + 2, value.data(), n * 2);
    SetData(buf);
}

// ------------------------------------------------------------------ TGuidField

TGuidField::TGuidField(TComponent* owner) : TStringField(owner)
{
    SetDataTypeInit(TFieldType::ftGuid);
    // 38 is two braces, 32 hexadecimal digits and four hyphens.
    FSize = 38;
}

void TGuidField::CheckTypeSize(int value)
{
    if (value != 38)
        DatabaseError(msg::InvalidFieldSize);
}

// Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 9, 14, 19 and 24 and the closing brace at
// 37; digits may be in either case.
bool TGuidField::IsGuidText(std::u16string_view text)
{
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        const char16_t c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

void TGuidField::SetAsString(const std::u16string& value)
{
    // The check comes first, so bad text raises before anything changes; empty text then clears
    // instead of storing an empty string.
    if (!value.empty() && !IsGuidText(value))
        DatabaseErrorFmt(nullptr, "'{}' is not a valid GUID value for field '{}'", core::ToUtf8(value),
                         core::ToUtf8(DisplayName()));
    if (value.empty()) {
        Clear();
        return;
    }
    TStringField::SetAsString(value);
}

// clang-format off
// clang-format off
DEFINE_CLASS(TWideStringField)
    .Property(u"FixedChar", &TWideStringField::FixedChar, &TWideStringField::SetFixedChar).Default(0)
    .Property(u"Size", &TWideStringField::Size, &TWideStringField::SetSize).Default(20)
END_CLASS
// clang-format on
DEFINE_CLASS(TGuidField)
END_CLASS
// clang-format on

} // namespace data
