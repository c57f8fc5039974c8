#include "mixer/deck/offline_analysis.h"

#include "mixer/deck/beat_analyzer.h"
#include "platform/mp3_decoder.h"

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
  explicit AnalysisOwner(bool optimized) : optimized_(optimized) { positions_.fill(0.0f); }
  bool isDecoding() const override { return true; }
  float blockPosition(int block) const override { return positions_[block]; }
  bool optimizedBeatDetection() const override { return optimized_; }
  void setBlockPosition(int block, float position) { positions_[block] = position; }

 private:
  bool optimized_;
  std::array<float, kRingBlocks> positions_{};
};

struct DecoderHandle {
  platform::Mp3Decoder* decoder = nullptr;
  DecoderHandle() {
    platform::decoder_new(&decoder);
    platform::DecoderInputModule module;
    platform::file_input_module_register(&module);
    platform::decoder_input_module_register(decoder, &module);
  }
  ~DecoderHandle() { platform::decoder_delete(decoder); }
};

void widenMono(int16_t* block) {
  for (int i = kBlockFrames - 1; i >= 0; --i) block[2 * i + 1] = block[2 * i] = block[i];
}

}  // namespace

OfflineAnalysis analyzeTrack(const std::string& path, const TrackInfo& start,
                             bool optimizedBeatDetection) {
  OfflineAnalysis result;
  DecoderHandle handle;
  platform::decoder_input_new(handle.decoder, path.c_str(), -1);
  const int opened = platform::decoder_input_open(handle.decoder);
  if (opened <= platform::kDecoderRefusedBound) {
    result.error = platform::decoder_result_text(opened);
    return result;
  }
  result.opened = true;

  AnalysisOwner owner(optimizedBeatDetection);
  auto analyzer = std::make_unique<BeatAnalyzer>(owner);
  analyzer->trackInfo().assign(start);
  analyzer->reset();
  analyzer->clearHistory();

  std::vector<int16_t> block(kBlockFrames * 2);
  long long blocks = 0;
  for (int slot = 0;; slot = (slot + 1) % kRingBlocks) {
    owner.setBlockPosition(slot, platform::decoder_status(handle.decoder).position);
    int status;
    do {
      status = platform::decoder_decode(handle.decoder, block.data());
    } while (status == platform::kDecoderTryAgain);
    if (status != platform::kDecoderSuccess) break;
    if (platform::decoder_output_buffer_info(handle.decoder).size ==
        static_cast<uint32_t>(platform::kDecoderMonoBlockBytes)) {
      widenMono(block.data());
    }
    analyzer->feed(block.data());
    ++blocks;
  }
  result.info = analyzer->trackInfo().snapshot();
  result.seconds = static_cast<double>(blocks * kBlockFrames) / platform::kDecoderOutputRate;
  return result;
}

}  // namespace mixotron
