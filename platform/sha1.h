#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mixotron::platform {

// SHA-1 of a text. Sound devices take their stable 16-byte identifier from it; it
// serves no security purpose, so a small implementation of our own is enough.
std::array<uint8_t, 20> sha1(std::string_view text);

}  // namespace mixotron::platform
