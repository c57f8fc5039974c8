#include "platform/sound_buffer.h"

#include "platform/shared_samples.h"
#include "platform/sound_device.h"

#include <algorithm>
#include <cmath>

namespace mixotron::platform {

namespace {

uint64_t packCursors(int playCursor, int writeCursor) {
  return static_cast<uint64_t>(static_cast<uint32_t>(playCursor)) << 32 |
         static_cast<uint32_t>(writeCursor);
}

}  // namespace

int16_t* LockedRange::frameAt(int index) const {
  if (index < firstFrames) return first + static_cast<ptrdiff_t>(index) * channels;
  return second + static_cast<ptrdiff_t>(index - firstFrames) * channels;
}

void LockedRange::storeFrame(int index, const int16_t* samples) const {
  int16_t* at = frameAt(index);
  for (int c = 0; c < channels; ++c) platform::storeSample(at[c], samples[c]);
}

void LockedRange::storeSample(int index, int16_t sample) const {
  platform::storeSample(*frameAt(index), sample);
}

void LockedRange::zero() const {
  for (int i = 0; i < firstFrames * channels; ++i) platform::storeSample(first[i], 0);
  for (int i = 0; i < secondFrames * channels; ++i) platform::storeSample(second[i], 0);
}

SoundBuffer::SoundBuffer(const SoundDevice& device, int frames, int channels, int outputChannel,
                         std::unique_ptr<int16_t[]> samples)
    : device_(device),
      frames_(frames),
      channels_(channels),
      outputChannel_(outputChannel),
      samples_(std::move(samples)) {}

bool SoundBuffer::lock(int start, int count, LockedRange& range) {
  if (start < 0 || start >= frames_ || count < 0 || count > frames_) return false;
  const int firstFrames = std::min(count, frames_ - start);
  range.channels = channels_;
  range.first = samples_.get() + static_cast<ptrdiff_t>(start) * channels_;
  range.firstFrames = firstFrames;
  range.second = count > firstFrames ? samples_.get() : nullptr;
  range.secondFrames = count - firstFrames;
  return true;
}

void SoundBuffer::unlock(const LockedRange&) { unlocks_.fetch_add(1, std::memory_order_release); }

bool SoundBuffer::currentPosition(int& playCursor, int& writeCursor) const {
  if (device_.lost()) return false;
  const uint64_t both = cursors_.load(std::memory_order_acquire);
  playCursor = static_cast<int>(both >> 32);
  writeCursor = static_cast<int>(both & 0xFFFFFFFFu);
  return true;
}

void SoundBuffer::setVolume(int hundredthsOfDecibel) {
  const int volume = std::clamp(hundredthsOfDecibel, kSilentVolume, kFullVolume);
  // 10^(dB / 20): the bottom of the range is silence itself, not a whisper.
  const int32_t gain =
      volume == kSilentVolume
          ? 0
          : static_cast<int32_t>(std::lround(kUnityGain * std::pow(10.0, volume / 2000.0)));
  volume_.store(volume, std::memory_order_relaxed);
  gain_.store(gain, std::memory_order_relaxed);
}

bool SoundBuffer::play() {
  if (device_.lost()) return false;
  once_.store(false, std::memory_order_relaxed);
  playing_.store(true, std::memory_order_release);
  return true;
}

bool SoundBuffer::playOnce() {
  if (device_.lost()) return false;
  once_.store(true, std::memory_order_relaxed);
  playing_.store(true, std::memory_order_release);
  return true;
}

void SoundBuffer::addScaled(int32_t* mix, int mixChannels, int from, int count,
                            int32_t gain) const {
  const int16_t* samples = samples_.get() + static_cast<ptrdiff_t>(from) * channels_;
  int32_t* out = mix + outputChannel_;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < channels_; ++c) {
      const int64_t sample = loadSample(samples[c]);
      out[c] += static_cast<int32_t>((sample * gain) >> 16);
    }
    samples += channels_;
    out += mixChannels;
  }
}

void SoundBuffer::mixInto(int32_t* mix, int mixChannels, int count) {
  if (!playing_.load(std::memory_order_acquire)) return;
  unlocks_.load(std::memory_order_acquire);
  const bool once = once_.load(std::memory_order_relaxed);
  const int from = static_cast<int>(cursors_.load(std::memory_order_relaxed) & 0xFFFFFFFFu);
  const int32_t gain = gain_.load(std::memory_order_relaxed);
  const int beforeEnd = std::min(count, frames_ - from);
  if (gain != 0) {
    addScaled(mix, mixChannels, from, beforeEnd, gain);
    if (!once) {
      addScaled(mix + static_cast<ptrdiff_t>(beforeEnd) * mixChannels, mixChannels, 0,
                count - beforeEnd, gain);
    }
  }
  // What was just taken is what plays next: the play cursor stands at its start.
  int to = from + count;
  if (to >= frames_) to -= frames_;
  if (once && from + count >= frames_) {
    // The end was reached: the buffer falls silent, ready to start again from 0.
    playing_.store(false, std::memory_order_relaxed);
    to = 0;
  }
  cursors_.store(packCursors(from, to), std::memory_order_release);
}

}  // namespace mixotron::platform
