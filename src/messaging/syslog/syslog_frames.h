// Syslog over a byte stream (RFC 6587): framing of outgoing messages by a
// delimiter or by octet counting, and the per-peer reassembly of received
// bytes into messages. Reassembly is bounded: an octet count has at most
// kSyslogMaxCountDigits digits and at most kSyslogMaxFrame as its value, and
// a delimited frame longer than kSyslogMaxFrame is a framing error, so no
// peer's buffer grows past one frame and its header.
#pragma once

#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

constexpr int kSyslogMaxFrame = 65536;
constexpr int kSyslogMaxCountDigits = 5;
// How much of a rejected buffer the framing-error text quotes.
constexpr int kSyslogErrorQuote = 256;

// Frame bytes for TCPMessageDelimiter: 1 CR, 2 LF, 3 CRLF, 4 NUL, anything
// else octet counting ("<length> <message>"). Replaces out. 0 or 200.
int FrameSyslogMessage(const char* message, int length, int delimiter, ByteString& out);

// Owned byte strings, one per peer.
class SyslogPeerStringList {
 public:
  // The index of the first item equal to text (byte comparison), -1 when none.
  int Find(const char* text, int length) const;
  // A new item with the bytes (length < 0: a NUL-terminated text). 0 or 200.
  int Append(const char* data, int length);
  // Item i (created when create is set and the slot is empty); null outside.
  ByteString* At(int i, bool create = false);
  int Resize(int n) { return items_.Resize(n); }
  int Remove(int i) { return items_.RemoveAt(i); }
  int Count() const { return items_.Count(); }

 private:
  ObjectList<ByteString> items_;
};

class SyslogFrameSink {
 public:
  // One reassembled message; nonzero stops the reassembly and is returned.
  virtual int OnFrame(const char* message, int length, const char* address, int port) = 0;
  // A framing error: the peer's buffer is dropped after it.
  virtual void OnFramingError(int code, const char* text) = 0;

 protected:
  ~SyslogFrameSink() = default;
};

class SyslogFrameReassembler {
 public:
  // Appends the bytes to the buffer of address:port and delivers every
  // complete message in it. Empty delimited frames are skipped. 0, the
  // sink's nonzero result, or 200.
  int OnPeerData(const char* data, int length, const char* address, int port, SyslogFrameSink& sink);
  // Forgets the peer's unconsumed bytes (a closed connection).
  void DropPeer(const char* address, int port);
  // The unconsumed bytes kept for a peer (for tests and diagnostics).
  int PendingBytes(const char* address, int port) const;

  SyslogPeerStringList PeerKeys;
  SyslogPeerStringList PeerBuffers;

 private:
  int Reassemble(ByteString& buffer, const char* address, int port, SyslogFrameSink& sink);
};

}  // namespace velquor
