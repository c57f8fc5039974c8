#pragma once

// FFmpeg (libavutil, libavcodec, libavformat), loaded with dlopen when the first
// file that needs it is opened rather than linked: linking it makes every
// program that holds the decoder (the mixer, the analysis tool, each test) load
// some 130 libraries before main, a tenth of a second at every start, for files
// that most runs never open. Only the functions the decoder calls are looked up,
// into a table typed by FFmpeg's own headers.
//
// The libraries are loaded by the sonames of the headers the program was built
// with (libavformat.so.<LIBAVFORMAT_VERSION_MAJOR> and so on), so the program
// and the libraries agree on the layout of every structure. When one cannot be
// loaded or lacks a function, FFmpeg stays unavailable for the process: one line
// on stderr says which, and every file but MP3 is refused (MP3 goes through
// libmpg123 and still plays).
//
// Test hook: MIXOTRON_TEST_FFMPEG_SONAME_PREFIX, read once at the first load,
// replaces the "lib" before each soname (a bogus prefix makes the libraries
// missing). Only the tests set it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace mixotron::platform {

// Named as the functions are; every entry is set once loading succeeded.
struct FfmpegLibrary {
  // libavutil
  decltype(&::av_malloc) av_malloc = nullptr;
  decltype(&::av_free) av_free = nullptr;
  decltype(&::av_freep) av_freep = nullptr;
  decltype(&::av_log_set_level) av_log_set_level = nullptr;
  decltype(&::av_rescale_q) av_rescale_q = nullptr;
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_unref) av_frame_unref = nullptr;
  decltype(&::av_get_packed_sample_fmt) av_get_packed_sample_fmt = nullptr;
  decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar = nullptr;
  decltype(&::av_channel_layout_channel_from_index) av_channel_layout_channel_from_index = nullptr;
  // libavcodec
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::av_get_bits_per_sample) av_get_bits_per_sample = nullptr;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
  // libavformat
  decltype(&::av_find_input_format) av_find_input_format = nullptr;
  decltype(&::avio_alloc_context) avio_alloc_context = nullptr;
  decltype(&::avio_context_free) avio_context_free = nullptr;
  decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
  decltype(&::avformat_open_input) avformat_open_input = nullptr;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
  decltype(&::avformat_close_input) avformat_close_input = nullptr;
  decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
  decltype(&::av_read_frame) av_read_frame = nullptr;
  decltype(&::av_seek_frame) av_seek_frame = nullptr;
  decltype(&::avformat_seek_file) avformat_seek_file = nullptr;
};

// The loaded table, or null when FFmpeg is unavailable. The first call loads it
// (and quietens FFmpeg's log: damaged files are normal input here); later calls
// return the same answer. Safe from any thread.
const FfmpegLibrary* ffmpegLibrary();

}  // namespace mixotron::platform
