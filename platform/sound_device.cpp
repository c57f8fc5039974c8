#include "platform/sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <string_view>

namespace mixotron::platform {

namespace {

std::optional<std::string> presentDeviceName(const SoundDeviceId& id) {
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name && soundDeviceIdOf(name) == id) return std::string(name);
  }
  return std::nullopt;
}

// SDL reports failures as text only; the back-ends pass on the system's words for
// the two cases the user can do something about.
SoundDevice::OpenError errorFromSdlText(std::string_view text) {
  auto mentions = [&](std::string_view words) {
    return text.find(words) != std::string_view::npos;
  };
  if (mentions("busy") || mentions("Busy") || mentions("in use")) {
    return SoundDevice::OpenError::kInUse;
  }
  if (mentions("Out of memory") || mentions("out of memory")) {
    return SoundDevice::OpenError::kOutOfMemory;
  }
  return SoundDevice::OpenError::kDriverFailure;
}

int queryServerChannels(const std::string& name) {
  SDL_AudioSpec format{};
  if (name.empty()) {
    char* defaultName = nullptr;
    if (SDL_GetDefaultAudioInfo(&defaultName, &format, 0) != 0) return 0;
    SDL_free(defaultName);
    return format.channels;
  }
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* each = SDL_GetAudioDeviceName(i, 0);
    if (each && name == each) return SDL_GetAudioDeviceSpec(i, 0, &format) == 0 ? format.channels : 0;
  }
  return 0;
}

std::atomic<SoundDevice::ChannelQuery> channelQuery{&queryServerChannels};

constexpr int64_t nanosFromSeconds(double seconds) {
  return static_cast<int64_t>(seconds * 1e9);
}
std::atomic<int64_t> stallLimitNanos{nanosFromSeconds(SoundDevice::kDefaultStallSeconds)};

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int16_t clipSample(int32_t sum) {
  return static_cast<int16_t>(std::clamp<int32_t>(sum, INT16_MIN, INT16_MAX));
}

}  // namespace

SoundDevice::MixingHold::MixingHold(SoundDevice& device) : device_(device) {
  if (device_.streamId_ != 0) SDL_LockAudioDevice(device_.streamId_);
}

SoundDevice::MixingHold::~MixingHold() {
  if (device_.streamId_ != 0) SDL_UnlockAudioDevice(device_.streamId_);
}

SoundDevice::SoundDevice(int channels, std::string name)
    : channels_(channels),
      name_(std::move(name)),
      mix_(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(channels)) {}

std::unique_ptr<SoundDevice> SoundDevice::open(const std::optional<SoundDeviceId>& id, int channels,
                                               OpenError& error) {
  error = OpenError::kNone;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = OpenError::kDriverFailure;
    return nullptr;
  }
  std::string name;
  if (id) {
    std::optional<std::string> present = presentDeviceName(*id);
    if (!present) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      error = OpenError::kDriverFailure;
      return nullptr;
    }
    name = std::move(*present);
  }
  if (const int present = channelQuery.load(std::memory_order_acquire)(name);
      present > 0 && present < channels) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = OpenError::kTooFewChannels;
    return nullptr;
  }
  std::unique_ptr<SoundDevice> device(new (std::nothrow) SoundDevice(channels, std::move(name)));
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = OpenError::kOutOfMemory;
    return nullptr;
  }
  device->ownsAudioSubsystem_ = true;
  if (!device->openStream(error)) return nullptr;
  return device;
}

bool SoundDevice::openStream(OpenError& error) {
  SDL_AudioSpec wanted{};
  wanted.freq = kFrameRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels_);
  wanted.samples = kChunkFrames;
  wanted.callback = soundThreadCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No changes allowed: where the device differs, SDL converts, so the callback
  // always mixes exactly this format.
  streamId_ =
      SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &wanted, &obtained, 0);
  if (streamId_ == 0) {
    error = errorFromSdlText(SDL_GetError());
    return false;
  }
  lastChunkNanos_.store(steadyNanos(), std::memory_order_release);
  SDL_PauseAudioDevice(streamId_, 0);
  return true;
}

void SoundDevice::replaceChannelQuery(ChannelQuery query) {
  channelQuery.store(query ? query : &queryServerChannels, std::memory_order_release);
}

void SoundDevice::setStallLimit(double seconds) {
  stallLimitNanos.store(nanosFromSeconds(seconds > 0 ? seconds : kDefaultStallSeconds),
                        std::memory_order_relaxed);
}

std::unique_ptr<SoundDevice> SoundDevice::openManualClock(int channels) {
  return std::unique_ptr<SoundDevice>(new SoundDevice(channels, std::string()));
}

SoundDevice::~SoundDevice() {
  // Closing waits for the sound thread to finish its chunk; the buffers go after.
  if (streamId_ != 0) SDL_CloseAudioDevice(streamId_);
  if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A stalled device (its server hung, its sound thread stuck) never says it stopped;
// its silence gives it away, as the ALSA feeder's fruitless writes give a card away.
bool SoundDevice::lost() const {
  if (streamId_ == 0) return false;
  if (stalled_.load(std::memory_order_acquire)) return true;
  if (SDL_GetAudioDeviceStatus(streamId_) == SDL_AUDIO_STOPPED) return true;
  const int64_t silentFor = steadyNanos() - lastChunkNanos_.load(std::memory_order_acquire);
  if (silentFor <= stallLimitNanos.load(std::memory_order_relaxed)) return false;
  stalled_.store(true, std::memory_order_release);
  return true;
}

SoundBuffer* SoundDevice::createBuffer(int frames, int channels, int outputChannel) {
  const int count = bufferCount_.load(std::memory_order_relaxed);
  if (count == kMaxBuffers || frames < kChunkFrames || channels < 1 || outputChannel < 0 ||
      outputChannel + channels > channels_) {
    return nullptr;
  }
  std::unique_ptr<int16_t[]> samples(new (std::nothrow)
                                         int16_t[static_cast<size_t>(frames) * channels]());
  if (!samples) return nullptr;
  buffers_[count].reset(
      new (std::nothrow) SoundBuffer(*this, frames, channels, outputChannel, std::move(samples)));
  if (!buffers_[count]) return nullptr;
  bufferCount_.store(count + 1, std::memory_order_release);
  return buffers_[count].get();
}

void SoundDevice::soundThreadCallback(void* device, uint8_t* stream, int bytes) {
  auto* self = static_cast<SoundDevice*>(device);
  self->lastChunkNanos_.store(steadyNanos(), std::memory_order_release);
  const int frameBytes = static_cast<int>(sizeof(int16_t)) * self->channels_;
  self->render(reinterpret_cast<int16_t*>(stream), bytes / frameBytes);
}

void SoundDevice::render(int16_t* out, int frames) {
  while (frames > 0) {
    const int piece = std::min(frames, kChunkFrames);
    renderChunk(out, piece);
    out += static_cast<ptrdiff_t>(piece) * channels_;
    frames -= piece;
  }
}

void SoundDevice::renderChunk(int16_t* out, int frames) {
  const int samples = frames * channels_;
  std::fill_n(mix_.begin(), samples, 0);
  const int count = bufferCount_.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) buffers_[i]->mixInto(mix_.data(), channels_, frames);
  for (int i = 0; i < samples; ++i) out[i] = clipSample(mix_[i]);
  if (PlaybackListener* listener = listener_.load(std::memory_order_acquire)) {
    listener->played(out, frames, channels_);
  }
  if (PlaybackListener* listener = recordingListener_.load(std::memory_order_acquire)) {
    listener->played(out, frames, channels_);
  }
}

}  // namespace mixotron::platform
