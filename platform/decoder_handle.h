#pragma once

#include "platform/mp3_decoder.h"

namespace mixotron::platform {

// A decoder with the file-input module registered, released when it goes: what
// every user of the decoder sets up first.
class DecoderHandle {
 public:
  DecoderHandle() {
    decoder_new(&decoder_);
    file_input_module_register(&module_);
    decoder_input_module_register(decoder_, &module_);
  }
  ~DecoderHandle() { decoder_delete(decoder_); }
  DecoderHandle(const DecoderHandle&) = delete;
  DecoderHandle& operator=(const DecoderHandle&) = delete;

  Mp3Decoder* get() const { return decoder_; }

 private:
  Mp3Decoder* decoder_ = nullptr;
  DecoderInputModule module_{};
};

}  // namespace mixotron::platform
