#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mixotron::testing {

// Just enough of a VNC viewer to drive a program started on Qt's "vnc" platform
// from a test: it sees the program's screen and sends pointer clicks, as a DJ at
// that screen would. Raw encoding only, 32-bit pixels.
class VncClient {
 public:
  VncClient() = default;
  ~VncClient();
  VncClient(const VncClient&) = delete;
  VncClient& operator=(const VncClient&) = delete;

  // Connects to the server on the local port, trying again until `timeoutMs` has
  // passed (the program may still be starting), and reads the first full screen.
  bool connect(int port, int timeoutMs);

  // Clicks the left button at `at` (screen pixels).
  bool click(QPoint at);

  // Keeps the screen up to date until `done` holds for it or `timeoutMs` has passed.
  bool waitForScreen(const std::function<bool(const QImage&)>& done, int timeoutMs);
  // Keeps the screen up to date until it has not changed for `quietMs`.
  bool waitUntilStill(int quietMs, int timeoutMs);

  const QImage& screen() const { return screen_; }

 private:
  static constexpr int kPollMs = 50;

  // Takes what changed on the server's screen within a short while.
  void update();
  bool sendAll(const std::vector<uint8_t>& bytes);
  bool readExactly(uint8_t* into, size_t count, int timeoutMs);
  bool handshake();
  bool requestUpdate(bool incremental);
  // Reads one message of the server and applies it; false on an error or when
  // nothing came within `timeoutMs`.
  bool readMessage(int timeoutMs);
  void sendPointer(QPoint at, uint8_t buttons);

  int fd_ = -1;
  QImage screen_;
};

// A TCP port of the local machine that nothing listens on right now.
int freeLocalPort();

}  // namespace mixotron::testing
