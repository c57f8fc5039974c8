#pragma once

#include "mixer/output/sound_output.h"
#include "platform/sound_buffer.h"
#include "platform/sound_device.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace mixotron {

// What the four kinds that play through looping sound buffers share: each owns one
// to four buffers of 221184 frames on one or two devices, feeds them the same
// resampled frames (whole, or one channel each), and tells the deck where it
// stands from the first buffer's write cursor. The kinds differ in their buffers,
// the order they lock them, whether a late write is cut, and how their cursors
// are read.
//
// Threads: setVolume and setCueVolume come from the user-interface thread and only
// set buffer volumes; start comes once before the engine thread runs; the engine
// thread does the rest. Nothing here blocks or allocates after construction.
class DeviceBufferOutput : public SoundOutput {
 public:
  void write(const int16_t* frames, int count) override;
  void poll() override;
  void fillSilence() override;
  void setVolume(int level) override { setPathVolume(Path::kMaster, level); }
  void setCueVolume(int level) override { setPathVolume(Path::kHeadphone, level); }
  bool start() override;
  // The deck is counted on the first buffer: the device of that one. A lost
  // headphone card (the second of TwinCardOutput) leaves the deck playing.
  bool deviceLost() const override { return !slots_.empty() && slots_.front().lost; }

  // Where each buffer stands, in table order (tests, diagnostics).
  int bufferCount() const { return static_cast<int>(slots_.size()); }
  int writeIndex(int buffer) const { return slots_[buffer].writeIndex; }
  int polledWriteCursor(int buffer) const { return slots_[buffer].writeCursor; }
  int polledPlayCursor(int buffer) const { return slots_[buffer].playCursor; }

 protected:
  // What a buffer carries: whole stereo frames, or one channel of them.
  enum class Feed { kStereo, kLeft, kRight };
  // Which of the deck's levels it follows.
  enum class Path { kMaster, kHeadphone };

  struct Slot {
    platform::SoundDevice* device = nullptr;
    platform::SoundBuffer* buffer = nullptr;  // null when it could not be created
    Feed feed = Feed::kStereo;
    Path path = Path::kMaster;
    int writeIndex = 0;
    int playCursor = 0;   // from the last poll
    int writeCursor = 0;  // from the last poll
    // The last poll found the device gone; the cursors are from before.
    bool lost = false;
  };

  // A write that comes after the device's write cursor passed the written audio
  // may be cut so the rest plays at its time (`cutLateWrites`), or written where
  // it falls regardless.
  DeviceBufferOutput(bool cutLateWrites, std::string& fatalMessage);

  // Appends a stereo buffer on `device`; false, with the message set, when the
  // device will not give one (the slot then stays empty).
  bool addStereoBuffer(platform::SoundDevice& device, Path path);
  // Appends a mono buffer placed at x = -1 (left) or +1 (right) and depth z = +1
  // (the front speakers) or -1 (the rear ones).
  bool addPlacedMonoBuffer(platform::SoundDevice& device, int x, int z, Path path);
  // Appends a slot that was never given a buffer.
  void addEmptySlot(Feed feed, Path path);
  // Buffers by table index, in the order a write locks them.
  void setLockOrder(std::initializer_list<int> order) { lockOrder_.assign(order); }

  // After the cursors are read: a kind may bring them in line.
  virtual void alignCursors() {}
  Slot& slot(int buffer) { return slots_[buffer]; }

  void storeFrames(const int16_t* frames, int count) override;
  int referenceCursor() const override { return slots_.front().writeCursor; }
  void rewindWriteIndex() override;

 private:
  static constexpr int kWrapBound = -44100;
  static constexpr int kMaxBuffers = 4;

  bool cutLateAudio(const int16_t*& frames, int& count);
  void advanceWriteIndexes(int frames);
  bool lockAll(int count, platform::LockedRange* ranges, int& locked);
  static void storeInto(const Slot& slot, const platform::LockedRange& range, const int16_t* frames,
                        int count);
  void silenceBuffer(Slot& slot);
  void setPathVolume(Path path, int level);
  bool addSlot(platform::SoundDevice& device, platform::SoundBuffer* buffer, Feed feed, Path path);

  const bool cutLateWrites_;
  std::string& fatalMessage_;
  std::vector<Slot> slots_;
  std::vector<int> lockOrder_;
};

}  // namespace mixotron
