#pragma once

#include "mixer/deck/deck.h"
#include "mixer/deck/track_loader.h"
#include "mixer/deck/track_info_cache.h"
#include "mixer/output/virtual_clock_output.h"
#include "platform/decoder_handle.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mixotron::testing {

// Stands in for the application: records what the decks post and write back.
class RecordingHost : public DeckHost {
 public:
  void postDeckMessage(int message, int deckIndex) override {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.emplace_back(message, deckIndex);
  }
  void setDeckNotice(int deckIndex, int notice) override { notices[deckIndex] = notice; }
  void setPitchChanged() override { pitchChanged.fetch_add(1); }
  bool autoMix() const override { return autoMixOn.load(); }
  bool autoBpm() const override { return autoBpmOn.load(); }
  bool optimizedBeatDetection() const override { return optimized.load(); }
  bool levelAppliedWhileWriting() const override { return waveOut.load(); }

  int count(int message, int deckIndex) const {
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const auto& [m, d] : messages_) n += m == message && d == deckIndex;
    return n;
  }
  void clearMessages() {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.clear();
  }

  std::atomic<int> notices[2] = {NOTICE_EMPTY, NOTICE_EMPTY};
  std::atomic<int> pitchChanged{0};
  std::atomic<bool> autoMixOn{false};
  std::atomic<bool> autoBpmOn{false};
  std::atomic<bool> optimized{true};
  std::atomic<bool> waveOut{false};

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<int, int>> messages_;
};

// Two decks on virtual-clock outputs: every simulated millisecond runs one engine
// step of each deck and then lets each device play 44 or 45 frames (44100 a second).
class DeckRig {
 public:
  explicit DeckRig(TrackInfoCache* cache = nullptr, size_t captureFrames = 44100 * 30) {
    for (int i = 0; i < 2; ++i) {
      auto output = std::make_unique<VirtualClockOutput>(captureFrames);
      outputs[i] = output.get();
      output->start();
      decks[i] = std::make_unique<Deck>(std::move(output), i, host, cache);
    }
    decks[0]->setOtherDeck(decks[1].get());
    decks[1]->setOtherDeck(decks[0].get());
  }

  Deck& deck(int i = 0) { return *decks[i]; }
  VirtualClockOutput& output(int i = 0) { return *outputs[i]; }

  void run(int milliseconds) {
    for (int i = 0; i < milliseconds; ++i) {
      decks[0]->engineStep();
      decks[1]->engineStep();
      const int frames = static_cast<int>((clockMs_ + 1) * 441 / 10 - clockMs_ * 441 / 10);
      ++clockMs_;
      outputs[0]->advance(frames);
      outputs[1]->advance(frames);
    }
  }

  // Loads a file onto a deck and lets the engine decode ahead for a moment.
  void load(int deckIndex, const std::filesystem::path& path, int settleMs = 150) {
    decks[deckIndex]->requestLoad(path.string());
    run(settleMs);
  }

  RecordingHost host;
  VirtualClockOutput* outputs[2] = {};
  std::unique_ptr<Deck> decks[2];
  // Not attached unless a test asks: the decks then open their files within the
  // engine step. Declared after the decks, so it stops before they go.
  TrackLoader loader;

 private:
  long long clockMs_ = 0;
};

// Every frame of a file as the deck's decoder delivers it from position 0, mono
// widened to stereo: what a listener must hear.
inline std::vector<int16_t> decodeWhole(const std::filesystem::path& path) {
  using namespace platform;
  DecoderHandle handle;
  Mp3Decoder* decoder = handle.get();
  decoder_input_new(decoder, path.c_str(), -1);
  std::vector<int16_t> all;
  if (decoder_input_open(decoder) > kDecoderRefusedBound) {
    int16_t block[kDecoderBlockFrames * 2];
    while (decoder_decode(decoder, nullptr) == kDecoderTryAgain) {
    }
    decoder_input_seek_to_position(decoder, 0.0f);
    for (;;) {
      int result = decoder_decode(decoder, block);
      if (result == kDecoderTryAgain) continue;
      if (result != kDecoderSuccess) break;
      const bool mono = decoder_output_buffer_info(decoder).size == kDecoderMonoBlockBytes;
      for (int i = 0; i < kDecoderBlockFrames; ++i) {
        all.push_back(mono ? block[i] : block[2 * i]);
        all.push_back(mono ? block[i] : block[2 * i + 1]);
      }
    }
  }
  return all;
}

// The length of a track in frames, as the decoder measures it.
inline uint32_t trackFrames(const std::filesystem::path& path) {
  using namespace platform;
  DecoderHandle handle;
  decoder_input_new(handle.get(), path.c_str(), -1);
  decoder_input_open(handle.get());
  return decoder_input_info(handle.get()).frames;
}

// `count` frames of `frames` from frame `first` on.
inline std::vector<int16_t> framesFrom(const std::vector<int16_t>& frames, size_t first,
                                       size_t count) {
  first = std::min(first * 2, frames.size());
  size_t last = std::min(first + count * 2, frames.size());
  return std::vector<int16_t>(frames.begin() + static_cast<long>(first),
                              frames.begin() + static_cast<long>(last));
}

}  // namespace mixotron::testing
