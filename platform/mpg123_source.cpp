#include "platform/mpg123_source.h"

#include <algorithm>
#include <cstdio>

namespace mixotron::platform {

namespace {

// mpg123_read calls per read: a read may end early, the caller comes back.
constexpr int kReadsPerCall = 4;

}  // namespace

PcmRead Mpg123Source::read(float* destination, size_t maxFrames) {
  PcmRead result;
  const auto channels = static_cast<size_t>(channels_);
  for (int call = 0; call < kReadsPerCall && result.frames < maxFrames; ++call) {
    const size_t wanted = std::min(maxFrames - result.frames, scratch_.size() / channels);
    size_t bytes = 0;
    const int status = mpg123_read(handle_, reinterpret_cast<unsigned char*>(scratch_.data()),
                                   wanted * channels * sizeof(int16_t), &bytes);
    const size_t frames = bytes / (channels * sizeof(int16_t));
    std::copy_n(scratch_.data(), frames * channels, destination + result.frames * channels);
    result.frames += frames;
    if (status == MPG123_OK) continue;
    if (status == MPG123_DONE) {
      result.status = PcmReadStatus::kEnd;
      return result;
    }
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int newChannels = 0;
      int encoding = 0;
      mpg123_getformat(handle_, &rate, &newChannels, &encoding);
      if (rate == rate_ && newChannels == channels_ && encoding == MPG123_ENC_SIGNED_16) continue;
    }
    result.status = PcmReadStatus::kBroken;
    return result;
  }
  return result;
}

bool Mpg123Source::seek(uint64_t frame) {
  // libmpg123 seeks to the sample (it decodes from a few frames earlier and drops
  // what lies before), so it resumes exactly at the frame asked for.
  const auto target = static_cast<off_t>(frame);
  if (mpg123_seek(handle_, target, SEEK_SET) < 0) return false;
  return mpg123_tell(handle_) == target;
}

}  // namespace mixotron::platform
