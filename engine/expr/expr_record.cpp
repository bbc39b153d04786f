// Default text conversions of record access, and access over record buffers.
#include "engine/expr/expr_record.h"

#include "core/ustring.h"
#include "engine/expr/expr_collation.h"

namespace engine::expr {

// The default conversions treat 8-bit text as UTF-8, matching the default of TextIsUtf8.
std::u16string IExprRecordAccess::WidenText(std::string_view s) const { return core::FromUtf8(s); }
std::string IExprRecordAccess::NarrowText(std::u16string_view s) const { return core::ToUtf8(s); }

// RecordSize is the furthest byte that any field's data or blank byte reaches: a field at offset
// 10 of length 4, with its blank byte at 20, needs 21 bytes.
RecordBufferAccess::RecordBufferAccess(std::vector<DSFLDDesc> fields, const IcuCollation& collation)
    : FFields(std::move(fields)), FCollation(collation)
{
    for (const auto& f : FFields) {
        const auto end = static_cast<std::size_t>(f.iFldOffsInRec) + static_cast<std::size_t>(f.iFldLen);
        if (end > FRecordSize)
            FRecordSize = end;
        if (static_cast<std::size_t>(f.iNullOffsInRec) + 1 > FRecordSize)
            FRecordSize = static_cast<std::size_t>(f.iNullOffsInRec) + 1;
    }
}

const DSFLDDesc* RecordBufferAccess::FieldDesc(int fieldNo) const
{
    // Field numbers are 1-based; 0, negative numbers and numbers past the last field give nullptr.
    if (fieldNo < 1 || fieldNo > static_cast<int>(FFields.size()))
        return nullptr;
    return &FFields[static_cast<std::size_t>(fieldNo - 1)];
}

bool RecordBufferAccess::IsNull(int fieldNo) const
{
    // Reads through FRecord with no range check, so SetRecord must have been called first and
    // fieldNo must lie in 1..FieldCount().
    return FRecord[FFields[static_cast<std::size_t>(fieldNo - 1)].iNullOffsInRec] != 0;
}

const std::uint8_t* RecordBufferAccess::FieldValue(int fieldNo) const
{
    return FRecord + FFields[static_cast<std::size_t>(fieldNo - 1)].iFldOffsInRec;
}

int RecordBufferAccess::CompareText(std::string_view a, std::string_view b, bool caseInsensitive) const
{
    // The collation is held by reference and must outlive this access.
    return FCollation.Compare(a, b, caseInsensitive);
}

int RecordBufferAccess::CompareWideText(std::u16string_view a, std::u16string_view b, bool caseInsensitive) const
{
    return FCollation.Compare(a, b, caseInsensitive);
}

} // namespace engine::expr
