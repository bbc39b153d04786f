#pragma once
// The program's icon ("MAINICON"): a PNG drawn at build time by icongen.
#include <cstddef>

namespace program {
extern const unsigned char kMainIcon[];
extern const std::size_t kMainIconSize;
} // namespace program
