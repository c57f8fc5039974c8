#include "mixer/deck/deck.h"

#include "mixer/deck/analysed_tempo.h"
#include "mixer/deck/track_info_cache.h"
#include "platform/decoder_handle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace mixotron {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// Decoder results.
constexpr int kDecoderRetry = -600;   // nothing ready yet: ask again
constexpr int kDecoderRefused = -500; // an open at or below this failed
// Sizes of one decoded block.
constexpr int kStereoBlockBytes = Deck::kBlockFrames * 4;
constexpr int kMonoBlockBytes = Deck::kBlockFrames * 2;

int wrapRing(int frame) {
  if (frame < 0) return frame + Deck::kRingFrames;
  if (frame >= Deck::kRingFrames) return frame - Deck::kRingFrames;
  return frame;
}

}  // namespace

using platform::decoder_decode;
using platform::decoder_input_new;
using platform::decoder_input_open;
using platform::decoder_input_seek_to_position;

struct Deck::DecoderSlot {
  platform::DecoderHandle handle;
  platform::Mp3Decoder* const decoder = handle.get();

  float streamPosition() const { return platform::decoder_status(decoder).position; }
  int lastBlockBytes() const {
    return static_cast<int>(platform::decoder_output_buffer_info(decoder).size);
  }
  int durationSeconds() const {
    return static_cast<int>(platform::decoder_input_info(decoder).duration);
  }
  uint32_t inputSize() const { return platform::decoder_input_info(decoder).size; }
};

Deck::Deck(std::unique_ptr<SoundOutput> output, int deckIndex, DeckHost& host,
           TrackInfoCache* cache)
    : index(deckIndex),
      host_(host),
      cache_(cache),
      output_(std::move(output)),
      decoders_{std::make_unique<DecoderSlot>(), std::make_unique<DecoderSlot>()},
      analyzer_(std::make_unique<BeatAnalyzer>(*this)),
      attacks_(std::make_unique<AttackEnvelope>()),
      ring_(static_cast<size_t>(kRingFrames) * 2, 0),
      keyLockFeed_(makeTimeStretcher(), ring_.data(), kRingFrames) {
  for (auto& blockPosition : blockPositions_) blockPosition.store(-1.0f, kRelaxed);
}

Deck::~Deck() {
  if (cache_) cache_->store(analyzer_->trackInfo().snapshot());
  delete loadPath_.exchange(nullptr);
  delete openPath_;  // a load still waiting for the loader when it stopped
}

void Deck::useInputModule(const platform::DecoderInputModule& module) {
  for (auto& slot : decoders_) platform::decoder_input_module_register(slot->decoder, &module);
}

float Deck::blockPosition(int block) const { return blockPositions_[block].load(kRelaxed); }

float Deck::blockPositionOfRingFrame(int frame) const {
  return blockPosition(frame / kBlockFrames);
}

// Runs from the last sample back, so every sample is read before its place is
// overwritten.
void Deck::widenMonoBlock(int16_t* block) {
  for (int i = kBlockFrames - 1; i >= 0; --i) {
    const int16_t sample = block[i];
    block[2 * i] = sample;
    block[2 * i + 1] = sample;
  }
}

// Positions are fractions of the track's exact length in frames, as the decoder
// counts them; a conversion through the whole seconds of `duration` would be off
// by up to the fraction of a second the track has beyond them.
float Deck::framesToPosition(int frames) const {
  const uint32_t length = trackFrames.load(kRelaxed);
  return length == 0 ? 0.0f : static_cast<float>(frames) / static_cast<float>(length);
}

int Deck::positionToFrames(float distance) const {
  return static_cast<int>(distance * static_cast<float>(trackFrames.load(kRelaxed)));
}

// ---- Commands (user-interface thread) ----

void Deck::requestLoad(std::string_view path) {
  transportRequest.store(-1, kRelaxed);
  // Release: the engine must see the whole text once it sees the pointer.
  delete loadPath_.exchange(new std::string(path), std::memory_order_acq_rel);
}

void Deck::play() {
  if (position.load(kRelaxed) != -1.0f) transportRequest.store(+1, kRelaxed);
}

void Deck::pause() {
  if (position.load(kRelaxed) != -1.0f) transportRequest.store(-1, kRelaxed);
}

void Deck::cue() {
  if (duration.load(kRelaxed) == -1) return;
  if (playing.load(kRelaxed)) {
    transportRequest.store(-1, kRelaxed);
    cueState.store(0, kRelaxed);
  }
  SharedTrackInfo& info = analyzer_->trackInfo();
  switch (cueState.load(kRelaxed)) {
    case 0: {
      const float target = info.cuePoint.load(kRelaxed) + 1.0f;
      pendingSeek.store(target, kRelaxed);
      cueState.store(target != 1.0f ? 1 : 2, kRelaxed);
      break;
    }
    case 1:
      pendingSeek.store(1.0f, kRelaxed);
      cueState.store(2, kRelaxed);
      break;
    default:
      pendingSeek.store(info.startPoint.load(kRelaxed) + 1.0f, kRelaxed);
      cueState.store(0, kRelaxed);
      break;
  }
}

void Deck::setCuePoint() {
  const float heard = position.load(kRelaxed);
  if (heard == -1.0f) return;
  // The block position is that of the block's first frame: add the frames of the
  // block already played, so the cue lands on the exact frame now heard.
  const float withinBlock = framesToPosition(playPos.load(kRelaxed) % kBlockFrames);
  analyzer_->trackInfo().cuePoint.store(heard + withinBlock, kRelaxed);
}

void Deck::playFromCue() {
  if (duration.load(kRelaxed) == -1) return;
  transportRequest.store(+1, kRelaxed);
  pendingSeek.store(analyzer_->trackInfo().cuePoint.load(kRelaxed) + 1.0f, kRelaxed);
}

void Deck::playFrom(float target) {
  if (duration.load(kRelaxed) == -1) return;
  pendingSeek.store(target + 1.0f, kRelaxed);
  if (!playing.load(kRelaxed)) transportRequest.store(+1, kRelaxed);
}

void Deck::jump(int frames) {
  if (position.load(kRelaxed) != -1.0f) pendingJump.store(frames, kRelaxed);
}

void Deck::endTrack() { pendingSeek.store(2.0f, kRelaxed); }

void Deck::setPitch(int newPitch) { pendingPitch.store(newPitch, kRelaxed); }

void Deck::setVolume(int level) {
  if (host_.levelAppliedWhileWriting()) {
    pendingVolume.store(level + 1, kRelaxed);
  } else {
    output_->setVolume(level);
  }
}

void Deck::setCueVolume(int level) { output_->setCueVolume(level); }

void Deck::setKeyLock(bool on) { pendingKeyLock.store(on ? 2 : 1, kRelaxed); }

// ---- Tempo queries ----

float Deck::effectiveBpm() const { return analyzer_->effectiveBpm(pitch.load(kRelaxed)); }

bool Deck::lockBpm() { return analyzer_->lockBpm(); }

bool Deck::matchBpm(float targetBpm) {
  int matched = 0;
  if (!analyzer_->matchBpm(targetBpm, matched)) return false;
  pendingPitch.store(matched, kRelaxed);
  return true;
}

void Deck::waveSummary(int out[BeatAnalyzer::kSummaryLength]) const {
  analyzer_->waveSummary(playPos.load(kRelaxed), pitch.load(kRelaxed), out);
}

int Deck::beatPhase() const { return analyzer_->beatPhase(playPos.load(kRelaxed)); }

int Deck::nearestBeat(int offset) const {
  return analyzer_->nearestBeat(playPos.load(kRelaxed), queued.load(kRelaxed),
                                unfilled.load(kRelaxed), offset);
}

double Deck::heardFrame() const {
  const double heard = playPos.load(kRelaxed) - outputLag.load(kRelaxed);
  return heard < 0 ? heard + kRingFrames : heard;
}

double Deck::beatStartNear(double around, int before, int after) const {
  // The decoded audio: the history behind the play position and what is queued.
  const int ahead = queued.load(kRelaxed);
  const int behind = std::max(0, kRingFrames - unfilled.load(kRelaxed) - ahead);
  return attacks_->attackNear(around, before, after, wrapRing(playPos.load(kRelaxed) - behind),
                              std::min(kRingFrames, behind + std::max(0, ahead)));
}

double Deck::heardBeatStartNear(double around, int before, int after) const {
  if (!keyLock.load(kRelaxed)) return beatStartNear(around, before, after);
  const int frames = shiftedFrames.load(std::memory_order_acquire);
  if (frames <= 0) return std::numeric_limits<double>::quiet_NaN();
  return keyLockFeed_.attacks().attackNear(around, before, after,
                                           wrapRing(shiftedEnd.load(kRelaxed) - frames), frames,
                                           true);
}

double Deck::gridBeatNear(double around) const {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const SharedTrackInfo& info = analyzer_->trackInfo();
  const float bpm = info.bpm.load(kRelaxed);
  const float firstBeat = info.startPoint.load(kRelaxed);
  const double length = trackFrames.load(kRelaxed);
  if (!isAnalysedConfidence(info.bpmConfidence.load(kRelaxed)) || !(bpm >= 1.0f && bpm <= 999.0f) ||
      !(firstBeat >= 0.0f) || length <= 0 || !std::isfinite(around)) {
    return kNone;
  }
  double ringFrame = std::fmod(around, static_cast<double>(kRingFrames));
  if (ringFrame < 0) ringFrame += kRingFrames;
  const int block = std::min(static_cast<int>(ringFrame) / kBlockFrames, kRingBlocks - 1);
  const float blockStart = blockPosition(block);
  if (!(blockStart >= 0.0f)) return kNone;  // unknown, or the silence after the end
  const double trackFrame = blockStart * length + (ringFrame - block * kBlockFrames);
  const double beat = kFramesPerSecond * 60.0 / bpm;
  const double first = firstBeat * length;
  const double nearest = first + std::round((trackFrame - first) / beat) * beat;
  return around + (nearest - trackFrame);
}

// ---- Engine thread ----

void Deck::engineStep() {
  if (output_->deviceLost()) holdOnLostDevice();
  if (playing.load(kRelaxed)) {
    publishHeardPosition();
  } else {
    output_->poll();
  }

  if (loadPath_.load(std::memory_order_acquire) != nullptr || loading_.load(kRelaxed)) {
    serveLoad();
  } else if (pendingSeek.load(kRelaxed) != 0.0f) {
    seek();
  } else if (pendingPitch.load(kRelaxed) != 0) {
    applyPitch();
  } else if (transportRequest.load(kRelaxed) > 0) {
    start();
  } else if (transportRequest.load(kRelaxed) < 0) {
    stop();
  } else if (pendingJump.load(kRelaxed) != 0) {
    if (playing.load(kRelaxed)) {
      jumpWhilePlaying();
    } else {
      jumpWhilePaused();
    }
  } else if (pendingVolume.load(kRelaxed) != 0) {
    applyVolume();
  } else if (pendingKeyLock.load(kRelaxed) != 0) {
    applyKeyLock();
  } else {
    decodeOneBlock();
  }
  if (keyLocked_ && playing.load(kRelaxed)) topUpKeyLocked();
  publishShiftedAudio();
}

void Deck::publishShiftedAudio() {
  // Only beside the ring's audio of this lap: further back than the oldest frame
  // the ring still holds, the shifted frames are those of the lap before.
  const int ringAudio = kRingFrames - unfilled.load(kRelaxed) - notSent();
  const int frames = keyLocked_ ? std::max(0, std::min(keyLockFeed_.keptFrames(), ringAudio)) : 0;
  if (frames > 0) shiftedEnd.store(keyLockFeed_.shiftedEnd(), kRelaxed);
  shiftedFrames.store(frames, std::memory_order_release);
}

void Deck::publishHeardPosition() {
  const int notHeard = output_->pending() + notSent();
  outputLag.store(output_->lagFrames(), kRelaxed);
  const int heard = wrapRing(writePos_ - notHeard);
  playPos.store(heard, kRelaxed);
  queued.store(notHeard, kRelaxed);
  const float now = blockPositionOfRingFrame(heard);
  // Only an output that ran dry right after a restart reaches a block from before
  // it; the position stays as it was until new audio is heard.
  if (std::isnan(now)) return;
  position.store(now, kRelaxed);
  if (now == -1.0f) {
    // The silence after the end of the track has reached the listener.
    transportRequest.store(-1, kRelaxed);
    cueState.store(0, kRelaxed);
    host_.postDeckMessage(MSG_TRACK_END, index);
  } else if (host_.autoMix() && now >= kMixPoint && other_ &&
             other_->playing.load(kRelaxed) == 0) {
    host_.postDeckMessage(MSG_MIX_POINT, 1 - index);
  }
}

void Deck::decodeOneBlock() {
  if (!playing.load(kRelaxed)) output_->fillSilence();
  if (queued.load(kRelaxed) >= kDecodeAheadLimit) return;

  int16_t* block = ringAt(writePos_);
  std::atomic<float>& blockPos = blockPositions_[writePos_ / kBlockFrames];
  if (decoding.load(kRelaxed)) {
    blockPos.store(decoder().streamPosition(), kRelaxed);
    const int result = decoder_decode(decoder().decoder, block);
    if (result == kDecoderRetry) return;
    if (result != 0) {
      // The end of the file, or an error taken as the end: what is queued plays
      // out, then silence follows and the end is reported as usual.
      decoding.store(0, kRelaxed);
      return;
    }
    const int bytes = decoder().lastBlockBytes();
    if (bytes == kMonoBlockBytes) {
      widenMonoBlock(block);
    } else if (bytes != kStereoBlockBytes) {
      decoding.store(0, kRelaxed);
      setNotice(NOTICE_MP3_ERROR);
      return;
    }
    const int stillUnfilled = unfilled.load(kRelaxed);
    if (stillUnfilled > 0) unfilled.store(std::max(0, stillUnfilled - kBlockFrames), kRelaxed);
  }
  if (!decoding.load(kRelaxed)) {
    blockPos.store(-1.0f, kRelaxed);
    std::memset(block, 0, kBlockFrames * 2 * sizeof(int16_t));
  }
  if (playing.load(kRelaxed) && !keyLocked_) output_->write(block, kBlockFrames);
  analyzer_->feed(block);
  attacks_->feed(block, writePos_);
  writePos_ += kBlockFrames;
  if (writePos_ == kRingFrames) writePos_ = 0;
  queued.fetch_add(kBlockFrames, kRelaxed);
}

void Deck::restartDecoding() {
  output_->reset();
  keyLockFeed_.invalidate();  // the ring's audio from here on is another stream
  // The onsets of the first blocks decoded from here are stored up to a few blocks
  // behind them (the onset filters look ahead), in blocks that still carry the
  // positions of the audio before the restart. Those positions must not become the
  // start or end of the music.
  for (auto& blockPos : blockPositions_) blockPos.store(kUnknownPosition, kRelaxed);
  playPos.store(writePos_, kRelaxed);
  queued.store(0, kRelaxed);
  unfilled.store(kRingFrames, kRelaxed);
  analyzer_->clearHistory();
  attacks_->restart();
  decoding.store(1, kRelaxed);
  const int request = transportRequest.load(kRelaxed);
  if (request > 0) {
    transportRequest.store(0, kRelaxed);
    playing.store(output_->deviceLost() ? 0 : 1, kRelaxed);
  } else if (request < 0) {
    stop();
  }
  decodeOneBlock();
  if (keyLocked_ && playing.load(kRelaxed)) restartKeyLocked(false);
}

// A paused deck's moment of scrubbing (an `end` short of writePos_) is heard
// plain, key lock or not: the stretcher could not give it back in time.
void Deck::resendQueuedAudio(int end) {
  if (keyLocked_ && playing.load(kRelaxed) && end == writePos_) return resendKeyLocked(false);
  output_->reset();
  writeRingFrames(playPos.load(kRelaxed), end);
}

void Deck::resendFromHeard() {
  if (keyLocked_ && playing.load(kRelaxed)) return resendKeyLocked(true);
  output_->reset();
  const int from = playPos.load(kRelaxed);
  primeOutputFromRing(from);
  writeRingFrames(from, writePos_);
}

// The ring frames just before `from`, as far as this stream's audio reaches back
// there: what a plain deck was heard playing up to `from`.
void Deck::primeOutputFromRing(int from) {
  const int count = std::min(SoundOutput::kPrimeFrames, historyBehind());
  if (count <= 0) return;
  const int first = wrapRing(from - count);
  if (first < from) return output_->primeHistory(ringAt(first), count);
  output_->primeHistory(ringAt(first), kRingFrames - first);
  output_->primeHistory(ringAt(0), from);
}

void Deck::writeRingFrames(int from, int end) {
  if (end >= from) {
    output_->write(ringAt(from), end - from);
  } else {
    output_->write(ringAt(from), kRingFrames - from);
    output_->write(ringAt(0), end);
  }
}

void Deck::start() {
  transportRequest.store(0, kRelaxed);
  if (playing.load(kRelaxed) || output_->deviceLost()) return;
  playing.store(1, kRelaxed);
  resendFromHeard();
}

void Deck::stop() {
  transportRequest.store(0, kRelaxed);
  if (!playing.load(kRelaxed)) return;
  // Pending audio is dropped at once; playPos and queued keep the place, so a
  // later start resumes at the first frame that was not heard.
  playing.store(0, kRelaxed);
  output_->reset();
  output_->fillSilence();
}

// The device is gone for good: nothing sent to it is heard and its clock stands
// still, so a playing deck would freeze where it is, silent. The deck stops there
// instead, refuses to play and says why; loads, seeks and the rest are still
// served, so the DJ can go on preparing tracks.
void Deck::holdOnLostDevice() {
  stop();  // which also drops a request to play
  if (shownNotice_ != NOTICE_SOUND_LOST) setNotice(NOTICE_SOUND_LOST);
}

void Deck::setNotice(int notice) {
  shownNotice_ = notice;
  host_.setDeckNotice(index, notice);
}

void Deck::setPitchNow(int newPitch) {
  pitch.store(newPitch, kRelaxed);
  output_->step.store(newPitch, kRelaxed);
  keyLockFeed_.setStep(newPitch);
}

void Deck::applyPitch() {
  setPitchNow(pendingPitch.exchange(0, kRelaxed));
  if (!playing.load(kRelaxed)) return;
  if (queued.load(kRelaxed) > 0) {
    resendFromHeard();
  } else {
    decodeOneBlock();
  }
}

void Deck::applyVolume() {
  output_->setVolume(pendingVolume.exchange(0, kRelaxed) - 1);
  if (playing.load(kRelaxed)) resendFromHeard();
}

// ---- Key lock ----
//
// With key lock on, a playing deck's frames reach the output through the
// stretcher, shifted in pitch by the inverse of the speed; the output then changes
// speed and pitch together as always, so the tempo follows the pitch and the key
// stays. The stretcher's delay is taken out frame for frame, so the ring frame
// heard is counted as without key lock: what is fed but not yet sent counts as
// not heard (notSent).

void Deck::applyKeyLock() {
  const bool on = pendingKeyLock.exchange(0, kRelaxed) == 2;
  if (on != keyLocked_) {
    if (!playing.load(kRelaxed)) {
      keyLocked_ = on;
      keyLockFeed_.invalidate();  // a start begins it afresh
    } else if (on) {
      keyLocked_ = true;
      restartKeyLocked(true);
    } else {
      switchKeyLockOff();
    }
  }
  keyLock.store(on ? 1 : 0, kRelaxed);
}

// The output is written again from the frame now heard: first a blend from the
// shifted frames into the plain ones, then the plain queued audio.
void Deck::switchKeyLockOff() {
  keyLocked_ = false;
  const int from = playPos.load(kRelaxed);
  if (!keyLockFeed_.covers(from)) return resendQueuedAudio();
  output_->reset();
  keyLockFeed_.primeOutput(*output_, from);  // the shifted audio heard so far
  const int blended =
      std::min(TimeStretchFeed::kBlendFrames, wrapRing(keyLockFeed_.shiftedEnd() - from));
  keyLockFeed_.blend(from, blended, false);
  keyLockFeed_.send(*output_, from, wrapRing(from + blended));
  writeRingFrames(wrapRing(from + blended), writePos_);
}

// Ring frames decoded since the last restart of decoding that lie behind the
// play position.
int Deck::historyBehind() const {
  return std::max(0, kRingFrames - unfilled.load(kRelaxed) - queued.load(kRelaxed));
}

int Deck::notSent() const {
  return keyLocked_ ? wrapRing(writePos_ - keyLockFeed_.shiftedEnd()) : 0;
}

// The stretcher starts over at the frame now heard (after a start, a jump, a seek
// or when key lock is switched on). It needs a few blocks of audio ahead before
// it gives any back, and the output must have audio before this step ends, so
// that much is decoded now if the ring does not hold it yet.
void Deck::restartKeyLocked(bool blendFromPlain) {
  constexpr int kFirstFeed = 6 * kBlockFrames;
  output_->reset();
  for (int block = 0; block < 8 && queued.load(kRelaxed) < kFirstFeed; ++block) {
    const int before = queued.load(kRelaxed);
    decodeOneBlock();
    if (queued.load(kRelaxed) == before) break;  // the decoder has nothing yet
  }
  const int from = playPos.load(kRelaxed);
  keyLockFeed_.restart(from, historyBehind());
  keyLockFeed_.feed(writePos_, kFirstFeed);
  const int end = keyLockFeed_.shiftedEnd();
  if (blendFromPlain) {
    primeOutputFromRing(from);  // the plain audio heard so far
    keyLockFeed_.blend(from, std::min(TimeStretchFeed::kBlendFrames, wrapRing(end - from)), true);
  }
  keyLockFeed_.send(*output_, from, end);
  topUpKeyLocked();
}

// What was sent from the frame now heard on is still in the feed: it is sent
// again as it was (a change of pitch or level, or a start where the deck
// stopped: `fromHeard`, after the shifted frames heard before it; or a jump).
// Otherwise the stretcher starts over there.
void Deck::resendKeyLocked(bool fromHeard) {
  const int from = playPos.load(kRelaxed);
  if (!keyLockFeed_.covers(from)) return restartKeyLocked(false);
  output_->reset();
  if (fromHeard) keyLockFeed_.primeOutput(*output_, from);
  keyLockFeed_.send(*output_, from, keyLockFeed_.shiftedEnd());
  topUpKeyLocked();
}

// Keeps kKeyLockLead frames ahead of the listener, feeding the stretcher a block
// at a time; a few blocks at most per step.
void Deck::topUpKeyLocked() {
  int lead = output_->pending();
  for (int round = 0; round < 8 && lead < kKeyLockLead; ++round) {
    if (keyLockFeed_.feedPosition() == writePos_) return;  // all the ring holds is in
    const int from = keyLockFeed_.shiftedEnd();
    lead += keyLockFeed_.feed(writePos_, kBlockFrames);
    keyLockFeed_.send(*output_, from, keyLockFeed_.shiftedEnd());
  }
}

// A load in its stages: taken from the request word (beginLoad), opened by the
// loader (openRequestedTrack), put on the deck (finishLoad). While it is under way
// the deck serves no other request: they wait for the new track, as they would
// behind a load done within one step.
void Deck::serveLoad() {
  const int stage = openStage_.load(std::memory_order_acquire);
  if (stage == kOpenRequested) {
    output_->fillSilence();  // the loader has the file: keep the paused output silent
    return;
  }
  if (stage == kOpenDone) {
    openStage_.store(kOpenIdle, std::memory_order_relaxed);
    // A newer request supersedes the track just opened: its decoder goes back to
    // the loader with the newer path, which closes it.
    if (loadPath_.load(std::memory_order_acquire) == nullptr) return finishLoad();
  }
  if (loadPath_.load(std::memory_order_acquire) == nullptr) {
    loading_.store(false, std::memory_order_release);
    return;
  }
  beginLoad();
  if (!openedElsewhere_.load(kRelaxed)) {
    openRequestedTrack();
    openStage_.store(kOpenIdle, std::memory_order_relaxed);
    finishLoad();
  }
}

void Deck::beginLoad() {
  // Set before the request word is emptied, so that loadPending never lapses.
  loading_.store(true, std::memory_order_release);
  openPath_ = loadPath_.exchange(nullptr, std::memory_order_acq_rel);
  setNotice(NOTICE_NONE);
  SharedTrackInfo& info = analyzer_->trackInfo();
  // What was learnt about the previous track is kept; nothing is kept for this
  // one until it has opened.
  if (cache_) cache_->store(info.snapshot());
  info.sizeKey.store(0, kRelaxed);
  silenceForLoad();
  openStage_.store(kOpenRequested, std::memory_order_release);
}

// The previous track is gone from the DJ's point of view: its sound stops now,
// not when the new file has opened. A request to play the new track stays.
void Deck::silenceForLoad() {
  if (!playing.load(kRelaxed)) return;
  playing.store(0, kRelaxed);
  output_->reset();
  output_->fillSilence();
}

bool Deck::openRequestedTrack() {
  if (openStage_.load(std::memory_order_acquire) != kOpenRequested) return false;
  const std::unique_ptr<std::string> path(std::exchange(openPath_, nullptr));
  opened_ = openTrack(*decoders_[1 - activeDecoder_], *path);
  openStage_.store(kOpenDone, std::memory_order_release);
  return true;
}

// Everything of a load that reads the file: open and scan it, decode its first
// frame, look its record up and place the decoder where the deck will start.
Deck::OpenedTrack Deck::openTrack(DecoderSlot& slot, const std::string& path) {
  OpenedTrack track;
  platform::Mp3Decoder* decoder = slot.decoder;
  decoder_input_new(decoder, path.c_str(), -1);
  if (decoder_input_open(decoder) <= kDecoderRefused) return track;
  int result;
  do {
    result = decoder_decode(decoder, nullptr);
  } while (result == kDecoderRetry);
  if (result != 0 || slot.durationSeconds() <= 0) return track;
  track.opened = true;
  if (cache_) {
    track.info = cache_->lookup(path, slot.inputSize());
  } else {
    track.info.sizeKey = slot.inputSize();
    track.info.nameSum = TrackInfoCache::nameSumOf(path);
    track.info.detectorMode = host_.optimizedBeatDetection() ? 1 : 0;
  }

  float start = track.info.cuePoint;
  track.cueState = start != 0.0f ? 1 : 2;
  if (host_.autoMix() && start < track.info.startPoint) {
    // An automatic mix starts a track where its music starts.
    track.cueState = 0;
    start = track.info.startPoint;
  }
  if (start >= 0.5f) start = 0.0f;
  track.start = start;
  decoder_input_seek_to_position(decoder, start);
  return track;
}

void Deck::finishLoad() {
  // The opened decoder (or the one that failed to open, which delivers nothing
  // more) becomes the deck's; the previous one is the loader's spare.
  activeDecoder_ = 1 - activeDecoder_;
  // (The ring's block positions are marked unknown by the restart below.)
  analyzer_->reset();
  if (!opened_.opened) {
    failLoad();
  } else {
    SharedTrackInfo& info = analyzer_->trackInfo();
    duration.store(decoder().durationSeconds(), kRelaxed);
    trackFrames.store(platform::decoder_input_info(decoder().decoder).frames, kRelaxed);
    info.assign(opened_.info);
    cueState.store(opened_.cueState, kRelaxed);
    position.store(opened_.start, kRelaxed);
    if (host_.autoBpm() && info.bpm.load(kRelaxed) != 0.0f && other_ &&
        matchBpm(other_->effectiveBpm())) {
      needsBpmMatch.store(false, kRelaxed);
      setPitchNow(pendingPitch.exchange(0, kRelaxed));
    } else {
      needsBpmMatch.store(true, kRelaxed);
      setPitchNow(kPitchUnit);
    }
    host_.setPitchChanged();
    // The stop left by requestLoad is carried out here: a loaded deck waits paused.
    restartDecoding();
  }
  // Cleared after the new track's fields are out; a newer request keeps
  // loadPending true through its own word until the engine takes it.
  loading_.store(false, std::memory_order_release);
}

void Deck::failLoad() {
  setNotice(NOTICE_OPEN_FAILED);
  duration.store(-1, kRelaxed);
  trackFrames.store(0, kRelaxed);
  position.store(-1.0f, kRelaxed);
  setPitchNow(kPitchUnit);
  host_.setPitchChanged();
  SharedTrackInfo& info = analyzer_->trackInfo();
  info.bpm.store(0.0f, kRelaxed);
  info.startPoint.store(0.0f, kRelaxed);
  info.endPoint.store(0.0f, kRelaxed);
  info.cuePoint.store(0.0f, kRelaxed);
  info.startPeak.store(0, kRelaxed);
  info.endPeak.store(0, kRelaxed);
  info.bpmConfidence.store(0, kRelaxed);
  info.peakMax.store(1, kRelaxed);
  restartDecoding();
  // The automatic mix only ever refills a deck whose track ended: an empty deck
  // would stop the chain for good once the other deck ends, so it asks for the
  // next entry as an ended one does.
  if (host_.autoMix()) host_.postDeckMessage(MSG_TRACK_END, index);
}

// ---- Seeking and jumps ----

void Deck::moveBy(int frames) {
  queued.fetch_sub(frames, kRelaxed);
  playPos.store(wrapRing(playPos.load(kRelaxed) + frames), kRelaxed);
}

void Deck::seek() {
  const float target = pendingSeek.exchange(0.0f, kRelaxed) - 1.0f;
  if (target >= 1.0f) {
    // The end of the track: the deck stops and waits, Ended.
    position.store(-1.0f, kRelaxed);
    playing.store(0, kRelaxed);
    decoding.store(0, kRelaxed);
    output_->reset();
    output_->fillSilence();
    cueState.store(0, kRelaxed);
    return;
  }
  decoder_input_seek_to_position(decoder().decoder, target);
  position.store(target, kRelaxed);
  restartDecoding();
  // The decoder lands on a frame at or before the target: drop what lies between,
  // so the first frame heard is the target frame.
  const float landed = blockPositionOfRingFrame(playPos.load(kRelaxed));
  const int distance = positionToFrames(target - landed);
  if (distance > 0 && distance < queued.load(kRelaxed)) {
    moveBy(distance);
    if (playing.load(kRelaxed)) resendQueuedAudio();
  }
}

int Deck::takeJump() {
  if (position.load(kRelaxed) == -1.0f || queued.load(kRelaxed) <= 0) {
    pendingJump.store(0, kRelaxed);
    return 0;
  }
  return pendingJump.exchange(0, kRelaxed);
}

void Deck::jumpWhilePlaying() {
  int frames = takeJump();
  if (frames == 0) return;
  const int waiting = queued.load(kRelaxed);
  if (frames >= 0) {
    frames = std::min(frames, waiting);
  } else {
    // At most the decoded history behind the play position, less one frame.
    const int limit = unfilled.load(kRelaxed) + waiting - (kRingFrames - 1);
    if (limit >= 0) return;  // no history: nothing to jump back into
    frames = std::max(frames, limit);
  }
  moveBy(frames);
  resendQueuedAudio();
}

void Deck::jumpWhilePaused() {
  int frames = takeJump();
  if (frames == 0) return;
  if (frames >= 0) {
    frames = std::min(frames, queued.load(kRelaxed));
  } else if (frames < unfilled.load(kRelaxed) + queued.load(kRelaxed) - (kRingFrames - 1)) {
    // Further back than the ring remembers: send the decoder there.
    const int from = playPos.load(kRelaxed);
    const float here = blockPositionOfRingFrame(from);
    float target = here + framesToPosition((from % kBlockFrames) + frames);
    if (target < 0.0f) target = 0.0f;
    decoder_input_seek_to_position(decoder().decoder, target);
    restartDecoding();
    const float landed = blockPositionOfRingFrame(playPos.load(kRelaxed));
    frames = positionToFrames(target - landed);
    if (frames < 0 || frames > queued.load(kRelaxed)) frames = 0;
  }
  moveBy(frames);
  const int now = playPos.load(kRelaxed);
  position.store(blockPositionOfRingFrame(now), kRelaxed);
  // A paused deck still lets the new place be heard for a moment, so dragging on
  // the beat display scrubs.
  if (queued.load(kRelaxed) > kBlockFrames) {
    resendQueuedAudio(wrapRing(now + kBlockFrames));
  } else {
    resendQueuedAudio();
  }
}

}  // namespace mixotron
