/*
 * Turns a PcmSource's float frames into 16-bit frames at 44100 Hz for the decoder. start checks
 * the source and sizes the buffers; read hands out buffered output, calls refill when it runs dry,
 * and pads with silence if the source ends short. refill reads one chunk into input_ and either
 * copies it straight to output_ or passes it through resampler_, flushing the resampler once after
 * the source ends. seek resets the cursors and, when resampling, restarts decoding a lead-in early
 * on a rate-aligned frame, dropping output up to the target.
 */
#include "platform/pcm_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/mp3_decoder.h"
#include "platform/tpdf_dither.h"

namespace mixotron::platform {

namespace {

// Source frames decoded at a time.
constexpr size_t kChunkFrames = 1024;
// Rounds of decoding per read: enough for a block at the lowest rate, and a bound
// that keeps a read short when the source hands back nothing.
constexpr int kRoundsPerRead = 48;
constexpr int kLowestRate = 4000;
constexpr int kHighestRate = 768000;

}  // namespace

bool PcmPipeline::start(PcmSource* source) {
  stop();
  const int rate = source->rate();
  const int channels = source->channels();
  // Rates outside 4000..768000 Hz, and channel counts other than 1 or 2, are refused before any
  // state changes.
  if (rate < kLowestRate || rate > kHighestRate || (channels != 1 && channels != 2)) return false;
  source_ = source;
  rate_ = rate;
  channels_ = channels;
  resampling_ = rate != kDecoderOutputRate;
  // Dither is applied only when resampling or when the source is not 16-bit, so a 16-bit source at
  // 44100 Hz passes through unchanged.
  dither_ = resampling_ || !source->sixteenBit();
  // Example: 48000 Hz has a gcd of 300 with 44100, so inputStep_ is 160 and outputStep_ is 147;
  // every 160 input frames make exactly 147 output frames.
  const auto common = static_cast<uint64_t>(std::gcd(rate, kDecoderOutputRate));
  inputStep_ = static_cast<uint64_t>(rate) / common;
  outputStep_ = static_cast<uint64_t>(kDecoderOutputRate) / common;
  const double ratio = double{kDecoderOutputRate} / rate;
  totalFrames_ = resampling_ ? static_cast<uint64_t>(std::llround(
                                   static_cast<double>(source->frames()) * ratio))
                             : source->frames();
  input_.assign(kChunkFrames * static_cast<size_t>(channels), 0.0f);
  // The 64 frames of headroom are for the resampler's output beyond the exact ratio. At 22050 Hz
  // (ratio 2) this gives 2048 + 64 frames.
  const auto outputCapacity = static_cast<size_t>(std::ceil(kChunkFrames * ratio)) + 64;
  output_.assign(outputCapacity * static_cast<size_t>(channels), 0.0f);
  if (resampling_ && !resampler_.start(rate, kDecoderOutputRate, channels)) {
    stop();
    return false;
  }
  restart();
  return true;
}

void PcmPipeline::stop() {
  resampler_.stop();
  source_ = nullptr;
  channels_ = 0;
  totalFrames_ = 0;
  restart();
}

void PcmPipeline::restart() {
  inputFill_ = inputUsed_ = 0;
  outputFill_ = outputUsed_ = 0;
  nextFrame_ = 0;
  dropFrames_ = 0;
  sourceEnded_ = sourceBroken_ = flushed_ = false;
}

// Gets more 44100 Hz frames into output_; false when none can come any more.
bool PcmPipeline::refill() {
  const auto channels = static_cast<size_t>(channels_);
  // The source is read only after the last chunk is used up, and never again once it has ended.
  if (inputUsed_ == inputFill_ && !sourceEnded_) {
    const PcmRead got = source_->read(input_.data(), kChunkFrames);
    inputFill_ = got.frames;
    inputUsed_ = 0;
    sourceEnded_ = got.status != PcmReadStatus::kMore;
    sourceBroken_ = got.status == PcmReadStatus::kBroken;
  }
  outputUsed_ = 0;
  if (!resampling_) {
    std::copy_n(input_.data(), inputFill_ * channels, output_.data());
    outputFill_ = inputFill_;
    inputUsed_ = inputFill_;
    // False only when the source has ended and this pass delivered nothing.
    return outputFill_ > 0 || !sourceEnded_;
  }
  const size_t capacity = output_.size() / channels;
  if (inputUsed_ < inputFill_) {
    size_t used = 0;
    outputFill_ = resampler_.process(input_.data() + inputUsed_ * channels,
                                     inputFill_ - inputUsed_, &used, output_.data(), capacity);
    inputUsed_ += used;
    return true;
  }
  if (!sourceEnded_) {
    outputFill_ = 0;
    return true;
  }
  // A null input drains the resampler's held tail. flushed_ is set when a drain yields nothing, so
  // later calls return false at once.
  outputFill_ = flushed_ ? 0 : resampler_.process(nullptr, 0, nullptr, output_.data(), capacity);
  flushed_ = outputFill_ == 0;
  return !flushed_;
}

// Hands out buffered output frames (dropping those before a seek target first).
size_t PcmPipeline::takeOutput(int16_t* destination, size_t maxFrames) {
  const size_t dropped = static_cast<size_t>(
      std::min<uint64_t>(dropFrames_, outputFill_ - outputUsed_));
  dropFrames_ -= dropped;
  outputUsed_ += dropped;
  // Output is clamped to totalFrames_, so any extra tail from the resampler never goes past the
  // length reported at open.
  const uint64_t left = totalFrames_ - nextFrame_;
  const size_t count = static_cast<size_t>(
      std::min<uint64_t>({outputFill_ - outputUsed_, maxFrames, left}));
  const auto channels = static_cast<size_t>(channels_);
  reduceToSixteenBits(output_.data() + outputUsed_ * channels, destination, count, channels_,
                      nextFrame_, dither_);
  outputUsed_ += count;
  nextFrame_ += count;
  return count;
}

PcmRead PcmPipeline::read(int16_t* destination, size_t maxFrames) {
  PcmRead result;
  if (source_ == nullptr) {
    result.status = PcmReadStatus::kBroken;
    return result;
  }
  const auto channels = static_cast<size_t>(channels_);
  for (int round = 0; round < kRoundsPerRead && result.frames < maxFrames; ++round) {
    if (nextFrame_ >= totalFrames_) break;
    if (outputUsed_ < outputFill_) {
      result.frames += takeOutput(destination + result.frames * channels, maxFrames - result.frames);
      continue;
    }
    if (refill()) continue;
    if (sourceBroken_) {
      result.status = PcmReadStatus::kBroken;
      return result;
    }
    // The source ended short of its length (a damaged or cut file): silence makes
    // up the rest, so the length told at open holds.
    const size_t count = static_cast<size_t>(
        std::min<uint64_t>(maxFrames - result.frames, totalFrames_ - nextFrame_));
    // The silence keeps nextFrame_ moving until it reaches totalFrames_, so the reported length
    // holds.
    std::memset(destination + result.frames * channels, 0, count * channels * sizeof(int16_t));
    result.frames += count;
    nextFrame_ += count;
  }
  if (nextFrame_ >= totalFrames_) result.status = PcmReadStatus::kEnd;
  return result;
}

bool PcmPipeline::seek(uint64_t frame) {
  if (source_ == nullptr) return false;
  const uint64_t target = std::min(frame, totalFrames_);
  restart();
  if (!resampling_) {
    if (!source_->seek(target)) return false;
    nextFrame_ = target;
    return true;
  }
  // The input frame where decoding restarts: kResampleLeadIn before the target, on
  // a frame that stands for a whole output frame.
  const uint64_t inputTarget = target * inputStep_ / outputStep_;
  // Example at 48000 Hz: a target of 44100 gives inputTarget 44100 * 160 / 147 = 48000.
  const uint64_t leadStart = inputTarget > kResampleLeadIn ? inputTarget - kResampleLeadIn : 0;
  // Rounding down to a multiple of inputStep_ makes outputStart exact. For example, 43300 rounds
  // to 43200, which is 270 * 147 = 39690 output frames, so 4410 frames are dropped.
  const uint64_t inputStart = leadStart / inputStep_ * inputStep_;
  const uint64_t outputStart = inputStart / inputStep_ * outputStep_;
  // On failure the pipeline has already been restarted, so it holds no stale output.
  if (!resampler_.clear() || !source_->seek(inputStart)) return false;
  nextFrame_ = target;
  dropFrames_ = target - outputStart;
  return true;
}

}  // namespace mixotron::platform
