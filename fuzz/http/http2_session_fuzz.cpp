// The HTTP/2 session on a peer's bytes: an open GET stream receives the
// input, cut into reads of the sizes its first bytes give. Whatever comes,
// every read stays inside the buffers, the stream state stays one of the
// seven, at most one unfinished frame stays buffered, each field handed to
// the engine is a name and a value, and every frame the client writes in
// answer (SETTINGS and PING acknowledgements, WINDOW_UPDATE, RST_STREAM) is
// one well-formed frame within the default frame size.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"
#include "http/http2/http2_session.h"

using namespace velquor;

namespace {

class FuzzHost final : public Http2Host {
 public:
  int Http2Send(const char* data, int length) override { return written.AppendBytes(data, length); }
  int Http2SendInBlocks(const char* data, int length, int, int) override { return written.AppendBytes(data, length); }
  // The wait ends at once: an upload waiting for its window gives up.
  int Http2ProcessEvents() override { return 0; }
  int Http2Event(int32_t kind, const PackedStringList* fields) override {
    if (kind == 0 && (fields == nullptr || fields->Count() != 2)) abort();
    if (kind == 1 && fields != nullptr) abort();
    return 0;
  }
  int Http2ResponseBody(const char* data, int length) override {
    if (length < 0 || (length > 0 && data == nullptr)) abort();
    body += length;
    return 0;
  }
  int Http2EndResponse() override { return 0; }
  void Http2Log(int, const char* text, const char*) override {
    if (text == nullptr) abort();
  }
  int32_t Http2LogLevel() override { return 3; }
  int32_t Http2WriteBlockSize() override { return 0; }
  bool Http2Interrupted() override { return false; }

  ByteString written;
  int64_t body = 0;
};

// Every frame the client wrote after its preface.
void CheckWritten(const ByteString& written, int from) {
  int at = from;
  while (at < written.Length()) {
    int total = 0;
    ByteString text;
    if (Http2Frame::NextFrameSize(written.Data() + at, written.Length() - at, Http2Frame::kDefaultMaxFrameSize, total,
                                  text) != 0 ||
        total == 0) {
      abort();
    }
    at += total;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 17) return 0;
  FuzzHost host;
  Http2Connection connection;
  connection.Engine = &host;
  if (connection.Start() != 0) abort();
  PackedStringList fields;
  for (const char* item : {":method", "GET", ":scheme", "https", ":path", "/", ":authority", "peer.test"}) {
    fields.AppendText(item);
  }
  if (connection.OpenStream(fields, true) != 0) abort();
  const int step = 1 + data[0] % 64 * 97 + data[1];
  const char* bytes = reinterpret_cast<const char*>(data) + 2;
  const int len = static_cast<int>(size) - 2;
  for (int at = 0; at < len; at += step) {
    const int n = len - at < step ? len - at : step;
    connection.ReceiveData(bytes + at, n);
    const Http2Session& s = connection.Session;
    if (s.State < kHttp2Idle || s.State > kHttp2Closed) abort();
    if (s.ReceiveBuffer.Length() >= Http2Frame::kHeaderSize + static_cast<int>(Http2Frame::kDefaultMaxFrameSize)) {
      abort();
    }
  }
  // An upload on what is left of the stream is refused or gives up its wait.
  connection.Session.SendData("abc", 3, true);
  connection.Session.Close();
  // The preface is 24 bytes; what follows are frames.
  CheckWritten(host.written, 24);
  return 0;
}
