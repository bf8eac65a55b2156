// Decodes arbitrary bytes as a MIME message (first byte: settings), then
// every part body into memory and reads the header list, writes part 0's
// names and type back and encodes the message again (in either charset
// mode); nothing may read outside the input.
#include <cstddef>
#include <cstdint>

#include "codec/mime/mime_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  velquor::MimeEngine e;
  const uint8_t flags = data[0];
  e.SpaceAroundBoundary = flags & 1;
  e.AllowMissingBoundary = (flags >> 1) & 1;
  e.IgnoreInvalidQPEncoding = (flags >> 2) & 1;
  e.DecodeMessageHeaders = (flags >> 3) & 1;
  e.SanitizeFilename = (flags >> 4) & 1;
  e.RequireVersionHeader = (flags >> 5) & 1;
  e.CharsetMode = (flags >> 6) & 1;
  e.SetMessage(data + 1, static_cast<int>(size - 1));
  e.PerformAction(velquor::kMimeDecodeString);
  for (int i = 0; i < e.GetPartCount() && i < 64; ++i) {
    const char* body = nullptr;
    int length = 0;
    e.GetPartDecodedString(i, body, length);
    (void)e.GetPartName(i);
    (void)e.GetPartFileName(i);
  }
  const int headers = e.GetMessageHeaderCount();
  for (int i = 0; i < headers && i < 16; ++i) {
    (void)e.GetMessageHeaderField(i);
    (void)e.GetMessageHeaderValue(i);
  }
  if (headers > 0) e.SetMessageHeaderValue(0, "x");
  if (e.GetPartCount() > 0 && (flags & 0x80) != 0) {
    velquor::ByteString copy;
    copy.Assign(e.GetPartFileName(0));
    e.SetPartFileName(0, copy.Data());
    copy.Assign(e.GetPartName(0));
    e.SetPartName(0, copy.Data());
    copy.Assign(e.GetPartContentType(0));
    e.SetPartContentType(0, copy.Data());
  }
  // Encode what was decoded again.
  e.PerformAction(velquor::kMimeEncodeString);
  return 0;
}
