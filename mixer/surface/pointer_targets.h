#pragma once

#include "mixer/screen/pixel_rect.h"

#include <optional>

namespace mixotron {

// Where the pointer acts on the skin, and the arithmetic of what it does there.
// Pure functions, free of any window system; panel coordinates are screen
// coordinates moved up by 300 rows.

enum class ButtonAction {
  SelectDeck,
  SetCuePoint,
  Cue,
  Pause,
  Play,
  JumpBeat,
  Sync,
  Minimise,
  Close,
  PitchZero,
};

// One of the buttons that show a pressed look.
struct PanelButton {
  PixelRect pressedLook;  // panel coordinates; above 0 for the window buttons
  int deck;               // -1 for the window buttons
  ButtonAction action;
};

inline constexpr int kPanelButtonCount = 18;
inline constexpr int BUTTON_MINIMISE = 14;
inline constexpr int BUTTON_CLOSE = 15;
inline constexpr int BUTTON_PITCH_ZERO_0 = 16;
inline constexpr int BUTTON_PITCH_ZERO_1 = 17;

inline constexpr PanelButton kPanelButtons[kPanelButtonCount] = {
    {{233, 230, 294, 292}, 0, ButtonAction::SelectDeck},
    {{267, 189, 304, 226}, 0, ButtonAction::SetCuePoint},
    {{282, 152, 318, 189}, 0, ButtonAction::Cue},
    {{283, 113, 318, 148}, 0, ButtonAction::Pause},
    {{275, 74, 310, 110}, 0, ButtonAction::Play},
    {{314, 86, 347, 121}, 0, ButtonAction::JumpBeat},
    {{295, 14, 356, 76}, 0, ButtonAction::Sync},
    {{507, 229, 569, 292}, 1, ButtonAction::SelectDeck},
    {{499, 189, 535, 226}, 1, ButtonAction::SetCuePoint},
    {{485, 152, 521, 189}, 1, ButtonAction::Cue},
    {{486, 114, 521, 149}, 1, ButtonAction::Pause},
    {{492, 75, 529, 111}, 1, ButtonAction::Play},
    {{453, 85, 488, 121}, 1, ButtonAction::JumpBeat},
    {{447, 14, 508, 76}, 1, ButtonAction::Sync},
    {{748, -300, 771, -275}, -1, ButtonAction::Minimise},
    {{772, -300, 796, -275}, -1, ButtonAction::Close},
    {{227, 154, 245, 170}, 0, ButtonAction::PitchZero},
    {{554, 154, 572, 170}, 1, ButtonAction::PitchZero},
};

// What a button down on the lower half hits, in the order they are tested.
struct PanelHit {
  enum Kind { None, Platter, Button, TempoLock, PitchArc, PitchArcMiss, VolumePad } kind = None;
  int deck = -1;    // the deck of a platter, tempo lock or pitch arc
  int button = -1;  // index into kPanelButtons
};
PanelHit hitPanel(int x, int panelY);

// The window buttons of the upper half (screen coordinates); -1 for none.
int hitWindowButton(int x, int y);
// The view icon under a point of the toolbar; -1 for none.
int hitViewIcon(int x, int y);
// The beat display's area, where the pointer scratches (screen coordinates).
bool insideBeatDisplay(int x, int y);

// Platter d's centre in panel coordinates.
PixelPoint platterCentre(int deck);
// Whether a screen point lies on platter d.
bool onPlatter(int deck, int x, int y);
// The track position a click on the platter asks for: 0 at the top going
// clockwise; nullopt for the exact centre.
std::optional<float> platterSeekPosition(int deck, int x, int panelY);

// The pitch a point on deck d's arc asks for, clamped to 3686..4506; nullopt beyond
// the arc's ends (past 4546 or below 3646). `panelY` is in panel coordinates.
std::optional<int> pitchFromArc(int deck, int x, int panelY);

struct PadLevels {
  int level0;
  int level1;
};
// The two levels for a pointer on the volume pad (screen coordinates), each
// limited to 0..256.
PadLevels padLevelsAt(int x, int y);

// The drop targets of a drag from the browser (screen coordinates).
bool overFileListDropArea(int view, int x, int y);
bool overPlaylistDropArea(int view, int x, int y);

}  // namespace mixotron
