// Received WebSocket frames, RFC 6455 or draft-76 framing, as a receiver reads
// them: messages one after another, control frames taken between fragments,
// pieces of a fragmented message handed out as they come, and the delivered
// data cut into lines by a RecordSplitter. The same bytes are read once whole
// and once in small pieces, with fragments kept each in its frame, and once
// more in small pieces with fragments folded into the first frame: all must
// consume the same bytes, give the same messages and fail at the same point. What is taken keeps the rules: no
// reserved opcode or RSV bit the reader did not allow, no lone continuation,
// control frames of at most 125 bytes; a refusal names its close code.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/websocket/record_splitter.h"
#include "http/websocket/websocket_frame.h"

using namespace velquor;

namespace {

struct Reading {
  std::string delivered;  // message data, then '|' after each message
  std::string control;    // opcodes of the control frames taken between fragments
  int consumed = 0;
  int rc = 0;
};

// Aborts when a frame taken as a message or a control frame breaks a rule.
void CheckTaken(WebSocketFrame& f, int allowedRsv) {
  if (f.version == 0) return;
  const bool control = (f.opcode & 0x08) != 0;
  if (f.opcode == kWsContinuation || (f.opcode > kWsBinary && !control) || f.opcode > kWsPong) abort();
  if (((f.rsv1 | f.rsv2 | f.rsv3) & ~(control ? 0 : allowedRsv)) != 0) abort();
  if (control && (f.payload.Length() > 125 || !f.fin)) abort();
  if (f.opcode == kWsClose && f.payload.Length() == 1) abort();
  for (int i = 0; i < f.FragmentCount(); ++i) {
    const WebSocketFrame& piece = *f.Fragment(i);
    if (piece.opcode != kWsContinuation || (piece.rsv1 | piece.rsv2 | piece.rsv3) != 0) abort();
  }
}

Reading Read(const unsigned char* bytes, int len, int version, int maskRule, int allowedRsv, int piece,
             bool folds = false) {
  Reading r;
  WebSocketFrame frame;
  frame.foldsFragments = folds;
  frame.version = version;
  frame.maskRule = maskRule;
  frame.allowedRsv = allowedRsv;
  RecordSplitter lines;
  lines.terminator.Assign("\r\n");
  lines.recordLength = 64;
  ByteString data;
  int pos = 0;
  int available = piece > 0 ? 0 : len;
  while (pos < len) {
    if (piece > 0 && available < len) available = available + piece < len ? available + piece : len;
    const int before = pos;
    r.rc = frame.Parse(bytes, pos, available);
    if (pos < before || pos > available) abort();
    if (r.rc != kOk) {
      if (r.rc == kWebSocketProtocolError && frame.closeCode != kWsCloseProtocolError &&
          frame.closeCode != kWsCloseInvalidData && frame.closeCode != kWsCloseMessageTooBig)
        abort();
      break;
    }
    if (WebSocketFrame* control = frame.ControlFrame()) {
      CheckTaken(*control, allowedRsv);
      r.control += static_cast<char>('a' + control->opcode);
      frame.ClearControlFrame();
    }
    data.Clear();
    if (frame.state == kWsMessageComplete) {
      CheckTaken(frame, allowedRsv);
      frame.AppendMessageData(data);
      r.delivered.append(data.Data(), static_cast<std::size_t>(data.Length())).push_back('|');
      frame.Clear();
    } else if (frame.state == kWsCollectingFragments && frame.IsDeliverable()) {
      frame.AppendLastFragmentData(data);
      frame.ClearLastFragmentData();
      r.delivered.append(data.Data(), static_cast<std::size_t>(data.Length()));
    }
    lines.Append(data.Data(), data.Length());
    ByteString line;
    int found = 0;
    do {
      lines.ReadLine(line, found);
      if (line.Length() > lines.recordLength) abort();
    } while (line.Length() > 0 || found);
    if (pos == before && available == len && frame.state != kWsExpectFirstByte) break;  // waits for bytes that will not come
  }
  r.consumed = pos;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  // First byte: framing, mask rule, the piece size of the second reading and
  // whether RSV1 is allowed (as permessage-deflate allows it).
  const int version = (data[0] & 1) ? 13 : 0;
  const int maskRule = (data[0] >> 1) % 3;
  const int piece = 1 + ((data[0] >> 3) & 0x0F);
  const int allowedRsv = (data[0] & 0x80) != 0 ? kWsRsv1 : 0;
  const Reading whole = Read(data + 1, static_cast<int>(size - 1), version, maskRule, allowedRsv, 0);
  const Reading pieces = Read(data + 1, static_cast<int>(size - 1), version, maskRule, allowedRsv, piece);
  if (whole.rc != pieces.rc || whole.consumed != pieces.consumed) abort();
  // A failing call may have parsed a piece that the reading in small pieces
  // handed out before the failure; up to there both readings agree.
  const bool failed = whole.rc != kOk;
  if (failed ? pieces.delivered.compare(0, whole.delivered.size(), whole.delivered) != 0
             : whole.delivered != pieces.delivered)
    abort();
  if (failed ? pieces.control.compare(0, whole.control.size(), whole.control) != 0 : whole.control != pieces.control)
    abort();
  const Reading folded = Read(data + 1, static_cast<int>(size - 1), version, maskRule, allowedRsv, piece, true);
  if (folded.rc != pieces.rc || folded.consumed != pieces.consumed || folded.delivered != pieces.delivered ||
      folded.control != pieces.control)
    abort();
  return 0;
}
