#include "mixer/deck/track_tempo_analyzer.h"

#include <algorithm>
#include <cmath>

#include "mixer/deck/analysed_tempo.h"
#include "platform/decoder_handle.h"

namespace mixotron {

namespace {

constexpr int kBlockFrames = platform::kDecoderBlockFrames;

// Spreads a mono block (the first kBlockFrames samples) over both channels,
// from the end so that no sample is overwritten before it is read.
void widenMono(int16_t* block) {
  for (int i = kBlockFrames - 1; i >= 0; --i) {
    block[2 * i + 1] = block[i];
    block[2 * i] = block[i];
  }
}

// The sample frame where the onset of onset frame `frame` lies: frame i compares
// the window ending at sample (i + 1) * hop with the one before, and an onset
// shows as soon as it enters the newer window.
double sampleOfFrame(double frame) {
  constexpr double kEntryDelay = 772.0;  // samples into the window before the rise peaks
  return (frame + 1.0) * OnsetBands::kHop - OnsetBands::kWindow + kEntryDelay;
}

}  // namespace

int TrackTempoAnalyzer::maxFrames() {
  return static_cast<int>(kMaxSeconds * OnsetBands::kFramesPerSecond) + 1;
}

TrackTempoAnalyzer::TrackTempoAnalyzer()
    : onsets_(maxFrames()), estimator_(maxFrames()), block_(2 * kBlockFrames) {}

TrackTempoAnalyzer::Result TrackTempoAnalyzer::analyze(const std::string& path, TempoRange range,
                                                       const std::atomic<bool>* cancel) {
  platform::DecoderHandle handle;
  platform::Mp3Decoder* decoder = handle.get();
  platform::decoder_input_new(decoder, path.c_str(), -1);
  const int opened = platform::decoder_input_open(decoder);
  if (opened <= platform::kDecoderRefusedBound) {
    Result refused;
    refused.error = platform::decoder_result_text(opened);
    return refused;
  }
  begin();
  const int64_t maxBlocks = int64_t{kMaxSeconds} * platform::kDecoderOutputRate / kBlockFrames;
  for (int64_t blocks = 0; blocks < maxBlocks; ++blocks) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      Result cancelled;
      cancelled.error = "cancelled";
      return cancelled;
    }
    int status;
    do {
      status = platform::decoder_decode(decoder, block_.data());
    } while (status == platform::kDecoderTryAgain);
    // The end, or a stream broken off: what came before is measured.
    if (status != platform::kDecoderSuccess) break;
    if (platform::decoder_output_buffer_info(decoder).size ==
        static_cast<uint32_t>(platform::kDecoderMonoBlockBytes)) {
      widenMono(block_.data());
    }
    addBlock(block_.data(), kBlockFrames);
  }
  return finish(range, platform::decoder_input_info(decoder).frames);
}

void TrackTempoAnalyzer::begin() {
  onsets_.clear();
  framesSeen_ = 0;
}

void TrackTempoAnalyzer::addBlock(const int16_t* samples, int frames) {
  onsets_.addBlock(samples, frames);
  framesSeen_ += static_cast<uint64_t>(frames);
}

TrackTempoAnalyzer::Result TrackTempoAnalyzer::finish(TempoRange range, uint64_t trackFrames) {
  Result result;
  result.opened = true;
  result.seconds = static_cast<double>(framesSeen_) / platform::kDecoderOutputRate;
  const TempoEstimator::Estimate estimate = estimator_.estimate(onsets_);
  if (!estimate.found) return result;
  result.bpm = range.fold(static_cast<float>(estimate.bpm));
  result.confidence = estimate.confidence;
  result.found = estimate.confidence >= kStoredConfidence;
  const double firstSample = std::max(0.0, sampleOfFrame(estimate.firstBeatFrame));
  result.firstBeatSeconds = firstSample / platform::kDecoderOutputRate;
  result.firstBeatPosition =
      trackFrames > 0
          ? static_cast<float>(std::min(1.0, firstSample / static_cast<double>(trackFrames)))
          : 0.0f;
  return result;
}

void TrackTempoAnalyzer::fill(const Result& result, TrackInfo& info) {
  if (!result.found || info.bpmConfidence == TrackInfo::kUserFixedConfidence) return;
  info.bpm = result.bpm;
  const auto steps =
      static_cast<int32_t>(std::lround(std::clamp(result.confidence, 0.0, 1.0) * kAnalysedConfidenceSteps));
  info.bpmConfidence = kAnalysedConfidence + steps;
  info.startPoint = result.firstBeatPosition;
}

}  // namespace mixotron
