// ZlibCodec: one zlib compression stream and one decompression stream that
// live as long as their owner's connection, so each message or block is
// compressed against the history of the earlier ones (WebSocket
// permessage-deflate, XMPP stream compression, FTP MODE Z). Each call takes a
// whole input buffer and returns all the output it produces, in a buffer the
// codec owns (valid until the next call in the same direction or Reset).
//
// Level, FlushMode and Raw are read when a direction starts (its first call
// after construction or Reset). MaxOutput bounds what one Decompress call may
// produce, so a small message cannot inflate without end. A direction that
// failed keeps failing with the same code until Reset.
//
// Results: 0, 200 out of memory, 508 zlib could not start the stream, 609 the
// stream reported an error or the output passed MaxOutput. No error text:
// owners report with their own.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

enum ZlibCodecResult : int {
  kZlibCodecInitFailed = 508,
  kZlibCodecStreamError = 609,
};

class ZlibCodec {
 public:
  static constexpr int kWindow = 65536;
  static constexpr int64_t kDefaultMaxOutput = 16 * 1024 * 1024;

  ZlibCodec();
  ~ZlibCodec();
  ZlibCodec(const ZlibCodec&) = delete;
  ZlibCodec& operator=(const ZlibCodec&) = delete;

  // Ends both streams and releases their buffers; Active = 0. The settings stay.
  void Reset();
  void Activate() { Active = 1; }

  // Compresses the whole input with FlushMode; out / outLength give the bytes.
  int Compress(const void* data, int length, const uint8_t*& out, int& outLength);
  // Decompresses the input as far as it goes (a block cut short is finished
  // by the next call); out / outLength give the bytes of this call.
  int Decompress(const void* data, int length, const uint8_t*& out, int& outLength);
  // The decompression failed because its output passed MaxOutput, not
  // because of the stream (until Reset).
  bool DecompressPassedMaxOutput() const { return inflate_.passedMaxOutput; }

  // permessage-deflate, outgoing: out = data without its final 00 00 FF FF,
  // or with one 00 appended when it does not end so; data shorter than five
  // bytes is copied unchanged. 0 or 200.
  static int TrimMessageTail(const void* data, int length, ByteString& out);
  // permessage-deflate, incoming: appends 00 00 FF FF to a non-empty message
  // that does not end with them. Returns 0.
  static int AppendMessageTail(ByteString& message);

  int32_t Active = 0;
  int32_t Level = 1;
  int32_t FlushMode = Z_FULL_FLUSH;
  int32_t Raw = 0;
  int64_t MaxOutput = kDefaultMaxOutput;  // per Decompress call; 0: no bound

 private:
  struct Direction {
    z_stream stream;
    ByteString window;  // its length is the output window; 0 = not started
    bool initialised = false;
    int failure = 0;
    bool passedMaxOutput = false;
  };

  int Start(Direction& d, bool compress);
  int Run(Direction& d, bool compress, const void* data, int length, const uint8_t*& out, int& outLength);
  void End(Direction& d, bool compress);

  Direction deflate_;
  Direction inflate_;
};

}  // namespace velquor
