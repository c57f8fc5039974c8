#pragma once

#include "mixer/deck/track_info.h"

#include <atomic>

namespace mixotron {

// The current track's TrackInfo as the deck engine shares it between threads: the
// engine thread analyses into it, the user-interface thread reads it for drawing
// and writes a few fields (the cue point, a locked tempo). Every field is its own
// atomic word, read and written relaxed: a reader may see a mix of an old and a
// new record for a moment, which is harmless, but never a torn word.
struct SharedTrackInfo {
  std::atomic<uint32_t> sizeKey{0};
  std::atomic<int32_t> nameSum{0};
  std::atomic<float> bpm{0.0f};
  std::atomic<float> startPoint{0.0f};
  std::atomic<float> endPoint{0.0f};
  std::atomic<float> cuePoint{0.0f};
  std::atomic<int32_t> startPeak{0};
  std::atomic<int32_t> endPeak{0};
  std::atomic<int32_t> bpmConfidence{0};
  std::atomic<int32_t> peakMax{1};
  std::atomic<int32_t> dateStamp{0};
  std::atomic<int32_t> detectorMode{0};

  TrackInfo snapshot() const {
    constexpr auto r = std::memory_order_relaxed;
    TrackInfo info;
    info.sizeKey = sizeKey.load(r);
    info.nameSum = nameSum.load(r);
    info.bpm = bpm.load(r);
    info.startPoint = startPoint.load(r);
    info.endPoint = endPoint.load(r);
    info.cuePoint = cuePoint.load(r);
    info.startPeak = startPeak.load(r);
    info.endPeak = endPeak.load(r);
    info.bpmConfidence = bpmConfidence.load(r);
    info.peakMax = peakMax.load(r);
    info.dateStamp = dateStamp.load(r);
    info.detectorMode = detectorMode.load(r);
    return info;
  }

  void assign(const TrackInfo& info) {
    constexpr auto r = std::memory_order_relaxed;
    sizeKey.store(info.sizeKey, r);
    nameSum.store(info.nameSum, r);
    bpm.store(info.bpm, r);
    startPoint.store(info.startPoint, r);
    endPoint.store(info.endPoint, r);
    cuePoint.store(info.cuePoint, r);
    startPeak.store(info.startPeak, r);
    endPeak.store(info.endPeak, r);
    bpmConfidence.store(info.bpmConfidence, r);
    peakMax.store(info.peakMax, r);
    dateStamp.store(info.dateStamp, r);
    detectorMode.store(info.detectorMode, r);
  }
};

}  // namespace mixotron
