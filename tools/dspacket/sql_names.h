// Names as SQLite statements and case-blind comparisons need them.
#pragma once

#include <string>

namespace dspacket {

std::string QuoteName(const std::string& name); // "name", inner quotes doubled
std::string AsciiUpper(std::string s);
std::string AsciiLower(std::string s);

} // namespace dspacket
