#pragma once

#include "common/settings.h"
#include "mixer/deck/deck.h"
#include "mixer/deck/engine_thread.h"
#include "mixer/deck/track_loader.h"
#include "mixer/output/set_recorder.h"
#include "mixer/output/shared_wave_out.h"
#include "platform/sound_device.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace mixotron {

class DeckHost;
class TrackInfoCache;

// The sound set-up: opens the devices of the configured hardware, gives each deck
// its output, makes both decks, starts the outputs, the loader thread that opens
// the decks' files and the engine thread; its destruction undoes all of it in the
// safe order.
//
// The hardware flags choose one of seven configurations, the first that matches:
//   1  3D card, headphones:  four speakers; both decks' master on the pair at
//                            depth s, their headphone sound on the other pair
//   2  3D card, mixing table: deck 0 on the pair at depth s, deck 1 at -s
//   3  direct, two cards:    deck 0 on card 0, deck 1 on card 1
//   4  direct, one card:     both decks mixed by the program at half amplitude
//   5  two cards, headphones: both decks on card 1, their headphone sound on card 2
//   6  two cards, mixing table: deck 0 on card 1, deck 1 on card 2
//   7  otherwise:            both decks on the one card
// where s is +1 (front) when "Swap 3D output" is set, -1 (rear) when it is not.
//
// The host's levelAppliedWhileWriting() must answer settings.useWaveOut: the direct
// outputs (3 and 4) take their level on the engine thread.
class AudioEngine {
 public:
  // `fatalMessage` comes in empty. On failure it is set and construction stops
  // where it is; the object is then only good for destruction.
  AudioEngine(const Settings& settings, DeckHost& host, TrackInfoCache* cache,
              std::string& fatalMessage);
  // Stops the engine thread and the loader thread, destroys deck 0 then deck 1 (each stores what it
  // learnt of its track and deletes its output), then releases the devices.
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // The two-card configurations refuse to play both outputs on one device. SDL's
  // disk driver, which headless tests play on, has only one: tests allow it here.
  static void allowOneCardTwiceForTests(bool allowed);

  // The configuration (1..7) that `settings` choose.
  static int configurationFor(const Settings& settings);

  // Opens a sound device by identifier, or the default device for none: four
  // speakers with a 3D card, else stereo. Null, with `fatalMessage` set, when it
  // cannot be opened.
  std::unique_ptr<platform::SoundDevice> openDirectSound(const std::optional<SoundDeviceId>& id);

  int configuration() const { return configuration_; }
  platform::SoundDevice* firstDevice() const { return firstDevice_.get(); }
  platform::SoundDevice* secondDevice() const { return secondDevice_.get(); }
  SharedWaveOut* sharedWaveOut() const { return sharedWaveOut_.get(); }
  bool engineRunning() const { return engineThread_.running(); }
  bool loaderRunning() const { return loader_.running(); }
  // Records the master path of this configuration; always there, even where
  // construction stopped short (it then records nothing).
  SetRecorder& recorder() { return *recorder_; }

  // Deck 0 (left) and deck 1 (right); null where construction stopped before them.
  std::array<std::unique_ptr<Deck>, 2> decks;

 private:
  bool failed() const { return !fatalMessage_.empty(); }
  void openDevices();
  void createOutputs();
  template <typename Output, typename... Args>
  bool createOutput(int deck, Args&&... args);
  void createDecks(DeckHost& host, TrackInfoCache* cache);
  void startOutputs();
  void startEngineThread();
  void attachRecorder();

  const Settings settings_;  // a copy: openDirectSound may be called after construction
  std::string& fatalMessage_;
  const int configuration_;
  // Made before the devices and released after them: their sound threads feed it.
  std::unique_ptr<SetRecorder> recorder_;
  std::unique_ptr<platform::SoundDevice> firstDevice_;
  std::unique_ptr<platform::SoundDevice> secondDevice_;
  std::unique_ptr<SharedWaveOut> sharedWaveOut_;
  // Outputs made before construction stopped short of the decks that own them.
  std::array<std::unique_ptr<SoundOutput>, 2> outputs_;
  // Opens the decks' files off the engine thread; started before it, stopped after.
  TrackLoader loader_;
  EngineThread engineThread_;
};

}  // namespace mixotron
