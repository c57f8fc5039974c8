#include "platform/pcm_device.h"

#include "platform/shared_samples.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string_view>
#include <system_error>

namespace mixotron::platform {

namespace {

// Asked of the device: 30 ms between the feeder and the speakers. Short, because
// a deck that starts is heard that much later (it starts writing past what the
// feeder has taken, see firstUntakenFrame), yet long enough for a busy two-core
// machine.
constexpr unsigned kLatencyMicroseconds = 30000;
constexpr int kChannels = 2;
// The feeder waits for room in the card at most this long at a time, so a stop is
// never held up by a card that has stalled.
constexpr int kRoomWaitMilliseconds = 50;
// A card that takes nothing over this many writes in a row (for want of room, about
// 5 s of waiting; or for errors, even mended ones) is not coming back.
constexpr int kFruitlessWriteLimit = 100;
// Nor is one whose errors recovery cannot mend, this many without a clean second
// of audio in between: a card unplugged, or a driver failing every transfer.
constexpr int kUnmendedErrorLimit = 8;
constexpr auto kPauseAfterError = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

std::atomic<PcmDevice::WriteCall> writeCall{&snd_pcm_writei};

double framesSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count() * PcmDevice::kFrameRate;
}

}  // namespace

std::unique_ptr<PcmDevice> PcmDevice::open(const std::string& name) {
  snd_pcm_t* pcm = nullptr;
  // Non-blocking, and it stays so: ALSA would otherwise wait, unbounded, for a busy
  // card to free up, and later for room in a card that has stalled; the feeder
  // waits for room itself, a bounded while at a time.
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  std::unique_ptr<PcmDevice> device(new (std::nothrow) PcmDevice(pcm));
  if (!device) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  const char* testMode = std::getenv(kSystemClockTestVariable);
  device->keepsOwnTime_ = !(testMode && std::string_view(testMode) == "1");
  if (!device->configure()) return nullptr;
  return device;
}

std::unique_ptr<PcmDevice> PcmDevice::openManualClock() {
  return std::unique_ptr<PcmDevice>(new PcmDevice(nullptr));
}

bool PcmDevice::configure() {
  if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels,
                         kFrameRate, 1, kLatencyMicroseconds) < 0) {
    return false;
  }
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_uframes_t period = 0;
  if (snd_pcm_get_params(pcm_, &buffer, &period) < 0 || period == 0) return false;
  bufferFrames_ = static_cast<int>(buffer);
  periodFrames_ = static_cast<int>(period);
  return true;
}

PcmDevice::~PcmDevice() {
  state_.store(kStopping, std::memory_order_release);
  state_.notify_all();
  if (feeder_.joinable()) feeder_.join();
  if (pcm_) {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
}

bool PcmDevice::prepare(const int16_t* ring, int frames) {
  ring_ = ring;
  ringFrames_ = frames;
  if (!pcm_) return true;
  untakenFrom_.store(2 * static_cast<uint64_t>(periodFrames_), std::memory_order_release);
  try {
    period_.assign(static_cast<size_t>(periodFrames_) * kChannels, 0);
    feeder_ = std::thread([this] { feed(); });
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PcmDevice::replaceWriteCall(WriteCall call) {
  writeCall.store(call ? call : &snd_pcm_writei, std::memory_order_release);
}

void PcmDevice::start() {
  state_.store(kPlaying, std::memory_order_release);
  state_.notify_all();
}

void PcmDevice::advance(int frames) {
  playedFrames_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_release);
}

void PcmDevice::raisePriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // normal priority if refused
}

void PcmDevice::copyFromRing(uint64_t firstFrame, int frames) {
  int at = static_cast<int>(firstFrame % static_cast<uint64_t>(ringFrames_));
  for (int i = 0; i < frames; ++i) {
    const int16_t* frame = ring_ + static_cast<ptrdiff_t>(at) * kChannels;
    period_[2 * i] = loadSample(frame[0]);
    period_[2 * i + 1] = loadSample(frame[1]);
    if (++at == ringFrames_) at = 0;
  }
}

// Hands one period to the card, waiting while its buffer is full. False when the
// device is being stopped, or has failed.
bool PcmDevice::writePeriod() {
  const int16_t* data = period_.data();
  int left = periodFrames_;
  while (left > 0) {
    if (state_.load(std::memory_order_acquire) != kPlaying) return false;
    const long done =
        writeCall.load(std::memory_order_acquire)(pcm_, data, static_cast<snd_pcm_uframes_t>(left));
    if (done > 0) {
      data += done * kChannels;
      left -= static_cast<int>(done);
      noteFramesTaken(static_cast<int>(done));
    } else if (!getPastFailedWrite(done)) {
      failed_.store(true, std::memory_order_release);
      return false;
    }
  }
  return true;
}

// After a write that handed the card nothing: waits for room, or mends the stream.
// False when the card is to be given up.
bool PcmDevice::getPastFailedWrite(long result) {
  if (++fruitlessWrites_ > kFruitlessWriteLimit) return false;
  if (result == 0 || result == -EAGAIN) {
    const int ready = snd_pcm_wait(pcm_, kRoomWaitMilliseconds);
    return ready >= 0 || mend(ready);
  }
  return mend(static_cast<int>(result));
}

// An underrun (the feeder was held up) or a suspend is mended by ALSA's recovery.
// Any other error gets a fresh start and is counted, after a pause, so a card that
// keeps failing neither keeps the feeder spinning nor is kept for ever.
bool PcmDevice::mend(int error) {
  if (snd_pcm_recover(pcm_, error, 1) >= 0) return true;
  framesSinceError_ = 0;
  if (++unmendedErrors_ > kUnmendedErrorLimit) return false;
  std::this_thread::sleep_for(kPauseAfterError);
  snd_pcm_prepare(pcm_);  // the next write tells whether it helped
  return true;
}

void PcmDevice::noteFramesTaken(int frames) {
  fruitlessWrites_ = 0;
  framesSinceError_ += frames;
  if (framesSinceError_ >= kFrameRate) {
    unmendedErrors_ = 0;
    framesSinceError_ = 0;
  }
}

void PcmDevice::publishPosition(uint64_t written, double elapsedFrames) {
  uint64_t played = 0;
  if (keepsOwnTime()) {
    snd_pcm_sframes_t held = 0;
    if (snd_pcm_delay(pcm_, &held) < 0) return;  // the last position stands
    held = std::max<snd_pcm_sframes_t>(held, 0);
    played = written > static_cast<uint64_t>(held) ? written - static_cast<uint64_t>(held) : 0;
  } else {
    played = static_cast<uint64_t>(elapsedFrames);
  }
  // The position only moves forward and never past what was written.
  played = std::min(std::max(played, playedFrames()), written);
  playedFrames_.store(played, std::memory_order_release);
}

void PcmDevice::feed() {
  state_.wait(kIdle, std::memory_order_acquire);
  if (state_.load(std::memory_order_acquire) != kPlaying) return;
  raisePriority();
  snd_pcm_prepare(pcm_);
  const Clock::time_point start = Clock::now();
  uint64_t written = 0;
  const uint64_t period = static_cast<uint64_t>(periodFrames_);
  while (state_.load(std::memory_order_acquire) == kPlaying) {
    // This period was below the reach published last time; the next one is now
    // claimed too, so a deck that reads the reach has a whole period (the wait for
    // room in the card) to write there before the feeder comes near it.
    untakenFrom_.store(written + 2 * period, std::memory_order_release);
    copyFromRing(written, periodFrames_);
    if (!writePeriod()) break;
    if (PlaybackListener* listener = listener_.load(std::memory_order_acquire)) {
      listener->played(period_.data(), periodFrames_, kChannels);
    }
    written += period;
    double elapsed = framesSince(start);
    if (!keepsOwnTime()) {
      // Stay one buffer ahead of the system clock, as a card's buffer would.
      const double dueFrames = static_cast<double>(written) - bufferFrames_;
      std::this_thread::sleep_until(start +
                                    std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(dueFrames / kFrameRate)));
      elapsed = framesSince(start);
    }
    publishPosition(written, elapsed);
  }
}

}  // namespace mixotron::platform
