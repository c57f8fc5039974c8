#pragma once

// Every format but MP3, decoded with FFmpeg (libavformat and libavcodec, loaded
// on the first open: ffmpeg_library.h; without them every open is refused): FLAC,
// Ogg Vorbis, Opus and FLAC, WAV/RF64/Wave64 and AIFF/AIFF-C PCM, and MP4/M4A with
// AAC or ALAC (raw ADTS AAC too).
//
// Channels: mono stays mono; stereo stays stereo; more channels are folded to
// stereo with the ITU-R BS.775 coefficients (front left/right at 1, centre and the
// surround and back channels at 0.7071 to their side, centre to both; the LFE
// channel is left out), the whole scaled so the fold can never exceed full scale.
//
// Length: what the container states where it is exact (FLAC's STREAMINFO, MP4's
// sample table after its edit list for ALAC and AAC, Ogg's last granule position
// for Vorbis and Opus; see statedLength); PCM counts the frames its packets hold
// (so a cut file tells its true length, not its header's); anything else (raw
// AAC) is decoded once through at open and its frames counted.
//
// Seeking: PCM and FLAC resume exactly at the frame asked. The lossy codecs seek
// to kLossyPreRollSeconds before it, decode from there and drop what lies before
// the frame, by the decoded frames' time stamps: the frame is exact as far as the
// container's time stamps are, and the pre-roll lets the codec's overlap settle
// (Opus asks for 80 ms), so the samples after a seek match a straight decode to
// within a few LSB (tests/decoder check this bound).
//
// Allocation: all of FFmpeg's state, the I/O buffer, the packet and the frame are
// allocated at open. Decoding still allocates inside FFmpeg, which its API gives no
// way to avoid; all of it is small blocks that glibc serves from its per-thread
// cache. Per packet read: av_read_frame gives the packet a fresh reference-counted
// buffer (the data, its AVBuffer and its AVBufferRef: 3 allocations; demuxers that
// assemble packets with a parser, FLAC's, grow it with av_buffer_realloc, a few
// more), and avcodec_send_packet takes a reference to it (1). Per decoded frame:
// an AVBufferRef per plane from libavcodec's frame pool, and the frame's decoding
// data (a struct, its AVBuffer and AVBufferRef: 3). Now and then the demuxer's
// seek index grows (Ogg). tests/decoder/decoder_allocation_test.cpp counts 5 to 15
// allocations per 1152-frame block; MP3 decoding counts none.

#include <cstdint>

#include "platform/audio_container.h"
#include "platform/pcm_source.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace mixotron::platform {

struct FfmpegLibrary;

class FfmpegSource final : public PcmSource {
 public:
  static constexpr double kLossyPreRollSeconds = 0.1;

  FfmpegSource() = default;
  ~FfmpegSource() override;
  FfmpegSource(const FfmpegSource&) = delete;
  FfmpegSource& operator=(const FfmpegSource&) = delete;

  // Opens the file `fd` (not owned, kept open by the caller) as `container` and
  // measures it. A decoder result: kDecoderSuccess, or a refusal.
  int open(int fd, AudioContainer container);
  void close();

  int channels() const override { return outputChannels_; }
  int rate() const override { return rate_; }
  uint64_t frames() const override { return frames_; }
  bool sixteenBit() const override { return sixteenBit_; }
  PcmRead read(float* destination, size_t maxFrames) override;
  bool seek(uint64_t frame) override;

 private:
  int openDemuxer(int fd, AudioContainer container);
  int openCodec();
  int measure(bool* scanned);
  int64_t statedLength() const;
  void releaseLibrary();
  bool scanPackets(uint64_t* frames);
  bool scanDecoded(uint64_t* frames);
  void buildFold();
  enum class Next { kFrame, kNone, kEnd, kBroken };
  Next nextFrame(int* packetsLeft);
  bool seekDemuxer(int64_t stamp);
  bool readFirstPacket();
  void acceptFrame();
  void convert(size_t offset, size_t count, float* destination) const;
  float sampleAt(int channel, size_t index) const;

  // FFmpeg's functions (ffmpeg_library.h), set by the first open.
  const FfmpegLibrary* ffmpeg_ = nullptr;
  int fd_ = -1;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;

  int rate_ = 0;
  int inputChannels_ = 0;
  int outputChannels_ = 0;
  bool sixteenBit_ = false;
  bool preRoll_ = false;  // seeks start early and drop up to the target
  uint64_t frames_ = 0;
  // Gains of each input channel into the left and right output (folds only).
  static constexpr int kMaxChannels = 64;
  float leftGain_[kMaxChannels] = {};
  float rightGain_[kMaxChannels] = {};

  // Where decoding stands, in frames at the stream's rate from its first sample.
  int64_t origin_ = 0;       // time stamp (frames) of the stream's first sample
  int64_t nextSample_ = 0;   // frame number of the next decoded frame
  int64_t dropUntil_ = 0;    // frames before this one are dropped (seek and start)
  bool anchored_ = false;    // nextSample_ was set from a time stamp since the seek
  bool packetPending_ = false;  // packet_ holds the first packet after a seek
  unsigned flacBlockSize_ = 0;  // FLAC in Ogg: the block size its frame numbers count
  int64_t firstSampleStated_ = -1;  // the first packet's place as its FLAC header says
  size_t frameOffset_ = 0;   // frames of frame_ already handed out
  size_t frameSamples_ = 0;  // frames in frame_
  bool draining_ = false;
  int badPacketsInARow_ = 0;
};

}  // namespace mixotron::platform
