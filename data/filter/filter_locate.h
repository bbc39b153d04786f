// Search conditions built from values ("field = value and ..."), written as
// an engine expression with each value a constant of its field's type, so
// that no value is ever read as expression text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/variant.h"
#include "data/filter/filter_expr.h"

namespace data {

struct TLocateKey {
    std::u16string FieldName;
    // Null: the field is null. Otherwise text (string, date and time
    // fields), an int64 or a double (number fields) or decimal text (BCD).
    core::Variant Value;
    // The constant's type: ftUnknown for the field's own, ftFloat for a
    // number the field's type cannot hold exactly (it then matches nothing).
    TFieldType ValueType = TFieldType::ftUnknown;
    // A string value that the field's value only has to begin with.
    bool Partial = false;
};

// The expression of all the keys joined with "and". Raises "Field '%s' not
// found" for an unknown field, and the constant errors of the expression
// writer for values of the wrong kind.
std::vector<std::uint8_t> LocateFilterData(const IFilterFieldSource& source, const std::vector<TLocateKey>& keys,
                                           TFilterOptions options);

} // namespace data
