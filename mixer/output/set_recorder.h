#pragma once

#include "mixer/output/recording_ring.h"
#include "mixer/output/recording_writer.h"
#include "platform/playback_listener.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mixotron {

// Records what the audience hears into a file in the user's music folder.
//
// The sound thread of the device that plays the master hands each chunk it plays to
// `capture`, which copies the master pair (or, where a mixing table sums the decks,
// both pairs summed) into a lock-free ring; a writer thread of ours empties the ring
// into the file. The sound side neither allocates, locks nor waits: when the ring
// is full, the chunk is dropped and counted, and the drop is reported when the
// recording ends.
//
// A write that fails (a full disk, a missing folder) ends the recording: the file is
// closed with its headers finished, so what was written stays playable, and
// `lastFailure` says what happened. The music goes on untouched.
//
// start, stop, recording, elapsedSeconds and the texts are for one thread (the
// window's); capture is for the sound thread only.
class SetRecorder final : public platform::PlaybackListener {
 public:
  static constexpr int kFrameRate = 44100;
  // Four seconds of stereo frames: the writer may be held up by a slow disk that
  // long before the sound thread has to drop anything.
  static constexpr int kRingFrames = 4 * kFrameRate;

  // Which channels of a played chunk are the audience's: the pair starting at
  // `firstPair`, plus the pair starting at `secondPair` when it is not negative
  // (both decks on one four-speaker card, mixed by an external table).
  struct Tap {
    int firstPair = 0;
    int secondPair = -1;
  };

  // Opens a file for a recording; tests give one that fails on demand.
  using WriterFactory = std::function<std::unique_ptr<RecordingWriter>()>;

  // `unavailableReason`, when not empty, is what start says instead of recording
  // (the configuration sends the decks to two cards that the program cannot mix).
  explicit SetRecorder(RecordingFormat format, std::string unavailableReason = {});
  // Ends a recording under way, finishing its file.
  ~SetRecorder() override;
  SetRecorder(const SetRecorder&) = delete;
  SetRecorder& operator=(const SetRecorder&) = delete;

  // Starts a recording into a new file named by the date and time in
  // `folder` (made when missing), by default the music folder's Mixotron/. False,
  // with lastFailure set, when the file cannot be made.
  bool start();
  bool start(const std::filesystem::path& folder);
  // Ends the recording: what the ring holds is written and the file closed.
  void stop();
  bool recording() const { return state_.load(std::memory_order_acquire) == kRecording; }
  // Seconds of the set in the current (or last) recording.
  double elapsedSeconds() const;
  // Why the last recording stopped by itself or could not start; empty when it did
  // not. Also the note that frames were dropped.
  std::string lastFailure() const;
  // The same in a few words for the deck panel ("REC STOPPED: No space left on
  // device"); empty when lastFailure is.
  std::string panelNote() const;
  // The file of the current (or last) recording.
  std::filesystem::path file() const;

  // Sound thread: `frames` frames of `channels` interleaved samples just played.
  void capture(const int16_t* samples, int frames, int channels);
  void played(const int16_t* samples, int frames, int channels) override {
    capture(samples, frames, channels);
  }
  void setTap(Tap tap) { tap_ = tap; }  // before the devices start
  // Tests: opens files through `factory` instead of libsndfile.
  void setWriterFactory(WriterFactory factory) { writerFactory_ = std::move(factory); }

  // Mixotron/ in the user's music folder: `xdg-user-dir MUSIC`, else ~/Music.
  static std::filesystem::path defaultFolder();
  // The music folder that `xdg-user-dir MUSIC` printed (`answer`, may be empty or
  // the home folder itself when none is set), else `home`/Music.
  static std::filesystem::path musicFolderFrom(const std::string& answer,
                                               const std::filesystem::path& home);

 private:
  enum State : int { kIdle, kRecording, kEnding };

  void writeLoop();
  bool drain();
  void fail(std::string text, std::string note);
  void joinWriter();

  const RecordingFormat format_;
  const std::string unavailableReason_;
  Tap tap_;
  WriterFactory writerFactory_;
  RecordingRing ring_;
  static constexpr int kWriteFrames = 8192;
  std::vector<int16_t> block_;  // writer thread: frames on their way to the file
  // Sound thread writes, writer thread and window read.
  std::atomic<int> state_{kIdle};
  std::atomic<uint64_t> capturedFrames_{0};
  std::atomic<uint64_t> droppedFrames_{0};
  std::unique_ptr<RecordingWriter> writer_;  // writer thread only while recording
  std::thread thread_;
  mutable std::mutex textMutex_;  // never taken by the sound thread
  std::string failure_;
  std::string note_;
  std::filesystem::path file_;
};

}  // namespace mixotron
