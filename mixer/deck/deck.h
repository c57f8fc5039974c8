#pragma once

#include "mixer/deck/beat_analyzer.h"
#include "mixer/deck/deck_host.h"
#include "mixer/output/sound_output.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

class TrackInfoCache;

// One deck: decodes one MP3 track into a ring of about 3.3 s of audio, feeds every
// block to its beat analysis and sends audio to its own SoundOutput.
//
// Two threads share a deck. The user-interface thread only leaves requests (the
// commands below, each one atomic word, a newer request of a kind replacing an
// older one) and reads the published fields; the engine thread serves one request
// or decodes one block per engineStep and publishes what is heard. No lock is
// taken except the track info cache's, at a load.
class Deck : public BeatAnalyzerOwner {
 public:
  static constexpr int kFramesPerSecond = 44100;
  static constexpr int kBlockFrames = 1152;
  static constexpr int kRingBlocks = 128;
  static constexpr int kRingFrames = kRingBlocks * kBlockFrames;  // 147456, ~3.34 s
  // No block is decoded while this much is queued (111 blocks, ~2.9 s), so at least
  // 16 blocks behind the play position stay in the ring for jumps back.
  static constexpr int kDecodeAheadLimit = 111 * kBlockFrames;
  static constexpr int kPitchUnit = 4096;
  static constexpr float kMixPoint = 0.8f;

  Deck(std::unique_ptr<SoundOutput> output, int index, DeckHost& host, TrackInfoCache* cache);
  // Only after the engine thread has ended: stores what was learnt of the track.
  ~Deck() override;
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;

  // The deck on the other side; the engine reads its `playing` and tempo.
  void setOtherDeck(Deck* other) { other_ = other; }

  // Commands, user-interface thread.
  void requestLoad(std::string_view path);
  // A load asked for that the engine has not taken yet.
  bool loadPending() const { return loadPath_.load(std::memory_order_acquire) != nullptr; }
  void play();
  void pause();
  void cue();
  void setCuePoint();
  void playFromCue();
  void playFrom(float target);
  void jump(int frames);
  void endTrack();
  void setPitch(int newPitch);
  void setVolume(int level);
  void setCueVolume(int level);

  // Tempo and beat queries for the screens, the surface and the automatic mix.
  float effectiveBpm() const;
  void lockBpm();
  bool matchBpm(float targetBpm);
  void waveSummary(int out[BeatAnalyzer::kSummaryLength]) const;
  int beatPhase() const;
  int nearestBeat(int offset) const;

  // A block of 1152 mono samples becomes 1152 frames in place: frame i gets
  // sample i on both channels.
  static void widenMonoBlock(int16_t* block);

  // Engine thread: serve one request or decode one block.
  void engineStep();

  // BeatAnalyzerOwner: what the analysis reads of its deck.
  bool isDecoding() const override { return decoding.load(std::memory_order_relaxed) != 0; }
  float blockPosition(int block) const override;
  bool optimizedBeatDetection() const override { return host_.optimizedBeatDetection(); }

  SoundOutput& soundOutput() { return *output_; }
  BeatAnalyzer& analyzer() { return *analyzer_; }
  const BeatAnalyzer& analyzer() const { return *analyzer_; }

  const int index;

  // Published state, written by the engine thread.
  std::atomic<int> playing{0};       // the deck sends its audio to the output
  std::atomic<int> decoding{0};      // the decoder still delivers audio
  std::atomic<int> cueState{0};      // the target of the next CUE press (0, 1, 2)
  std::atomic<float> position{-1};   // position of the frame now heard; -1 = none
  std::atomic<int> duration{-1};     // whole seconds; -1 = no track
  // The track's exact length in frames, for turning positions into frames.
  std::atomic<uint32_t> trackFrames{0};
  std::atomic<bool> needsBpmMatch{true};
  std::atomic<int> pitch{kPitchUnit};
  std::atomic<int> playPos{0};   // ring index of the next frame to be heard
  std::atomic<int> queued{0};    // decoded frames from playPos to writePos not yet heard
  std::atomic<int> unfilled{kRingFrames};  // ring frames without audio since the last restart

  // Requests, written by the user-interface thread and taken by the engine.
  std::atomic<int> pendingPitch{0};       // 0 = none
  std::atomic<int> transportRequest{0};   // +1 play, -1 stop
  std::atomic<int> pendingJump{0};        // frames; 0 = none
  std::atomic<int> pendingVolume{0};      // level + 1; 0 = none
  std::atomic<float> pendingSeek{0.0f};   // target + 1; 0 = none; 2 ends the track

 private:
  // Engine-side operations.
  void load();
  void failLoad();
  void seek();
  void jumpWhilePlaying();
  void jumpWhilePaused();
  void applyPitch();
  void applyVolume();
  void start();
  void stop();
  void holdOnLostDevice();
  void setNotice(int notice);
  void decodeOneBlock();
  void restartDecoding();
  void resendQueuedAudio() { resendQueuedAudio(writePos_); }
  void resendQueuedAudio(int end);
  void publishHeardPosition();
  void setPitchNow(int newPitch);
  int takeJump();
  void moveBy(int frames);
  float blockPositionOfRingFrame(int frame) const;
  float framesToPosition(int frames) const;
  int positionToFrames(float distance) const;
  int16_t* ringAt(int frame) { return &ring_[static_cast<size_t>(frame) * 2]; }

  DeckHost& host_;
  TrackInfoCache* cache_;
  Deck* other_ = nullptr;
  int shownNotice_ = NOTICE_EMPTY;  // engine only: the last notice given to the host
  std::unique_ptr<SoundOutput> output_;
  // The decoder and its input module record, one per deck for every track.
  struct DecoderSlot;
  std::unique_ptr<DecoderSlot> decoder_;
  std::unique_ptr<BeatAnalyzer> analyzer_;

  std::vector<int16_t> ring_;  // kRingFrames stereo frames
  int writePos_ = 0;           // engine only; always a multiple of kBlockFrames
  // The decoder's stream position just before each ring block was decoded; -1 for
  // silence written after the decoder stopped.
  std::array<std::atomic<float>, kRingBlocks> blockPositions_;
  // A pending load: handed over whole, the newest replacing an untaken one.
  std::atomic<std::string*> loadPath_{nullptr};
};

}  // namespace mixotron
