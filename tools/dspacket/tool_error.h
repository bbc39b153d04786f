// The failures of the packet tool's export and import: a message for
// standard error and the exit status.
#pragma once

#include <string>

namespace dspacket {

struct ToolError {
    std::string message;
    int status = 1; // 2: a value of the input does not fit its column
};

} // namespace dspacket
