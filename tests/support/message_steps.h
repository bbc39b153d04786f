#pragma once
// Steps of headless input tests: run every message waiting, and press a key
// or type text and let the controls handle it. Header-only: for tests of the
// controls layer and above.
#include <string_view>

#include "controls/key_routing.h"
#include "platform/headless.h"

namespace test_support {

inline void Pump()
{
    while (controls::ProcessOneMessage()) {}
}

inline void Press(int vk, unsigned mods = platform::headless::None)
{
    platform::headless::PressKey(vk, mods);
    Pump();
}

inline void Type(std::u16string_view text)
{
    platform::headless::TypeText(text);
    Pump();
}

} // namespace test_support
