#include "mixer/output/set_recorder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

namespace mixotron {

namespace {

// The writer looks at the ring this often: a tenth of its length, so it never fills
// while the disk keeps up.
constexpr auto kWriterPause = std::chrono::milliseconds(20);

int16_t clipSample(int sum) { return static_cast<int16_t>(std::clamp(sum, -32768, 32767)); }

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return std::filesystem::current_path();
}

// What `xdg-user-dir MUSIC` prints, without its line end; empty when it cannot run.
std::string askXdgMusicFolder() {
  FILE* pipe = popen("xdg-user-dir MUSIC 2>/dev/null", "r");
  if (!pipe) return {};
  std::string answer;
  char piece[256];
  while (fgets(piece, sizeof piece, pipe)) answer += piece;
  if (pclose(pipe) != 0) return {};
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

// "Set 2026-12-16 23-45-10" in local time: sorts by date, and has no character a
// file system or a music player would trip on.
std::string fileStemForNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "Set %Y-%m-%d %H-%M-%S", &local);
  return text;
}

std::filesystem::path freshFile(const std::filesystem::path& folder, RecordingFormat format) {
  const std::string stem = fileStemForNow();
  std::filesystem::path file = folder / (stem + recordingExtension(format));
  std::error_code ignored;
  for (int n = 2; std::filesystem::exists(file, ignored); ++n) {
    file = folder / (stem + " (" + std::to_string(n) + ")" + recordingExtension(format));
  }
  return file;
}

// `folder` without "." or ".." steps and without a trailing separator.
std::filesystem::path normalFolder(const std::filesystem::path& folder) {
  std::filesystem::path normal = folder.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();
  return normal;
}

std::string secondsText(uint64_t frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(frames) / SetRecorder::kFrameRate);
  return text;
}

}  // namespace

SetRecorder::SetRecorder(RecordingFormat format, std::string unavailableReason)
    : format_(format),
      unavailableReason_(std::move(unavailableReason)),
      writerFactory_([] { return makeSoundFileWriter(); }),
      ring_(kRingFrames),
      block_(static_cast<size_t>(kWriteFrames) * 2) {}

SetRecorder::~SetRecorder() { stop(); }

std::filesystem::path SetRecorder::musicFolderFrom(const std::string& answer,
                                                   const std::filesystem::path& home) {
  // xdg-user-dir answers the home folder itself when no music folder is set.
  if (answer.empty() || normalFolder(answer) == normalFolder(home)) return home / "Music";
  return normalFolder(answer);
}

std::filesystem::path SetRecorder::defaultFolder() {
  return musicFolderFrom(askXdgMusicFolder(), homeFolder()) / "Mixotron";
}

bool SetRecorder::start() {
  if (recording()) return true;
  return start(defaultFolder());
}

bool SetRecorder::start(const std::filesystem::path& folder) {
  if (recording()) return true;
  joinWriter();  // a recording that ended by itself
  {
    std::lock_guard lock(textMutex_);
    failure_.clear();
    note_.clear();
  }
  if (!unavailableReason_.empty()) {
    fail(unavailableReason_, "NO RECORDING HERE");
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    fail("Recording could not start: cannot make " + folder.string() + " (" + error.message() +
             ").",
         "REC NOT STARTED");
    return false;
  }
  const std::filesystem::path file = freshFile(folder, format_);
  std::unique_ptr<RecordingWriter> writer = writerFactory_();
  if (!writer || !writer->open(file, format_)) {
    fail("Recording could not start: " + (writer ? writer->error() : std::string("no writer")) +
             ".",
         "REC NOT STARTED");
    return false;
  }
  {
    std::lock_guard lock(textMutex_);
    file_ = file;
  }
  writer_ = std::move(writer);
  ring_.clear();
  capturedFrames_.store(0, std::memory_order_relaxed);
  droppedFrames_.store(0, std::memory_order_relaxed);
  state_.store(kRecording, std::memory_order_release);
  try {
    thread_ = std::thread([this] { writeLoop(); });
  } catch (const std::system_error&) {
    state_.store(kIdle, std::memory_order_release);
    writer_->close();
    writer_.reset();
    fail("Recording could not start: no thread to write the file.", "REC NOT STARTED");
    return false;
  }
  return true;
}

void SetRecorder::stop() {
  int expected = kRecording;
  state_.compare_exchange_strong(expected, kEnding, std::memory_order_acq_rel);
  joinWriter();
}

void SetRecorder::joinWriter() {
  if (thread_.joinable()) thread_.join();
}

double SetRecorder::elapsedSeconds() const {
  return static_cast<double>(capturedFrames_.load(std::memory_order_relaxed)) / kFrameRate;
}

std::string SetRecorder::lastFailure() const {
  std::lock_guard lock(textMutex_);
  return failure_;
}

std::filesystem::path SetRecorder::file() const {
  std::lock_guard lock(textMutex_);
  return file_;
}

std::string SetRecorder::panelNote() const {
  std::lock_guard lock(textMutex_);
  return note_;
}

void SetRecorder::fail(std::string text, std::string note) {
  std::lock_guard lock(textMutex_);
  failure_ = std::move(text);
  note_ = std::move(note);
}

void SetRecorder::capture(const int16_t* samples, int frames, int channels) {
  if (state_.load(std::memory_order_acquire) != kRecording) return;
  const Tap tap = tap_;
  if (tap.firstPair + 1 >= channels || tap.secondPair + 1 >= channels) return;
  capturedFrames_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
  if (ring_.room() < frames) {
    droppedFrames_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const int16_t* frame = samples + static_cast<ptrdiff_t>(i) * channels;
    int left = frame[tap.firstPair];
    int right = frame[tap.firstPair + 1];
    if (tap.secondPair >= 0) {
      left += frame[tap.secondPair];
      right += frame[tap.secondPair + 1];
    }
    ring_.put(i, clipSample(left), clipSample(right));
  }
  ring_.publish(frames);
}

// Writes what the ring holds. False when the file refused it.
bool SetRecorder::drain() {
  for (;;) {
    const int frames = ring_.take(block_.data(), kWriteFrames);
    if (frames == 0) return true;
    if (!writer_->write(block_.data(), frames)) return false;
  }
}

void SetRecorder::writeLoop() {
  bool written = true;
  for (;;) {
    const bool ending = state_.load(std::memory_order_acquire) != kRecording;
    written = drain();
    if (!written || ending) break;
    std::this_thread::sleep_for(kWriterPause);
  }
  // Stop taking frames before the file closes; a failed write ends the recording.
  state_.store(kEnding, std::memory_order_release);
  const std::string error = written ? std::string() : writer_->error();
  const std::string reason = written ? std::string() : writer_->reason();
  writer_->close();
  writer_.reset();
  const uint64_t dropped = droppedFrames_.load(std::memory_order_relaxed);
  if (!written) {
    fail("Recording stopped: " + error + ". What was recorded until then is kept.",
         "REC STOPPED: " + reason);
  } else if (dropped > 0) {
    fail("Recording: " + secondsText(dropped) +
             " s of the set were left out because the disk was too slow.",
         "REC: " + secondsText(dropped) + " s LOST");
  }
  state_.store(kIdle, std::memory_order_release);
}

}  // namespace mixotron
