#include "mixer/surface/panel_texts.h"

#include "mixer/browser/track_entry.h"
#include "mixer/deck/deck_host.h"

#include <algorithm>
#include <cstdio>

namespace mixotron {

namespace {

constexpr int kTotalTimeOffset = 21;
constexpr int kTimeLineSpacing = 14;
constexpr int kGlobalTempoOffsetAlone = 10;
constexpr int kGlobalTempoOffsetBelowLocal = 20;

bool tempoKnown(float bpm) { return bpm > 1.0f && bpm < 999.0f; }

// "local: 120.0 bpm": the tempo at the current pitch, in the C locale's form.
std::string formatTempo(std::string_view label, int pitch, float bpm) {
  return std::string(label) + oneDecimalText(pitch * static_cast<double>(bpm) / 4096.0) + " bpm";
}

// Tenths of a second over `fraction` of the track at the current speed; `plusOne`
// counts the tenth being played as still to come.
int tenthsOver(double fraction, double total, bool plusOne) {
  return static_cast<int>(fraction * total + (plusOne ? 1.0 : 0.0));
}

std::string cueLine(const DeckReadout& deck, double total) {
  if (deck.cuePoint > deck.position) {
    return formatPanelTime("To Cue: ", tenthsOver(deck.cuePoint - deck.position, total, true));
  }
  return formatPanelTime("From Cue: ", tenthsOver(deck.position - deck.cuePoint, total, false));
}

}  // namespace

std::string formatPanelTime(std::string_view label, int tenths) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*s%.2d:%.2d.%.1d", static_cast<int>(label.size()),
                label.data(), tenths / 600, (tenths / 10) % 60, tenths % 10);
  return text;
}

std::vector<PanelLine> timeBoxLines(const DeckReadout& deck) {
  if (deck.duration == -1) return {};
  if (deck.position < 0) {
    return {{formatPanelTime("Total Time: ", deck.duration * 10), kTotalTimeOffset}};
  }
  // Tenths of a second of the whole track at the current speed, whole tenths.
  const double total =
      static_cast<double>(static_cast<long long>(deck.duration) * 40960 / std::max(deck.pitch, 1));
  std::vector<PanelLine> lines = {
      {formatPanelTime("Spent: ", tenthsOver(deck.position, total, false)), 0},
      {formatPanelTime("Left: ", tenthsOver(1.0 - deck.position, total, true)), kTimeLineSpacing},
      {cueLine(deck, total), 2 * kTimeLineSpacing},
  };
  const int fourth = 3 * kTimeLineSpacing;
  if (deck.startPoint > deck.position) {
    lines.push_back(
        {formatPanelTime("To Start: ", tenthsOver(deck.startPoint - deck.position, total, true)),
         fourth});
  } else if (deck.position < deck.endPoint) {
    lines.push_back(
        {formatPanelTime("To End: ", tenthsOver(deck.endPoint - deck.position, total, true)),
         fourth});
  }
  return lines;
}

std::vector<PanelLine> tempoBoxLines(const DeckReadout& deck) {
  std::vector<PanelLine> lines;
  if (deck.duration == -1) return lines;
  int globalOffset = kGlobalTempoOffsetAlone;
  if (deck.position >= 0 && tempoKnown(deck.localBpm)) {
    lines.push_back({formatTempo("local: ", deck.pitch, deck.localBpm), 0});
    globalOffset = kGlobalTempoOffsetBelowLocal;
  }
  if (tempoKnown(deck.bpm)) {
    lines.push_back({formatTempo("global: ", deck.pitch, deck.bpm), globalOffset});
  }
  return lines;
}

const char* noticeText(int notice) {
  switch (notice) {
    case NOTICE_MP3_ERROR:
      return "ERROR\nin the\nMP3 file";
    case NOTICE_OPEN_FAILED:
      return "Impossible\nto open\nthe file";
    case NOTICE_EMPTY:
      return "Drag a file\non the disc\nto load it";
    case NOTICE_SOUND_LOST:
      return "Sound card\nunplugged\nor failed";
    default:
      return nullptr;
  }
}

std::string recordingLine(bool recording, double seconds, const std::string& note) {
  if (!recording) return note;
  const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "REC %ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                whole % 60);
  return text;
}

// "%+.1f%%" in the C locale's form.
std::string pitchPercentText(int pitch) {
  const std::string number = oneDecimalText(pitch * 0.0244140625 - 100.0);
  return (number.starts_with('-') ? "" : "+") + number + "%";
}

}  // namespace mixotron
