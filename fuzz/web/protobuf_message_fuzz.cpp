// What a gRPC server answers: the response body, from which the GRPC
// engine takes a message frame, and the message itself, read the way a host
// without its schema reads it: tag by tag, each value by its wire type
// (length-delimited fields as nested messages, as packed varints, fixed32
// or fixed64, or as bytes, as the modes byte chooses), then by paths that
// the input also gives, with XCount after each. Every read must stay inside
// the buffer and no frame may outgrow it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "web/services/grpc_client_engine.h"
#include "web/services/protobuf_message.h"

namespace {

using namespace velquor;

// Reads the open message to its end (or the first failure), entering
// nested messages down to depth.
void Walk(ProtobufMessage& m, uint8_t modes, int depth) {
  for (int fields = 0; fields < 4096; ++fields) {
    int32_t number = 0;
    if (m.ReadFieldNumber(number) != 0 || number == 0) return;
    int32_t v = 0;
    int64_t w = 0;
    const char* text = nullptr;
    int32_t length = 0;
    int rc = 0;
    switch (m.WireType()) {
      case ProtobufMessage::kVarint: rc = (modes & 1) != 0 ? m.ReadSint64(w) : m.ReadInt32(v); break;
      case ProtobufMessage::kFixed64: rc = m.ReadDouble(text); break;
      case ProtobufMessage::kFixed32: rc = m.ReadFloat(text); break;
      case ProtobufMessage::kLengthDelimited: {
        const int kind = (modes >> 1) % 5;
        if (kind == 0 && depth > 0) {
          if (m.BeginReadMessage() != 0) return;
          Walk(m, modes, depth - 1);
          rc = m.EndReadMessage();
        } else if (kind >= 1 && kind <= 3) {
          const int32_t type = kind == 1 ? 0 : kind == 2 ? 5 : 1;
          int32_t count = 0;
          if (m.BeginReadPacked(type, count) != 0) return;
          for (int32_t i = 0; i < count && i < 65536; ++i) {
            if ((type == 0 ? m.ReadInt64(w) : type == 5 ? m.ReadFixed32(v) : m.ReadFixed64(w)) != 0) return;
          }
          rc = m.EndReadPacked();
        } else {
          rc = m.ReadBytes(text, length);
        }
        break;
      }
      default: rc = m.ReadSkip(); break;
    }
    if (rc != 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  const uint8_t modes = data[0];
  const size_t pathLength = data[1] < size - 2 ? data[1] : size - 2;
  char paths[256];
  std::memcpy(paths, data + 2, pathLength);
  paths[pathLength] = 0;
  const char* body = reinterpret_cast<const char*>(data + 2 + pathLength);
  const int bodyLength = static_cast<int>(size - 2 - pathLength);

  // The response body as the engine receives it, in two blocks.
  GrpcClientEngine engine;
  const int first = bodyLength / 2;
  engine.TransferredData.Assign(body, first);
  engine.OnTransfer(1, first, -1, body, first);
  engine.TransferredData.AppendBytes(body + first, bodyLength - first);
  engine.OnTransfer(1, bodyLength, -1, body + first, bodyLength - first);

  // The body as a message.
  ProtobufMessage m;
  if (m.TakeReceived(body, bodyLength) != 0) return 0;
  if (m.BeginReadMessage() == 0) Walk(m, modes, 8);
  m.ResetReadState();
  // The paths, separated by newlines, each set, tested and tried, then one
  // value read where it leads.
  for (char* path = paths; path != nullptr;) {
    char* next = std::strchr(path, '\n');
    if (next != nullptr) *next++ = 0;
    m.HasXPath(path);
    if (m.SetXPath(path) == 0) {
      m.XCount();
      int64_t w = 0;
      m.ReadInt64(w);
      m.XCount();
    }
    m.TryXPath(path);
    path = next;
  }
  return 0;
}
