// Syslog stream framing and per-peer reassembly.
#include "messaging/syslog/syslog_frames.h"

#include <cstdio>
#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// Wraps outgoing messages in stream frames and cuts received stream bytes back into messages. Each
// peer is known by an "address:port" key, and the key and its buffer sit at the same index in two
// parallel lists, which are therefore added to and removed from together. New bytes are appended
// to the peer's buffer, complete frames go to the sink in order, and an unfinished tail waits for
// the next data. Dropping a peer discards that tail.
void MakeKey(ByteString& key, const char* address, int port) {
  key.Format("%s:%d", address != nullptr ? address : "", port);
}

void ReportFramingError(const ByteString& buffer, SyslogFrameSink& sink) {
  ByteString text;
  text.AppendText("Received invalid log message '");
  text.AppendBytes(buffer.Data(), buffer.Length() < kSyslogErrorQuote ? buffer.Length() : kSyslogErrorQuote);
  text.AppendText("', ignore it.");
  sink.OnFramingError(-1, text.Data());
}

}  // namespace

// Only octet counting writes something ahead of the message: "hello" becomes "5 hello", while
// delimiter 2 gives "hello" and LF.
int FrameSyslogMessage(const char* message, int length, int delimiter, ByteString& out) {
  out.Clear();
  if (length < 0) length = 0;
  static const char* const kDelimiters[] = {"\r", "\n", "\r\n"};
  int rc = kOk;
  if (delimiter < 1 || delimiter > 4) rc = out.AppendFormat("%d ", length);
  if (rc == kOk) rc = out.AppendBytes(message, length);
  if (rc != kOk) return rc;
  if (delimiter >= 1 && delimiter <= 3) return out.AppendText(kDelimiters[delimiter - 1]);
  // NUL cannot go through the text table, since a NUL-terminated text would end before it.
  if (delimiter == 4) return out.AppendChar('\0');
  return kOk;
}

int SyslogPeerStringList::Find(const char* text, int length) const {
  for (int i = 0; i < items_.Count(); ++i) {
    const ByteString* item = items_.At(i);
    if (item != nullptr && item->Length() == length && std::memcmp(item->Data(), text, length) == 0) return i;
  }
  return -1;
}

int SyslogPeerStringList::Append(const char* data, int length) {
  if (length < 0) length = data != nullptr ? static_cast<int>(std::strlen(data)) : 0;
  ByteString* item = items_.AppendNew();
  if (item == nullptr) return kOutOfMemory;
  if (item->Assign(data, length) != kOk) {
    // Removes the slot just added, so a failed append leaves the count as it was and the parallel
    // lists stay in step.
    items_.RemoveAt(items_.Count() - 1);
    return kOutOfMemory;
  }
  return kOk;
}

ByteString* SyslogPeerStringList::At(int i, bool create) {
  (void)create;  // the list creates every slot when it grows
  return items_.At(i);
}

int SyslogFrameReassembler::OnPeerData(const char* data, int length, const char* address, int port,
                                       SyslogFrameSink& sink) {
  ByteString key;
  MakeKey(key, address, port);
  int index = PeerKeys.Find(key.Data(), key.Length());
  if (index < 0) {
    if (PeerKeys.Append(key.Data(), key.Length()) != kOk) return kOutOfMemory;
    if (PeerBuffers.Append(data, length) != kOk) {
      // Takes back the key added a moment ago; otherwise the later keys would point at the wrong
      // buffers.
      PeerKeys.Remove(PeerKeys.Count() - 1);
      return kOutOfMemory;
    }
    index = PeerKeys.Count() - 1;
  } else if (PeerBuffers.At(index)->AppendBytes(data, length) != kOk) {
    return kOutOfMemory;
  }
  return Reassemble(*PeerBuffers.At(index), address, port, sink);
}

// Works on one buffer by offset and removes the consumed front once at the end. With "5 hello3 ab"
// it delivers "hello", finds two of three bytes for the next frame, and keeps "3 ab".
int SyslogFrameReassembler::Reassemble(ByteString& buffer, const char* address, int port, SyslogFrameSink& sink) {
  const char* p = buffer.Data();
  const int n = buffer.Length();
  int offset = 0;
  int result = 0;
  while (offset < n) {
    // The framing is chosen anew for each frame by its first byte: a digit from 1 to 9 starts an
    // octet count, and other bytes start a delimited frame.
    if (p[offset] >= '1' && p[offset] <= '9') {
      // Octet counting: digits, one space, that many bytes.
      int digitsEnd = offset;
      int64_t count = 0;
      while (digitsEnd < n && p[digitsEnd] >= '0' && p[digitsEnd] <= '9' && digitsEnd - offset < kSyslogMaxCountDigits) {
        count = count * 10 + (p[digitsEnd] - '0');
        ++digitsEnd;
      }
      if (digitsEnd == n) break;  // the count goes on in the next data
      // The digit loop stops after five, so a sixth digit stands where the space should be and is
      // rejected. Five digits reach 99999, hence the separate size check.
      if (p[digitsEnd] != ' ' || count > kSyslogMaxFrame) {
        ReportFramingError(buffer, sink);
        buffer.Clear();
        return 0;
      }
      if (n - (digitsEnd + 1) < count) break;
      result = sink.OnFrame(p + digitsEnd + 1, static_cast<int>(count), address, port);
      // Moves past the frame before the sink's result is looked at, so a frame that stopped the
      // loop is not delivered again.
      offset = digitsEnd + 1 + static_cast<int>(count);
      if (result != 0) break;
      continue;
    }
    // Delimited: up to the first CR, LF or NUL.
    int end = offset;
    while (end < n && p[end] != '\r' && p[end] != '\n' && p[end] != '\0') ++end;
    if (end == n) {
      // No terminator yet: a short tail may still be completed, but one over the limit is dropped
      // to bound the buffer.
      if (n - offset > kSyslogMaxFrame) {
        ReportFramingError(buffer, sink);
        buffer.Clear();
        return 0;
      }
      break;
    }
    // An empty frame (a terminator right at the offset) is skipped.
    if (end > offset) result = sink.OnFrame(p + offset, end - offset, address, port);
    offset = end + 1;
    // Takes CRLF as one terminator. If the LF arrives only with later data, it looks like an empty
    // frame and is skipped.
    if (p[end] == '\r' && offset < n && p[offset] == '\n') ++offset;
    if (result != 0) break;
  }
  if (offset >= n) {
    buffer.Clear();
  } else if (offset > 0 && buffer.DropFront(offset) != kOk) {
    return kArrayIndexOutOfRange;
  }
  return result;
}

void SyslogFrameReassembler::DropPeer(const char* address, int port) {
  ByteString key;
  MakeKey(key, address, port);
  const int index = PeerKeys.Find(key.Data(), key.Length());
  if (index < 0) return;
  PeerKeys.Remove(index);
  PeerBuffers.Remove(index);
}

int SyslogFrameReassembler::PendingBytes(const char* address, int port) const {
  ByteString key;
  MakeKey(key, address, port);
  const int index = PeerKeys.Find(key.Data(), key.Length());
  if (index < 0) return 0;
  return const_cast<SyslogPeerStringList&>(PeerBuffers).At(index)->Length();
}

}  // namespace velquor
