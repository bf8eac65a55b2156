// What a POP3 server sends: one-line answers (STAT, LIST n, UIDL n), the
// lines of a LIST or UIDL listing, and the lines of a RETR or TOP answer
// through the message receiver (headers, continuation lines, ISO-2022-JP
// words, dot-stuffed body lines, the terminating line), then the header
// fields and recipients taken from what it kept. The input is split at LF
// into lines; body text goes up as unsplit pieces of those lines. Every
// read must stay inside its line or piece.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mail/pop_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 65536) return 0;
  PopClientEngine engine;
  engine.Reset();
  const uint8_t flags = size > 0 ? data[0] : 0;
  engine.CharsetMode = (flags & 1) != 0 ? 1 : 0;
  engine.IncludeHeaders = (flags & 2) != 0;
  engine.AutoDecodeSubject = (flags & 4) != 0;
  engine.TransferTotal = flags >> 3;
  engine.AccumulateText = true;
  engine.ReceiveState = 1;
  size_t start = size > 0 ? 1 : 0;
  while (start <= size) {
    size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    const bool eol = end < size;
    // An exact-size heap copy, so that ASan sees any read past the line.
    std::vector<char> line(data + start, data + end);
    const std::string text(line.begin(), line.end());
    int32_t count = 0;
    int64_t total = 0;
    PopReplyParser::ParseStat(text.c_str(), count, total);
    PopReplyParser::ParseListSize(text.c_str());
    PopReplyParser::ParseUid(text.c_str());
    const char* rest = nullptr;
    PopReplyParser::ParseListingLine(text.c_str(), rest);
    ByteString stamp;
    PopClientEngine::ExtractApopTimestamp(text.c_str(), stamp);
    if (engine.ReceiveState == 2 && !line.empty()) {
      // Body text comes up in unsplit pieces: the line with its LF, cut in
      // two where its first byte says.
      std::vector<char> piece(data + start, data + end + (eol ? 1 : 0));
      const int cut = static_cast<int>(static_cast<uint8_t>(piece[0]) % (piece.size() + 1));
      std::vector<char> first(piece.begin(), piece.begin() + cut);
      std::vector<char> second(piece.begin() + cut, piece.end());
      if (!first.empty()) engine.OnLine(first.data(), static_cast<int>(first.size()), false);
      if (!second.empty() && engine.ReceiveState == 2) engine.OnLine(second.data(), static_cast<int>(second.size()), false);
    } else {
      engine.OnLine(line.empty() ? nullptr : line.data(), static_cast<int>(line.size()), eol);
    }
    if (engine.ReceiveState == 0) {
      engine.ExtractHeaderFields();
      engine.BuildHeadersString();
      engine.ReceiveState = 1;
    }
    start = end + 1;
  }
  engine.ExtractHeaderFields();
  return 0;
}
