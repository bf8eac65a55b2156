// The HTTP engine's response road on arbitrary server bytes: status lines,
// header fields, chunked framing, identity and read-to-close bodies, gzip
// and deflate codings. The bytes are cut the way the connection cuts them
// (at LF for lines, at CR LF inside chunks, unsplit for a body, at most
// 16384 bytes a piece), then the connection closes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "http/engine/http_client_engine.h"

namespace {

// The delimiter the response state asks of the connection.
const char* Delimiter(uint8_t state, int& length) {
  using namespace velquor;
  switch (state) {
    case kBody: length = 0; return "";
    case kChunkSize:
    case kChunkData:
    case kChunkTrailer:
    case kChunkCr: length = 2; return "\r\n";
    default: length = 1; return "\n";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static velquor::HttpClientEngine* engine = [] {
    auto* e = new velquor::HttpClientEngine;
    e->Reset();
    return e;
  }();
  const uint8_t mode = data[0];
  const uint8_t pieceSize = data[1];
  data += 2;
  size -= 2;
  engine->ResetDecoder();
  engine->HeaderList::Clear();
  engine->CurrentVerb.Assign((mode & 1) != 0 ? "HEAD" : "GET");
  engine->AllowHTTPCompression = (mode >> 1) & 1;
  engine->FollowRedirects = (mode >> 2) & 1;
  engine->TransferredDataLimit = (mode & 8) != 0 ? 4096 : 0;
  engine->ResponseState = velquor::kAwaitStatus;
  engine->StatusLine.Clear();
  engine->StatusCode = 0;
  engine->ChunkedResponse = 0;
  engine->ChunkRemaining = 0;
  engine->ContentLength = -1;
  engine->ResponseComplete = 0;
  engine->responseFailure = 0;
  engine->responseEnded = false;
  engine->RedirectLocation.Clear();
  // Arrivals of at most pieceSize + 1 bytes each, cut like the connection.
  velquor::ByteString held;
  size_t at = 0;
  const size_t arrival = static_cast<size_t>(pieceSize) + 1;
  while (at < size || held.Length() > 0) {
    if (at < size) {
      const size_t n = size - at < arrival ? size - at : arrival;
      held.AppendBytes(data + at, static_cast<int>(n));
      at += n;
    }
    bool progressed = true;
    while (progressed && held.Length() > 0) {
      progressed = false;
      int dl = 0;
      const char* delimiter = Delimiter(engine->ResponseState, dl);
      const char* start = held.Data();
      const int length = held.Length();
      int lineLength = -1;
      if (dl > 0) {
        for (int i = 0; i + dl <= length; ++i) {
          if (std::memcmp(start + i, delimiter, static_cast<size_t>(dl)) == 0) {
            lineLength = i;
            break;
          }
        }
      }
      velquor::ByteString piece;
      int consumed = 0;
      bool eol = false;
      if (dl == 0) {
        piece.Assign(start, length);
        consumed = length;
        eol = true;
      } else if (lineLength >= 0 && lineLength <= 16384) {
        piece.Assign(start, lineLength);
        consumed = lineLength + dl;
        eol = true;
      } else if (length >= 16384 || (at >= size && length > 0)) {
        const int n = length < 16384 ? length : 16384;
        piece.Assign(start, n);
        consumed = n;
      } else {
        break;
      }
      velquor::ByteString rest;
      rest.Assign(start + consumed, length - consumed);
      held.Assign(rest.Data(), rest.Length());
      engine->OnDataIn(piece.MutableData(), piece.Length(), eol);
      progressed = true;
    }
    if (at >= size) break;
  }
  engine->EndResponse();
  engine->TransferredData.Clear();
  engine->TransferredHeaders.Clear();
  return 0;
}
