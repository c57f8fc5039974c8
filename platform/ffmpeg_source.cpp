#include "platform/ffmpeg_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ffmpeg_library.h"
#include "platform/flac_frame_header.h"
#include "platform/mp3_decoder.h"

namespace mixotron::platform {

namespace {

constexpr int kIoBufferBytes = 32768;
// Packets fed to the decoder per read before it hands back what it has.
constexpr int kPacketsPerRead = 64;
// Packets in a row the codec refuses before the stream counts as broken. Single
// damaged packets are skipped: the rest of the track still plays.
constexpr int kMaxBadPacketsInARow = 16;
constexpr float kMinus3Db = 0.70710678f;
// Time stamps and lengths are kept within +-2^40 frames (over 290 days at 44.1
// kHz): a damaged file's wild numbers then cannot overflow the arithmetic on them.
constexpr int64_t kFarthestFrame = int64_t{1} << 40;

int64_t withinReach(int64_t frames) { return std::clamp(frames, -kFarthestFrame, kFarthestFrame); }

int readFile(void* opaque, uint8_t* buffer, int size) {
  const int fd = *static_cast<int*>(opaque);
  ssize_t got = -1;
  do {
    got = ::read(fd, buffer, static_cast<size_t>(size));
  } while (got < 0 && errno == EINTR);
  if (got == 0) return AVERROR_EOF;
  return got < 0 ? AVERROR(EIO) : static_cast<int>(got);
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  }
  return ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
}

bool isPcm(AVCodecID id) { return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT; }

// The codecs we play: the formats a DJ's library holds, nothing that merely
// happens to sit in one of these containers (video, speech codecs, MP3 in WAV).
bool isPlayableCodec(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_ALAC:
      return true;
    default:
      return isPcm(id) && id != AV_CODEC_ID_PCM_ALAW && id != AV_CODEC_ID_PCM_MULAW;
  }
}

bool isLossy(AVCodecID id) {
  return id == AV_CODEC_ID_VORBIS || id == AV_CODEC_ID_OPUS || id == AV_CODEC_ID_AAC;
}

}  // namespace

FfmpegSource::~FfmpegSource() { close(); }

void FfmpegSource::releaseLibrary() {
  if (ffmpeg_ == nullptr) return;  // never opened: nothing of FFmpeg's is held
  ffmpeg_->av_frame_free(&frame_);
  ffmpeg_->av_packet_free(&packet_);
  ffmpeg_->avcodec_free_context(&codec_);
  ffmpeg_->avformat_close_input(&format_);
  if (io_ != nullptr) ffmpeg_->av_freep(&io_->buffer);
  ffmpeg_->avio_context_free(&io_);
}

void FfmpegSource::close() {
  releaseLibrary();
  fd_ = -1;
  stream_ = -1;
  rate_ = inputChannels_ = outputChannels_ = 0;
  sixteenBit_ = preRoll_ = false;
  frames_ = 0;
  origin_ = nextSample_ = dropUntil_ = 0;
  anchored_ = packetPending_ = false;
  flacBlockSize_ = 0;
  firstSampleStated_ = -1;
  frameOffset_ = frameSamples_ = 0;
  draining_ = false;
  badPacketsInARow_ = 0;
}

int FfmpegSource::open(int fd, AudioContainer container) {
  close();
  // FFmpeg is loaded by the first file that needs it; without it the file is
  // refused as one the decoding library cannot set up.
  ffmpeg_ = ffmpegLibrary();
  if (ffmpeg_ == nullptr) return kDecoderErrorLibrary;
  fd_ = fd;
  int result = openDemuxer(fd, container);
  if (result == kDecoderSuccess) result = openCodec();
  bool scanned = false;
  if (result == kDecoderSuccess) result = measure(&scanned);
  if (result == kDecoderSuccess && scanned) {
    // The scan left FFmpeg an index of every packet, and in Ogg all packets of a
    // page share one file position: seeks by that index come out with wrong time
    // stamps. A fresh demuxer seeks by the pages' own granule positions instead.
    releaseLibrary();
    result = openDemuxer(fd, container);
    if (result == kDecoderSuccess) result = openCodec();
    nextSample_ = dropUntil_ = 0;
    anchored_ = draining_ = packetPending_ = false;
    frameOffset_ = frameSamples_ = 0;
    badPacketsInARow_ = 0;
  }
  if (result != kDecoderSuccess) close();
  return result;
}

int FfmpegSource::openDemuxer(int fd, AudioContainer container) {
  const char* name = demuxerName(container);
  const AVInputFormat* demuxer = name != nullptr ? ffmpeg_->av_find_input_format(name) : nullptr;
  if (demuxer == nullptr) return kDecoderErrorNotMp3;
  if (::lseek(fd, 0, SEEK_SET) != 0) return kDecoderErrorCannotOpen;
  auto* buffer = static_cast<unsigned char*>(ffmpeg_->av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return kDecoderErrorOutOfMemory;
  io_ = ffmpeg_->avio_alloc_context(buffer, kIoBufferBytes, 0, &fd_, &readFile, nullptr, &seekFile);
  format_ = ffmpeg_->avformat_alloc_context();
  if (io_ == nullptr || format_ == nullptr) {
    if (io_ == nullptr) ffmpeg_->av_free(buffer);
    return kDecoderErrorOutOfMemory;
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context (but not our I/O).
  if (ffmpeg_->avformat_open_input(&format_, "", demuxer, nullptr) < 0) return kDecoderErrorNotMp3;
  if (ffmpeg_->avformat_find_stream_info(format_, nullptr) < 0) return kDecoderErrorNotMp3;
  const AVCodec* decoder = nullptr;
  stream_ = ffmpeg_->av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream_ < 0 || decoder == nullptr) return kDecoderErrorNotMp3;
  // Cover art and other streams are not even read.
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
  }
  return kDecoderSuccess;
}

int FfmpegSource::openCodec() {
  const AVStream* stream = format_->streams[stream_];
  const AVCodecParameters* parameters = stream->codecpar;
  if (!isPlayableCodec(parameters->codec_id)) return kDecoderErrorNotMp3;
  const AVCodec* decoder = ffmpeg_->avcodec_find_decoder(parameters->codec_id);
  if (decoder == nullptr) return kDecoderErrorNotMp3;
  codec_ = ffmpeg_->avcodec_alloc_context3(decoder);
  packet_ = ffmpeg_->av_packet_alloc();
  frame_ = ffmpeg_->av_frame_alloc();
  if (codec_ == nullptr || packet_ == nullptr || frame_ == nullptr) return kDecoderErrorOutOfMemory;
  if (ffmpeg_->avcodec_parameters_to_context(codec_, parameters) < 0) return kDecoderErrorLibrary;
  codec_->pkt_timebase = stream->time_base;
  codec_->thread_count = 1;
  if (ffmpeg_->avcodec_open2(codec_, decoder, nullptr) < 0) return kDecoderErrorNotMp3;

  rate_ = codec_->sample_rate;
  inputChannels_ = codec_->ch_layout.nb_channels;
  if (rate_ <= 0 || inputChannels_ <= 0 || inputChannels_ > kMaxChannels) {
    return kDecoderErrorNotMp3;
  }
  outputChannels_ = inputChannels_ == 1 ? 1 : 2;
  const bool lossy = isLossy(parameters->codec_id);
  // Ogg pages time-stamp only some packets: a seek anchors on the first one, which
  // may lie a little before the place asked.
  const bool ogg = std::strcmp(format_->iformat->name, "ogg") == 0;
  preRoll_ = lossy || ogg;
  // FLAC in Ogg: frames are placed by their own headers rather than by Ogg's time
  // stamps (see flac_frame_header.h).
  flacBlockSize_ = ogg && parameters->codec_id == AV_CODEC_ID_FLAC
                       ? flacStreamBlockSize(parameters->extradata,
                                             static_cast<size_t>(std::max(parameters->extradata_size, 0)))
                       : 0;
  const AVSampleFormat sampleFormat = codec_->sample_fmt;
  sixteenBit_ = !lossy && inputChannels_ <= 2 &&
                (sampleFormat == AV_SAMPLE_FMT_S16 || sampleFormat == AV_SAMPLE_FMT_S16P ||
                 sampleFormat == AV_SAMPLE_FMT_U8 || sampleFormat == AV_SAMPLE_FMT_U8P);
  buildFold();
  return kDecoderSuccess;
}

void FfmpegSource::buildFold() {
  for (int i = 0; i < inputChannels_; ++i) {
    float left = 0.0f;
    float right = 0.0f;
    const auto index = static_cast<unsigned>(i);
    switch (ffmpeg_->av_channel_layout_channel_from_index(&codec_->ch_layout, index)) {
      case AV_CHAN_FRONT_LEFT:
      case AV_CHAN_FRONT_LEFT_OF_CENTER:
      case AV_CHAN_WIDE_LEFT:
        left = 1.0f;
        break;
      case AV_CHAN_FRONT_RIGHT:
      case AV_CHAN_FRONT_RIGHT_OF_CENTER:
      case AV_CHAN_WIDE_RIGHT:
        right = 1.0f;
        break;
      case AV_CHAN_SIDE_LEFT:
      case AV_CHAN_BACK_LEFT:
      case AV_CHAN_TOP_FRONT_LEFT:
      case AV_CHAN_TOP_BACK_LEFT:
      case AV_CHAN_SURROUND_DIRECT_LEFT:
        left = kMinus3Db;
        break;
      case AV_CHAN_SIDE_RIGHT:
      case AV_CHAN_BACK_RIGHT:
      case AV_CHAN_TOP_FRONT_RIGHT:
      case AV_CHAN_TOP_BACK_RIGHT:
      case AV_CHAN_SURROUND_DIRECT_RIGHT:
        right = kMinus3Db;
        break;
      case AV_CHAN_LOW_FREQUENCY:
      case AV_CHAN_LOW_FREQUENCY_2:
        break;
      case AV_CHAN_FRONT_CENTER:
      case AV_CHAN_BACK_CENTER:
      case AV_CHAN_TOP_CENTER:
      case AV_CHAN_TOP_FRONT_CENTER:
      case AV_CHAN_TOP_BACK_CENTER:
        left = right = kMinus3Db;
        break;
      default:
        // A layout without names: alternate sides, as stereo pairs are laid out.
        (i % 2 == 0 ? left : right) = inputChannels_ == 2 ? 1.0f : kMinus3Db;
        break;
    }
    leftGain_[i] = left;
    rightGain_[i] = right;
  }
  if (inputChannels_ <= 2) return;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int i = 0; i < inputChannels_; ++i) {
    leftSum += leftGain_[i];
    rightSum += rightGain_[i];
  }
  const float scale = 1.0f / std::max({leftSum, rightSum, 1.0f});
  for (int i = 0; i < inputChannels_; ++i) {
    leftGain_[i] *= scale;
    rightGain_[i] *= scale;
  }
}

// The length the container states, in frames, or -1 where it states none we can
// trust: FLAC's STREAMINFO and MP4's sample table (ALAC, and AAC after its edit
// list, which leaves out the encoder's priming and padding), and the granule
// position of Ogg's last page (Vorbis, and Opus less its pre-skip). Raw AAC states
// nothing; PCM is counted from its packets instead, so a cut file tells its true
// length rather than its header's.
int64_t FfmpegSource::statedLength() const {
  const AVStream* stream = format_->streams[stream_];
  const AVCodecID id = stream->codecpar->codec_id;
  if (stream->duration <= 0 || stream->time_base.num <= 0) return -1;
  const bool mp4 = std::strcmp(format_->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
  const bool ogg = std::strcmp(format_->iformat->name, "ogg") == 0;
  const bool trusted = id == AV_CODEC_ID_FLAC || (mp4 && (id == AV_CODEC_ID_ALAC || id == AV_CODEC_ID_AAC)) ||
                       (ogg && (id == AV_CODEC_ID_VORBIS || id == AV_CODEC_ID_OPUS));
  if (!trusted) return -1;
  int64_t frames = withinReach(
      ffmpeg_->av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate_}));
  if (id == AV_CODEC_ID_OPUS) frames -= std::max(stream->codecpar->initial_padding, 0);
  return frames > 0 ? frames : -1;
}

int FfmpegSource::measure(bool* scanned) {
  const AVStream* stream = format_->streams[stream_];
  origin_ = stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0
                ? withinReach(ffmpeg_->av_rescale_q(stream->start_time, stream->time_base,
                                                    AVRational{1, rate_}))
                : 0;
  nextSample_ = 0;
  dropUntil_ = 0;
  anchored_ = false;
  uint64_t frames = 0;
  bool measured = true;
  if (const int64_t stated = statedLength(); stated > 0) {
    frames = static_cast<uint64_t>(stated);
  } else if (isPcm(stream->codecpar->codec_id)) {
    measured = scanPackets(&frames);
  } else {
    measured = scanDecoded(&frames);
    *scanned = true;
  }
  // A length out of reach is a damaged header, not a track.
  if (!measured || frames >= static_cast<uint64_t>(kFarthestFrame)) return kDecoderErrorNotMp3;
  if (frames == 0) return kDecoderErrorNoAudio;
  frames_ = frames;
  if (*scanned) return kDecoderSuccess;
  return seek(0) ? kDecoderSuccess : kDecoderErrorSeek;
}

bool FfmpegSource::scanPackets(uint64_t* frames) {
  const int bytesPerFrame = ffmpeg_->av_get_bits_per_sample(codec_->codec_id) / 8 * inputChannels_;
  if (bytesPerFrame <= 0) return false;
  uint64_t bytes = 0;
  while (ffmpeg_->av_read_frame(format_, packet_) >= 0) {
    if (packet_->stream_index == stream_) bytes += static_cast<uint64_t>(packet_->size);
    ffmpeg_->av_packet_unref(packet_);
  }
  *frames = bytes / static_cast<uint64_t>(bytesPerFrame);
  return true;
}

bool FfmpegSource::scanDecoded(uint64_t* frames) {
  // The first frame's time stamp tells where the stream's time begins (streams cut
  // from a longer one may start later than 0).
  uint64_t count = 0;
  bool first = true;
  for (;;) {
    int packetsLeft = kPacketsPerRead;
    const Next next = nextFrame(&packetsLeft);
    if (next == Next::kEnd || next == Next::kBroken) break;
    if (next == Next::kNone) continue;
    if (first && frame_->pts != AV_NOPTS_VALUE) {
      const int64_t stamp = withinReach(ffmpeg_->av_rescale_q(
          frame_->pts, format_->streams[stream_]->time_base, AVRational{1, rate_}));
      origin_ = std::max<int64_t>(stamp, 0);
    }
    first = false;
    acceptFrame();
    count += frameSamples_ - frameOffset_;
    frameOffset_ = frameSamples_;
  }
  *frames = count;
  return true;
}

// Feeds packets until the codec hands out a frame (kFrame), the packet budget is
// spent (kNone), or the stream is over.
FfmpegSource::Next FfmpegSource::nextFrame(int* packetsLeft) {
  for (;;) {
    const int received = ffmpeg_->avcodec_receive_frame(codec_, frame_);
    if (received == 0) {
      if (frame_->ch_layout.nb_channels != inputChannels_ || frame_->sample_rate != rate_) {
        // A chained Ogg stream of another shape: the track ends where it starts.
        return Next::kEnd;
      }
      return Next::kFrame;
    }
    if (received == AVERROR_EOF) return Next::kEnd;
    if (received != AVERROR(EAGAIN) || draining_) return Next::kBroken;
    if ((*packetsLeft)-- <= 0) return Next::kNone;
    if (packetPending_) {
      packetPending_ = false;
    } else if (ffmpeg_->av_read_frame(format_, packet_) < 0) {
      // End of file, or damage the demuxer cannot read past: what was decoded stays.
      ffmpeg_->avcodec_send_packet(codec_, nullptr);
      draining_ = true;
      continue;
    }
    if (packet_->stream_index != stream_) {
      ffmpeg_->av_packet_unref(packet_);
      continue;
    }
    const int sent = ffmpeg_->avcodec_send_packet(codec_, packet_);
    ffmpeg_->av_packet_unref(packet_);
    if (sent < 0 && ++badPacketsInARow_ > kMaxBadPacketsInARow) return Next::kBroken;
    if (sent >= 0) badPacketsInARow_ = 0;
  }
}

// Places the frame just received in the stream. After a seek (and at the start)
// the first time-stamped frame anchors the count: later time stamps are not used,
// as Ogg gives packets between page ends made-up ones. Frames before the anchor
// lie in the pre-roll and are dropped whole.
void FfmpegSource::acceptFrame() {
  const auto samples = static_cast<int64_t>(std::max(frame_->nb_samples, 0));
  frameSamples_ = frameOffset_ = 0;
  if (!anchored_) {
    if (firstSampleStated_ >= 0) {
      nextSample_ = withinReach(firstSampleStated_) - origin_;
    } else if (frame_->pts == AV_NOPTS_VALUE && preRoll_ && dropUntil_ > 0) {
      return;
    } else if (frame_->pts != AV_NOPTS_VALUE) {
      nextSample_ = withinReach(ffmpeg_->av_rescale_q(
                        frame_->pts, format_->streams[stream_]->time_base, AVRational{1, rate_})) -
                    origin_;
    }
    anchored_ = true;
  }
  const int64_t start = nextSample_;
  nextSample_ = start + samples;
  frameSamples_ = static_cast<size_t>(samples);
  frameOffset_ = static_cast<size_t>(std::clamp<int64_t>(dropUntil_ - start, 0, samples));
}

float FfmpegSource::sampleAt(int channel, size_t index) const {
  const auto format = static_cast<AVSampleFormat>(frame_->format);
  const bool planar = ffmpeg_->av_sample_fmt_is_planar(format) != 0;
  const uint8_t* plane = planar ? frame_->extended_data[channel] : frame_->extended_data[0];
  const size_t at = planar ? index : index * static_cast<size_t>(inputChannels_) +
                                         static_cast<size_t>(channel);
  switch (ffmpeg_->av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      return (static_cast<float>(plane[at]) - 128.0f) * 256.0f;
    case AV_SAMPLE_FMT_S16:
      return static_cast<float>(reinterpret_cast<const int16_t*>(plane)[at]);
    case AV_SAMPLE_FMT_S32:
      return static_cast<float>(reinterpret_cast<const int32_t*>(plane)[at]) * (1.0f / 65536.0f);
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float*>(plane)[at] * 32768.0f;
    case AV_SAMPLE_FMT_DBL:
      return static_cast<float>(reinterpret_cast<const double*>(plane)[at] * 32768.0);
    default:
      return 0.0f;
  }
}

void FfmpegSource::convert(size_t offset, size_t count, float* destination) const {
  for (size_t i = 0; i < count; ++i) {
    const size_t index = offset + i;
    if (inputChannels_ == 1) {
      destination[i] = sampleAt(0, index);
    } else if (inputChannels_ == 2) {
      destination[2 * i] = sampleAt(0, index);
      destination[2 * i + 1] = sampleAt(1, index);
    } else {
      float left = 0.0f;
      float right = 0.0f;
      for (int channel = 0; channel < inputChannels_; ++channel) {
        const float sample = sampleAt(channel, index);
        left += sample * leftGain_[channel];
        right += sample * rightGain_[channel];
      }
      destination[2 * i] = left;
      destination[2 * i + 1] = right;
    }
  }
}

PcmRead FfmpegSource::read(float* destination, size_t maxFrames) {
  PcmRead result;
  int packetsLeft = kPacketsPerRead;
  const auto channels = static_cast<size_t>(outputChannels_);
  while (result.frames < maxFrames) {
    if (frameOffset_ < frameSamples_) {
      const size_t count = std::min(frameSamples_ - frameOffset_, maxFrames - result.frames);
      convert(frameOffset_, count, destination + result.frames * channels);
      frameOffset_ += count;
      result.frames += count;
      continue;
    }
    const Next next = nextFrame(&packetsLeft);
    if (next == Next::kFrame) {
      acceptFrame();
      continue;
    }
    if (next == Next::kEnd) result.status = PcmReadStatus::kEnd;
    if (next == Next::kBroken) result.status = PcmReadStatus::kBroken;
    break;
  }
  return result;
}

bool FfmpegSource::seekDemuxer(int64_t stamp) {
  return ffmpeg_->av_seek_frame(format_, stream_, stamp, AVSEEK_FLAG_BACKWARD) >= 0 ||
         ffmpeg_->avformat_seek_file(format_, stream_, INT64_MIN, stamp, stamp, 0) >= 0;
}

// Reads the first packet of our stream after a seek into packet_, for nextFrame
// to decode first. False when there is none.
bool FfmpegSource::readFirstPacket() {
  ffmpeg_->av_packet_unref(packet_);
  packetPending_ = false;
  firstSampleStated_ = -1;
  for (int packet = 0; packet < kPacketsPerRead; ++packet) {
    if (ffmpeg_->av_read_frame(format_, packet_) < 0) return false;
    if (packet_->stream_index == stream_) {
      packetPending_ = true;
      if (flacBlockSize_ > 0) {
        firstSampleStated_ = flacFrameFirstSample(packet_->data, static_cast<size_t>(packet_->size),
                                                  flacBlockSize_);
      }
      return true;
    }
    ffmpeg_->av_packet_unref(packet_);
  }
  return false;
}

bool FfmpegSource::seek(uint64_t frame) {
  const AVStream* stream = format_->streams[stream_];
  const auto target = static_cast<int64_t>(frame);
  const int64_t preRoll = preRoll_ ? static_cast<int64_t>(kLossyPreRollSeconds * rate_) : 0;
  // Lossy streams start with priming that the first audible frames overlap with:
  // near the start the pre-roll reaches back into it (time stamps below 0).
  const int64_t from = target - preRoll + origin_;
  const int64_t stamp = ffmpeg_->av_rescale_q(from, AVRational{1, rate_}, stream->time_base);
  bool landed = seekDemuxer(stamp) && readFirstPacket();
  int64_t guess = from - origin_;
  if (!landed) {
    // Some demuxers take no time stamp before their first (raw AAC), and Ogg's seek
    // sometimes lands past the end of the file: decoding from the start and
    // dropping up to the target is slow but right.
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    landed = seekDemuxer(start) && readFirstPacket();
    guess = 0;
  }
  if (!landed) return false;
  ffmpeg_->avcodec_flush_buffers(codec_);
  ffmpeg_->av_frame_unref(frame_);
  draining_ = false;
  badPacketsInARow_ = 0;
  frameOffset_ = frameSamples_ = 0;
  anchored_ = false;
  dropUntil_ = target;
  nextSample_ = guess;
  return true;
}

}  // namespace mixotron::platform
