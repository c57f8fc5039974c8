#include "mixer/output/set_recorder.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The set recorder alone: frames handed to it as a sound thread would, files read
// back through libsndfile.

namespace mixotron {
namespace {

namespace fs = std::filesystem;

// Stereo frames that no two neighbours share, loud enough to use the 16 bits.
std::vector<int16_t> numberedFrames(int frames, int seed = 0) {
  std::vector<int16_t> samples(2 * static_cast<size_t>(frames));
  uint32_t state = 12345u + static_cast<uint32_t>(seed);
  for (auto& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(state >> 16);
  }
  return samples;
}

// Hands `samples` over in 512-frame chunks, as the SDL sound thread does.
void captureInChunks(SetRecorder& recorder, const std::vector<int16_t>& samples,
                     int channels = 2) {
  const int frames = static_cast<int>(samples.size()) / channels;
  for (int at = 0; at < frames; at += 512) {
    recorder.capture(samples.data() + static_cast<ptrdiff_t>(at) * channels,
                     std::min(512, frames - at), channels);
  }
}

struct FileContents {
  bool opened = false;
  int channels = 0;
  int rate = 0;
  int format = 0;
  std::vector<int16_t> samples;
};

FileContents readSoundFile(const fs::path& path) {
  FileContents contents;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return contents;
  contents.opened = true;
  contents.channels = info.channels;
  contents.rate = info.samplerate;
  contents.format = info.format & SF_FORMAT_TYPEMASK;
  std::vector<int16_t> block(2 * 4096);
  for (;;) {
    const sf_count_t got = sf_readf_short(file, block.data(), 4096);
    if (got <= 0) break;
    contents.samples.insert(contents.samples.end(), block.begin(), block.begin() + 2 * got);
  }
  sf_close(file);
  return contents;
}

bool waitUntil(const std::function<bool()>& done, double seconds = 5.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class SetRecorderTest : public testing::IsolatedTest {
 protected:
  fs::path folder() const { return tempDir() / "Music" / "Mixotron"; }
};

struct FormatCase {
  const char* name;
  RecordingFormat format;
  const char* extension;
  int fileFormat;
  bool lossless;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class SetRecorderFormatTest : public SetRecorderTest,
                              public ::testing::WithParamInterface<FormatCase> {};

// Two seconds handed over in chunks come back from the file: bit for bit in the
// lossless formats, as a whole stereo 44100 Hz stream of the same length in MP3.
TEST_P(SetRecorderFormatTest, WhatWasCapturedIsWhatTheFileHolds) {
  const FormatCase& c = GetParam();
  SetRecorder recorder(c.format);
  ASSERT_TRUE(recorder.start(folder())) << recorder.lastFailure();
  EXPECT_TRUE(recorder.recording());
  const std::vector<int16_t> sent = numberedFrames(88200);
  captureInChunks(recorder, sent);
  EXPECT_DOUBLE_EQ(recorder.elapsedSeconds(), 2.0);
  recorder.stop();
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(recorder.lastFailure(), "");

  const fs::path file = recorder.file();
  EXPECT_EQ(file.parent_path(), folder());
  EXPECT_EQ(file.extension(), c.extension);
  EXPECT_EQ(file.filename().string().rfind("Set ", 0), 0u) << file;
  const FileContents read = readSoundFile(file);
  ASSERT_TRUE(read.opened);
  EXPECT_EQ(read.format, c.fileFormat);
  EXPECT_EQ(read.channels, 2);
  EXPECT_EQ(read.rate, 44100);
  if (c.lossless) {
    EXPECT_EQ(read.samples, sent);
  } else {
    // The encoder's delay and padding add at most a few frames of 1152.
    EXPECT_NEAR(static_cast<double>(read.samples.size()), static_cast<double>(sent.size()),
                2.0 * 3 * 1152);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SetRecorderFormatTest,
    ::testing::Values(FormatCase{"Flac", RecordingFormat::kFlac, ".flac", SF_FORMAT_FLAC, true},
                      FormatCase{"Wav", RecordingFormat::kWav, ".wav", SF_FORMAT_WAV, true},
                      FormatCase{"Mp3", RecordingFormat::kMp3, ".mp3", SF_FORMAT_MPEG, false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(RecordingFormatTest, SettingNumbersNameTheFormatsAndOthersAreFlac) {
  EXPECT_EQ(recordingFormatFromSetting(0), RecordingFormat::kFlac);
  EXPECT_EQ(recordingFormatFromSetting(1), RecordingFormat::kWav);
  EXPECT_EQ(recordingFormatFromSetting(2), RecordingFormat::kMp3);
  EXPECT_EQ(recordingFormatFromSetting(3), RecordingFormat::kFlac);
  EXPECT_EQ(recordingFormatFromSetting(0xFFFFFFFFu), RecordingFormat::kFlac);
}

// Four-channel chunks: the recorder keeps the master pair it is told, or sums two
// pairs (clipping at the 16-bit range) where a mixing table adds the decks.
TEST_F(SetRecorderTest, TapTakesTheMasterPairOrSumsBothPairs) {
  struct Case {
    SetRecorder::Tap tap;
    std::vector<int16_t> expected;
  };
  // One frame: front 100, -200; rear 30000, -30000.
  const std::vector<int16_t> frame = {100, -200, 30000, -30000};
  const Case cases[] = {
      {{0, -1}, {100, -200}},
      {{2, -1}, {30000, -30000}},
      {{0, 2}, {30100, -30200}},
  };
  const std::vector<int16_t> loud = {30000, -30000, 30000, -30000};
  for (const Case& c : cases) {
    SetRecorder recorder(RecordingFormat::kWav);
    recorder.setTap(c.tap);
    ASSERT_TRUE(recorder.start(folder()));
    std::vector<int16_t> chunk;
    for (int i = 0; i < 300; ++i) chunk.insert(chunk.end(), frame.begin(), frame.end());
    recorder.capture(chunk.data(), 300, 4);
    recorder.capture(loud.data(), 1, 4);
    recorder.stop();
    const FileContents read = readSoundFile(recorder.file());
    ASSERT_EQ(read.samples.size(), 602u);
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(read.samples[2 * i], c.expected[0]) << c.tap.firstPair << " " << c.tap.secondPair;
      ASSERT_EQ(read.samples[2 * i + 1], c.expected[1]);
    }
    const bool summed = c.tap.secondPair >= 0;
    EXPECT_EQ(read.samples[600], summed ? 32767 : 30000);
    EXPECT_EQ(read.samples[601], summed ? -32768 : -30000);
  }
}

// A disk that fills up mid-recording: the recording stops by itself and says why,
// and the file keeps a playable beginning of the set, its headers finished.
TEST_F(SetRecorderTest, FullDiskStopsTheRecordingAndKeepsAValidFile) {
  for (RecordingFormat format : {RecordingFormat::kWav, RecordingFormat::kFlac}) {
    SCOPED_TRACE(recordingExtension(format));
    SetRecorder recorder(format);
    recorder.setWriterFactory([] { return makeSoundFileWriter(300000); });
    ASSERT_TRUE(recorder.start(folder()));
    const std::vector<int16_t> sent = numberedFrames(3 * 44100, 7);
    captureInChunks(recorder, sent);  // 529 200 bytes of samples: more than fits
    ASSERT_TRUE(waitUntil([&] { return !recorder.recording(); }));
    recorder.stop();  // waits for the file to be closed
    EXPECT_NE(recorder.lastFailure().find("No space left on device"), std::string::npos)
        << recorder.lastFailure();
    EXPECT_NE(recorder.lastFailure().find(recorder.file().string()), std::string::npos);
    EXPECT_EQ(recorder.panelNote(), "REC STOPPED: No space left on device");

    EXPECT_LE(fs::file_size(recorder.file()), 300000u);
    const FileContents read = readSoundFile(recorder.file());
    ASSERT_TRUE(read.opened);
    ASSERT_GT(read.samples.size(), 2u * 44100 / 2);  // over half a second survived
    ASSERT_LT(read.samples.size(), sent.size());
    EXPECT_TRUE(std::equal(read.samples.begin(), read.samples.end(), sent.begin()));
  }
}

// A writer that takes nothing until released: the disk held up for seconds.
class HeldWriter : public RecordingWriter {
 public:
  explicit HeldWriter(std::atomic<bool>& release, std::vector<int16_t>& written)
      : release_(release), written_(written) {}
  bool open(const fs::path&, RecordingFormat) override { return true; }
  bool write(const int16_t* samples, int frames) override {
    while (!release_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    written_.insert(written_.end(), samples, samples + 2 * frames);
    return true;
  }
  void close() override {}
  std::string error() const override { return {}; }
  std::string reason() const override { return {}; }

 private:
  std::atomic<bool>& release_;
  std::vector<int16_t>& written_;
};

// The sound side never waits for the disk: once the ring is full, chunks are
// dropped whole; the recording goes on, and when it ends it says how much of the
// set was left out.
TEST_F(SetRecorderTest, SlowDiskDropsWholeChunksAndReportsThem) {
  std::atomic<bool> release{false};
  std::vector<int16_t> written;
  SetRecorder recorder(RecordingFormat::kWav);
  recorder.setWriterFactory([&] { return std::make_unique<HeldWriter>(release, written); });
  ASSERT_TRUE(recorder.start(folder()));
  // Six seconds against a four-second ring, while the writer takes nothing. The
  // writer may already hold one block it took before the disk stopped.
  const std::vector<int16_t> sent = numberedFrames(6 * 44100, 3);
  captureInChunks(recorder, sent);
  EXPECT_TRUE(recorder.recording());
  release = true;
  recorder.stop();
  EXPECT_DOUBLE_EQ(recorder.elapsedSeconds(), 6.0);
  const size_t kept = written.size() / 2;
  EXPECT_GE(kept, static_cast<size_t>(SetRecorder::kRingFrames) - 512);
  EXPECT_LT(kept, sent.size() / 2);
  EXPECT_EQ(kept % 512, 0u);  // whole chunks only
  // What was kept is the set's beginning, without a gap.
  EXPECT_TRUE(std::equal(written.begin(), written.end(), sent.begin()));
  EXPECT_NE(recorder.lastFailure().find("s of the set were left out"), std::string::npos)
      << recorder.lastFailure();
  EXPECT_EQ(recorder.panelNote().rfind("REC: ", 0), 0u) << recorder.panelNote();
}

TEST_F(SetRecorderTest, RecordingThatCannotStartSaysWhy) {
  // A file stands where the folder should be made.
  writeBytes(tempDir() / "Music", "not a folder");
  SetRecorder blocked(RecordingFormat::kFlac);
  EXPECT_FALSE(blocked.start(folder()));
  EXPECT_FALSE(blocked.recording());
  EXPECT_NE(blocked.lastFailure().find("Recording could not start"), std::string::npos);
  EXPECT_NE(blocked.lastFailure().find(folder().string()), std::string::npos);

  SetRecorder unavailable(RecordingFormat::kFlac, "Two cards.");
  EXPECT_FALSE(unavailable.start(tempDir()));
  EXPECT_EQ(unavailable.lastFailure(), "Two cards.");
  EXPECT_EQ(unavailable.panelNote(), "NO RECORDING HERE");
  EXPECT_FALSE(unavailable.recording());
}

// Starting twice keeps the one recording; a second recording in the same second
// gets a file of its own rather than replacing the first.
TEST_F(SetRecorderTest, EachRecordingGetsItsOwnFile) {
  SetRecorder recorder(RecordingFormat::kWav);
  ASSERT_TRUE(recorder.start(folder()));
  const fs::path first = recorder.file();
  EXPECT_TRUE(recorder.start(folder()));
  EXPECT_EQ(recorder.file(), first);
  const std::vector<int16_t> sent = numberedFrames(1000);
  captureInChunks(recorder, sent);
  recorder.stop();
  ASSERT_TRUE(recorder.start(folder()));
  recorder.stop();
  EXPECT_NE(recorder.file(), first);
  EXPECT_EQ(readSoundFile(first).samples, sent);
  EXPECT_TRUE(readSoundFile(recorder.file()).samples.empty());
  // Frames that come while no recording runs go nowhere.
  captureInChunks(recorder, sent);
  EXPECT_EQ(recorder.elapsedSeconds(), 0.0);
}

TEST(SetRecorderFolderTest, MusicFolderIsXdgAnswerElseHomeMusic) {
  struct Case {
    std::string answer;
    fs::path expected;
  };
  const fs::path home = "/home/dj";
  const Case cases[] = {
      {"/home/dj/Musik", "/home/dj/Musik"},
      {"/mnt/music", "/mnt/music"},
      {"", "/home/dj/Music"},           // xdg-user-dir missing or failing
      {"/home/dj", "/home/dj/Music"},   // no music folder set: it answers the home
      {"/home/dj/", "/home/dj/Music"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetRecorder::musicFolderFrom(c.answer, home), c.expected) << c.answer;
  }
}

// The real question to xdg-user-dir, through a stand-in on the PATH; without one,
// the home's Music folder.
TEST_F(SetRecorderTest, DefaultFolderAsksXdgUserDir) {
  const char* savedPath = std::getenv("PATH");
  const std::string oldPath = savedPath ? savedPath : "";
  const fs::path bin = tempDir() / "bin";
  fs::create_directories(bin);
  {
    std::ofstream script(bin / "xdg-user-dir");
    script << "#!/bin/sh\n[ \"$1\" = MUSIC ] && echo " << (tempDir() / "Tunes").string() << "\n";
  }
  fs::permissions(bin / "xdg-user-dir", fs::perms::owner_all);
  setenv("PATH", bin.c_str(), 1);
  const fs::path asked = SetRecorder::defaultFolder();
  setenv("PATH", (tempDir() / "empty").c_str(), 1);
  const fs::path fallback = SetRecorder::defaultFolder();
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(asked, tempDir() / "Tunes" / "Mixotron");
  EXPECT_EQ(fallback, tempDir() / "Music" / "Mixotron");
}

}  // namespace
}  // namespace mixotron
