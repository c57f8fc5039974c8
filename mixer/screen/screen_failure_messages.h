#pragma once

#include <string_view>

namespace mixotron {

// What the mixer says, and then ends, when its screen or skin cannot be set up.
// The texts are the program's own and shown as they are.
inline constexpr std::string_view kNoDisplayThreadMessage =
    "Multi-thread operation impossible. You must execute Mixotron from a multi-thread OS";
inline constexpr std::string_view kNoDisplayDriverMessage =
    "You must install DirectX before using Mixotron";
inline constexpr std::string_view kScreenTakenMessage =
    "Another application already uses DirectX on this video card";
inline constexpr std::string_view kNoScreenModeMessage =
    "Impossible to switch to 800x600 truecolor video mode. In order to use Mixotron, you must "
    "have a SVGA video card and its DirectX driver";
inline constexpr std::string_view kDisplayDriverErrorMessage = "Error in the DirectX video driver";

inline constexpr std::string_view kNoGraphicScreenMessage = "Impossible to open the graphic screen";
inline constexpr std::string_view kGraphicsNotLoadedMessage = "Impossible to load the graphics";
inline constexpr std::string_view kVideoDriverErrorMessage = "Error in the video driver";

}  // namespace mixotron
