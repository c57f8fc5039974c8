#include "tests/support/isolated_test.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace mixotron::testing {

namespace {
const char* const kUnsetMarker = "\x01unset";
}  // namespace

void IsolatedTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mixotron-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  tempDir_ = pattern;
  std::filesystem::create_directories(tempDir_ / "config");
  std::filesystem::create_directories(tempDir_ / "runtime");

  setEnvironment("HOME", tempDir_.string());
  setEnvironment("XDG_CONFIG_HOME", (tempDir_ / "config").string());
  setEnvironment("XDG_RUNTIME_DIR", (tempDir_ / "runtime").string());

  previousDir_ = std::filesystem::current_path();
  std::filesystem::current_path(tempDir_);
}

void IsolatedTest::TearDown() {
  std::filesystem::current_path(previousDir_);
  for (const auto& [name, value] : savedEnv_) {
    if (value == kUnsetMarker) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  savedEnv_.clear();
  std::error_code ignored;
  std::filesystem::permissions(tempDir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(tempDir_, ignored);
}

void IsolatedTest::setEnvironment(const std::string& name, const std::string& value) {
  const bool saved = std::any_of(savedEnv_.begin(), savedEnv_.end(),
                                 [&](const auto& entry) { return entry.first == name; });
  if (!saved) {
    const char* before = std::getenv(name.c_str());
    savedEnv_.emplace_back(name, before ? before : kUnsetMarker);
  }
  setenv(name.c_str(), value.c_str(), 1);
}

std::string IsolatedTest::readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void IsolatedTest::writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace mixotron::testing
