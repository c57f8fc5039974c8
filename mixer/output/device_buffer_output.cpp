#include "mixer/output/device_buffer_output.h"

#include "mixer/output/level_curve.h"
#include "mixer/output/sound_failure_messages.h"

#include <algorithm>
#include <array>
#include <optional>

namespace mixotron {

namespace {

int wrapRing(int index) {
  return index >= SoundOutput::kRingFrames ? index - SoundOutput::kRingFrames : index;
}

int quadChannelAt(int x, int z) {
  using platform::SoundDevice;
  if (z > 0) return x < 0 ? SoundDevice::kFrontLeft : SoundDevice::kFrontRight;
  return x < 0 ? SoundDevice::kRearLeft : SoundDevice::kRearRight;
}

}  // namespace

DeviceBufferOutput::DeviceBufferOutput(bool cutLateWrites, std::string& fatalMessage)
    : SoundOutput(kWrapBound), cutLateWrites_(cutLateWrites), fatalMessage_(fatalMessage) {
  slots_.reserve(kMaxBuffers);
}

bool DeviceBufferOutput::addSlot(platform::SoundDevice& device, platform::SoundBuffer* buffer,
                                 Feed feed, Path path) {
  Slot added;
  added.device = &device;
  added.buffer = buffer;
  added.feed = feed;
  added.path = path;
  slots_.push_back(added);
  if (buffer) return true;
  fatalMessage_ = kSoundDriverErrorMessage;
  return false;
}

bool DeviceBufferOutput::addStereoBuffer(platform::SoundDevice& device, Path path) {
  return addSlot(device, device.createBuffer(kRingFrames, 2, 0), Feed::kStereo, path);
}

bool DeviceBufferOutput::addPlacedMonoBuffer(platform::SoundDevice& device, int x, int z,
                                             Path path) {
  // A placement the device cannot give (a stereo device has no rear pair) fails
  // like a 3D buffer whose position could not be set.
  platform::SoundBuffer* buffer = device.createBuffer(kRingFrames, 1, quadChannelAt(x, z));
  return addSlot(device, buffer, x < 0 ? Feed::kLeft : Feed::kRight, path);
}

void DeviceBufferOutput::addEmptySlot(Feed feed, Path path) {
  Slot empty;
  empty.feed = feed;
  empty.path = path;
  slots_.push_back(empty);
}

void DeviceBufferOutput::advanceWriteIndexes(int frames) {
  for (Slot& each : slots_) each.writeIndex = wrapRing(each.writeIndex + frames);
}

// The device's write cursor has passed the written audio by -outstanding frames.
// A write that lies wholly behind it only moves the positions on; otherwise its
// late part is dropped, the phase is carried to the first frame still in time,
// and the rest is written at the cursor. False when nothing is left to write.
bool DeviceBufferOutput::cutLateAudio(const int16_t*& frames, int& count) {
  const int64_t currentStep = step.load(std::memory_order_relaxed);
  const int produced = outputFramesFor(count, static_cast<int>(currentStep));
  const int late = -outstanding();
  if (produced <= late) {
    passOver(frames, count);
    advanceWriteIndexes(produced);
    setOutstanding(outstanding() + produced);
    return false;
  }
  for (Slot& each : slots_) each.writeIndex = each.writeCursor;
  const int64_t skipped = (4095 + late * currentStep - phase()) / kPitchUnit;
  setPhase(static_cast<int>(-late * currentStep + skipped * kPitchUnit + phase()));
  setOutstanding(0);
  passOver(frames, static_cast<int>(skipped));
  frames += 2 * skipped;
  count -= static_cast<int>(skipped);
  if (count == 0) {
    // Every input frame fell in the late part, yet the carried phase still owes
    // output frames: their places are passed over, as the whole write would be.
    const int owed = outputFramesFor(0, static_cast<int>(currentStep));
    advanceWriteIndexes(owed);
    setOutstanding(owed);
    return false;
  }
  return true;
}

void DeviceBufferOutput::write(const int16_t* frames, int count) {
  if (count == 0) return;
  if (cutLateWrites_ && outstanding() < 0 && !cutLateAudio(frames, count)) return;
  SoundOutput::write(frames, count);
}

bool DeviceBufferOutput::lockAll(int count, platform::LockedRange* ranges, int& locked) {
  for (locked = 0; locked < static_cast<int>(lockOrder_.size()); ++locked) {
    Slot& each = slots_[lockOrder_[locked]];
    if (!each.buffer || !each.buffer->lock(each.writeIndex, count, ranges[locked])) return false;
  }
  return true;
}

void DeviceBufferOutput::storeInto(const Slot& slot, const platform::LockedRange& range,
                                   const int16_t* frames, int count) {
  switch (slot.feed) {
    case Feed::kStereo:
      for (int i = 0; i < count; ++i) range.storeFrame(i, frames + 2 * i);
      break;
    case Feed::kLeft:
      for (int i = 0; i < count; ++i) range.storeSample(i, frames[2 * i]);
      break;
    case Feed::kRight:
      for (int i = 0; i < count; ++i) range.storeSample(i, frames[2 * i + 1]);
      break;
  }
}

// Resampled frames go to every buffer at its write index. If any buffer cannot be
// locked, none is written, but the positions still move on, so the deck's timing
// holds.
void DeviceBufferOutput::storeFrames(const int16_t* frames, int count) {
  std::array<platform::LockedRange, kMaxBuffers> ranges;
  int locked = 0;
  if (lockAll(count, ranges.data(), locked)) {
    for (int i = 0; i < locked; ++i) storeInto(slots_[lockOrder_[i]], ranges[i], frames, count);
  }
  while (locked > 0) {
    --locked;
    slots_[lockOrder_[locked]].buffer->unlock(ranges[locked]);
  }
  advanceWriteIndexes(count);
}

void DeviceBufferOutput::poll() {
  for (Slot& each : slots_) {
    if (!each.buffer) continue;
    int playCursor = 0;
    int writeCursor = 0;
    // A read fails only on a lost device; the cursors of the last good one stay.
    each.lost = !each.buffer->currentPosition(playCursor, writeCursor);
    if (!each.lost) {
      each.playCursor = playCursor;
      each.writeCursor = writeCursor;
    }
  }
  alignCursors();
}

void DeviceBufferOutput::rewindWriteIndex() {
  for (Slot& each : slots_) each.writeIndex = each.writeCursor;
}

// Silence from the write index up to the frame before the one being played, so a
// paused deck's buffer plays nothing when the device comes round to it.
void DeviceBufferOutput::silenceBuffer(Slot& slot) {
  int ahead = slot.playCursor - slot.writeIndex;
  if (ahead < 0) ahead += kRingFrames;
  if (ahead <= 1) return;
  platform::LockedRange range;
  if (slot.buffer && slot.buffer->lock(slot.writeIndex, ahead - 1, range)) {
    range.zero();
    slot.buffer->unlock(range);
  }
  slot.writeIndex = wrapRing(slot.writeIndex + ahead - 1);
}

void DeviceBufferOutput::fillSilence() {
  for (Slot& each : slots_) silenceBuffer(each);
}

void DeviceBufferOutput::setPathVolume(Path path, int level) {
  const int volume = bufferVolumeForLevel(level);
  for (Slot& each : slots_) {
    if (each.path == path && each.buffer) each.buffer->setVolume(volume);
  }
}

bool DeviceBufferOutput::start() {
  // The device's sound thread waits while the buffers start, so buffers on one
  // device start on the same frame (a channel a chunk late would be heard as an
  // echo between speakers). The hold lasts a few stores.
  std::array<std::optional<platform::SoundDevice::MixingHold>, kMaxBuffers> holds;
  std::array<platform::SoundDevice*, kMaxBuffers> held{};
  int heldCount = 0;
  for (Slot& each : slots_) {
    if (!each.device || std::find(held.begin(), held.begin() + heldCount, each.device) !=
                            held.begin() + heldCount) {
      continue;
    }
    held[heldCount] = each.device;
    holds[heldCount++].emplace(*each.device);
  }
  for (Slot& each : slots_) {
    if (!each.buffer || !each.buffer->play()) {
      fatalMessage_ = kSoundDriverErrorMessage;
      return false;
    }
  }
  return true;
}

}  // namespace mixotron
