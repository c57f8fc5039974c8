#pragma once

#include <string_view>

namespace mixotron {

// What the mixer says, and then ends, when its sound cannot be set up. The texts
// are the program's own and shown as they are.
inline constexpr std::string_view kSoundDriverOutOfMemoryMessage =
    "Error in the sound card driver: not enough memory";
inline constexpr std::string_view kSoundCardInUseMessage =
    "The sound card is already used by another application";
inline constexpr std::string_view kSoundDriverErrorMessage = "Error in the sound driver of DirectX";
inline constexpr std::string_view kNotEnoughMemoryMessage = "Not enough memory";
inline constexpr std::string_view kSoundCardUnavailableMessage =
    "The sound card is unavailable. It may be in use by another application";
inline constexpr std::string_view kNoEngineThreadMessage =
    "Multi-thread operation impossible. You must execute Mixotron from a multi-thread OS";

}  // namespace mixotron
