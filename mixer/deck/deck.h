#pragma once

#include "mixer/deck/attack_envelope.h"
#include "mixer/deck/beat_analyzer.h"
#include "mixer/deck/deck_host.h"
#include "mixer/deck/time_stretch_feed.h"
#include "mixer/deck/track_info.h"
#include "mixer/output/sound_output.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

namespace platform {
struct DecoderInputModule;
}

class TrackInfoCache;

// One deck: decodes one MP3 track into a ring of about 3.3 s of audio, feeds every
// block to its beat analysis and sends audio to its own SoundOutput.
//
// Two threads share a deck. The user-interface thread only leaves requests (the
// commands below, each one atomic word, a newer request of a kind replacing an
// older one) and reads the published fields; the engine thread serves one request
// or decodes one block per engineStep and publishes what is heard. No lock is
// taken except the track info cache's, at a load.
//
// A load touches the file system for as long as the medium takes (the file is
// opened and scanned whole), so with a TrackLoader attached the engine only hands
// the path and the deck's spare decoder to the loader thread and serves the deck's
// other requests once the opened decoder is back. Until then the deck waits,
// silent, as a deck whose load is pending, and loadPending() says so. Without a
// loader the engine opens the file itself, within the step.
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
  // With key lock on, the output is kept this far ahead of the listener (~104 ms)
  // rather than holding all the queued audio: the rest waits in the ring, not yet
  // shifted, so a new pitch reaches the key within this time.
  static constexpr int kKeyLockLead = 4 * kBlockFrames;
  // The position of a ring block that holds audio from before the last seek: the
  // beat analysis finds no start or end of the music in it (NaN fails both tests).
  static constexpr float kUnknownPosition = std::numeric_limits<float>::quiet_NaN();

  Deck(std::unique_ptr<SoundOutput> output, int index, DeckHost& host, TrackInfoCache* cache);
  // Only after the engine thread has ended: stores what was learnt of the track.
  ~Deck() override;
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;

  // The deck on the other side; the engine reads its `playing` and tempo.
  void setOtherDeck(Deck* other) { other_ = other; }

  // Commands, user-interface thread.
  void requestLoad(std::string_view path);
  // A load asked for that has not finished yet (its file may still be opening).
  bool loadPending() const {
    return loadPath_.load(std::memory_order_acquire) != nullptr ||
           loading_.load(std::memory_order_acquire);
  }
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
  // Key lock: with it on, the pitch changes the tempo but not the key.
  void setKeyLock(bool on);

  // Tempo and beat queries for the screens, the surface and the automatic mix.
  float effectiveBpm() const;
  // False (and nothing locked) when no local tempo is shown.
  bool lockBpm();
  bool matchBpm(float targetBpm);
  void waveSummary(int out[BeatAnalyzer::kSummaryLength]) const;
  int beatPhase() const;
  int nearestBeat(int offset) const;
  // Beat positions to the frame, for aligning two decks' beats. Ring frames,
  // fractional, read on the user-interface thread.
  //
  // The ring frame the listener hears now: playPos less the output's lag.
  double heardFrame() const;
  // Where the beat nearest ring frame `around` starts (looked for from `before`
  // frames before it to `after` frames after it, in the decoded audio); NaN when
  // no beat rises there.
  double beatStartNear(double around, int before, int after) const;
  // The same on the audio the listener hears: on a key-locked deck the shifted
  // audio, whose beats the stretcher reshapes and moves by up to a few
  // milliseconds; NaN unless the shifted audio measured holds the whole window and
  // the beat's rise. On a deck without key lock, beatStartNear.
  double heardBeatStartNear(double around, int before, int after) const;
  // The beat of the whole-track analysis's grid (its first beat and tempo)
  // nearest ring frame `around`; NaN when the track has no analysed first beat or
  // the ring frame's place in the track is not known.
  double gridBeatNear(double around) const;

  // A block of 1152 mono samples becomes 1152 frames in place: frame i gets
  // sample i on both channels.
  static void widenMonoBlock(int16_t* block);

  // Engine thread: serve one request or decode one block.
  void engineStep();

  // Loader side. attachLoader(true) makes the engine leave the opening of files to
  // whoever calls openRequestedTrack (a TrackLoader); only while no engine runs.
  void attachLoader(bool attached) { openedElsewhere_.store(attached, std::memory_order_relaxed); }
  // Opens the file the engine handed over, if any, into the spare decoder and hands
  // the decoder back. False when there was nothing to open. Loader thread only.
  bool openRequestedTrack();

  // The way both decoders reach files; tests slow it down. Only while no engine or
  // loader thread runs.
  void useInputModule(const platform::DecoderInputModule& module);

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
  std::atomic<int> keyLock{0};   // 1 while key lock is on (set when the engine serves it)
  // Deck frames the output's pitch filter holds back beyond what pending() counts
  // (SoundOutput::lagFrames), as of the last heard position published.
  std::atomic<int> outputLag{0};
  // With key lock on: the ring frames whose shifted audio is kept and measured,
  // `shiftedFrames` of them up to ring frame `shiftedEnd`; 0 frames without key
  // lock. Published after every engine step; the frame count last, with release.
  std::atomic<int> shiftedEnd{0};
  std::atomic<int> shiftedFrames{0};

  // Requests, written by the user-interface thread and taken by the engine.
  std::atomic<int> pendingPitch{0};       // 0 = none
  std::atomic<int> transportRequest{0};   // +1 play, -1 stop
  std::atomic<int> pendingJump{0};        // frames; 0 = none
  std::atomic<int> pendingVolume{0};      // level + 1; 0 = none
  std::atomic<float> pendingSeek{0.0f};   // target + 1; 0 = none; 2 ends the track
  std::atomic<int> pendingKeyLock{0};     // on + 1; 0 = none

 private:
  // What the loader found out about a track it opened.
  struct OpenedTrack {
    bool opened = false;
    TrackInfo info;
    float start = 0.0f;  // where the deck is to be placed
    int cueState = 0;
  };
  struct DecoderSlot;

  // Engine-side operations.
  void serveLoad();
  void beginLoad();
  void finishLoad();
  void failLoad();
  void silenceForLoad();
  OpenedTrack openTrack(DecoderSlot& slot, const std::string& path);
  DecoderSlot& decoder() { return *decoders_[activeDecoder_]; }
  void seek();
  void jumpWhilePlaying();
  void jumpWhilePaused();
  void applyPitch();
  void applyVolume();
  void applyKeyLock();
  void switchKeyLockOff();
  void restartKeyLocked(bool blendFromPlain);
  void resendKeyLocked(bool fromHeard);
  void topUpKeyLocked();
  int notSent() const;
  int historyBehind() const;
  void start();
  void stop();
  void holdOnLostDevice();
  void setNotice(int notice);
  void decodeOneBlock();
  void restartDecoding();
  // The queued audio again from the frame now heard, after a jump or a seek.
  void resendQueuedAudio() { resendQueuedAudio(writePos_); }
  void resendQueuedAudio(int end);
  // The same audio again where it is heard (a start, a new pitch or level): the
  // output takes up from the frames heard just before, so nothing jumps.
  void resendFromHeard();
  void primeOutputFromRing(int from);
  void writeRingFrames(int from, int end);
  void publishHeardPosition();
  void publishShiftedAudio();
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
  // Two decoders, each with its input module record: the engine plays through the
  // active one while the loader opens the next track in the other. They trade
  // places when a load finishes.
  std::array<std::unique_ptr<DecoderSlot>, 2> decoders_;
  int activeDecoder_ = 0;  // engine side; the loader reads it while it owns the spare
  std::unique_ptr<BeatAnalyzer> analyzer_;
  // The low band's rise at every envelope step of the ring, for beats to the frame.
  std::unique_ptr<AttackEnvelope> attacks_;

  std::vector<int16_t> ring_;  // kRingFrames stereo frames
  int writePos_ = 0;           // engine only; always a multiple of kBlockFrames
  // Key lock, engine side: the shifted audio beside the ring, and whether the deck
  // plays through it.
  TimeStretchFeed keyLockFeed_;
  bool keyLocked_ = false;
  // The decoder's stream position just before each ring block was decoded; -1 for
  // silence written after the decoder stopped; kUnknownPosition for a block left
  // from before the last restart of decoding.
  std::array<std::atomic<float>, kRingBlocks> blockPositions_;
  // A pending load: handed over whole, the newest replacing an untaken one.
  std::atomic<std::string*> loadPath_{nullptr};

  // The hand-over of a load between the engine and the loader. While the stage is
  // kOpenRequested the loader owns the spare decoder, openPath_ and opened_; in the
  // other stages the engine does. Each side hands them over with a release store
  // of the stage, and the engine neither allocates nor frees for it: the path
  // text goes on to the loader, which frees it.
  enum OpenStage : int { kOpenIdle, kOpenRequested, kOpenDone };
  std::atomic<int> openStage_{kOpenIdle};
  std::string* openPath_ = nullptr;
  OpenedTrack opened_;
  // Set by the engine when it takes a load, cleared when the deck has its track.
  std::atomic<bool> loading_{false};
  std::atomic<bool> openedElsewhere_{false};
};

}  // namespace mixotron
