#include "mixer/deck/engine_thread.h"
#include "mixer/output/audio_engine.h"
#include "mixer/output/stereo_buffer_output.h"
#include "mixer/output/twin_card_output.h"
#include "platform/pcm_device.h"
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/sound/headless_sound.h"
#include "tests/support/file_size_limit.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A sound device that dies while the decks play: unplugged, its sound server gone,
// its driver failing every write. The mixer must go on: no crash, no engine or
// user-interface thread stuck on the device, a prompt shutdown, and a deck on the
// dead device that stops and tells the DJ why instead of freezing silently.
//
// Faults are real ones: SDL's disk driver and ALSA's file plugin write what they
// play to files, and a file size limit makes those writes fail mid-play, as a
// sound server's or a driver's do when the device goes (SDL then reports the device
// removed, ALSA returns -EIO). The ALSA errors a file cannot give (-ENODEV, -EBADFD,
// endless underruns) come through the device's replaceable write call.

namespace mixotron {
namespace {

using Clock = std::chrono::steady_clock;
using platform::PcmDevice;
using platform::SoundDevice;
using testing::fixturePath;
using testing::RecordingHost;
using testing::waitFor;

// Tearing a whole sound set-up down waits for a chunk or a period of each device,
// never for a dead device to come back.
constexpr double kTeardownBound = 1.0;
// A dead device reaches the deck's time box in well under this.
constexpr double kNoticeBound = 2.0;
// The tone is 4.5 s long: a position moves by about 0.22 a second.
constexpr float kPositionPerSecond = 1.0f / 4.5f;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Action>
double secondsTaken(Action action) {
  const Clock::time_point start = Clock::now();
  action();
  return secondsSince(start);
}

// The device playing into `capture` fails soon after this: writes that would grow
// the file a little further are refused, as a full sink or a gone device refuses them.
std::unique_ptr<testing::FileSizeLimit> failWritesInto(const std::filesystem::path& capture) {
  return std::make_unique<testing::FileSizeLimit>(std::filesystem::file_size(capture) + 8192);
}

// Both decks get the stereo tone, queue a second of it and play until they are heard.
void loadAndPlay(const std::array<Deck*, 2>& decks) {
  for (Deck* deck : decks) deck->requestLoad(fixturePath("tone_stereo_44k.mp3").string());
  ASSERT_TRUE(waitFor([&] {
    for (Deck* deck : decks) {
      if (deck->duration.load() != 4 || deck->queued.load() < 44100) return false;
    }
    return true;
  }));
  for (Deck* deck : decks) deck->play();
  ASSERT_TRUE(waitFor([&] {
    for (Deck* deck : decks) {
      if (deck->position.load() < 0.1f * kPositionPerSecond) return false;
    }
    return true;
  }));
}

// Every deck on a lost device stops where it was heard last and shows the notice;
// every other deck plays on, without a notice.
void expectLostDecksStopped(const std::array<Deck*, 2>& decks, const RecordingHost& host,
                            const std::array<bool, 2>& lost) {
  const bool noticed = waitFor(
      [&] {
        for (int i = 0; i < 2; ++i) {
          if (lost[i] && (decks[i]->playing.load() != 0 ||
                          host.notices[i].load() != NOTICE_SOUND_LOST)) {
            return false;
          }
        }
        return true;
      },
      kNoticeBound);
  for (int i = 0; i < 2; ++i) {
    if (lost[i]) {
      EXPECT_EQ(decks[i]->playing.load(), 0) << "deck " << i;
      EXPECT_EQ(host.notices[i].load(), NOTICE_SOUND_LOST) << "deck " << i;
    }
  }
  if (!noticed) return;
  std::array<float, 2> before{};
  for (int i = 0; i < 2; ++i) before[i] = decks[i]->position.load();
  testing::sleepSeconds(0.3);
  for (int i = 0; i < 2; ++i) {
    const float moved = decks[i]->position.load() - before[i];
    if (lost[i]) {
      EXPECT_EQ(moved, 0.0f) << "deck " << i;
    } else {
      EXPECT_EQ(decks[i]->playing.load(), 1) << "deck " << i;
      EXPECT_EQ(host.notices[i].load(), NOTICE_NONE) << "deck " << i;
      EXPECT_GT(moved, 0.2f * kPositionPerSecond) << "deck " << i;
    }
  }
}

// The engine still serves a deck whose device is lost: a play request is taken and
// refused (the deck would only freeze again), a load is carried out, and the
// notice stays, since the deck still cannot be heard.
void expectLostDeckStillServed(Deck& deck, const RecordingHost& host) {
  deck.play();
  bool startedPlaying = false;
  EXPECT_TRUE(waitFor([&] {
    startedPlaying = startedPlaying || deck.playing.load() != 0;
    return deck.transportRequest.load() == 0;
  }));
  EXPECT_FALSE(startedPlaying);
  deck.requestLoad(fixturePath("tone_mono_44k.mp3").string());
  EXPECT_TRUE(waitFor([&] {
    return !deck.loadPending() && deck.duration.load() == 3 &&
           host.notices[deck.index].load() == NOTICE_SOUND_LOST;
  }));
  EXPECT_EQ(deck.playing.load(), 0);
}

// ---- The whole set-up: AudioEngine in the configurations a fault can hit ----

enum class Fault {
  kSdlDevice,      // every SDL device (they all write the one SDL file)
  kSystemDevice,   // ALSA's `default`, which both decks share
  kFirstCard,      // ALSA's plughw:0 alone; plughw:1 plays on
};

struct EngineFaultCase {
  const char* name;
  bool useWaveOut;
  bool useTwoCards;
  bool use3DCard;
  Fault fault;
  std::array<bool, 2> lost;  // which decks are on the failing device
};

void PrintTo(const EngineFaultCase& c, std::ostream* out) { *out << c.name; }

const EngineFaultCase kEngineFaultCases[] = {
    {"OneCard", false, false, false, Fault::kSdlDevice, {true, true}},
    {"TwoCardsHeadphones", false, true, false, Fault::kSdlDevice, {true, true}},
    {"SurroundHeadphones", false, false, true, Fault::kSdlDevice, {true, true}},
    {"DirectOneCard", true, false, false, Fault::kSystemDevice, {true, true}},
    {"DirectTwoCards", true, true, false, Fault::kFirstCard, {true, false}},
};

class EngineDeviceFaultTest : public testing::HeadlessSoundTest,
                              public ::testing::WithParamInterface<EngineFaultCase> {
 protected:
  // The disk driver's one device stands in for both cards of the two-card set-ups.
  void SetUp() override {
    HeadlessSoundTest::SetUp();
    AudioEngine::allowOneCardTwiceForTests(true);
  }
  void TearDown() override {
    AudioEngine::allowOneCardTwiceForTests(false);
    HeadlessSoundTest::TearDown();
  }

  Settings settingsFor(const EngineFaultCase& c) {
    Settings settings;
    settings.useWaveOut = c.useWaveOut;
    settings.useTwoCards = c.useTwoCards;
    settings.use3DCard = c.use3DCard;
    settings.headphoneOutput = c.useTwoCards || c.use3DCard;
    host_.waveOut = c.useWaveOut;
    return settings;
  }

  std::filesystem::path failingCapture(Fault fault) const {
    switch (fault) {
      case Fault::kSdlDevice:
        return tempDir() / "sdl.raw";
      case Fault::kSystemDevice:
        return defaultCapture();
      default:
        return cardCapture(0);
    }
  }

  RecordingHost host_;
};

TEST_P(EngineDeviceFaultTest, DecksOnADeadDeviceStopAndSayWhyWhileTheRestPlaysOn) {
  const EngineFaultCase& c = GetParam();
  // The healthy card plays into nothing that a file size limit could touch.
  std::filesystem::create_symlink("/dev/null", cardCapture(1));
  std::string fatal;
  auto engine = std::make_unique<AudioEngine>(settingsFor(c), host_, nullptr, fatal);
  ASSERT_EQ(fatal, "");
  const std::array<Deck*, 2> decks = {engine->decks[0].get(), engine->decks[1].get()};
  loadAndPlay(decks);
  if (HasFatalFailure()) return;

  {
    auto limit = failWritesInto(failingCapture(c.fault));
    expectLostDecksStopped(decks, host_, c.lost);
  }
  EXPECT_TRUE(engine->engineRunning());
  expectLostDeckStillServed(*decks[0], host_);
  EXPECT_LT(secondsTaken([&] { engine.reset(); }), kTeardownBound);
}

INSTANTIATE_TEST_SUITE_P(Configurations, EngineDeviceFaultTest,
                         ::testing::ValuesIn(kEngineFaultCases),
                         [](const ::testing::TestParamInfo<EngineFaultCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Two SDL cards, one of them removed ----

// The two-card set-ups wired by hand: SDL's disk driver writes every device it
// opens to the file named when it opens, so only here can one card fail alone.
class TwoSdlCardsTest : public testing::HeadlessSoundTest {
 protected:
  // Card 1 plays into a file that can be made to fail, card 2 into /dev/null.
  void openCards() {
    SoundDevice::OpenError error = SoundDevice::OpenError::kNone;
    setenv("SDL_DISKAUDIOFILE", cardOneCapture().c_str(), 1);
    cards_[0] = SoundDevice::open(std::nullopt, 2, error);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    cards_[1] = SoundDevice::open(std::nullopt, 2, error);
    ASSERT_TRUE(cards_[0] && cards_[1]);
  }

  void makeDecks(std::unique_ptr<SoundOutput> first, std::unique_ptr<SoundOutput> second) {
    ASSERT_EQ(fatal_, "");
    decks_[0] = std::make_unique<Deck>(std::move(first), 0, host_, nullptr);
    decks_[1] = std::make_unique<Deck>(std::move(second), 1, host_, nullptr);
    decks_[0]->setOtherDeck(decks_[1].get());
    decks_[1]->setOtherDeck(decks_[0].get());
    for (auto& deck : decks_) ASSERT_TRUE(deck->soundOutput().start());
    ASSERT_TRUE(engine_.start(*decks_[0], *decks_[1]));
  }

  std::array<Deck*, 2> decks() const { return {decks_[0].get(), decks_[1].get()}; }
  std::filesystem::path cardOneCapture() const { return tempDir() / "card1.raw"; }

  // In the order the audio engine tears down.
  void tearDown() {
    engine_.stop();
    for (auto& deck : decks_) deck.reset();
    for (auto& card : cards_) card.reset();
  }

  // Declared before the cards, so it outlives their sound threads.
  testing::CaptureListener cardTwoHeard_;
  std::array<std::unique_ptr<SoundDevice>, 2> cards_;
  std::string fatal_;
  RecordingHost host_;
  std::array<std::unique_ptr<Deck>, 2> decks_;
  EngineThread engine_;
};

// Two cards with a mixing table: deck 0 on card 1, deck 1 on card 2.
TEST_F(TwoSdlCardsTest, RemovedCardStopsItsDeckAndTheOtherCardPlaysOn) {
  openCards();
  if (HasFatalFailure()) return;
  makeDecks(std::make_unique<StereoBufferOutput>(*cards_[0], fatal_),
            std::make_unique<StereoBufferOutput>(*cards_[1], fatal_));
  if (HasFatalFailure()) return;
  cards_[1]->setPlaybackListener(&cardTwoHeard_);
  loadAndPlay(decks());
  if (HasFatalFailure()) return;

  {
    auto limit = failWritesInto(cardOneCapture());
    ASSERT_TRUE(waitFor([&] { return cards_[0]->lost(); }, kNoticeBound));
  }
  EXPECT_FALSE(cards_[1]->lost());
  cardTwoHeard_.record();
  expectLostDecksStopped(decks(), host_, {true, false});
  cardTwoHeard_.stop();
  // Card 2 still plays deck 1's tone.
  const std::vector<int16_t> samples = cardTwoHeard_.samples();
  ASSERT_GT(cardTwoHeard_.frames(), 4410);
  EXPECT_GT(testing::toneAmplitude(samples, cardTwoHeard_.channels(), 0, 0, 4410, 440.0), 1000.0);
  EXPECT_LT(secondsTaken([&] { tearDown(); }), kTeardownBound);
}

// Two cards with headphones: the deck is counted on card 1, its master; losing
// card 2 loses only what the DJ cues, and the decks play on.
TEST_F(TwoSdlCardsTest, RemovedHeadphoneCardLeavesTheDecksPlaying) {
  openCards();
  if (HasFatalFailure()) return;
  // Card 2 is the one that fails here: the master card plays into /dev/null.
  std::swap(cards_[0], cards_[1]);
  makeDecks(std::make_unique<TwinCardOutput>(*cards_[0], *cards_[1], fatal_),
            std::make_unique<TwinCardOutput>(*cards_[0], *cards_[1], fatal_));
  if (HasFatalFailure()) return;
  loadAndPlay(decks());
  if (HasFatalFailure()) return;

  {
    auto limit = failWritesInto(cardOneCapture());
    ASSERT_TRUE(waitFor([&] { return cards_[1]->lost(); }, kNoticeBound));
  }
  expectLostDecksStopped(decks(), host_, {false, false});
  EXPECT_LT(secondsTaken([&] { tearDown(); }), kTeardownBound);
}

// ---- One ALSA card whose writes fail ----

// What faultyWrite does: it passes writes through until armed, then fails
// `failuresLeft` of them (all, when -1) with `error`.
struct InjectedWriteFault {
  std::atomic<bool> armed{false};
  std::atomic<long> error{0};
  std::atomic<int> failuresLeft{0};
  std::atomic<int> calls{0};  // writes failed so far
};

InjectedWriteFault injected;

// Stands in for snd_pcm_writei; only the one card's feeder thread calls it.
long faultyWrite(snd_pcm_t* pcm, const void* frames, unsigned long count) {
  const int left = injected.failuresLeft.load();
  if (!injected.armed.load() || left == 0) return snd_pcm_writei(pcm, frames, count);
  if (left > 0) injected.failuresLeft.store(left - 1);
  injected.calls.fetch_add(1);
  return injected.error.load();
}

struct WriteFaultCase {
  const char* name;
  long error;
  int failures;  // -1: every write from then on
  bool deviceFails;
};

void PrintTo(const WriteFaultCase& c, std::ostream* out) { *out << c.name; }

const WriteFaultCase kWriteFaultCases[] = {
    // The card is unplugged.
    {"NoDevice", -ENODEV, -1, true},
    // The driver fails every transfer.
    {"InputOutputError", -EIO, -1, true},
    // The stream is in a state where it takes nothing.
    {"BadState", -EBADFD, -1, true},
    // Recovery from an underrun succeeds, yet every write underruns again.
    {"EndlessUnderrun", -EPIPE, -1, true},
    // The card says it has room, then takes nothing.
    {"NeverTakesAudio", -EAGAIN, -1, true},
    // A held-up feeder, and a driver hiccup: the card plays on.
    {"OneUnderrun", -EPIPE, 1, false},
    {"BriefDriverHiccup", -EIO, 3, false},
};

class PcmWriteFaultTest : public testing::HeadlessSoundTest,
                          public ::testing::WithParamInterface<WriteFaultCase> {
 protected:
  void SetUp() override {
    HeadlessSoundTest::SetUp();
    injected.armed = false;
    injected.calls = 0;
    PcmDevice::replaceWriteCall(&faultyWrite);
  }
  void TearDown() override {
    PcmDevice::replaceWriteCall(nullptr);
    HeadlessSoundTest::TearDown();
  }
};

TEST_P(PcmWriteFaultTest, FailingWritesEndInAFailedDeviceOnlyWhenTheyPersist) {
  const WriteFaultCase& c = GetParam();
  std::vector<int16_t> ring(2 * 44100, 100);
  auto device = PcmDevice::open(PcmDevice::cardDeviceName(0));
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->prepare(ring.data(), 44100));
  device->start();
  ASSERT_TRUE(waitFor([&] { return device->playedFrames() > 4410; }));

  injected.error = c.error;
  injected.failuresLeft = c.failures;
  injected.armed = true;
  if (c.deviceFails) {
    ASSERT_TRUE(waitFor([&] { return device->failed(); }, kNoticeBound));
    // The feeder gave up after a bounded number of tries, and has left the card
    // alone since: it neither spins on it nor moves the clock.
    const int calls = injected.calls.load();
    const uint64_t played = device->playedFrames();
    testing::sleepSeconds(0.2);
    EXPECT_EQ(injected.calls.load(), calls);
    EXPECT_LE(calls, 200);
    EXPECT_EQ(device->playedFrames(), played);
  } else {
    ASSERT_TRUE(waitFor([&] { return injected.failuresLeft.load() == 0; }));
    const uint64_t played = device->playedFrames();
    testing::sleepSeconds(0.2);
    EXPECT_FALSE(device->failed());
    EXPECT_GT(device->playedFrames(), played + 4410);
  }
  EXPECT_LT(secondsTaken([&] { device.reset(); }), kTeardownBound / 2);
}

INSTANTIATE_TEST_SUITE_P(Errors, PcmWriteFaultTest, ::testing::ValuesIn(kWriteFaultCases),
                         [](const ::testing::TestParamInfo<WriteFaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace mixotron
