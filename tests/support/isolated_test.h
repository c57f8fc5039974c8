#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mixotron::testing {

// Base fixture of every test that touches files or the environment: it gives the
// test a fresh temporary folder that serves as HOME, as the configuration and
// runtime folders and as the current directory, and restores all of it afterwards,
// so no test ever reads or writes a user's files.
class IsolatedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& tempDir() const { return tempDir_; }

  // Reads or writes a whole file as raw bytes.
  static std::string readBytes(const std::filesystem::path& path);
  static void writeBytes(const std::filesystem::path& path, const std::string& bytes);
  // Sets an environment variable for this test only: its value before the test
  // comes back at TearDown.
  void setEnvironment(const std::string& name, const std::string& value);

 private:
  std::filesystem::path tempDir_;
  std::filesystem::path previousDir_;
  std::vector<std::pair<std::string, std::string>> savedEnv_;
};

}  // namespace mixotron::testing
