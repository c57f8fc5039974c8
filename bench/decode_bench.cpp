// Decoding speed per format, as the deck decodes (open with its length scan, then
// every 1152-frame block, resampled to 44100 Hz and dithered where needed), beside
// `ffmpeg -f null -` decoding the same file and, for FLAC, `flac -d`. Figures are
// times real time (seconds of audio per second of wall time), the best of three
// runs, each program on one thread. Prints figures only.
//
//   decode_bench [SECONDS]   length of the generated track (120 by default)
//
// ffmpeg's figure includes starting the program (a few tenths of a second), which
// is why the track is long.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/temporary_folder.h"
#include "platform/decoder_handle.h"
#include "platform/mp3_decoder.h"

namespace {

using mixotron::bench::TemporaryFolder;
using namespace mixotron::platform;
using Clock = std::chrono::steady_clock;

double bestSeconds(const std::function<bool()>& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    if (!run()) return -1.0;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct Opened {
  double openSeconds = 0.0;
  double decodeSeconds = 0.0;
};

// Opens and decodes the whole file as a deck does; false when it failed.
bool decodeAsDeck(const std::string& path, Opened* times) {
  DecoderHandle handle;
  const auto start = Clock::now();
  if (decoder_input_new(handle.get(), path.c_str(), -1) != kDecoderSuccess ||
      decoder_input_open(handle.get()) != kDecoderSuccess) {
    return false;
  }
  const auto opened = Clock::now();
  static std::vector<int16_t> block(kDecoderBlockFrames * 2);
  int result = kDecoderSuccess;
  while (result == kDecoderSuccess || result == kDecoderTryAgain) {
    result = decoder_decode(handle.get(), block.data());
  }
  const auto end = Clock::now();
  times->openSeconds = std::chrono::duration<double>(opened - start).count();
  times->decodeSeconds = std::chrono::duration<double>(end - opened).count();
  return result == kDecoderEndOfStream;
}

struct Format {
  const char* name;
  const char* file;
  std::string encode;  // shell command from $in (44.1 kHz WAV) to $out
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  TemporaryFolder folder("mixotron-decode-bench");
  const std::string dir = folder.path().string();
  const std::string wave = dir + "/source.wav";
  // Music-like content: a chord over pink noise, so the lossy coders have work.
  if (!shell("sox -R -n -r 44100 -c 2 -b 16 " + quoted(wave) + " synth " +
             std::to_string(seconds) +
             " pinknoise synth sine mix 220 synth sine mix 330 synth sine mix 440 gain -12")) {
    std::fprintf(stderr, "sox is needed to make the test track\n");
    return 1;
  }
  const std::string ff = "ffmpeg -nostdin -loglevel error -y -i \"$in\" ";
  const std::vector<Format> formats{
      {"WAV 16-bit", "track.wav", "cp \"$in\" \"$out\""},
      {"AIFF 16-bit", "track.aiff", "sox \"$in\" \"$out\""},
      {"FLAC 16-bit", "track.flac", "flac --silent -f -o \"$out\" \"$in\""},
      {"FLAC 24/96", "track_96k.flac", "sox \"$in\" -b 24 -r 96000 \"$out\""},
      {"Ogg Vorbis q5", "track.ogg", "oggenc --quiet -q 5 -o \"$out\" \"$in\""},
      {"Opus 128k (48 kHz)", "track.opus", "opusenc --quiet --bitrate 128 \"$in\" \"$out\""},
      {"M4A AAC 192k", "track_aac.m4a", ff + "-c:a aac -b:a 192k \"$out\""},
      {"M4A ALAC", "track_alac.m4a", ff + "-c:a alac \"$out\""},
      {"MP3 320k", "track.mp3", "lame --quiet -b 320 \"$in\" \"$out\""},
      {"MP3 320k (48 kHz)", "track_48k.mp3", "lame --quiet -b 320 --resample 48 \"$in\" \"$out\""},
  };
  std::printf("Decoding a %d s stereo track, times real time (best of 3, one thread)\n", seconds);
  std::printf("%-20s %10s %10s %10s %10s %10s\n", "format", "open ms", "mixotron", "ffmpeg",
              "ratio", "flac -d");
  for (const Format& format : formats) {
    const std::string path = dir + "/" + format.file;
    if (!shell("in=" + quoted(wave) + " out=" + quoted(path) + "; " + format.encode)) {
      std::printf("%-20s (could not encode)\n", format.name);
      continue;
    }
    Opened times;
    const double ours = bestSeconds([&] {
      Opened run;
      const bool ok = decodeAsDeck(path, &run);
      if (ok && (times.decodeSeconds == 0.0 ||
                 run.openSeconds + run.decodeSeconds < times.openSeconds + times.decodeSeconds)) {
        times = run;
      }
      return ok;
    });
    const double peer = bestSeconds([&] {
      return shell("ffmpeg -nostdin -loglevel error -threads 1 -i " + quoted(path) +
                   " -f null - >/dev/null 2>&1");
    });
    double flac = -1.0;
    if (std::string(format.file).ends_with(".flac")) {
      flac = bestSeconds([&] { return shell("flac -d -s -c " + quoted(path) + " >/dev/null"); });
    }
    const auto speed = [&](double wall) { return wall > 0.0 ? seconds / wall : 0.0; };
    std::printf("%-20s %10.1f %9.0fx %9.0fx %10.2f", format.name, times.openSeconds * 1000.0,
                speed(ours), speed(peer), peer > 0.0 && ours > 0.0 ? peer / ours : 0.0);
    if (flac > 0.0) std::printf(" %9.0fx", speed(flac));
    std::printf("\n");
  }
  std::printf("mixotron: open (with its length scan) plus every block; ratio = ffmpeg time / ours "
              "(above 1: we are faster). ffmpeg does not resample; we resample 48 and 96 kHz "
              "to 44.1 kHz.\n");
  return 0;
}
