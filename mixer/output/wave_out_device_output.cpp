#include "mixer/output/wave_out_device_output.h"

#include "mixer/output/scaled_sample.h"
#include "mixer/output/pcm_ring.h"
#include "platform/shared_samples.h"


namespace mixotron {

WaveOutDeviceOutput::WaveOutDeviceOutput(std::unique_ptr<platform::PcmDevice> device,
                                         std::string& fatalMessage)
    : SoundOutput(0) {
  attachPcmRing(std::move(device), kRingFrames, ring_, device_, fatalMessage);
}

WaveOutDeviceOutput::~WaveOutDeviceOutput() { device_.reset(); }

bool WaveOutDeviceOutput::start() {
  if (!device_) return false;
  device_->start();
  return true;
}

// The play index is where the card's feeder has not yet taken the ring: what is
// written from there is all heard, where the card's own position would let the
// first frames of a start fall into what is already on its way to the speakers.
void WaveOutDeviceOutput::poll() {
  if (device_) playIndex_ = static_cast<int>(device_->firstUntakenFrame() % kRingFrames);
}

// Samples are scaled by level / 256, truncated toward zero; level 256 copies them.
void WaveOutDeviceOutput::storeFrames(const int16_t* frames, int count) {
  const int level = level_.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    int16_t* at = &ring_[2 * static_cast<size_t>(writeIndex_)];
    platform::storeSample(at[0], scaleSample(frames[2 * i], level));
    platform::storeSample(at[1], scaleSample(frames[2 * i + 1], level));
    if (++writeIndex_ == kRingFrames) writeIndex_ = 0;
  }
  ringSilent_ = false;
}

void WaveOutDeviceOutput::zeroRing(int from, int to) {
  for (int i = 2 * from; i < 2 * to; ++i) platform::storeSample(ring_[i], 0);
}

// Zeroes from the write index up to the play index, round the end of the ring when
// the write index is not below it, so equal indexes (a deck just stopped) zero the
// whole ring.
void WaveOutDeviceOutput::fillSilence() {
  if (!ringSilent_) {
    if (writeIndex_ < playIndex_) {
      zeroRing(writeIndex_, playIndex_);
    } else {
      zeroRing(writeIndex_, kRingFrames);
      zeroRing(0, playIndex_);
    }
    ringSilent_ = writeIndex_ == playIndex_;
  }
  writeIndex_ = playIndex_;
}

}  // namespace mixotron
