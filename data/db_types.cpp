/*
 * Maps each field type to a display name and to its compatibility class. The name table is indexed
 * by the enum's ordinal, so its order must follow TFieldType's declaration. The base-type switch
 * folds narrower or storage variants onto one representative type and passes every other type
 * through unchanged.
 */
#include "data/db_types.h"

#include <array>

namespace data {

namespace {
// One entry per TFieldType member, in declaration order: 52 entries for ordinals 0 to 51.
constexpr std::array<const char16_t*, 52> kTypeNames = {
    u"Unknown",    u"String",          u"SmallInt",      u"Integer",     u"Word",         u"Boolean",
    u"Float",      u"Currency",        u"BCD",           u"Date",        u"Time",         u"DateTime",
    u"Bytes",      u"VarBytes",        u"AutoInc",       u"Blob",        u"Memo",         u"Graphic",
    u"FmtMemo",    u"ParadoxOle",      u"dBaseOle",      u"TypedBinary", u"Cursor",       u"FixedChar",
    u"WideString", u"LargeInt",        u"ADT",           u"Array",       u"Reference",    u"DataSet",
    u"OraBlob",    u"OraClob",         u"Variant",       u"Interface",   u"IDispatch",    u"Guid",
    u"TimeStamp",  u"FMTBcd",          u"FixedWideChar", u"WideMemo",    u"OraTimeStamp", u"OraInterval",
    u"LongWord",   u"ShortInt",        u"Byte",          u"Extended",    u"Connection",   u"Params",
    u"Stream",     u"TimeStampOffset", u"Object",        u"Single"};
} // namespace

const char16_t* FieldTypeName(TFieldType t)
{
    // Ordinal lookup: ftInteger (3) gives "Integer", and an ordinal past the table's end falls
    // back to "Unknown".
    const auto i = static_cast<size_t>(t);
    return i < kTypeNames.size() ? kTypeNames[i] : u"Unknown";
}

TFieldType BaseFieldType(TFieldType t)
{
    using enum TFieldType;
    // Types not listed keep themselves, so ftLargeint, ftBCD and ftFloat are their own classes.
    // ftCursor alone maps to ftUnknown.
    switch (t) {
    case ftSmallint:
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftByte: return ftInteger;
    case ftCurrency: return ftFloat;
    case ftDate:
    case ftTime: return ftDateTime;
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo: return ftBlob;
    case ftCursor: return ftUnknown;
    case ftFixedChar:
    case ftGuid: return ftString;
    case ftFixedWideChar: return ftWideString;
    case ftIDispatch: return ftInterface;
    case ftOraTimeStamp: return ftTimeStamp;
    default: return t;
    }
}

} // namespace data
