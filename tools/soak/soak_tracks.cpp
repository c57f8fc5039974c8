/*
 * Fills a folder with the soak playlist, where each numbered entry is either a copy of a fixture
 * or a damaged file written here. The pattern is fixed, so the same count and spacing give the
 * same folder on every run. buildSoakFolder walks the entry numbers in order and takes good
 * fixtures and damaged kinds from two separate cycles. It hands each damaged entry to makeDamaged,
 * which builds the bytes from the helpers above it.
 */
#include "tools/soak/soak_tracks.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace mixotron::soak {

namespace {

namespace fs = std::filesystem;

// The fixtures that are real music, from 3.5 s tones to 40 s beat sets, in the
// order the playlist cycles through them: tempos and sample rates change at every
// transition.
constexpr const char* kGoodFixtures[] = {
    "set_120bpm.mp3",      "beat_126bpm.mp3",  "tone_stereo_44k.mp3", "set_124bpm.mp3",
    "vbr_stereo.mp3",      "beat_120bpm.mp3",  "tone_48k.mp3",        "set_126bpm.mp3",
    "tone_mono_44k.mp3",   "vbr_no_header.mp3", "tone_32k.mp3",       "tone_22k_mpeg2.mp3",
    "tone_11k_mpeg25.mp3",
};

// Order in which damaged entries take their kind; after the seventh damaged entry the cycle starts
// again with a truncated MP3.
constexpr EntryKind kDamagedCycle[] = {
    EntryKind::TruncatedMp3, EntryKind::TextFile,    EntryKind::RandomBytes, EntryKind::EmptyFile,
    EntryKind::MissingPath,  EntryKind::WaveFile,    EntryKind::HeaderOnly,
};

// The first part of beat_120bpm.mp3: its LAME header still announces all 24 s.
constexpr double kTruncatedShare = 0.45;
// kindName's label for HeaderOnly states this byte count, so the two change together.
constexpr size_t kHeaderOnlyBytes = 300;
constexpr size_t kRandomBytes = 96 * 1024;
// As long as a real recording, so that a deck reading it shows what it costs.
constexpr int kWaveSeconds = 10;

// A path that cannot be opened yields an empty vector rather than an error.
std::vector<char> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Truncates any earlier file; an empty vector still creates a zero-byte file, which EmptyFile
// relies on, and the result is the stream state after the write.
bool writeWhole(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Noise that is the same at every run, so a failure repeats.
std::vector<char> randomBytes(size_t count, uint32_t seed) {
  std::vector<char> bytes(count);
  // A xorshift state of zero stays zero forever, so forcing the low bit keeps the sequence moving
  // for any seed, including 0.
  uint32_t state = seed | 1u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void putLittleEndian(std::vector<char>& bytes, uint32_t value, int size) {
  // Lowest byte first: 0x12345678 with size 4 appends 78 56 34 12.
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putText(std::vector<char>& bytes, const char* text) {
  while (*text) bytes.push_back(*text++);
}

// A valid 16-bit stereo 44.1 kHz WAV of a 440 Hz tone.
std::vector<char> waveFile(int seconds) {
  const uint32_t frames = 44100u * static_cast<uint32_t>(seconds);
  // Four bytes per frame, two channels of 16 bits: 10 s gives 441000 frames and 1764000 data
  // bytes.
  const uint32_t dataBytes = frames * 4;
  std::vector<char> bytes;
  putText(bytes, "RIFF");
  // The RIFF size counts everything after this field: the 36 header bytes still to come plus the
  // samples.
  putLittleEndian(bytes, 36 + dataBytes, 4);
  putText(bytes, "WAVEfmt ");
  putLittleEndian(bytes, 16, 4);
  putLittleEndian(bytes, 1, 2);  // PCM
  putLittleEndian(bytes, 2, 2);
  putLittleEndian(bytes, 44100, 4);
  // Byte rate and block align follow from stereo 16-bit, 4 bytes per frame.
  putLittleEndian(bytes, 44100 * 4, 4);
  putLittleEndian(bytes, 4, 2);
  putLittleEndian(bytes, 16, 2);
  putText(bytes, "data");
  putLittleEndian(bytes, dataBytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // Amplitude 8000 of the 32767 range; the same sample goes to the left and the right channel.
    const auto sample = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    putLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
    putLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
  }
  return bytes;
}

std::vector<char> firstBytes(const fs::path& path, size_t count) {
  std::vector<char> bytes = readWhole(path);
  if (bytes.size() > count) bytes.resize(count);
  return bytes;
}

// "Soak 017 - beat_120bpm.mp3": the artist carries the number, so every entry is
// a different track for the history.
std::string entryName(size_t number, const std::string& what) {
  char prefix[32];
  // Numbers pad to three digits; past 999 they grow wider, so names stay distinct.
  std::snprintf(prefix, sizeof prefix, "Soak %03zu - ", number);
  return prefix + what;
}

// Writes one damaged entry; false when the file could not be written.
bool makeDamaged(const fs::path& fixtures, const fs::path& target, EntryKind kind, size_t number) {
  switch (kind) {
    case EntryKind::TruncatedMp3: {
      const fs::path source = fixtures / "beat_120bpm.mp3";
      // Keeps a share of the fixture's size: a 400000-byte file leaves its first 180000 bytes.
      const auto size = static_cast<size_t>(static_cast<double>(fs::file_size(source)) * kTruncatedShare);
      return writeWhole(target, firstBytes(source, size));
    }
    case EntryKind::HeaderOnly:
      return writeWhole(target, firstBytes(fixtures / "tone_stereo_44k.mp3", kHeaderOnlyBytes));
    case EntryKind::TextFile: {
      std::vector<char> text;
      putText(text, "This is not music, only a note someone saved with the wrong name.\n");
      return writeWhole(target, text);
    }
    case EntryKind::RandomBytes:
      // Seeded from the entry number, so each random entry holds different noise while the same
      // entry repeats across runs.
      return writeWhole(target, randomBytes(kRandomBytes, static_cast<uint32_t>(number * 2654435761u)));
    case EntryKind::EmptyFile:
      return writeWhole(target, {});
    case EntryKind::WaveFile:
      return writeWhole(target, waveFile(kWaveSeconds));
    // A missing path gets no file at all, and Track never reaches here; both count as success.
    case EntryKind::MissingPath:
    case EntryKind::Track:
      break;
  }
  return true;  // nothing to write
}

}  // namespace

std::string_view kindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Track: return "good MP3";
    case EntryKind::TruncatedMp3: return "truncated MP3";
    case EntryKind::HeaderOnly: return "first 300 bytes of an MP3";
    case EntryKind::TextFile: return "text named .mp3";
    case EntryKind::RandomBytes: return "random bytes";
    case EntryKind::EmptyFile: return "empty file";
    case EntryKind::MissingPath: return "missing path";
    case EntryKind::WaveFile: return "WAV named .mp3";
  }
  return "?";
}

bool isDamaged(EntryKind kind) { return kind != EntryKind::Track; }

std::vector<SoakEntry> buildSoakFolder(const fs::path& fixtures, const fs::path& folder,
                                       size_t count, size_t damagedEvery, std::string& error) {
  std::error_code failure;
  // Succeeds on a folder that already exists, so a run can reuse its scratch folder.
  fs::create_directories(folder, failure);
  if (failure) {
    error = "cannot create " + folder.string() + ": " + failure.message();
    return {};
  }
  std::vector<SoakEntry> entries;
  size_t good = 0;
  size_t damaged = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t number = i + 1;
    SoakEntry entry;
    // Numbers start at 1, so with damagedEvery 5 entries 5, 10, 15 are damaged; 0 turns damage
    // off.
    if (damagedEvery > 0 && number % damagedEvery == 0) {
      // Each cycle has its own counter, so a damaged slot never skips a fixture: with damagedEvery
      // 3, entries 1, 2, 4, 5 get the first four fixtures.
      entry.kind = kDamagedCycle[damaged++ % std::size(kDamagedCycle)];
      entry.path = (folder / entryName(number, "damaged.mp3")).string();
      if (!makeDamaged(fixtures, entry.path, entry.kind, number)) {
        error = "cannot write " + entry.path;
        // Files already written stay on disk; the caller only sees an empty list.
        return {};
      }
    } else {
      entry.source = kGoodFixtures[good++ % std::size(kGoodFixtures)];
      entry.path = (folder / entryName(number, entry.source)).string();
      // Overwriting lets a rerun refill the same folder; the error code form reports failure
      // instead of throwing.
      fs::copy_file(fixtures / entry.source, entry.path, fs::copy_options::overwrite_existing,
                    failure);
      if (failure) {
        error = "cannot copy " + (fixtures / entry.source).string() + ": " + failure.message();
        return {};
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace mixotron::soak
