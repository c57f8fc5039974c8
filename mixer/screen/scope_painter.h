#pragma once

#include <cstdint>

namespace mixotron {

// The beat display's picture: 735 columns of 243 rows of raw 16-bit colour words.
// Each column overlays the beat strip of both decks, growing up from the bottom row.
inline constexpr int kScopeColumns = 735;
inline constexpr int kScopeRows = 243;
// Rows are 736 words long, so every row starts on a 32-bit boundary, as a
// device-independent bitmap of this width needs.
inline constexpr int kScopeRowWords = 736;
inline constexpr int kScopePictureWords = kScopeRowWords * kScopeRows;
// The highest column: the top row always stays background.
inline constexpr int kScopeMaxHeight = kScopeRows - 1;

// The colour words as given: in a 5-6-5 picture they show yellow, red and green.
inline constexpr uint16_t SCOPE_BACKGROUND = 0x0000;
inline constexpr uint16_t SCOPE_BOTH = 0xCF00;          // both decks' graphs overlap
inline constexpr uint16_t SCOPE_OTHER_ABOVE = 0xC000;   // the other deck rises above
inline constexpr uint16_t SCOPE_ACTIVE_ABOVE = 0x0F00;  // the active deck rises above

// Clears `picture` (kScopeRows rows of `rowWords` words) and paints column i from
// `others[i]` (the deck that is not active) and `active[i]` (the active deck).
// Heights outside 0..kScopeMaxHeight are taken as the nearest limit, so a bad
// value never writes outside the picture.
void paintScope(const int others[kScopeColumns], const int active[kScopeColumns], uint16_t* picture,
                int rowWords);

}  // namespace mixotron
