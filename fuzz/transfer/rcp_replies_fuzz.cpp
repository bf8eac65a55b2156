// What an rexec, rsh or rcp server sends on the command connection: the
// status byte and the error text after it, the command's output
// accumulated up to its limit, the error output, the answers of an
// upload's sink (a zero byte, or 1 or 2 and a line) taken one by one, and
// the file header of a download's source with its size. The first byte
// chooses the limits and the piece size the bytes arrive in; every read
// must stay inside the pieces, and what is held stays bounded by what came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transfer/rcp/rcp_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  using namespace velquor::rcp;
  if (size < 1 || size > 65536) return 0;
  const uint8_t modes = data[0];
  const size_t piece = 1 + (modes >> 3) * 61;
  const std::vector<char> bytes(data + 1, data + size);
  RcpClientEngine engine;
  if (engine.Reset() != 1) return 0;
  engine.MaxStdout = (modes & 1) != 0 ? 100 : -1;
  engine.MaxStderr = (modes & 2) != 0 ? 0 : -1;
  // The same bytes as the output of a command and as its error output, and
  // as the answers of an upload's sink.
  for (uint8_t action : {uint8_t{0}, uint8_t{kActionUpload}}) {
    engine.CurrentAction = action;
    engine.StatusSeen = (modes & 4) != 0 && action == kActionUpload;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
      // An exact-size heap copy, so that ASan sees any read past the piece.
      std::vector<char> copy(bytes.begin() + at, bytes.begin() + at + n);
      const bool eol = copy.back() == '\n';
      engine.FireDataIn(copy.data(), static_cast<int>(copy.size()), eol);
      if (action == 0) engine.OnStderrPiece(copy.data(), static_cast<int>(copy.size()), eol);
      while (engine.TakeResponse()) {
        RcpClientEngine::AnnouncedFileSize(engine.reply);
      }
    }
  }
  // A limit holds the output to itself and one more piece with its line end.
  if ((engine.MaxStdout > 0 && engine.StdoutText.Length() > engine.MaxStdout + static_cast<int>(piece) + 2) ||
      (engine.MaxStderr == 0 && engine.StderrText.Length() > 0) ||
      engine.pendingResponse.Length() > static_cast<int>(bytes.size())) {
    abort();
  }
  // Each line as a download's file header.
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    ByteString header;
    if (header.Assign(bytes.data() + start, static_cast<int>(end - start)) == 0) {
      RcpClientEngine::AnnouncedFileSize(header);
    }
    start = end + 1;
  }
  return 0;
}
