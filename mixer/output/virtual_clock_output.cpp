#include "mixer/output/virtual_clock_output.h"

#include <algorithm>
#include <cstring>

namespace mixotron {

namespace {

int wrapRing(int index) { return index % SoundOutput::kRingFrames; }

}  // namespace

VirtualClockOutput::VirtualClockOutput(size_t captureFrames)
    : SoundOutput(0),
      ring_(static_cast<size_t>(kRingFrames) * 2, 0),
      captureLimit_(captureFrames * 2) {
  played_.reserve(captureLimit_);
}

bool VirtualClockOutput::start() {
  started_ = true;
  return true;
}

void VirtualClockOutput::poll() { polledCursor_ = playCursor_; }

void VirtualClockOutput::reset() {
  ++resetCount_;
  SoundOutput::reset();
}

void VirtualClockOutput::storeFrames(const int16_t* frames, int count) {
  silentAhead_ = false;
  while (count > 0) {
    int piece = std::min(count, kRingFrames - writeIndex_);
    std::memcpy(&ring_[static_cast<size_t>(writeIndex_) * 2], frames,
                static_cast<size_t>(piece) * 2 * sizeof(int16_t));
    frames += piece * 2;
    count -= piece;
    writeIndex_ = wrapRing(writeIndex_ + piece);
  }
}

void VirtualClockOutput::fillSilence() {
  int length = wrapRing(playCursor_ - writeIndex_ + kRingFrames);
  if (length == 0) {
    if (silentAhead_) return;
    length = kRingFrames;  // the write index sits on the cursor: the whole ring is ahead
  }
  for (int i = 0; i < length; ++i) {
    size_t at = static_cast<size_t>(wrapRing(writeIndex_ + i)) * 2;
    ring_[at] = 0;
    ring_[at + 1] = 0;
  }
  writeIndex_ = playCursor_;
  silentAhead_ = true;
}

void VirtualClockOutput::advance(int frames) {
  for (int i = 0; i < frames; ++i) {
    size_t at = static_cast<size_t>(playCursor_) * 2;
    if (played_.size() < captureLimit_) {
      played_.push_back(ring_[at]);
      played_.push_back(ring_[at + 1]);
    }
    playCursor_ = wrapRing(playCursor_ + 1);
  }
}

}  // namespace mixotron
