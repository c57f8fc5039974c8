#pragma once

#include "platform/playback_listener.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct _snd_pcm;

namespace mixotron::platform {

// A sound card reached directly through ALSA, playing a ring of 16-bit stereo
// frames at 44100 Hz round and round, as a waveOut device played a ring through two
// wave headers that were queued again and again. Our own feeder thread copies the
// ring, a period at a time, into the device; the ring's owner writes into it while
// it plays, and learns where the device is from playedFrames.
//
// Device n is ALSA's `plughw:n`, the system's chosen device is `default`. A device
// opened with openManualClock has no ALSA behind it: whoever holds it moves its
// clock with `advance`, so tests can be exact about time.
class PcmDevice {
 public:
  static constexpr int kFrameRate = 44100;
  static constexpr const char* kDefaultDeviceName = "default";
  static std::string cardDeviceName(int number) { return "plughw:" + std::to_string(number); }

  // Opens the device and sets it to 16-bit stereo at 44100 Hz. Null when the device
  // is missing, busy or refuses the format. Never waits for a busy device.
  static std::unique_ptr<PcmDevice> open(const std::string& name);
  static std::unique_ptr<PcmDevice> openManualClock();
  // Stops the feeder, drops what the device still holds and closes it.
  ~PcmDevice();
  PcmDevice(const PcmDevice&) = delete;
  PcmDevice& operator=(const PcmDevice&) = delete;

  // Binds the ring the device will play (`frames` stereo frames, owned by the
  // caller, outliving the device) and gets the feeder thread ready. False when the
  // thread cannot be had.
  bool prepare(const int16_t* ring, int frames);
  // Starts playing the ring from its first frame, endlessly.
  void start();
  // Frames the device has played since start: on a sound card, what was written
  // less what the card still holds.
  uint64_t playedFrames() const { return playedFrames_.load(std::memory_order_acquire); }
  // The first frame (counted from start, like playedFrames) that the feeder has
  // not taken from the ring and will not take for at least a period: a deck that
  // starts writing here is heard from its first frame, a card's latency later.
  // What lies between playedFrames and this is already on its way to the card.
  // On a manual-clock device, playedFrames itself.
  uint64_t firstUntakenFrame() const {
    return pcm_ ? untakenFrom_.load(std::memory_order_acquire) : playedFrames();
  }
  // Manual clock: `frames` more frames have been played.
  void advance(int frames);
  // False in the test mode for sinks without a clock (ALSA's null sink, which
  // headless runs put behind a file capture): the feeder then paces the device by
  // the system clock, as a card would pace itself. The mode is chosen by the
  // environment variable named here set to 1, read when a device opens; a real card
  // always keeps its own time.
  static constexpr const char* kSystemClockTestVariable = "MIXOTRON_TEST_PCM_SYSTEM_CLOCK";
  bool keepsOwnTime() const { return keepsOwnTime_; }
  // The card has failed for good: unplugged, or its driver refuses every write.
  // The feeder has given up on it, so the position stands still from then on.
  bool failed() const { return failed_.load(std::memory_order_acquire); }

  // Sees each period the feeder hands the card (on the feeder thread), as it is
  // handed over: it must neither block nor allocate.
  void setPlaybackListener(PlaybackListener* listener) {
    listener_.store(listener, std::memory_order_release);
  }

  // The call that hands frames to ALSA, in snd_pcm_writei's own shape (frames
  // taken, or a negative error); null puts snd_pcm_writei back. Tests put a
  // failing card in its place.
  using WriteCall = long (*)(_snd_pcm* pcm, const void* frames, unsigned long count);
  static void replaceWriteCall(WriteCall call);

 private:
  enum State : int { kIdle, kPlaying, kStopping };

  explicit PcmDevice(_snd_pcm* pcm) : pcm_(pcm) {}
  bool configure();
  void feed();
  void raisePriority();
  void copyFromRing(uint64_t firstFrame, int frames);
  bool writePeriod();
  bool getPastFailedWrite(long result);
  bool mend(int error);
  void noteFramesTaken(int frames);
  void publishPosition(uint64_t written, double elapsedFrames);

  _snd_pcm* pcm_ = nullptr;  // null for a manual-clock device
  const int16_t* ring_ = nullptr;
  int ringFrames_ = 0;
  int periodFrames_ = 0;
  int bufferFrames_ = 0;
  std::vector<int16_t> period_;  // what the feeder hands the device at a time
  std::atomic<int> state_{kIdle};
  std::atomic<uint64_t> playedFrames_{0};
  bool keepsOwnTime_ = true;  // set at open, before the feeder exists
  // Feeder writes, engine thread reads: see firstUntakenFrame.
  std::atomic<uint64_t> untakenFrom_{0};
  std::atomic<bool> failed_{false};
  std::atomic<PlaybackListener*> listener_{nullptr};
  // The feeder's count of trouble: writes in a row that handed the card nothing,
  // errors that recovery could not mend, and frames taken since the last of those.
  int fruitlessWrites_ = 0;
  int unmendedErrors_ = 0;
  int framesSinceError_ = 0;
  std::thread feeder_;
};

}  // namespace mixotron::platform
