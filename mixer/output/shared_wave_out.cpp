#include "mixer/output/shared_wave_out.h"

#include "mixer/output/pcm_ring.h"
#include "platform/shared_samples.h"

#include <algorithm>

namespace mixotron {

namespace {

int wrapRing(int index) {
  return index >= SharedWaveOut::kRingFrames ? index - SharedWaveOut::kRingFrames : index;
}

// Frames from `from` forward to `to`, round the end of the ring.
int distance(int from, int to) {
  return to >= from ? to - from : to - from + SharedWaveOut::kRingFrames;
}

}  // namespace

SharedWaveOut::SharedWaveOut(std::unique_ptr<platform::PcmDevice> device,
                             std::string& fatalMessage) {
  attachPcmRing(std::move(device), kRingFrames, ring_, device_, fatalMessage);
}

SharedWaveOut::~SharedWaveOut() { device_.reset(); }

void SharedWaveOut::start() {
  if (device_) device_->start();
}

void SharedWaveOut::poll() {
  if (device_) {
    playIndex_ = static_cast<int>((device_->firstUntakenFrame() + kPlayLead) % kRingFrames);
  }
}

// Whether the play index lies in the stretch forward from `from` (exclusive) to
// `to` (inclusive): then the frames there are being played and are left alone.
bool SharedWaveOut::playIndexWithin(int from, int to) const {
  const int reach = distance(from, playIndex_);
  return reach > 0 && reach <= distance(from, to);
}

void SharedWaveOut::copyHalved(int share, int from, int frames) {
  const int16_t* own = shares_[share].ring;
  int at = from;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      platform::storeSample(ring_[2 * at + c], static_cast<int16_t>(own[2 * at + c] / 2));
    }
    at = wrapRing(at + 1);
  }
}

void SharedWaveOut::copyAverage(int from, int frames) {
  const int16_t* first = shares_[0].ring;
  const int16_t* second = shares_[1].ring;
  int at = from;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      const int sum = first[2 * at + c] + second[2 * at + c];
      platform::storeSample(ring_[2 * at + c], static_cast<int16_t>(sum / 2));
    }
    at = wrapRing(at + 1);
  }
}

void SharedWaveOut::zeroRing() {
  for (size_t i = 0; i < static_cast<size_t>(kRingFrames) * 2; ++i) {
    platform::storeSample(ring_[i], 0);
  }
}

void SharedWaveOut::mix(int share, int from, int frames) {
  Share& mine = shares_[share];
  const Share& other = shares_[1 - share];
  mine.silent = false;
  mine.writeIndex = wrapRing(from + frames);
  if (other.silent) {
    copyHalved(share, from, frames);
    return;
  }
  // Up to the other share's write index both have audio; beyond it, this share's
  // frames wait for the other's writes, or for it to go silent.
  const int reached = other.writeIndex;
  if (playIndexWithin(from, reached)) return;
  copyAverage(from, std::min(frames, distance(from, reached)));
}

void SharedWaveOut::goSilent(int share, int at) {
  Share& mine = shares_[share];
  const int other = 1 - share;
  if (mine.silent) return;
  mine.silent = true;
  if (shares_[other].silent) {
    zeroRing();
    return;
  }
  // Nothing of this share will be mixed into the other's frames any more: they
  // are heard alone from here to where the other has written.
  const int reached = shares_[other].writeIndex;
  if (!playIndexWithin(at, reached)) copyHalved(other, at, distance(at, reached));
}

}  // namespace mixotron
