#pragma once

#include <QCursor>

#include <optional>

namespace mixotron {

// Skin cursor `id` (see mixer/screen/skin_resources.h) with its hot spot; none when
// it cannot be loaded, which the mixer takes calmly (the arrow stays).
std::optional<QCursor> loadSkinCursor(int id);

}  // namespace mixotron
