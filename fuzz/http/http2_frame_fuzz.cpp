// Received HTTP/2 frames: the frame reader cuts whole frames from the bytes
// and each is parsed by the class of its type, the header-carrying ones
// decoding through one connection's HPACK context. Every read must stay inside
// the frame. A frame that parses has the payload size its type requires, and
// a header block frame came where the open block (or none) let it come. DATA,
// SETTINGS, PING and GOAWAY frames that parse are encoded again and must parse
// back to the same fields, and a peer limit below their size refuses them.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"
#include "http/http2/http2_session.h"

using namespace velquor;

namespace {

// Encodes frame and parses the bytes into back.
template <class F>
F& Reparse(F& frame, F& back) {
  ByteString wire;
  if (frame.Encode(wire) != kOk || back.Parse(wire.Data(), wire.Length()) != kOk) abort();
  const int payload = wire.Length() - Http2Frame::kHeaderSize;
  if (payload > 1) {  // a limit of 0 means none is known
    frame.PeerMaxFrameSize = static_cast<uint32_t>(payload - 1);
    if (frame.Encode(wire) != kHttp2FrameSizeError || frame.ErrorText.IsEmpty()) abort();
  }
  return back;
}

// What a frame that parsed must be, given whether a header block was open
// (and on which stream) before it.
void CheckAccepted(const Http2Frame& frame, bool blockWasOpen, uint32_t blockStream) {
  const bool exact = (frame.Type == kHttp2Ping && frame.Length != 8) ||
                     ((frame.Type == kHttp2RstStream || frame.Type == kHttp2WindowUpdate) && frame.Length != 4) ||
                     (frame.Type == kHttp2Priority && frame.Length != 5);
  if (exact || (frame.Type == kHttp2GoAway && frame.Length < 8) ||
      (frame.Type == kHttp2Settings && (frame.Flags & kHttp2FlagAck) != 0 && frame.Length != 0))
    abort();
  if (frame.Type == kHttp2WindowUpdate &&
      (static_cast<const Http2WindowUpdateFrame&>(frame).WindowSizeIncrement & 0x7FFFFFFF) == 0)
    abort();
  const uint32_t stream = frame.StreamId & 0x7FFFFFFF;
  if (frame.Type == kHttp2Continuation && (!blockWasOpen || stream != blockStream)) abort();
  if ((frame.Type == kHttp2Headers || frame.Type == kHttp2PushPromise) && blockWasOpen) abort();
}

void CheckRoundTrip(Http2Frame& frame) {
  switch (frame.Type) {
    case kHttp2Data: {
      auto& f = static_cast<Http2DataFrame&>(frame);
      Http2DataFrame back;
      if (!Reparse(f, back).Data.Equals(f.Data)) abort();
      break;
    }
    case kHttp2Settings: {
      auto& f = static_cast<Http2SettingsFrame&>(frame);
      Http2SettingsFrame back;
      Reparse(f, back);
      for (int i = 0; i < 6; ++i)
        if (back.Values()[i] != f.Values()[i]) abort();
      break;
    }
    case kHttp2Ping: {
      auto& f = static_cast<Http2PingFrame&>(frame);
      Http2PingFrame back;
      if (!Reparse(f, back).OpaqueData.Equals(f.OpaqueData)) abort();
      break;
    }
    case kHttp2GoAway: {
      auto& f = static_cast<Http2GoAwayFrame&>(frame);
      Http2GoAwayFrame back;
      Reparse(f, back);
      if (back.LastStreamId != f.LastStreamId || back.ErrorCode != f.ErrorCode || !back.DebugData.Equals(f.DebugData))
        abort();
      break;
    }
    default:
      break;
  }
}

std::unique_ptr<Http2Frame> MakeFrame(int type, Http2Session* session) {
  switch (type) {
    case kHttp2Data: return std::make_unique<Http2DataFrame>();
    case kHttp2Headers: return std::make_unique<Http2HeadersFrame>(session);
    case kHttp2Priority: return std::make_unique<Http2PriorityFrame>();
    case kHttp2RstStream: return std::make_unique<Http2RstStreamFrame>();
    case kHttp2Settings: return std::make_unique<Http2SettingsFrame>();
    case kHttp2PushPromise: return std::make_unique<Http2PushPromiseFrame>(session);
    case kHttp2Ping: return std::make_unique<Http2PingFrame>();
    case kHttp2GoAway: return std::make_unique<Http2GoAwayFrame>();
    case kHttp2WindowUpdate: return std::make_unique<Http2WindowUpdateFrame>();
    case kHttp2Continuation: return std::make_unique<Http2ContinuationFrame>(session);
    default: return std::make_unique<Http2Frame>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  Http2Connection connection;
  Http2Session session(&connection);
  const char* bytes = reinterpret_cast<const char*>(data);
  int at = 0;
  const int len = static_cast<int>(size);
  while (at < len) {
    int total = 0;
    ByteString errorText;
    if (Http2Frame::NextFrameSize(bytes + at, len - at, Http2Frame::kDefaultMaxFrameSize, total, errorText) != kOk) {
      if (errorText.IsEmpty()) abort();
      break;
    }
    if (total == 0) {
      // The rest is a partial frame: parsing it anyway must still stay inside it.
      Http2Frame partial;
      partial.Parse(bytes + at, len - at);
      break;
    }
    if (total < Http2Frame::kHeaderSize || total > len - at) abort();
    std::unique_ptr<Http2Frame> frame = MakeFrame(static_cast<unsigned char>(bytes[at + 3]), &session);
    const bool blockWasOpen = connection.HeaderBlockPending;
    const uint32_t blockStream = connection.PendingHeaderStream;
    const int rc = frame->Parse(bytes + at, total);
    if (frame->Length != total - Http2Frame::kHeaderSize || frame->Payload.Length() != frame->Length) abort();
    if (rc == kOk) {
      CheckAccepted(*frame, blockWasOpen, blockStream);
      CheckRoundTrip(*frame);
    } else if (rc != kOutOfMemory && frame->ErrorText.IsEmpty()) {
      abort();  // every refusal says why
    }
    at += total;
  }
  return 0;
}
