#include "mixer/deck/onset_bands.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mixotron {

namespace {

// First bin of each band and the end of the last (43 Hz per bin): up to 170 Hz
// (kick, bass), 520 Hz (snare body, low chords), 1.7 kHz, 5 kHz, 11 kHz.
constexpr std::array<int, OnsetBands::kBands + 1> kBandEdges = {1, 4, 12, 40, 116, 256};
// Log compression: rises of quiet parts count, loud ones are not overweighted.
constexpr float kCompression = 100.0f;

}  // namespace

OnsetBands::OnsetBands(int maxFrames)
    : maxFrames_(maxFrames),
      transform_(kWindow),
      window_(kWindow),
      ring_(kWindow, 0.0f),
      frame_(kWindow),
      spectrum_(kWindow / 2),
      previous_(kWindow / 2, 0.0f),
      current_(kWindow / 2, 0.0f) {
  for (int i = 0; i < kWindow; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kWindow));
  }
  for (auto& values : bands_) values.assign(static_cast<size_t>(maxFrames), 0.0f);
}

void OnsetBands::clear() {
  std::fill(ring_.begin(), ring_.end(), 0.0f);
  std::fill(previous_.begin(), previous_.end(), 0.0f);
  ringFill_ = 0;
  samplesSeen_ = 0;
  frameCount_ = 0;
  loudness_ = 0.0f;
}

void OnsetBands::addBlock(const int16_t* samples, int frames) {
  constexpr float kScale = 1.0f / 65536.0f;  // mono mix of two channels, to -1..1
  for (int i = 0; i < frames; ++i) {
    const float mono = (static_cast<float>(samples[2 * i]) + samples[2 * i + 1]) * kScale;
    ring_[static_cast<size_t>(samplesSeen_ % kWindow)] = mono;
    ++samplesSeen_;
    if (++ringFill_ == kHop) {
      ringFill_ = 0;
      analyseWindow();
    }
  }
}

void OnsetBands::analyseWindow() {
  if (frameCount_ >= maxFrames_) return;
  const int oldest = static_cast<int>(samplesSeen_ % kWindow);
  float level = 0.0f;
  for (int i = 0; i < kWindow; ++i) {
    const float sample = ring_[(oldest + i) % kWindow];
    level += std::fabs(sample);
    frame_[i] = sample * window_[i];
  }
  loudness_ = std::max(loudness_, level / kWindow);
  transform_.magnitudes(frame_.data(), spectrum_.data());
  for (int k = 0; k < kWindow / 2; ++k) current_[k] = std::log1p(kCompression * spectrum_[k]);
  for (int b = 0; b < kBands; ++b) {
    float rise = 0.0f;
    for (int k = kBandEdges[b]; k < kBandEdges[b + 1]; ++k) {
      rise += std::max(0.0f, current_[k] - previous_[k]);
    }
    // The first frame has nothing before it to rise from.
    bands_[b][frameCount_] = frameCount_ == 0 ? 0.0f : rise;
  }
  std::swap(previous_, current_);
  ++frameCount_;
}

}  // namespace mixotron
