#include "platform/mp3_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio_container.h"
#include "platform/buffered_file_reader.h"
#include "platform/ffmpeg_source.h"
#include "platform/mpg123_source.h"
#include "platform/pcm_pipeline.h"

namespace mixotron::platform {

namespace {

// A stream that hands back part of a block this many calls in a row without
// finishing one is taken as broken: the deck must never spin on it.
constexpr int kMaxRetriesInARow = 32;
// mpg123_read calls per decoder_decode before giving the engine thread back.
constexpr int kReadsPerCall = 4;

int openFileForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

const DecoderInputModule kFileInputModule{"file", &openFileForReading};

uint32_t saturatedTo32Bits(uint64_t value) {
  return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

}  // namespace

// Named after the MP3 decoder it first was; it now decodes every format we play.
// MP3 at 44100 Hz goes straight from libmpg123 into the blocks; MP3 at any other
// rate and every other format go through `pipeline` (resampling, dither, exact
// length) from one of the two sources.
struct Mp3Decoder {
  mpg123_handle* handle = nullptr;
  // What libmpg123 reads the file through (see buffered_file_reader.h).
  BufferedFileReader reader;
  Mpg123Source mpg123Source;
  FfmpegSource ffmpegSource;
  PcmPipeline pipeline;
  bool usesPipeline = false;
  DecoderInputModule module{};
  bool hasModule = false;

  // A fixed buffer, so preparing an input never allocates.
  std::array<char, PATH_MAX> path{};
  bool inputPrepared = false;
  bool inputOpen = false;
  bool mpg123Open = false;
  int fd = -1;

  int channels = 0;
  uint64_t totalFrames = 0;
  // Output frame number of the first frame of `block`.
  uint64_t blockStartFrame = 0;
  // The block being assembled. Decoding goes through it rather than straight into
  // the caller's memory so that a block can be finished over several calls and a
  // short last block can be padded.
  std::array<int16_t, kDecoderBlockFrames * 2> block{};
  size_t blockFill = 0;  // bytes
  bool streamEnded = false;
  int endResult = kDecoderEndOfStream;
  int retriesInARow = 0;

  DecoderInputInfo inputInfo{};
  DecoderStatus status{};
  DecoderOutputBufferInfo outputInfo{};
};

namespace {

size_t blockBytes(const Mp3Decoder& decoder) {
  return static_cast<size_t>(kDecoderBlockFrames) * static_cast<size_t>(decoder.channels) * 2;
}

void updatePosition(Mp3Decoder& decoder) {
  if (decoder.totalFrames == 0) {
    decoder.status.position = 0.0f;
    return;
  }
  const double fraction =
      static_cast<double>(decoder.blockStartFrame) / static_cast<double>(decoder.totalFrames);
  decoder.status.position = static_cast<float>(std::min(fraction, 1.0));
}

void closeInput(Mp3Decoder& decoder) {
  decoder.pipeline.stop();
  decoder.ffmpegSource.close();
  decoder.usesPipeline = false;
  if (decoder.mpg123Open) mpg123_close(decoder.handle);
  decoder.mpg123Open = false;
  if (decoder.fd >= 0) ::close(decoder.fd);
  decoder.fd = -1;
  decoder.inputOpen = false;
  decoder.channels = 0;
  decoder.totalFrames = 0;
  decoder.blockStartFrame = 0;
  decoder.blockFill = 0;
  decoder.streamEnded = false;
  decoder.endResult = kDecoderEndOfStream;
  decoder.retriesInARow = 0;
  decoder.inputInfo = {};
  decoder.status = {};
  decoder.outputInfo = {};
}

int configureHandle(mpg123_handle* handle) {
  // Quiet: damaged files are normal input here, not something to print about.
  // No Frankenstein streams: files glued together from different MPEG streams would
  // change the output format mid-track; decoding such a file ends at the seam, and
  // it ends where the length header says the track ends, so the scanned length and
  // the decoded audio agree. Gapless decoding is on by default: it trims the
  // encoder's delay and padding, so a track holds exactly the samples that were
  // encoded.
  const long flags = MPG123_QUIET | MPG123_NO_FRANKENSTEIN;
  if (mpg123_param2(handle, MPG123_ADD_FLAGS, flags, 0.0) != MPG123_OK) return kDecoderErrorLibrary;
  if (mpg123_replace_reader_handle(handle, &BufferedFileReader::readCallback,
                                   &BufferedFileReader::seekCallback, nullptr) != MPG123_OK) {
    return kDecoderErrorLibrary;
  }
  // Signed 16-bit at the stream's own rate: rates other than 44100 Hz are resampled
  // by soxr in the pipeline, far better than libmpg123's own resampler would.
  if (mpg123_format_none(handle) != MPG123_OK) return kDecoderErrorLibrary;
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) {
    if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
        MPG123_OK) {
      return kDecoderErrorLibrary;
    }
  }
  return kDecoderSuccess;
}

int refusalFor(int mpg123Result, mpg123_handle* handle) {
  const int code = mpg123Result == MPG123_ERR ? mpg123_errcode(handle) : mpg123Result;
  return code == MPG123_OUT_OF_MEM ? kDecoderErrorOutOfMemory : kDecoderErrorNotMp3;
}

int startPipeline(Mp3Decoder& decoder, PcmSource& source) {
  if (!decoder.pipeline.start(&source)) return kDecoderErrorNotMp3;
  decoder.usesPipeline = true;
  decoder.channels = decoder.pipeline.channels();
  decoder.totalFrames = decoder.pipeline.frames();
  decoder.blockStartFrame = 0;
  return decoder.totalFrames > 0 ? kDecoderSuccess : kDecoderErrorNoAudio;
}

// Checks that the opened stream is 16-bit Layer III audio with a length, and
// records its shape; a rate other than 44100 Hz sets up the pipeline.
int measureStream(Mp3Decoder& decoder) {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  int result = mpg123_getformat(decoder.handle, &rate, &channels, &encoding);
  if (result != MPG123_OK) return refusalFor(result, decoder.handle);
  if (encoding != MPG123_ENC_SIGNED_16 || (channels != 1 && channels != 2)) {
    return kDecoderErrorNotMp3;
  }
  mpg123_frameinfo2 frame{};
  if (mpg123_info2(decoder.handle, &frame) != MPG123_OK || frame.layer != 3) {
    return kDecoderErrorNotMp3;
  }
  // The full scan counts every frame: VBR files without a length header would
  // otherwise get a length guessed from the first frame's size.
  result = mpg123_scan(decoder.handle);
  if (result != MPG123_OK) return refusalFor(result, decoder.handle);
  const off_t length = mpg123_length(decoder.handle);
  if (length <= 0) return kDecoderErrorNoAudio;
  const off_t start = mpg123_tell(decoder.handle);

  decoder.channels = channels;
  decoder.totalFrames = static_cast<uint64_t>(length);
  decoder.blockStartFrame = start > 0 ? static_cast<uint64_t>(start) : 0;
  if (rate == kDecoderOutputRate) return kDecoderSuccess;

  decoder.mpg123Source.attach(decoder.handle, static_cast<int>(rate), channels,
                              decoder.totalFrames);
  return startPipeline(decoder, decoder.mpg123Source);
}

int openWithFfmpeg(Mp3Decoder& decoder, AudioContainer container) {
  const int opened = decoder.ffmpegSource.open(decoder.fd, container);
  if (opened != kDecoderSuccess) return opened;
  return startPipeline(decoder, decoder.ffmpegSource);
}

int openPreparedInput(Mp3Decoder& decoder) {
  decoder.fd = decoder.module.openFile(decoder.path.data());
  if (decoder.fd < 0) return kDecoderErrorCannotOpen;
  // A folder opens fine for reading on Linux; only regular files are tracks.
  struct stat info {};
  if (fstat(decoder.fd, &info) != 0 || !S_ISREG(info.st_mode)) return kDecoderErrorCannotOpen;
  if (info.st_size == 0) return kDecoderErrorNotMp3;

  const AudioContainer container = sniffContainer(decoder.fd);
  if (container != AudioContainer::kOther) {
    decoder.inputOpen = true;
    const int opened = openWithFfmpeg(decoder, container);
    if (opened != kDecoderSuccess) return opened;
  } else {
    decoder.reader.attach(decoder.fd);
    const int result = mpg123_open_handle(decoder.handle, &decoder.reader);
    if (result != MPG123_OK) return refusalFor(result, decoder.handle);
    decoder.inputOpen = true;
    decoder.mpg123Open = true;
    const int measured = measureStream(decoder);
    if (measured != kDecoderSuccess) return measured;
  }

  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  decoder.inputInfo.size = static_cast<uint32_t>(fileSize & UINT32_MAX);
  decoder.inputInfo.duration = saturatedTo32Bits(decoder.totalFrames / kDecoderOutputRate);
  decoder.inputInfo.frames = saturatedTo32Bits(decoder.totalFrames);
  decoder.inputInfo.channels = static_cast<uint32_t>(decoder.channels);
  updatePosition(decoder);
  return kDecoderSuccess;
}

void endStream(Mp3Decoder& decoder, int result) {
  decoder.streamEnded = true;
  decoder.endResult = result;
}

void readPipelineIntoBlock(Mp3Decoder& decoder) {
  const auto channels = static_cast<size_t>(decoder.channels);
  const size_t filledFrames = decoder.blockFill / (channels * sizeof(int16_t));
  const PcmRead got = decoder.pipeline.read(decoder.block.data() + filledFrames * channels,
                                            kDecoderBlockFrames - filledFrames);
  decoder.blockFill += got.frames * channels * sizeof(int16_t);
  if (got.status == PcmReadStatus::kEnd) endStream(decoder, kDecoderEndOfStream);
  if (got.status == PcmReadStatus::kBroken) endStream(decoder, kDecoderErrorRead);
}

// One mpg123_read into the rest of the block. Ends the stream on end of file, on an
// error, and on an output format change (which only a broken stream can still
// produce here).
void readIntoBlock(Mp3Decoder& decoder) {
  if (decoder.usesPipeline) {
    readPipelineIntoBlock(decoder);
    return;
  }
  auto* bytes = reinterpret_cast<unsigned char*>(decoder.block.data());
  size_t got = 0;
  const int result = mpg123_read(decoder.handle, bytes + decoder.blockFill,
                                 blockBytes(decoder) - decoder.blockFill, &got);
  decoder.blockFill += got;
  if (result == MPG123_OK) return;
  if (result == MPG123_DONE) {
    endStream(decoder, kDecoderEndOfStream);
    return;
  }
  if (result == MPG123_NEW_FORMAT) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_getformat(decoder.handle, &rate, &channels, &encoding);
    if (rate == kDecoderOutputRate && channels == decoder.channels &&
        encoding == MPG123_ENC_SIGNED_16) {
      return;
    }
  }
  endStream(decoder, kDecoderErrorRead);
}

int deliverBlock(Mp3Decoder& decoder, void* destination) {
  const size_t size = blockBytes(decoder);
  // The stream's last block is usually short: padding it with silence keeps every
  // decoded sample and the fixed block size the deck relies on.
  auto* bytes = reinterpret_cast<unsigned char*>(decoder.block.data());
  std::memset(bytes + decoder.blockFill, 0, size - decoder.blockFill);
  if (destination != nullptr) std::memcpy(destination, bytes, size);
  decoder.outputInfo.size = static_cast<uint32_t>(size);
  decoder.blockStartFrame += kDecoderBlockFrames;
  decoder.blockFill = 0;
  decoder.retriesInARow = 0;
  updatePosition(decoder);
  return kDecoderSuccess;
}

// The pipeline lands exactly on the frame asked for.
int seekPipeline(Mp3Decoder& decoder, uint64_t target) {
  if (!decoder.pipeline.seek(target)) {
    endStream(decoder, kDecoderErrorSeek);
    return kDecoderErrorSeek;
  }
  decoder.blockStartFrame = std::min(target, decoder.totalFrames);
  updatePosition(decoder);
  return kDecoderSuccess;
}

}  // namespace

const char* decoder_result_text(int result) {
  switch (result) {
    case kDecoderSuccess: return "success";
    case kDecoderEndOfStream: return "end of the stream";
    case kDecoderErrorInvalidArgument: return "invalid argument";
    case kDecoderErrorNoInputModule: return "no input module registered for this input";
    case kDecoderErrorNoInput: return "no input prepared or opened";
    case kDecoderErrorCannotOpen: return "the file cannot be opened or is not a regular file";
    case kDecoderErrorNotMp3: return "the file holds no music stream that can be played";
    case kDecoderErrorNoAudio: return "the music stream holds no audio";
    case kDecoderErrorOutOfMemory: return "out of memory";
    case kDecoderErrorLibrary: return "the decoding library refused its set-up";
    case kDecoderErrorRead: return "the music stream broke off";
    case kDecoderErrorSeek: return "the music stream cannot be positioned";
    case kDecoderTryAgain: return "not ready yet, try again";
    default: return "unknown decoder result";
  }
}

int decoder_new(Mp3Decoder** cell) {
  if (cell == nullptr) return kDecoderErrorInvalidArgument;
  *cell = nullptr;
  // Needed by older libmpg123 releases, harmless in newer ones; a function-local
  // static makes it happen once even when two decks start together.
  static const int libraryReady = mpg123_init();
  if (libraryReady != MPG123_OK) return kDecoderErrorLibrary;

  auto* decoder = new (std::nothrow) Mp3Decoder;
  if (decoder == nullptr) return kDecoderErrorOutOfMemory;
  int error = MPG123_OK;
  decoder->handle = mpg123_new(nullptr, &error);
  if (decoder->handle == nullptr) {
    delete decoder;
    return error == MPG123_OUT_OF_MEM ? kDecoderErrorOutOfMemory : kDecoderErrorLibrary;
  }
  const int configured = configureHandle(decoder->handle);
  if (configured != kDecoderSuccess) {
    mpg123_delete(decoder->handle);
    delete decoder;
    return configured;
  }
  *cell = decoder;
  return kDecoderSuccess;
}

int file_input_module_register(DecoderInputModule* module) {
  if (module == nullptr) return kDecoderErrorInvalidArgument;
  *module = kFileInputModule;
  return kDecoderSuccess;
}

int decoder_input_module_register(Mp3Decoder* decoder, const DecoderInputModule* module) {
  if (decoder == nullptr || module == nullptr || module->openFile == nullptr) {
    return kDecoderErrorInvalidArgument;
  }
  decoder->module = *module;
  decoder->hasModule = true;
  return kDecoderSuccess;
}

int decoder_input_new(Mp3Decoder* decoder, const char* path, int moduleIndex) {
  if (decoder == nullptr) return kDecoderErrorInvalidArgument;
  closeInput(*decoder);
  decoder->inputPrepared = false;
  if (path == nullptr) return kDecoderErrorInvalidArgument;
  if (!decoder->hasModule || (moduleIndex != -1 && moduleIndex != 0)) {
    return kDecoderErrorNoInputModule;
  }
  const size_t length = std::strlen(path);
  if (length == 0 || length >= decoder->path.size()) return kDecoderErrorInvalidArgument;
  std::memcpy(decoder->path.data(), path, length + 1);
  decoder->inputPrepared = true;
  return kDecoderSuccess;
}

int decoder_input_open(Mp3Decoder* decoder) {
  if (decoder == nullptr) return kDecoderErrorInvalidArgument;
  closeInput(*decoder);
  if (!decoder->inputPrepared) return kDecoderErrorNoInput;
  const int result = openPreparedInput(*decoder);
  if (result != kDecoderSuccess) closeInput(*decoder);
  return result;
}

int decoder_decode(Mp3Decoder* decoder, void* destination) {
  if (decoder == nullptr) return kDecoderErrorInvalidArgument;
  if (!decoder->inputOpen) return kDecoderErrorNoInput;

  const size_t size = blockBytes(*decoder);
  for (int read = 0; read < kReadsPerCall && !decoder->streamEnded && decoder->blockFill < size;
       ++read) {
    readIntoBlock(*decoder);
  }
  const bool blockStillShort = !decoder->streamEnded && decoder->blockFill < size;
  if (blockStillShort && ++decoder->retriesInARow > kMaxRetriesInARow) {
    endStream(*decoder, kDecoderErrorRead);
  }
  if (decoder->blockFill == size || (decoder->streamEnded && decoder->blockFill > 0)) {
    return deliverBlock(*decoder, destination);
  }
  return decoder->streamEnded ? decoder->endResult : kDecoderTryAgain;
}

int decoder_input_seek_to_position(Mp3Decoder* decoder, float position) {
  if (decoder == nullptr) return kDecoderErrorInvalidArgument;
  if (!decoder->inputOpen) return kDecoderErrorNoInput;
  const double fraction = std::isnan(position) ? 0.0 : std::clamp(double{position}, 0.0, 1.0);
  const auto target =
      static_cast<off_t>(std::llround(fraction * static_cast<double>(decoder->totalFrames)));

  decoder->blockFill = 0;
  decoder->retriesInARow = 0;
  decoder->streamEnded = false;
  decoder->endResult = kDecoderEndOfStream;
  if (decoder->usesPipeline) return seekPipeline(*decoder, static_cast<uint64_t>(target));
  const off_t landed = mpg123_seek(decoder->handle, target, SEEK_SET);
  // The position must tell where decoding really resumes, so it comes from where
  // the library says it is, not from the target.
  const off_t resume = landed >= 0 ? mpg123_tell(decoder->handle) : landed;
  if (resume < 0) {
    endStream(*decoder, kDecoderErrorSeek);
    return kDecoderErrorSeek;
  }
  decoder->blockStartFrame = static_cast<uint64_t>(resume);
  updatePosition(*decoder);
  return kDecoderSuccess;
}

int decoder_delete(Mp3Decoder* decoder) {
  if (decoder == nullptr) return kDecoderErrorInvalidArgument;
  closeInput(*decoder);
  mpg123_delete(decoder->handle);
  delete decoder;
  return kDecoderSuccess;
}

DecoderInputInfo decoder_input_info(const Mp3Decoder* decoder) {
  return decoder != nullptr ? decoder->inputInfo : DecoderInputInfo{};
}

DecoderStatus decoder_status(const Mp3Decoder* decoder) {
  return decoder != nullptr ? decoder->status : DecoderStatus{};
}

DecoderOutputBufferInfo decoder_output_buffer_info(const Mp3Decoder* decoder) {
  return decoder != nullptr ? decoder->outputInfo : DecoderOutputBufferInfo{};
}

}  // namespace mixotron::platform
