#include "tests/shell/vnc_client.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace mixotron::testing {

namespace {

void putU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
  putU16(out, static_cast<uint16_t>(value >> 16));
  putU16(out, static_cast<uint16_t>(value));
}

uint16_t u16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

uint32_t u32(const uint8_t* bytes) {
  return static_cast<uint32_t>(u16(bytes)) << 16 | u16(bytes + 2);
}

int connectLocal(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int freeLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

VncClient::~VncClient() {
  if (fd_ >= 0) close(fd_);
}

bool VncClient::connect(int port, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (fd_ < 0 && clock.elapsed() < timeoutMs) {
    fd_ = connectLocal(port);
    if (fd_ < 0) QThread::msleep(50);
  }
  if (fd_ < 0 || !handshake() || !requestUpdate(false)) return false;
  // The first update covers the whole screen.
  return readMessage(timeoutMs);
}

bool VncClient::handshake() {
  uint8_t version[12];
  if (!readExactly(version, sizeof version, 5000)) return false;
  if (std::memcmp(version, "RFB 003.", 8) != 0) return false;
  const char* ours = "RFB 003.003\n";
  if (!sendAll(std::vector<uint8_t>(ours, ours + 12))) return false;
  uint8_t security[4];
  if (!readExactly(security, 4, 5000) || u32(security) != 1) return false;  // 1: none
  if (!sendAll({1})) return false;                                          // shared
  uint8_t init[24];
  if (!readExactly(init, sizeof init, 5000)) return false;
  std::vector<uint8_t> name(u32(init + 20));
  if (!readExactly(name.data(), name.size(), 5000)) return false;
  screen_ = QImage(u16(init), u16(init + 2), QImage::Format_RGB32);
  screen_.fill(Qt::black);
  // 32 bits a pixel, little-endian, 8 bits a channel: the words of Format_RGB32.
  std::vector<uint8_t> format = {0, 0, 0, 0, 32, 24, 0, 1};
  putU16(format, 255);
  putU16(format, 255);
  putU16(format, 255);
  format.insert(format.end(), {16, 8, 0, 0, 0, 0});
  std::vector<uint8_t> encodings = {2, 0};
  putU16(encodings, 1);
  putU32(encodings, 0);  // raw
  return sendAll(format) && sendAll(encodings);
}

bool VncClient::requestUpdate(bool incremental) {
  std::vector<uint8_t> request = {3, static_cast<uint8_t>(incremental ? 1 : 0)};
  putU16(request, 0);
  putU16(request, 0);
  putU16(request, static_cast<uint16_t>(screen_.width()));
  putU16(request, static_cast<uint16_t>(screen_.height()));
  return sendAll(request);
}

bool VncClient::readMessage(int timeoutMs) {
  uint8_t type = 0;
  if (!readExactly(&type, 1, timeoutMs)) return false;
  if (type == 2) return true;  // bell
  if (type == 3) {             // cut text
    uint8_t header[7];
    if (!readExactly(header, sizeof header, 5000)) return false;
    std::vector<uint8_t> text(u32(header + 3));
    return readExactly(text.data(), text.size(), 5000);
  }
  if (type != 0) return false;
  uint8_t header[3];
  if (!readExactly(header, sizeof header, 5000)) return false;
  for (int rect = u16(header + 1); rect > 0; --rect) {
    uint8_t place[12];
    if (!readExactly(place, sizeof place, 5000) || u32(place + 8) != 0) return false;
    const int x = u16(place), y = u16(place + 2), w = u16(place + 4), h = u16(place + 6);
    if (x + w > screen_.width() || y + h > screen_.height()) return false;
    for (int row = 0; row < h; ++row) {
      auto* line = reinterpret_cast<uint8_t*>(screen_.scanLine(y + row)) + x * 4;
      if (!readExactly(line, static_cast<size_t>(w) * 4, 5000)) return false;
    }
  }
  return true;
}

void VncClient::update() {
  // The server answers once something changed; a request that is still open when
  // the next goes out is merged with it.
  if (requestUpdate(true)) readMessage(kPollMs);
}

bool VncClient::waitForScreen(const std::function<bool(const QImage&)>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done(screen_)) {
    if (clock.elapsed() > timeoutMs) return false;
    update();
  }
  return true;
}

bool VncClient::waitUntilStill(int quietMs, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  QElapsedTimer quiet;
  quiet.start();
  QImage last = screen_;
  while (clock.elapsed() < timeoutMs) {
    update();
    if (screen_ != last) {
      last = screen_;
      quiet.restart();
    } else if (quiet.elapsed() >= quietMs) {
      return true;
    }
  }
  return false;
}

void VncClient::sendPointer(QPoint at, uint8_t buttons) {
  std::vector<uint8_t> event = {5, buttons};
  putU16(event, static_cast<uint16_t>(at.x()));
  putU16(event, static_cast<uint16_t>(at.y()));
  sendAll(event);
}

bool VncClient::click(QPoint at) {
  if (fd_ < 0) return false;
  sendPointer(at, 0);
  sendPointer(at, 1);
  sendPointer(at, 0);
  return true;
}

bool VncClient::sendAll(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool VncClient::readExactly(uint8_t* into, size_t count, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  size_t got = 0;
  while (got < count) {
    pollfd ready{fd_, POLLIN, 0};
    const int left = timeoutMs - static_cast<int>(clock.elapsed());
    if (left <= 0 || poll(&ready, 1, left) <= 0) return false;
    const ssize_t n = recv(fd_, into + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace mixotron::testing
