#pragma once

// The settings shared by the mixer and the setup tool: value names, defaults and the
// rule for a valid hardware choice. The setup tool writes the hardware and option
// values; the mixer reads everything at start and writes back only its own layout
// values and the browser's root folder at shutdown.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

inline constexpr std::string_view kSettingsKeyPath = "HKEY_LOCAL_MACHINE\\Software\\Mixotron";

// Written by the setup tool.
inline constexpr std::string_view kOptimizedBeatDetectionValue = "Optimized beat detection";
inline constexpr std::string_view kUseDirectSoundValue = "Use DirectSound";
inline constexpr std::string_view kUseDirectDrawValue = "Use DirectDraw";
inline constexpr std::string_view kUse3DCardValue = "Use 3D card";
inline constexpr std::string_view kUseTwoCardsValue = "Use two cards";
inline constexpr std::string_view kUseMixTableValue = "Use mix table";
inline constexpr std::string_view kSwap3DOutputValue = "Swap 3D output";
inline constexpr std::string_view kSoundCardGuidValue = "Sound card GUID";
inline constexpr std::string_view kSoundCard1GuidValue = "Sound card 1 GUID";
inline constexpr std::string_view kSoundCard2GuidValue = "Sound card 2 GUID";
// Dword: the file format the mixer records the set in; 0 FLAC, 1 WAV, 2 MP3.
inline constexpr std::string_view kRecordingFormatValue = "Recording format";
// Dword: the lower end of the octave of tempos the analysis shows (60, 70, 80, 90
// or 100 BPM, up to twice that); 0 shows tempos as found.
inline constexpr std::string_view kTempoRangeValue = "Tempo range";
inline constexpr std::array<uint32_t, 6> kTempoRangeChoices = {0, 60, 70, 80, 90, 100};
// Dword: 1 (or absent) computes the frames of a pitched deck by band-limited
// interpolation; 0 drops or repeats whole frames.
inline constexpr std::string_view kInterpolatedPitchValue = "Interpolated pitch";
// Dword: 1 (or absent) measures the tempo of listed tracks that have none on a
// background thread; 0 leaves them to the decks.
inline constexpr std::string_view kBackgroundTempoAnalysisValue = "Background tempo analysis";
// Written by the mixer.
inline constexpr std::string_view kInitialFolderValue = "Initial folder";
inline constexpr std::array<std::string_view, 16> kColumnWidthValues = {
    "C0", "C1", "C2",  "C3",  "C4",  "C5",  "C6",  "C7",
    "C8", "C9", "C10", "C11", "C12", "C13", "C14", "C15"};
inline constexpr std::array<std::string_view, 5> kBandWidthValues = {"B0", "B1", "B2", "B3",
                                                                     "B4"};
// Written by neither program; a user may add it by hand.
inline constexpr std::string_view kCoolColorValue = "Cool Color";

// File list view 1, file list view 2, playlist, history, database results.
inline constexpr std::array<int, 16> kDefaultColumnWidths = {
    241, 191, 46, 150, 49, 0, 200, 149, 0, 400, 299, 0, 251, 149, 50, 248};
// Rebar bands of view 1, then of view 2.
inline constexpr std::array<int, 5> kDefaultBandWidths = {204, 491, 109, 211, 361};

inline constexpr std::string_view kInvalidConfigurationMessage =
    "Actual configuration is invalid ! Please execute the setup program.";

inline constexpr size_t kSoundDeviceIdSize = 16;
using SoundDeviceId = std::array<uint8_t, kSoundDeviceIdSize>;

// The hardware flags whose combination must make sense.
struct HardwareChoice {
  bool useWaveOut = false;
  bool use3DCard = false;
  bool useTwoCards = false;
  bool useMixTable = false;
};

// One of the five configurations: one normal card, a 3D card (DirectSound only),
// two cards, and either of the last two with a mixing table.
bool isValidHardwareChoice(const HardwareChoice& choice);

// Byte count of the whole items at the start of an item-ID list, without its ending
// zero. A stored list may be damaged, so the walk stops at an item whose count is
// below 2 (it would never advance) or that runs past the end of the buffer.
size_t itemListSize(std::span<const uint8_t> list);

struct Settings {
  bool optimizedBeatDetection = true;
  bool useWaveOut = false;
  bool useGdi = false;
  bool use3DCard = false;
  bool useTwoCards = false;
  bool useMixTable = false;
  bool swap3DOutput = true;
  std::optional<SoundDeviceId> soundCardGuid;   // none = the default device
  std::optional<SoundDeviceId> soundCard1Guid;
  std::optional<SoundDeviceId> soundCard2Guid;
  std::optional<std::vector<uint8_t>> initialFolder;  // none = the desktop
  std::array<int, 16> columnWidths = kDefaultColumnWidths;
  std::array<int, 5> bandWidths = kDefaultBandWidths;
  bool coolColor = true;
  bool interpolatedPitch = true;
  bool backgroundTempoAnalysis = true;
  uint32_t recordingFormat = 0;  // 0 FLAC, 1 WAV, 2 MP3; any other number is FLAC
  uint32_t tempoRange = 0;  // lower end in BPM; 0 or an unknown number: as found
  // The second output carries the headphone sound: two outputs and no mixing table.
  bool headphoneOutput = false;

  // Fills every field from the settings file, defaults where a value is missing or
  // of the wrong type or size. False, with `fatalMessage` set, when the hardware
  // choice is invalid and the mixer must not start.
  bool load(std::string& fatalMessage);
  bool load(const std::filesystem::path& file, std::string& fatalMessage);

  // Writes the mixer's own values back: the initial folder (unless it is the
  // desktop), the column widths and, when the rebar existed this run, the band
  // widths. False when the file cannot be written; nothing else in it changes.
  bool save(bool rebarAvailable) const;
  bool save(const std::filesystem::path& file, bool rebarAvailable) const;

  HardwareChoice hardware() const;
};

}  // namespace mixotron
