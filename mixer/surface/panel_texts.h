#pragma once

#include "mixer/surface/deck_readout.h"

#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

// The texts of the deck panel, worked out without drawing anything.

// One line of a display box: its text and its top, counted from the box's top.
struct PanelLine {
  std::string text;
  int offset;
  bool operator==(const PanelLine&) const = default;
};

// A time given in tenths of a second after its label: "Left: 02:43.7".
std::string formatPanelTime(std::string_view label, int tenths);

// The lines of a deck's time box when it shows no notice: nothing without a track;
// the total time before the track has a position; else time spent and left, the
// distance to or from the cue point and, while there is one, to the music's start
// or end. Times run at the current pitch.
std::vector<PanelLine> timeBoxLines(const DeckReadout& deck);

// The lines of a deck's tempo box: the local tempo while the track plays, and the
// track's tempo, both at the current pitch, each only when known.
std::vector<PanelLine> tempoBoxLines(const DeckReadout& deck);

// The text a time box shows for a notice, or null for a notice without text.
const char* noticeText(int notice);

// The recording line between the decks: "REC 0:12:34" while the set is recorded
// (whole seconds), else the recorder's note; empty shows nothing.
std::string recordingLine(bool recording, double seconds, const std::string& note);

// The pitch as a signed percentage with one decimal: 4096 gives "+0.0%".
std::string pitchPercentText(int pitch);

}  // namespace mixotron
