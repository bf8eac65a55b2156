// Fuzzes the TLS line buffer of the TLS-capable socket over decrypted peer
// bytes. The input chooses the buffer's capacity, the delimiter, the block
// sizes and when delivery is paused and resumed (from inside the handler
// too). With a fixed delimiter (or none) every byte must come out exactly
// once and in order: the pieces, each complete one followed by the
// delimiter, and then what is still held, give back the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/client/tls_client_socket.h"

namespace {

class Socket : public velquor::TlsClientSocket {
 public:
  int FireDataIn(char* data, int length, bool eol) override {
    if (data == nullptr && length > 0) abort();
    out.append(data, static_cast<size_t>(length));
    if (eol) out += delimiter;
    if (pauseEvery > 0 && ++pieces % pauseEvery == 0) SetAcceptData(false);
    return 0;
  }
  std::string out;
  std::string delimiter;
  int pauseEvery = 0;
  int pieces = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Socket s;
  s.Reset();
  s.SetSslStartMode(velquor::kSslStartImplicit);
  const int mode = data[0] % 4;
  s.SetMaxLineLength(static_cast<uint32_t>(data[1]) + 1);
  s.pauseEvery = data[2] % 5;
  if (mode == 1) {
    s.delimiter = "\r\n";
  } else if (mode == 2) {
    s.delimiter = "\n.";
  } else if (mode == 3) {
    s.SetSplitCrLf(true);  // any line end: only memory safety is checked
  }
  if (mode == 1 || mode == 2) s.SetEol(s.delimiter.data(), static_cast<int>(s.delimiter.size()));
  std::string fed;
  size_t at = 3;
  while (at < size) {
    // A length byte, then that many bytes (or the rest); bit 7 pauses or
    // resumes delivery first.
    const uint8_t control = data[at++];
    if ((control & 0x80) != 0) s.SetAcceptData(!s.GetAcceptData());
    size_t n = control & 0x7F;
    if (n > size - at) n = size - at;
    s.FeedTlsPlaintext(reinterpret_cast<const char*>(data + at), static_cast<int>(n));
    fed.append(reinterpret_cast<const char*>(data + at), n);
    at += n;
  }
  // Everything that can be delivered is.
  s.pauseEvery = 0;
  s.SetAcceptData(true);
  if (mode == 3) return 0;
  const char* rest = nullptr;
  uint32_t restLength = 0;
  s.tlsLineBuffer.ReadAvailable(&rest, &restLength);
  std::string all = s.out;
  if (restLength > 0) all.append(rest, restLength);
  all.append(s.pendingPlaintext.Data(), static_cast<size_t>(s.pendingPlaintext.Length()));
  if (all != fed) abort();
  return 0;
}
