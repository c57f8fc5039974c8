#pragma once

#include "platform/pcm_device.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace mixotron {

// The one card both decks share when there is one card and no DirectSound: the
// program mixes the two decks itself into the ring the card plays. Each deck (a
// share) keeps its scaled audio in a ring of its own at the same indexes; where
// both have written, the card's ring holds their average, and where one alone is
// heard, its samples halved. So each deck is at half amplitude, alone or mixed.
//
// Both shares are written from the engine thread only, so the mixing takes no lock.
class SharedWaveOut {
 public:
  static constexpr int kRingFrames = 221184;
  static constexpr int kShares = 2;
  // The play index runs this far ahead of the frame being played (about 5.8 ms),
  // so what is mixed at it still reaches the card.
  static constexpr int kPlayLead = 256;

  // `device`: the opened card, or null when it could not be opened. The object
  // then plays nothing and `fatalMessage` says why.
  SharedWaveOut(std::unique_ptr<platform::PcmDevice> device, std::string& fatalMessage);
  // Stops and closes the card, then frees its ring.
  ~SharedWaveOut();
  SharedWaveOut(const SharedWaveOut&) = delete;
  SharedWaveOut& operator=(const SharedWaveOut&) = delete;

  // Starts the card's endless loop over the ring; once, before the decks play.
  void start();
  // Reads the card's position: play index = (first frame the card's feeder has not
  // taken + kPlayLead) mod ring, so the first frame of a start is heard.
  void poll();
  int playIndex() const { return playIndex_; }
  // The card has failed for good: both shares are lost with it.
  bool failed() const { return device_ && device_->failed(); }

  // Share `share`'s own ring (interleaved stereo, kRingFrames long), which the
  // share keeps alive as long as this object.
  void registerShare(int share, const int16_t* ring) { shares_[share].ring = ring; }
  // Share `share` has written `frames` new frames at `from` in its own ring.
  void mix(int share, int from, int frames);
  // Share `share` contributes nothing any more, from `at` on.
  void goSilent(int share, int at);

  bool silent(int share) const { return shares_[share].silent; }
  int shareWriteIndex(int share) const { return shares_[share].writeIndex; }
  // The card; null when it could not be opened.
  platform::PcmDevice* device() const { return device_.get(); }
  // The ring the card plays.
  const int16_t* ring() const { return ring_.get(); }

 private:
  struct Share {
    const int16_t* ring = nullptr;
    int writeIndex = 0;  // how far its audio has reached the card's ring
    bool silent = true;
  };

  bool playIndexWithin(int from, int to) const;
  void copyHalved(int share, int from, int frames);
  void copyAverage(int from, int frames);
  void zeroRing();

  std::unique_ptr<int16_t[]> ring_;
  std::unique_ptr<platform::PcmDevice> device_;
  int playIndex_ = 0;
  std::array<Share, kShares> shares_;
};

}  // namespace mixotron
