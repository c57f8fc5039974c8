#include "mixer/output/audio_engine.h"

#include "mixer/output/sound_failure_messages.h"
#include "mixer/output/stereo_buffer_output.h"
#include "mixer/output/surround_pair_output.h"
#include "mixer/output/surround_quad_output.h"
#include "mixer/output/twin_card_output.h"
#include "mixer/output/wave_out_device_output.h"
#include "mixer/output/wave_out_share_output.h"
#include "platform/pcm_device.h"

#include <atomic>
#include <new>

namespace mixotron {

namespace {

enum Configuration {
  kSurroundHeadphones = 1,
  kSurroundMixTable = 2,
  kDirectTwoCards = 3,
  kDirectOneCard = 4,
  kTwoCardsHeadphones = 5,
  kTwoCardsMixTable = 6,
  kOneCard = 7,
};

std::string_view messageFor(platform::SoundDevice::OpenError error) {
  switch (error) {
    case platform::SoundDevice::OpenError::kOutOfMemory:
      return kSoundDriverOutOfMemoryMessage;
    case platform::SoundDevice::OpenError::kInUse:
      return kSoundCardInUseMessage;
    case platform::SoundDevice::OpenError::kTooFewChannels:
      return kNotA3DCardMessage;
    default:
      return kSoundDriverErrorMessage;
  }
}

std::atomic<bool> oneCardTwiceAllowed{false};

}  // namespace

void AudioEngine::allowOneCardTwiceForTests(bool allowed) {
  oneCardTwiceAllowed.store(allowed, std::memory_order_relaxed);
}

int AudioEngine::configurationFor(const Settings& settings) {
  if (settings.use3DCard) return settings.headphoneOutput ? kSurroundHeadphones : kSurroundMixTable;
  if (settings.useWaveOut) return settings.useTwoCards ? kDirectTwoCards : kDirectOneCard;
  if (settings.useTwoCards) {
    return settings.headphoneOutput ? kTwoCardsHeadphones : kTwoCardsMixTable;
  }
  return kOneCard;
}

AudioEngine::AudioEngine(const Settings& settings, DeckHost& host, TrackInfoCache* cache,
                         std::string& fatalMessage)
    : settings_(settings),
      fatalMessage_(fatalMessage),
      configuration_(configurationFor(settings)),
      recorder_(std::make_unique<SetRecorder>(
          recordingFormatFromSetting(settings.recordingFormat),
          configuration_ == kDirectTwoCards || configuration_ == kTwoCardsMixTable
              ? std::string(kSetNotRecordableMessage)
              : std::string())) {
  openDevices();
  if (failed()) return;
  attachRecorder();
  createOutputs();
  if (failed()) return;
  if (configuration_ == kDirectOneCard) sharedWaveOut_->start();
  createDecks(host, cache);
  startOutputs();
  if (failed()) return;
  startEngineThread();
}

AudioEngine::~AudioEngine() {
  engineThread_.stop();
  loader_.stop();
  decks[0].reset();
  decks[1].reset();
  outputs_[0].reset();
  outputs_[1].reset();
  firstDevice_.reset();
  secondDevice_.reset();
  sharedWaveOut_.reset();
  recorder_->stop();
}

std::unique_ptr<platform::SoundDevice> AudioEngine::openDirectSound(
    const std::optional<SoundDeviceId>& id) {
  const int channels = settings_.use3DCard ? 4 : 2;
  platform::SoundDevice::OpenError error = platform::SoundDevice::OpenError::kNone;
  std::unique_ptr<platform::SoundDevice> device = platform::SoundDevice::open(id, channels, error);
  if (!device) fatalMessage_ = messageFor(error);
  return device;
}

void AudioEngine::openDevices() {
  switch (configuration_) {
    case kSurroundHeadphones:
    case kSurroundMixTable:
    case kOneCard:
      firstDevice_ = openDirectSound(settings_.soundCardGuid);
      break;
    case kTwoCardsHeadphones:
    case kTwoCardsMixTable:
      firstDevice_ = openDirectSound(settings_.soundCard1Guid);
      if (failed()) return;
      secondDevice_ = openDirectSound(settings_.soundCard2Guid);
      if (failed()) return;
      // No identifier twice means the default device twice; equal identifiers are
      // cards of the same name, which the sound server cannot tell apart. Either
      // way the second output would land on the first card.
      if (settings_.soundCard1Guid == settings_.soundCard2Guid &&
          !oneCardTwiceAllowed.load(std::memory_order_relaxed)) {
        fatalMessage_ = kSameCardTwiceMessage;
      }
      break;
    case kDirectOneCard:
      sharedWaveOut_.reset(new (std::nothrow) SharedWaveOut(
          platform::PcmDevice::open(platform::PcmDevice::kDefaultDeviceName), fatalMessage_));
      if (!sharedWaveOut_ && !failed()) fatalMessage_ = kNotEnoughMemoryMessage;
      break;
    default:  // the direct two-card outputs open their own cards
      break;
  }
}

// The recorder listens to the device that plays what the audience hears. With a
// 3D card and a mixing table both pairs are summed, as the table would at equal
// levels; two cards under a mixing table are not recorded (two clocks).
void AudioEngine::attachRecorder() {
  const int masterPair = settings_.swap3DOutput ? platform::SoundDevice::kFrontLeft
                                                : platform::SoundDevice::kRearLeft;
  switch (configuration_) {
    case kSurroundHeadphones:
      recorder_->setTap({masterPair, -1});
      break;
    case kSurroundMixTable:
      recorder_->setTap({platform::SoundDevice::kFrontLeft, platform::SoundDevice::kRearLeft});
      break;
    case kDirectOneCard:
      if (sharedWaveOut_->device()) sharedWaveOut_->device()->setPlaybackListener(recorder_.get());
      return;
    case kDirectTwoCards:
    case kTwoCardsMixTable:
      return;
    default:
      break;
  }
  firstDevice_->setRecordingListener(recorder_.get());
}

template <typename Output, typename... Args>
bool AudioEngine::createOutput(int deck, Args&&... args) {
  outputs_[deck].reset(new (std::nothrow) Output(std::forward<Args>(args)..., fatalMessage_));
  if (!outputs_[deck] && !failed()) fatalMessage_ = kNotEnoughMemoryMessage;
  if (outputs_[deck]) outputs_[deck]->setInterpolated(settings_.interpolatedPitch);
  return !failed();
}

// Deck 0's output, then deck 1's; a failure of the first ends it there.
void AudioEngine::createOutputs() {
  using platform::PcmDevice;
  const int depth = settings_.swap3DOutput ? +1 : -1;
  switch (configuration_) {
    case kSurroundHeadphones:
      if (createOutput<SurroundQuadOutput>(0, *firstDevice_, depth)) {
        createOutput<SurroundQuadOutput>(1, *firstDevice_, depth);
      }
      break;
    case kSurroundMixTable:
      if (createOutput<SurroundPairOutput>(0, *firstDevice_, depth)) {
        createOutput<SurroundPairOutput>(1, *firstDevice_, -depth);
      }
      break;
    case kDirectTwoCards:
      if (createOutput<WaveOutDeviceOutput>(0, PcmDevice::open(PcmDevice::cardDeviceName(0)))) {
        createOutput<WaveOutDeviceOutput>(1, PcmDevice::open(PcmDevice::cardDeviceName(1)));
      }
      break;
    case kDirectOneCard:
      if (createOutput<WaveOutShareOutput>(0, *sharedWaveOut_, 0)) {
        createOutput<WaveOutShareOutput>(1, *sharedWaveOut_, 1);
      }
      break;
    case kTwoCardsHeadphones:
      if (createOutput<TwinCardOutput>(0, *firstDevice_, *secondDevice_)) {
        createOutput<TwinCardOutput>(1, *firstDevice_, *secondDevice_);
      }
      break;
    case kTwoCardsMixTable:
      if (createOutput<StereoBufferOutput>(0, *firstDevice_)) {
        createOutput<StereoBufferOutput>(1, *secondDevice_);
      }
      break;
    default:
      if (createOutput<StereoBufferOutput>(0, *firstDevice_)) {
        createOutput<StereoBufferOutput>(1, *firstDevice_);
      }
      break;
  }
}

void AudioEngine::createDecks(DeckHost& host, TrackInfoCache* cache) {
  for (int i = 0; i < 2; ++i) {
    decks[i] = std::make_unique<Deck>(std::move(outputs_[i]), i, host, cache);
  }
  decks[0]->setOtherDeck(decks[1].get());
  decks[1]->setOtherDeck(decks[0].get());
}

void AudioEngine::startOutputs() {
  for (auto& deck : decks) {
    deck->soundOutput().start();
    if (failed()) return;
  }
}

void AudioEngine::startEngineThread() {
  loader_.attach(*decks[0], *decks[1]);
  if (!loader_.start()) {
    fatalMessage_ = kNoEngineThreadMessage;
    return;
  }
  // The thread asks for real-time scheduling itself and keeps normal priority,
  // silently, where the system refuses it.
  if (!engineThread_.start(*decks[0], *decks[1])) fatalMessage_ = kNoEngineThreadMessage;
}

}  // namespace mixotron
