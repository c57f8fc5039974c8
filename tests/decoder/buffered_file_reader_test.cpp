// The buffered reader behaves as read(2) and lseek(2) on the file itself: every
// step of a script of reads and seeks is run on the reader and on a second
// descriptor of the same file, and the results and bytes must agree.
#include "platform/buffered_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/isolated_test.h"

namespace mixotron::platform {
namespace {

// Kept as off_t so that buffer sizes combine directly with seek offsets and negative amounts.
constexpr off_t kBuffer = static_cast<off_t>(BufferedFileReader::kBufferBytes);
// Three and a half buffers, so reads cross refills and seeks leave the buffer.
constexpr off_t kFileBytes = 3 * kBuffer + kBuffer / 2;

// Each step is either a read of amount bytes or a seek by amount from whence, and it is applied to
// both descriptors in turn.
struct Step {
  enum Kind { kRead, kSeek } kind;
  off_t amount;  // bytes to read, or the seek offset
  int whence;
};

struct Script {
  const char* name;
  std::vector<Step> steps;
};

// Lets gtest name each parameter by its script instead of dumping its bytes.
void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

Step read(off_t bytes) { return {Step::kRead, bytes, 0}; }
Step seek(off_t offset, int whence) { return {Step::kSeek, offset, whence}; }

class BufferedFileReaderTest : public testing::IsolatedTest,
                               public ::testing::WithParamInterface<Script> {};

TEST_P(BufferedFileReaderTest, AgreesWithTheFileItself) {
  std::string bytes(static_cast<size_t>(kFileBytes), '\0');
  // Every byte depends on its position, so a read from the wrong offset shows up as a mismatch in
  // almost every case.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
  writeBytes("data.bin", bytes);
  const int plain = ::open("data.bin", O_RDONLY | O_CLOEXEC);
  // A second descriptor keeps its own file offset, so the plain reads never move the reader's
  // position.
  const int buffered = ::open("data.bin", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(plain, 0);
  ASSERT_GE(buffered, 0);
  auto reader = std::make_unique<BufferedFileReader>();
  reader->attach(buffered);

  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    if (step.kind == Step::kRead) {
      std::vector<char> expected(static_cast<size_t>(step.amount));
      std::vector<char> got(static_cast<size_t>(step.amount));
      const ssize_t expectedCount = ::read(plain, expected.data(), expected.size());
      const ssize_t gotCount = reader->read(got.data(), got.size());
      // The counts must agree even at the end of the file (0) and on failure (-1).
      ASSERT_EQ(gotCount, expectedCount);
      // Only the bytes actually read are compared; a count of -1 compares none.
      expected.resize(static_cast<size_t>(std::max<ssize_t>(expectedCount, 0)));
      got.resize(expected.size());
      EXPECT_EQ(got, expected);
    } else {
      // errno is cleared before each seek so that a value left over from an earlier call cannot
      // pass as the expected error.
      errno = 0;
      const off_t expected = ::lseek(plain, step.amount, step.whence);
      const int expectedError = errno;
      errno = 0;
      const off_t got = BufferedFileReader::seekCallback(reader.get(), step.amount, step.whence);
      ASSERT_EQ(got, expected);
      // errno is compared only on failure, because a successful lseek leaves it unspecified.
      if (expected < 0) {
        EXPECT_EQ(errno, expectedError);
      }
    }
  }
  ::close(plain);
  ::close(buffered);
}

// With kFileBytes at 3.5 buffers, read(4) followed by read(kBuffer - 6) stops 2 bytes short of the
// first buffer's end, so read(10) must cross a refill. A seek before the start fails in lseek, and
// the reader must return the same -1 and errno. A seek past the end succeeds, and the read after
// it returns 0.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BufferedFileReaderTest,
    ::testing::Values(
        Script{"small reads across refills to the end",
               {read(4), read(kBuffer - 6), read(10), read(kBuffer), read(kBuffer + 3),
                read(kBuffer), read(100), read(1)}},
        Script{"one read larger than the buffer", {read(5), read(2 * kBuffer + 17), read(3)}},
        Script{"seeks inside the buffer",
               {read(1000), seek(10, SEEK_SET), read(20), seek(-15, SEEK_CUR), read(40),
                seek(0, SEEK_CUR), seek(kBuffer, SEEK_SET), read(8)}},
        Script{"seeks out of the buffer and back",
               {read(8), seek(2 * kBuffer + 5, SEEK_SET), read(kBuffer), seek(3, SEEK_SET),
                read(kBuffer + 1), seek(-kBuffer, SEEK_CUR), read(16)}},
        Script{"from the end and beyond it",
               {read(64), seek(-100, SEEK_END), read(200), read(5), seek(0, SEEK_END), read(9),
                seek(kFileBytes + 50, SEEK_SET), read(9), seek(-60, SEEK_CUR), read(100)}},
        Script{"before the start is refused",
               {read(30), seek(-1, SEEK_SET), read(4), seek(-31, SEEK_CUR), read(4),
                seek(-kFileBytes - 1, SEEK_END), read(4)}}));

}  // namespace
}  // namespace mixotron::platform
