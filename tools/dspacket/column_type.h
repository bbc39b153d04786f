// The column types the packet tool moves between packets, SQLite and CSV:
// a packet column's type code with its width, scale and sub-type, its name
// in `--fields` ("int32", "string(50)", "bcd(16,2)") and its declared type
// in SQLite ("INT32", "VARCHAR(50)", "BCD TEXT(16,2)").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "packet_json.h"

namespace dspacket {

struct ColumnType {
    std::uint32_t packetType = 0;
    std::int32_t width = 0;    // characters or bytes of strings and bytes, precision of BCD
    std::int32_t decimals = 0; // scale of BCD
    std::string subtype;       // sub-type name of blobs ("Binary", "Text", ...), empty when none
};

// The type of a column as `show` describes it (packet_type and attrs);
// nullopt for the types that have no row value of their own (ADT, array,
// reference, nested table).
std::optional<ColumnType> TypeOfField(const Json& field);
// `--fields` names: int8..int64, uint8..uint64, bool, bool8, bool32, float,
// single, floatieee, bcd(p,s), fmtbcd(p,s), date, time, timestamp, datetime,
// datetimeoffset, string(n), unicode(n), bytes(n), varbytes(n), blob, blob(Subtype).
std::optional<ColumnType> ParseTypeName(const std::string& text);
std::string TypeName(const ColumnType& t);
// SQLite declared types. The tool's own names map back to the same type;
// a declared type of another program maps to the nearest type that holds
// every value SQLite may keep under it (INTEGER: int64), width 0 when it
// gives none (the caller measures the values).
std::string SqlType(const ColumnType& t);
std::optional<ColumnType> TypeOfSqlDecl(const std::string& decl);
// The field of a packet in the form `make` reads.
Json FieldJson(const std::string& name, const ColumnType& t, std::int32_t flags);

enum class ValueKind { Integer, Unsigned, Boolean, Real, Text, Bytes };
ValueKind KindOf(const ColumnType& t);

// Checks a value given as text (as `show` prints it; timestamps also with a
// space for the "T" and with fewer digits of a second) against the column's
// type and encodes it as a packet holds it: a fixed-size value in full, a
// varying one without its length prefix. False with the reason.
bool EncodeText(const ColumnType& t, std::string_view text, std::string& out, std::string& why);
// Whether a text goes into a packet as it is: a column of 8-bit strings of
// varying length, ASCII without zero bytes, not empty, within the width.
bool IsPlainText(const ColumnType& t, std::string_view text);
// The same for a whole number (as its decimal text would be).
bool EncodeInteger(const ColumnType& t, std::int64_t v, std::string& out, std::string& why);
// Whether a column of this type varies in length (its packet value has a
// length prefix).
bool IsVaryingType(const ColumnType& t);

} // namespace dspacket
