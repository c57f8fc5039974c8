#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mixotron {

// Every DJ action the mixer takes from an input (pointer, keyboard, mixing table,
// MIDI controller). Each one is carried out by MixerCommands::perform (see
// mixer_commands.h), so that all inputs act exactly alike.
//
// The value passed with an action follows its kind:
//   Button    1 = pressed, 0 = released. Most act on the press and ignore the
//             release; pitch bends and scratch_touch act on both.
//   Absolute  0..1 over the control's travel (values outside are limited).
//   Relative  a signed count of steps (a jog wheel's or knob's ticks); the size
//             of a step is given per action below.
//   Index     the value is a number picked from a list (view: 0..5).
//
// The deck passed with an action that takes one is 0 or 1, or -1 for the active
// deck. Actions that take no deck ignore it.
enum class MixerAction {
  Play,              // button: the deck plays
  PlayPause,         // button: plays a paused deck, pauses a playing one
  Pause,             // button
  Cue,               // button: the CUE cycle
  SetCue,            // button: the cue point here
  PlayFromCue,       // button
  BeatJumpForward,   // button: one beat forward, on the other deck's beat
  BeatJumpBackward,  // button: one beat back, on the other deck's beat
  Sync,              // button: tempo match, then beat align when it succeeded
  TempoLock,         // button: takes the deck's tempo as known
  Pitch,             // absolute: 0 = pitch 3686 (slowest), 0.5 = 4096, 1 = 4506
  PitchStep,         // relative: 8 pitch units (about 0.2 %) a step, + = faster
  PitchLargeStep,    // relative: 102 pitch units (about 2.5 %) a step, + = faster
  PitchReset,        // button: normal speed (4096)
  PitchNudge,        // relative: jumps a sixteenth of the pitch in frames a step
                     //   (256 frames at normal speed), + = forward
  PitchBendUp,       // button: faster while held, the pitch comes back on release
  PitchBendDown,     // button: slower while held
  Seek,              // absolute: plays from this fraction of the track
  Scratch,           // relative: 72 frames a step at normal speed, + = forward
  ScratchTouch,      // button: press begins a scratch of the deck, release ends it
  Level,             // absolute: the deck's level 0..256
  CueLevel,          // absolute: the headphone level 0..256 (the active deck's)
  Pad,               // absolute: a cross-fader along the volume pad's upper
                     //   edges, 0 = deck 0 alone, 0.5 = both full, 1 = deck 1 alone
  SelectDeck,        // button: the deck becomes the active one
  SwitchDeck,        // button: the other deck becomes the active one
  MixNow,            // button: "Mix Now !"
  StopMix,           // button: a running automatic mix stops where it stands
  Load,              // button: the browser's selected entry onto the deck
  Browse,            // relative: the browser's selection moves a line a step,
                     //   + = down
  DeleteSelection,   // button: the browser's Delete key
  View,              // index: shows view 0..5
  KeyLock,           // button: key lock of the deck on or off
  Record,            // button: recording of the set on or off
};

inline constexpr int kMixerActionCount = static_cast<int>(MixerAction::Record) + 1;

enum class ActionKind { Button, Absolute, Relative, Index };

struct MixerActionInfo {
  MixerAction action;
  std::string_view name;  // the name in mapping files
  ActionKind kind;
  bool takesDeck;
};

// The actions in declaration order (kMixerActions[i].action == MixerAction(i)).
inline constexpr std::array<MixerActionInfo, kMixerActionCount> kMixerActions{{
    {MixerAction::Play, "play", ActionKind::Button, true},
    {MixerAction::PlayPause, "play_pause", ActionKind::Button, true},
    {MixerAction::Pause, "pause", ActionKind::Button, true},
    {MixerAction::Cue, "cue", ActionKind::Button, true},
    {MixerAction::SetCue, "set_cue", ActionKind::Button, true},
    {MixerAction::PlayFromCue, "play_from_cue", ActionKind::Button, true},
    {MixerAction::BeatJumpForward, "beat_jump_forward", ActionKind::Button, true},
    {MixerAction::BeatJumpBackward, "beat_jump_backward", ActionKind::Button, true},
    {MixerAction::Sync, "sync", ActionKind::Button, true},
    {MixerAction::TempoLock, "tempo_lock", ActionKind::Button, true},
    {MixerAction::Pitch, "pitch", ActionKind::Absolute, true},
    {MixerAction::PitchStep, "pitch_step", ActionKind::Relative, true},
    {MixerAction::PitchLargeStep, "pitch_large_step", ActionKind::Relative, true},
    {MixerAction::PitchReset, "pitch_reset", ActionKind::Button, true},
    {MixerAction::PitchNudge, "pitch_nudge", ActionKind::Relative, true},
    {MixerAction::PitchBendUp, "pitch_bend_up", ActionKind::Button, true},
    {MixerAction::PitchBendDown, "pitch_bend_down", ActionKind::Button, true},
    {MixerAction::Seek, "seek", ActionKind::Absolute, true},
    {MixerAction::Scratch, "scratch", ActionKind::Relative, true},
    {MixerAction::ScratchTouch, "scratch_touch", ActionKind::Button, true},
    {MixerAction::Level, "level", ActionKind::Absolute, true},
    {MixerAction::CueLevel, "cue_level", ActionKind::Absolute, false},
    {MixerAction::Pad, "pad", ActionKind::Absolute, false},
    {MixerAction::SelectDeck, "select_deck", ActionKind::Button, true},
    {MixerAction::SwitchDeck, "switch_deck", ActionKind::Button, false},
    {MixerAction::MixNow, "mix_now", ActionKind::Button, false},
    {MixerAction::StopMix, "stop_mix", ActionKind::Button, false},
    {MixerAction::Load, "load", ActionKind::Button, true},
    {MixerAction::Browse, "browse", ActionKind::Relative, false},
    {MixerAction::DeleteSelection, "delete_selection", ActionKind::Button, false},
    {MixerAction::View, "view", ActionKind::Index, false},
    {MixerAction::KeyLock, "key_lock", ActionKind::Button, true},
    {MixerAction::Record, "record", ActionKind::Button, false},
}};

constexpr const MixerActionInfo& actionInfo(MixerAction action) {
  return kMixerActions[static_cast<size_t>(action)];
}

// The action of a mapping file's name; nullopt for a name that is none.
constexpr std::optional<MixerAction> actionByName(std::string_view name) {
  for (const MixerActionInfo& info : kMixerActions) {
    if (info.name == name) return info.action;
  }
  return std::nullopt;
}

}  // namespace mixotron
