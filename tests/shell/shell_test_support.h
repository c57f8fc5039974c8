#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mixotron::testing {

// Lets the event loop run for `ms` milliseconds.
inline void pumpEvents(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lets the event loop run until `done` holds or `ms` milliseconds have passed.
template <typename Condition>
bool pumpUntil(Condition done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Writes the mixer's settings key with the given value lines, under `configDir`
// (the test's XDG_CONFIG_HOME).
inline void writeMixerSettings(const std::filesystem::path& configDir, const std::string& values) {
  const std::filesystem::path folder = configDir / "Mixotron";
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / "Mixotron.reg", std::ios::trunc);
  out << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n" << values;
}

// A binary settings value in the file's own form ("hex:0a,1b,..."), as the
// "Initial folder" item-ID list is stored.
inline std::string hexValue(const std::vector<uint8_t>& bytes) {
  std::string text = "hex:";
  char pair[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%s%02x", i ? "," : "", bytes[i]);
    text += pair;
  }
  return text;
}

inline constexpr const char* kInvalidHardwareSettings = "\"Use mix table\"=dword:00000001\n";
inline constexpr const char* kWindowedSettings = "\"Use DirectDraw\"=dword:00000000\n";

}  // namespace mixotron::testing
