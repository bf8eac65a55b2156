// The TLS line buffer: decrypted data split into lines the way the TCP
// receive queue splits plain data, with its delimiter, capacity and
// delivery switch. Bytes that do not fit wait in the pending plaintext.
#include "foundation/core/result_codes.h"
#include "net/client/tls_client_socket.h"

namespace velquor {

int TlsClientSocket::DeliverPlaintext(char* data, int length) {
  // The TLS level records the plaintext; the socket level saw ciphertext.
  RecordTraffic(1, data, length);
  return FeedTlsPlaintext(data, length);
}

bool TlsClientSocket::NextTlsLine(const char** data, uint32_t* length) {
  if (tlsLineBuffer.HasDelimiter()) return tlsLineBuffer.ReadLine(data, length) != 0;
  *length = 0;
  tlsLineBuffer.ReadAvailable(data, length);
  return *length > 0;
}

void TlsClientSocket::DeliverBufferedPiece() {
  const char* data = nullptr;
  uint32_t length = 0;
  tlsLineBuffer.ReadAvailable(&data, &length);
  if (length > 0) ReportDataIn(const_cast<char*>(data), static_cast<int>(length), false);
}

int TlsClientSocket::HandBackUnsplit(const char* data, int length) {
  unsplitBytes = 0;
  if (data == nullptr || length <= 0) return 0;
  // An unsplit piece always empties the buffer it came from; the bytes may
  // lie in that buffer, so they are copied before they go back.
  ByteQueue& queue = tlsActive ? tlsLineBuffer : receiveQueue;
  ByteString copy;
  if (queue.BufferedLength() != 0 || copy.Assign(data, length) != kOk ||
      queue.Append(copy.Data(), static_cast<uint32_t>(length)) == 0) {
    return kOutOfMemory;
  }
  return 0;
}

int TlsClientSocket::FeedTlsPlaintext(const char* data, int length) {
  if (data == nullptr || length < 0) length = 0;
  if (unsplitBytes > 0 && length > 0 && !feeding_ && tlsAcceptData && pendingPlaintext.IsEmpty() &&
      tlsLineBuffer.BufferedLength() == 0) {
    // A counted block with nothing held before it goes up straight from the
    // decrypted record, past the line buffer.
    const int n = unsplitBytes < length ? static_cast<int>(unsplitBytes) : length;
    unsplitBytes -= n;
    feeding_ = true;
    ReportDataIn(const_cast<char*>(data), n, false);
    feeding_ = false;
    data += n;
    length -= n;
    if (!pendingPlaintext.IsEmpty() && length > 0) {
      // What a handler's nested receive added follows the rest of this record.
      ByteString joined;
      if (joined.Assign(data, length) != kOk || joined.AppendString(pendingPlaintext) != kOk ||
          pendingPlaintext.CopyFrom(joined) != kOk) {
        FireError(kOutOfMemory, "Out of memory [ssllb]. Aborting connection.");
        return kOutOfMemory;
      }
      length = 0;
    }
  }
  const uint32_t total = static_cast<uint32_t>(pendingPlaintext.Length()) + static_cast<uint32_t>(length);
  if (feeding_ || total > tlsLineBuffer.FreeRoom()) {
    // Called again from a handler of the delivery below: the running loop
    // delivers what is added here.
    if (length >= 1 && pendingPlaintext.AppendBytes(data, length) != kOk) {
      FireError(kOutOfMemory, "Out of memory [ssllb]. Aborting connection.");
      return kOutOfMemory;
    }
    if (feeding_) return 0;
  } else if (total > 0) {
    tlsLineBuffer.Append(pendingPlaintext.Data(), static_cast<uint32_t>(pendingPlaintext.Length()));
    tlsLineBuffer.Append(data, static_cast<uint32_t>(length));
    pendingPlaintext.Clear();
  }
  if (!tlsAcceptData) return 0;
  feeding_ = true;
  const int rc = DeliverHeldPlaintext();
  feeding_ = false;
  return rc;
}

int TlsClientSocket::DeliverHeldPlaintext() {
  // Pending bytes move into the buffer from the front; what was moved is
  // dropped from the pending plaintext once, when the loop ends.
  int moved = 0;
  int rc = 0;
  for (;;) {
    const char* line = nullptr;
    uint32_t length = 0;
    if (unsplitBytes > 0 && tlsLineBuffer.BufferedLength() > 0) {
      // A counted block: what the buffer holds of it goes up unsplit.
      length = unsplitBytes < tlsLineBuffer.BufferedLength() ? static_cast<uint32_t>(unsplitBytes)
                                                             : tlsLineBuffer.BufferedLength();
      tlsLineBuffer.ReadAvailable(&line, &length);
      unsplitBytes -= length;
      ReportDataIn(const_cast<char*>(line), static_cast<int>(length), false);
    } else if (unsplitBytes <= 0 && NextTlsLine(&line, &length)) {
      ReportDataIn(const_cast<char*>(line), static_cast<int>(length), true);
    } else {
      const uint32_t pending = static_cast<uint32_t>(pendingPlaintext.Length() - moved);
      if (pending == 0) break;
      const uint32_t room = tlsLineBuffer.FreeRoom();
      if (room == 0) {
        // A line longer than the buffer: what it holds goes out as a piece.
        DeliverBufferedPiece();
      } else {
        const uint32_t n = room < pending ? room : pending;
        tlsLineBuffer.Append(pendingPlaintext.Data() + moved, n);
        moved += static_cast<int>(n);
      }
    }
    if (!tlsAcceptData) {
      pendingPlaintext.DropFront(moved);
      return 0;
    }
  }
  pendingPlaintext.Clear();
  // A partial line waits for more data while the buffer has room for it.
  if (!tlsLineBuffer.HasDelimiter() || tlsLineBuffer.FreeRoom() < kPartialLineHoldRoom) DeliverBufferedPiece();
  return rc;
}

// ---- Line settings and delivery control -------------------------------------------

int TlsClientSocket::SetEol(const char* bytes, int length) {
  if (!tlsActive) return TcpClientSocket::SetEol(bytes, length);
  ClearLastError();
  if (tlsLineBuffer.LineMode()) tlsLineBuffer.SetLineMode(false);
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) % 65536u : 0;
  if (tlsLineBuffer.SetDelimiter(bytes, n) == 0) return kOutOfMemory;
  // What is held is split again with the new delimiter.
  return IsConnected() ? FeedTlsPlaintext(nullptr, 0) : 0;
}

void TlsClientSocket::SetSplitCrLf(bool on) {
  if (!tlsActive) return TcpClientSocket::SetSplitCrLf(on);
  tlsLineBuffer.SetLineMode(on);
  if (IsConnected()) FeedTlsPlaintext(nullptr, 0);
}

bool TlsClientSocket::GetSplitCrLf() { return tlsActive ? tlsLineBuffer.LineMode() : TcpClientSocket::GetSplitCrLf(); }

int TlsClientSocket::SetMaxLineLength(uint32_t length) {
  if (!tlsActive) return TcpClientSocket::SetMaxLineLength(length);
  ClearLastError();
  if (socketHandle >= 0) {
    return SetError(112, "You cannot change MaxLineLength at this time. A connection is in progress.");
  }
  // A buffer without room could never deliver a byte.
  if (length < 1) length = 1;
  return tlsLineBuffer.Allocate(length) != 0 ? 0 : static_cast<int>(kOutOfMemory);
}

uint32_t TlsClientSocket::GetMaxLineLength() {
  return tlsActive ? tlsLineBuffer.Capacity() : TcpClientSocket::GetMaxLineLength();
}

int TlsClientSocket::SetAcceptData(bool on) {
  tlsAcceptData = on;
  if (!tlsActive) return TcpClientSocket::SetAcceptData(on);
  if (on) TcpClientSocket::SetAcceptData(true);
  return FeedTlsPlaintext(nullptr, 0);
}

bool TlsClientSocket::GetAcceptData() { return tlsActive ? tlsAcceptData : AcceptData; }

}  // namespace velquor
