#include "mixer/surface/midi_stream_parser.h"

namespace mixotron {

namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kFirstRealTime = 0xF8;

// Data bytes of a channel message by its status's high nibble.
uint8_t dataBytesOf(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:  // program change
    case 0xD0:  // channel pressure
      return 1;
    default:
      return 2;
  }
}

// Data bytes of a system common message (0xF1..0xF6); undefined ones take none.
uint8_t commonDataBytesOf(uint8_t status) {
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 1;
    case 0xF2:  // song position
      return 2;
    default:
      return 0;
  }
}

}  // namespace

bool MidiStreamParser::take(uint8_t byte, MidiMessage& message) {
  if (byte >= kFirstRealTime) {
    // Real-time bytes may come between any two bytes and change nothing.
    if (byte != 0xF8 && byte != 0xFE) ++skipped_;
    return false;
  }
  if (byte & 0x80) return takeStatus(byte);
  if (inSysEx_ || commonLeft_ > 0) {
    ++skipped_;
    if (commonLeft_ > 0) --commonLeft_;
    return false;
  }
  if (status_ == 0) {
    ++skipped_;  // a data byte with no status to belong to
    return false;
  }
  data_[have_++] = byte;
  if (have_ < needed_) return false;
  have_ = 0;  // running status: the next data bytes start a new message
  return complete(message);
}

bool MidiStreamParser::takeStatus(uint8_t byte) {
  // A status byte ends whatever was open; an unfinished message is lost.
  if (have_ > 0) skipped_ += have_;
  have_ = 0;
  commonLeft_ = 0;
  if (inSysEx_) {
    inSysEx_ = false;
    if (byte == kSysExEnd) return false;
  }
  if (byte < kSysExStart) {
    status_ = byte;
    needed_ = dataBytesOf(byte);
    return false;
  }
  // System common and SysEx cancel running status.
  status_ = 0;
  ++skipped_;
  if (byte == kSysExStart) {
    inSysEx_ = true;
  } else {
    commonLeft_ = commonDataBytesOf(byte);
  }
  return false;
}

bool MidiStreamParser::complete(MidiMessage& message) {
  message.channel = status_ & 0x0F;
  switch (status_ & 0xF0) {
    case 0x80:
      message = {MidiKind::NoteOff, message.channel, data_[0], data_[1]};
      return true;
    case 0x90:
      message = {data_[1] == 0 ? MidiKind::NoteOff : MidiKind::NoteOn, message.channel, data_[0], data_[1]};
      return true;
    case 0xB0:
      message = {MidiKind::ControlChange, message.channel, data_[0], data_[1]};
      return true;
    case 0xE0:
      message = {MidiKind::PitchBend, message.channel, 0,
                 static_cast<uint16_t>(data_[0] | data_[1] << 7)};
      return true;
    default:
      skipped_ += needed_ + 1u;  // aftertouch, program change, channel pressure
      return false;
  }
}

}  // namespace mixotron
