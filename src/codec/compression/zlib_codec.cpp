/*
 * Runs messages through two long-lived zlib streams, one for each direction, with one shared loop.
 * The first call of a direction starts its stream and later calls reuse it; the output collects in
 * that direction's window, which grows until zlib leaves room in it. Stream errors stick in the
 * Direction until Reset. The two tail helpers work on plain bytes and touch no stream.
 */
#include "codec/compression/zlib_codec.h"

#include <cstring>

namespace velquor {

ZlibCodec::ZlibCodec() {
  std::memset(&deflate_.stream, 0, sizeof deflate_.stream);
  std::memset(&inflate_.stream, 0, sizeof inflate_.stream);
}

ZlibCodec::~ZlibCodec() { Reset(); }

void ZlibCodec::End(Direction& d, bool compress) {
  if (d.initialised) compress ? deflateEnd(&d.stream) : inflateEnd(&d.stream);
  // Null allocator fields make zlib use its own at the next start, and the cleared window below is
  // what tells Run to start again.
  std::memset(&d.stream, 0, sizeof d.stream);
  d.initialised = false;
  d.failure = 0;
  d.passedMaxOutput = false;
  d.window.Clear();
}

void ZlibCodec::Reset() {
  End(deflate_, true);
  End(inflate_, false);
  Active = 0;
}

int ZlibCodec::Start(Direction& d, bool compress) {
  if (d.window.Resize(kWindow) != 0) return 200;
  int rc;
  if (compress) {
    // Negative window bits select 32 KB of history without the zlib header and checksum.
    rc = Raw ? deflateInit2(&d.stream, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) : deflateInit(&d.stream, Level);
  } else {
    rc = Raw ? inflateInit2(&d.stream, -15) : inflateInit(&d.stream);
  }
  if (rc != Z_OK) return d.failure = kZlibCodecInitFailed;
  d.initialised = true;
  return 0;
}

int ZlibCodec::Run(Direction& d, bool compress, const void* data, int length, const uint8_t*& out, int& outLength) {
  out = nullptr;
  outLength = 0;
  if (d.failure != 0) return d.failure;
  if (d.window.Length() == 0) {
    const int rc = Start(d, compress);
    if (rc != 0) return rc;
  }
  d.stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  d.stream.avail_in = data != nullptr && length > 0 ? static_cast<uInt>(length) : 0;
  int produced = 0;
  for (;;) {
    const int window = d.window.Length();
    // Set anew in each pass, because growing the window can move its storage; the bytes produced
    // so far must survive Resize.
    d.stream.next_out = reinterpret_cast<Bytef*>(d.window.MutableData()) + produced;
    d.stream.avail_out = static_cast<uInt>(window - produced);
    const int rc = compress ? deflate(&d.stream, FlushMode) : inflate(&d.stream, FlushMode);
    // Z_BUF_ERROR is let through: it comes when the output ended exactly at the window's edge and
    // the next pass finds nothing left to do.
    if (compress ? rc == Z_STREAM_ERROR : (rc == Z_MEM_ERROR || rc == Z_DATA_ERROR || rc == Z_NEED_DICT))
      return d.failure = kZlibCodecStreamError;
    produced = window - static_cast<int>(d.stream.avail_out);
    if (d.stream.avail_out > 0) break;
    // The window is full: grow it, but a decompression never past MaxOutput.
    int64_t next = static_cast<int64_t>(window) + kWindow;
    if (!compress && MaxOutput > 0) {
      if (produced > MaxOutput) {
        d.passedMaxOutput = true;
        return d.failure = kZlibCodecStreamError;
      }
      // One byte beyond the limit is enough to tell an overrun: with MaxOutput 100000 the window
      // goes from 65536 to 100001, and filling it proves the output too long.
      if (next > MaxOutput + 1) next = MaxOutput + 1;
    }
    if (next > 0x7FFFFFF0) return d.failure = kZlibCodecStreamError;
    if (d.window.Resize(static_cast<int>(next)) != 0) return 200;
  }
  // Catches a limit below the window size, such as 1000 with 65536 bytes of room, where the loop
  // ends without growing.
  if (!compress && MaxOutput > 0 && produced > MaxOutput) {
    d.passedMaxOutput = true;
    return d.failure = kZlibCodecStreamError;
  }
  out = reinterpret_cast<const uint8_t*>(d.window.Data());
  outLength = produced;
  return 0;
}

int ZlibCodec::Compress(const void* data, int length, const uint8_t*& out, int& outLength) {
  return Run(deflate_, true, data, length, out, outLength);
}

int ZlibCodec::Decompress(const void* data, int length, const uint8_t*& out, int& outLength) {
  return Run(inflate_, false, data, length, out, outLength);
}

int ZlibCodec::TrimMessageTail(const void* data, int length, ByteString& out) {
  const int rc = out.Assign(data, data != nullptr && length > 0 ? length : 0);
  if (rc != 0) return rc;
  if (data == nullptr || length < 5) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data) + length - 4;
  if (p[0] == 0 && p[1] == 0 && p[2] == 0xFF && p[3] == 0xFF) return out.Resize(length - 4);
  // This zero is the header of an empty stored block, whose length fields are the 00 00 FF FF that
  // the receiving side adds back.
  out.AppendChar(0);
  return 0;
}

int ZlibCodec::AppendMessageTail(ByteString& message) {
  const int n = message.Length();
  if (n == 0) return 0;
  if (n >= 4) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(message.Data()) + n - 4;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0xFF && p[3] == 0xFF) return 0;
  }
  message.AppendBytes("\0\0\xFF\xFF", 4);
  return 0;
}

}  // namespace velquor
