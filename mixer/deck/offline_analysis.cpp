#include "mixer/deck/offline_analysis.h"

#include "mixer/deck/beat_analyzer.h"
#include "mixer/deck/deck.h"
#include "platform/decoder_handle.h"

#include <array>
#include <memory>
#include <vector>

namespace mixotron {

namespace {

constexpr int kBlockFrames = platform::kDecoderBlockFrames;
constexpr int kRingBlocks = 128;  // as many as a deck's ring holds

// Plays the part of the deck for the analysis: the decoder's position before each
// block, in a ring of block slots that follows the envelope's.
class AnalysisOwner : public BeatAnalyzerOwner {
 public:
  AnalysisOwner(bool optimized, TempoRange range) : optimized_(optimized), range_(range) {
    positions_.fill(0.0f);
  }
  bool isDecoding() const override { return true; }
  float blockPosition(int block) const override { return positions_[block]; }
  bool optimizedBeatDetection() const override { return optimized_; }
  TempoRange tempoRange() const override { return range_; }
  void setBlockPosition(int block, float position) { positions_[block] = position; }

 private:
  bool optimized_;
  TempoRange range_;
  std::array<float, kRingBlocks> positions_{};
};

}  // namespace

OfflineAnalysis analyzeTrack(const std::string& path, const TrackInfo& start,
                             bool optimizedBeatDetection, TempoRange range) {
  OfflineAnalysis result;
  platform::DecoderHandle handle;
  platform::Mp3Decoder* decoder = handle.get();
  platform::decoder_input_new(decoder, path.c_str(), -1);
  const int opened = platform::decoder_input_open(decoder);
  if (opened <= platform::kDecoderRefusedBound) {
    result.error = platform::decoder_result_text(opened);
    return result;
  }
  result.opened = true;

  AnalysisOwner owner(optimizedBeatDetection, range);
  auto analyzer = std::make_unique<BeatAnalyzer>(owner);
  analyzer->trackInfo().assign(start);
  analyzer->reset();
  analyzer->clearHistory();

  std::vector<int16_t> block(kBlockFrames * 2);
  long long blocks = 0;
  for (int slot = 0;; slot = (slot + 1) % kRingBlocks) {
    owner.setBlockPosition(slot, platform::decoder_status(decoder).position);
    int status;
    do {
      status = platform::decoder_decode(decoder, block.data());
    } while (status == platform::kDecoderTryAgain);
    if (status != platform::kDecoderSuccess) break;
    if (platform::decoder_output_buffer_info(decoder).size ==
        static_cast<uint32_t>(platform::kDecoderMonoBlockBytes)) {
      Deck::widenMonoBlock(block.data());
    }
    analyzer->feed(block.data());
    ++blocks;
  }
  result.info = analyzer->trackInfo().snapshot();
  result.seconds = static_cast<double>(blocks * kBlockFrames) / platform::kDecoderOutputRate;
  return result;
}

}  // namespace mixotron
