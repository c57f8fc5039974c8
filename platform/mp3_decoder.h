#pragma once

// The decoder each deck plays through. The deck drives it with a handful of C-style
// calls and reads three small records after them, so the deck code stays the same
// whatever decodes underneath. (The names say MP3 because MP3 came first; every
// format below goes through the same calls.)
//
// Formats, told by the file's content, not its name (audio_container.h): MP3 over
// libmpg123; FLAC, Ogg Vorbis, Opus and Ogg FLAC, WAV/RF64/Wave64, AIFF/AIFF-C,
// MP4/M4A with AAC or ALAC, and raw AAC over FFmpeg (ffmpeg_source.h).
//
// What every caller can rely on:
// - Audio comes out at 44100 Hz, signed 16-bit, native byte order, channels
//   interleaved, whatever the file's own rate: any other rate is resampled with
//   libsoxr at high quality (pcm_pipeline.h) so a track plays at its true speed and
//   pitch. Mono files stay mono; more than two channels are folded to stereo.
//   Sources of more than 16 bits, float sources and resampled ones are reduced to
//   16 bits with TPDF dither; 16-bit sources at 44100 Hz come out bit for bit.
// - Every decoded block is exactly 1152 frames (4608 bytes stereo, 2304 bytes mono),
//   whatever the MPEG version's frame length. The last block of a stream is padded
//   with silence to the full length, so no decoded sample is ever dropped.
// - The stream position is the fraction of the track's frames before the next block
//   to be decoded; after a seek it is the fraction of the frame where decoding really
//   resumes, so the deck can compute how far that is from where it wanted to be.
//   Seeks land on the exact frame asked for in every format but MP3 at 44100 Hz,
//   where libmpg123 says where it resumed. In lossy formats other than MP3 the
//   samples after a seek may differ from a straight decode by a few LSB (the
//   codec's overlap, settled by a 0.1 s pre-roll; at most 128 LSB in the tests).
// - The length is exact: the container's own count where it is exact (FLAC, PCM,
//   MP3 through a full scan), a full decode at open otherwise (Vorbis, Opus, AAC),
//   so the codec's priming and padding are counted as playing drops them. Raw AAC
//   states neither, so its 1024 frames of priming and the padding to a whole AAC
//   frame stay in.
// - No call throws, crashes or hangs on a damaged or vanishing file: it ends the
//   stream or refuses it with a result code instead.
//
// A decoder is used by one thread at a time (the deck's engine thread; creation and
// deletion may happen on another one). Everything the audio path needs is allocated
// by decoder_new and decoder_input_open; decoder_decode allocates nothing for MP3.
// For the FFmpeg formats, libavformat gives each packet read a fresh data buffer
// (see ffmpeg_source.h); a seek in a resampled stream restarts soxr, which
// reallocates its state (soxr_resampler.h).

#include <cstdint>

namespace mixotron::platform {

struct Mp3Decoder;

// Results. 0 is success; decoder_input_open's results at or below
// kDecoderRefusedBound mean the file was not opened.
inline constexpr int kDecoderSuccess = 0;
// decoder_decode: the stream has no more blocks (also after a padded last block).
inline constexpr int kDecoderEndOfStream = -1;
inline constexpr int kDecoderRefusedBound = -500;
inline constexpr int kDecoderErrorInvalidArgument = -501;
inline constexpr int kDecoderErrorNoInputModule = -502;  // no module registered, or bad index
inline constexpr int kDecoderErrorNoInput = -503;        // no input prepared or opened
inline constexpr int kDecoderErrorCannotOpen = -504;     // missing, unreadable or not a file
inline constexpr int kDecoderErrorNotMp3 = -505;         // no music stream we can play
inline constexpr int kDecoderErrorNoAudio = -506;        // a music stream without audio
inline constexpr int kDecoderErrorOutOfMemory = -507;
inline constexpr int kDecoderErrorLibrary = -508;  // a decoding library refused its set-up
inline constexpr int kDecoderErrorRead = -509;     // the stream broke off while decoding
inline constexpr int kDecoderErrorSeek = -510;
// decoder_decode: part of a block is ready, call again for the rest. Never returned
// more than a bounded number of times in a row: a stream that keeps delivering
// nothing is ended with kDecoderErrorRead.
inline constexpr int kDecoderTryAgain = -600;

inline constexpr int kDecoderOutputRate = 44100;
inline constexpr int kDecoderBlockFrames = 1152;
inline constexpr int kDecoderStereoBlockBytes = kDecoderBlockFrames * 2 * 2;
inline constexpr int kDecoderMonoBlockBytes = kDecoderBlockFrames * 2;

// A readable English text for any result code (never null).
const char* decoder_result_text(int result);

// How a decoder reaches its input. The file-input module reads local files; the
// registration step exists so a decoder without a registered module refuses every
// input rather than guessing how to read it.
struct DecoderInputModule {
  const char* name = nullptr;
  // Opens `path` for reading: a file descriptor, or -1 (errno set).
  int (*openFile)(const char* path) = nullptr;
};

// The three records the deck reads after the calls. All zero while no input is
// open (so a failed load never shows the previous track's values).
struct DecoderInputInfo {
  // Low 32 bits of the file's size in bytes, tags included: the same number the
  // browser keys the track by.
  uint32_t size = 0;
  // Whole seconds: output frames / 44100, rounded down.
  uint32_t duration = 0;
  // Output frames of the whole track at 44100 Hz (saturated at 2^32 - 1).
  uint32_t frames = 0;
  // 1 or 2; the block size follows from it.
  uint32_t channels = 0;
};

struct DecoderStatus {
  // Fraction 0..1 of the track's frames that lie before the next block to decode.
  float position = 0.0f;
};

struct DecoderOutputBufferInfo {
  // Bytes of the last decoded block: 4608 (stereo) or 2304 (mono); 0 before the
  // first block of an input.
  uint32_t size = 0;
};

// Creates a decoder into *cell. kDecoderSuccess, or an error (and *cell = null).
int decoder_new(Mp3Decoder** cell);

// Fills `module` with the file-input module.
int file_input_module_register(DecoderInputModule* module);

// Lets `decoder` open inputs through `module` (copied; a later call replaces it).
int decoder_input_module_register(Mp3Decoder* decoder, const DecoderInputModule* module);

// Closes any current input and prepares `path` (copied) for decoder_input_open.
// `moduleIndex` is -1 (the decoder picks the registered module) or 0 (the first
// registered module); anything else is refused, as is a path of PATH_MAX bytes or
// more, which no file can have.
int decoder_input_new(Mp3Decoder* decoder, const char* path, int moduleIndex);

// Opens the prepared input and measures the whole stream (see "The length is
// exact" above). The format is chosen by the file's first bytes: FLAC, Ogg,
// RIFF/RF64/Wave64, AIFF, MP4 and ADTS signatures go to FFmpeg, which must then
// find a stream of a codec we play (FLAC, Vorbis, Opus, AAC, ALAC, PCM); anything
// else is offered to libmpg123 as MP3. Refused (result <= kDecoderRefusedBound,
// kDecoderErrorNotMp3 for what holds no music) unless it is a regular, non-empty
// file holding such a stream with at least one frame of audio. MP3 means MPEG
// audio Layer III only: Layer I and II streams are refused, which makes a stray
// header-like pattern in a file that is not music even less likely to pass for
// audio.
int decoder_input_open(Mp3Decoder* decoder);

// Decodes the next block of 1152 frames into `destination` (which must hold 4608
// bytes; a mono block fills the first 2304) or, when `destination` is null, decodes
// and discards it. kDecoderSuccess: one block decoded; kDecoderTryAgain: call again;
// kDecoderEndOfStream or an error: the stream is over (until a seek).
int decoder_decode(Mp3Decoder* decoder, void* destination);

// Moves decoding to `position` (a fraction of the track, clamped to 0..1; NaN is 0).
// The stream position afterwards tells where decoding really resumes. A seek also
// restarts a stream that had ended.
int decoder_input_seek_to_position(Mp3Decoder* decoder, float position);

// Closes the input and frees the decoder. Null is refused harmlessly.
int decoder_delete(Mp3Decoder* decoder);

// The records, as of the last call. Zero records for a null decoder.
DecoderInputInfo decoder_input_info(const Mp3Decoder* decoder);
DecoderStatus decoder_status(const Mp3Decoder* decoder);
DecoderOutputBufferInfo decoder_output_buffer_info(const Mp3Decoder* decoder);

}  // namespace mixotron::platform
