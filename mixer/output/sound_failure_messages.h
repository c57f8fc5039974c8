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
inline constexpr std::string_view kNotA3DCardMessage =
    "The sound card has only two channels: it cannot be used as a 3D card. Please execute "
    "the setup program.";
inline constexpr std::string_view kSameCardTwiceMessage =
    "Sound card 1 and sound card 2 are the same card: the headphones would be heard on the "
    "master output. Please choose two different cards in the setup program.";

// Not fatal: what the recorder says where it cannot hear the mix.
inline constexpr std::string_view kSetNotRecordableMessage =
    "Recording is not possible here: the decks play on two cards and the mixing table "
    "mixes them.";

}  // namespace mixotron
