#include "platform/ffmpeg_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace mixotron::platform {

namespace {

#define MIXOTRON_FFMPEG_TEXT(x) #x
#define MIXOTRON_FFMPEG_NUMBER(x) MIXOTRON_FFMPEG_TEXT(x)

// The sonames of the headers we were built with, less their "lib".
constexpr const char* kUtilName = "avutil.so." MIXOTRON_FFMPEG_NUMBER(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kCodecName = "avcodec.so." MIXOTRON_FFMPEG_NUMBER(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kFormatName =
    "avformat.so." MIXOTRON_FFMPEG_NUMBER(LIBAVFORMAT_VERSION_MAJOR);

#undef MIXOTRON_FFMPEG_NUMBER
#undef MIXOTRON_FFMPEG_TEXT

std::string sonamePrefix() {
  const char* prefix = std::getenv("MIXOTRON_TEST_FFMPEG_SONAME_PREFIX");
  return prefix != nullptr ? prefix : "lib";
}

// Loads one library for the life of the process (it is never closed: the table
// points into it). Null, with the reason in *error, when it cannot be loaded.
void* openLibrary(const std::string& soname, std::string* error) {
  void* library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : soname + ": cannot be loaded";
  }
  return library;
}

template <typename Function>
bool resolve(void* library, const std::string& soname, const char* name, Function* entry,
             std::string* error) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    *error = soname + " lacks " + name;
    return false;
  }
  // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
  *entry = reinterpret_cast<Function>(symbol);
  return true;
}

#define MIXOTRON_RESOLVE(library, name) \
  resolve(library, library##Soname, #name, &table->name, error)

bool resolveUtil(void* util, const std::string& utilSoname, FfmpegLibrary* table,
                 std::string* error) {
  return MIXOTRON_RESOLVE(util, av_malloc) && MIXOTRON_RESOLVE(util, av_free) &&
         MIXOTRON_RESOLVE(util, av_freep) && MIXOTRON_RESOLVE(util, av_log_set_level) &&
         MIXOTRON_RESOLVE(util, av_rescale_q) && MIXOTRON_RESOLVE(util, av_frame_alloc) &&
         MIXOTRON_RESOLVE(util, av_frame_free) && MIXOTRON_RESOLVE(util, av_frame_unref) &&
         MIXOTRON_RESOLVE(util, av_get_packed_sample_fmt) &&
         MIXOTRON_RESOLVE(util, av_sample_fmt_is_planar) &&
         MIXOTRON_RESOLVE(util, av_channel_layout_channel_from_index);
}

bool resolveCodec(void* codec, const std::string& codecSoname, FfmpegLibrary* table,
                  std::string* error) {
  return MIXOTRON_RESOLVE(codec, av_packet_alloc) && MIXOTRON_RESOLVE(codec, av_packet_free) &&
         MIXOTRON_RESOLVE(codec, av_packet_unref) &&
         MIXOTRON_RESOLVE(codec, av_get_bits_per_sample) &&
         MIXOTRON_RESOLVE(codec, avcodec_find_decoder) &&
         MIXOTRON_RESOLVE(codec, avcodec_alloc_context3) &&
         MIXOTRON_RESOLVE(codec, avcodec_free_context) &&
         MIXOTRON_RESOLVE(codec, avcodec_parameters_to_context) &&
         MIXOTRON_RESOLVE(codec, avcodec_open2) && MIXOTRON_RESOLVE(codec, avcodec_send_packet) &&
         MIXOTRON_RESOLVE(codec, avcodec_receive_frame) &&
         MIXOTRON_RESOLVE(codec, avcodec_flush_buffers);
}

bool resolveFormat(void* format, const std::string& formatSoname, FfmpegLibrary* table,
                   std::string* error) {
  return MIXOTRON_RESOLVE(format, av_find_input_format) &&
         MIXOTRON_RESOLVE(format, avio_alloc_context) &&
         MIXOTRON_RESOLVE(format, avio_context_free) &&
         MIXOTRON_RESOLVE(format, avformat_alloc_context) &&
         MIXOTRON_RESOLVE(format, avformat_open_input) &&
         MIXOTRON_RESOLVE(format, avformat_find_stream_info) &&
         MIXOTRON_RESOLVE(format, avformat_close_input) &&
         MIXOTRON_RESOLVE(format, av_find_best_stream) && MIXOTRON_RESOLVE(format, av_read_frame) &&
         MIXOTRON_RESOLVE(format, av_seek_frame) && MIXOTRON_RESOLVE(format, avformat_seek_file);
}

#undef MIXOTRON_RESOLVE

// Each library needs the ones before it: loading them in this order names the
// first one missing. A table that is not filled whole is not used.
bool load(FfmpegLibrary* table, std::string* error) {
  const std::string prefix = sonamePrefix();
  const std::string utilSoname = prefix + kUtilName;
  const std::string codecSoname = prefix + kCodecName;
  const std::string formatSoname = prefix + kFormatName;
  void* util = openLibrary(utilSoname, error);
  if (util == nullptr || !resolveUtil(util, utilSoname, table, error)) return false;
  void* codec = openLibrary(codecSoname, error);
  if (codec == nullptr || !resolveCodec(codec, codecSoname, table, error)) return false;
  void* format = openLibrary(formatSoname, error);
  return format != nullptr && resolveFormat(format, formatSoname, table, error);
}

}  // namespace

const FfmpegLibrary* ffmpegLibrary() {
  static std::once_flag once;
  static FfmpegLibrary table;
  static bool loaded = false;
  std::call_once(once, [] {
    std::string error;
    loaded = load(&table, &error);
    if (!loaded) {
      std::fprintf(stderr, "FFmpeg cannot be loaded (%s): only MP3 files will play\n",
                   error.c_str());
      return;
    }
    table.av_log_set_level(AV_LOG_QUIET);
  });
  return loaded ? &table : nullptr;
}

}  // namespace mixotron::platform
