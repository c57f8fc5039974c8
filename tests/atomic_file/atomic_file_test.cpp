#include "platform/atomic_file.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mixotron::platform {
namespace {

class AtomicFileTest : public testing::IsolatedTest {
 protected:
  size_t filesInTempDir() const {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir())) {
      if (entry.is_regular_file()) ++count;
    }
    return count;
  }
};

TEST_F(AtomicFileTest, WritesANewFileAndReplacesAnOldOne) {
  const auto path = tempDir() / "data.txt";
  ASSERT_TRUE(writeFileAtomically(path, "first"));
  EXPECT_EQ(readBytes(path), "first");
  ASSERT_TRUE(writeFileAtomically(path, std::string("se\0cond", 7)));
  EXPECT_EQ(readBytes(path), std::string("se\0cond", 7));
  EXPECT_EQ(filesInTempDir(), 1u);
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
  const auto path = tempDir() / "data.txt";
  writeBytes(path, "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(writeFileAtomically(path, "new"));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(AtomicFileTest, FullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  const auto path = tempDir() / "data.txt";
  writeBytes(path, "old content");
  std::string error;
  {
    testing::FileSizeLimit diskFull(16);
    EXPECT_FALSE(writeFileAtomically(path, std::string(4096, 'x'), &error));
  }
  EXPECT_EQ(readBytes(path), "old content");
  EXPECT_NE(error.find("data.txt"), std::string::npos) << error;
  EXPECT_EQ(filesInTempDir(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderFailsWithAReason) {
  std::string error;
  EXPECT_FALSE(writeFileAtomically(tempDir() / "no" / "such.txt", "x", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(AtomicFileTest, WriterDroppedWithoutCommitLeavesTheOldFile) {
  const auto path = tempDir() / "data.txt";
  writeBytes(path, "old");
  {
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.append("half of the new"));
  }
  EXPECT_EQ(readBytes(path), "old");
  EXPECT_EQ(filesInTempDir(), 1u);
}

TEST_F(AtomicFileTest, ProcessKilledMidWriteLeavesTheOldFileWhole) {
  const auto path = tempDir() / "data.txt";
  writeBytes(path, "old");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFileWriter writer(path);
    writer.append("partial");
    _exit(9);  // dies before the commit
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(readBytes(path), "old");
}

TEST_F(AtomicFileTest, ReadWholeFileReportsAMissingFile) {
  std::string bytes = "stale";
  std::string error;
  EXPECT_FALSE(readWholeFile(tempDir() / "absent", bytes, &error));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(error.empty());
  writeBytes(tempDir() / "present", std::string(200000, 'a'));
  EXPECT_TRUE(readWholeFile(tempDir() / "present", bytes));
  EXPECT_EQ(bytes.size(), 200000u);
}

}  // namespace
}  // namespace mixotron::platform
