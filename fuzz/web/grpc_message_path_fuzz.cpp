// Navigation of a received gRPC message by path ("/2/1", "/1[2]",
// "/4#v[3]", "./", "../"), as a host reads an answer whose schema it knows:
// the input is the paths, one a line, a NUL byte, then the message. Each
// path is tested (HasXPath), set and tried; a test, and a path that does
// not resolve, must leave the reader as it was (cursor, path, last tag),
// and one that resolves must leave a cursor inside the message, from which
// one value of each kind is read. No read may leave the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "web/services/protobuf_message.h"

namespace {

using velquor::ProtobufMessage;

struct ReaderState {
  int32_t cursor;
  int32_t field;
  int32_t wireType;
  std::string path;
  bool operator==(const ReaderState&) const = default;
};

ReaderState StateOf(const ProtobufMessage& m) {
  return {m.Cursor(), m.FieldNumber(), m.WireType(), m.XPathText()};
}

// One read at the path's end, chosen by the path's length.
void ReadOne(ProtobufMessage& m, size_t kind) {
  int32_t v = 0, count = 0;
  int64_t w = 0;
  const char* text = nullptr;
  switch (kind % 7) {
    case 0: m.ReadInt32(v); break;
    case 1: m.ReadSint64(w); break;
    case 2: m.ReadFixed64(w); break;
    case 3: m.ReadFloat(text); break;
    case 4: m.ReadString(text); break;
    case 5: m.ReadBytes(text, v); break;
    default:
      if (m.BeginReadPacked(0, count) == 0) m.EndReadPacked();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const void* nul = std::memchr(data, 0, size);
  if (nul == nullptr) return 0;
  const size_t pathsLength = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
  std::string paths(reinterpret_cast<const char*>(data), pathsLength);
  ProtobufMessage m;
  const int length = static_cast<int>(size - pathsLength - 1);
  if (m.TakeReceived(reinterpret_cast<const char*>(data) + pathsLength + 1, length) != 0) return 0;
  int steps = 0;
  for (size_t at = 0; at <= paths.size() && steps < 64; ++steps) {
    size_t end = paths.find('\n', at);
    if (end == std::string::npos) end = paths.size();
    const std::string path = paths.substr(at, end - at);
    at = end + 1;
    const ReaderState before = StateOf(m);
    const bool has = m.HasXPath(path.c_str());
    if (!(StateOf(m) == before)) std::abort();
    if (m.SetXPath(path.c_str()) != 0) {
      if (!(StateOf(m) == before)) std::abort();
      continue;
    }
    // The same text again changes nothing (and answers 0) wherever it
    // leads; a new one resolves exactly when the test said it would.
    if (!has && path != before.path) std::abort();
    if (m.Cursor() < 0 || m.Cursor() > length) std::abort();
    if (m.XCount() < 0) std::abort();
    ReadOne(m, path.size());
    m.TryXPath(path.c_str());
  }
  return 0;
}
