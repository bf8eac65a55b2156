// The receiving side of a TCP connection: socket events, the receive loop
// with line splitting, record assembly, disconnecting and closing.
#include "net/tcp_client_socket.h"

#include <algorithm>

#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

int TcpClientSocket::HandleSocketMessage(int id, unsigned long socket, long event) {
  if (static_cast<uint32_t>(id) != kConnectionSocketMessage || socketHandle < 0 ||
      static_cast<int>(socket) != socketHandle) {
    return 0;
  }
  const uint32_t word = static_cast<uint32_t>(event);
  switch (SocketEventKindOf(word)) {
    case kSocketRead:
      if (!inReceive || nestedWaitReads) ReceiveOnReadEvent();
      break;
    case kSocketWrite:
      writableSeen = true;
      tunnel.Owner->OnSocketWritable();
      break;
    case kSocketConnect:
      HandleConnectEvent(SocketEventErrorOf(word));
      break;
    case kSocketClose:
      if (connecting) {
        ReceiveData(kReceiveOnRead);
      } else {
        peerEndedStream = true;
        Disconnect(static_cast<int64_t>(word));
      }
      break;
    default:
      break;
  }
  return 0;
}

int TcpClientSocket::ReceiveOnReadEvent() {
  if (!MayDeliver()) return 0;
  // A run started from within another one leaves that one's state to it.
  const bool outer = !inReceive;
  inReceive = true;
  // Only a wait for an answer reads again from within this run's handlers.
  const bool nested = nestedWaitReads;
  nestedWaitReads = false;
  const int rc = ReceiveData(kReceiveOnRead);
  nestedWaitReads = nested;
  if (outer) inReceive = false;
  return rc;
}

int TcpClientSocket::WaitReadingNested(int millis) {
  const bool noted = nestedWaitReads;
  nestedWaitReads = inReceive;
  const int r = Wait(millis, this);
  nestedWaitReads = noted;
  return r;
}

int TcpClientSocket::HandleConnectEvent(int error) {
  const int fd = socketHandle;
  connected = true;
  connecting = false;
  SetOobInline(true);
  int code = error;
  if (code == 0 && StartRecording() > 0) {
    SetLastErrorText("Error opening file specified by RecordToFile.");
    code = 302;
  }
  if (code == 0) return tunnel.OnConnected(0);
  connected = false;
  if (fallbackProbe_) {
    // The first attempt of the fallback failed: IPv4 is tried next, and the
    // caller is not told of this failure.
    SetSystemErrorText(code);
    CloseSocket();
    return 0;
  }
  // A decision that did not lead to a connection is not reused.
  if (UseIPv6Int == kIPv6ConnectFallback) ForgetHappyEyeballsDecision();
  tunnel.OnConnected(code);
  // A handler that reconnected owns the new socket.
  if (socketHandle == fd) CloseSocket();
  return 0;
}

void TcpClientSocket::ForgetHappyEyeballsDecision() {
  if (!happyEyeballs_.Exists()) return;
  happyEyeballs_->haveDecision = false;
  happyEyeballs_->localText.Clear();
  happyEyeballs_->remoteText.Clear();
}

bool TcpClientSocket::MayDeliver() const {
  return AcceptData || (tunnel.FirewallType != 0 && tunnel.Negotiating);
}

int TcpClientSocket::DeliverBlock(char* data, int length, bool complete) {
  if (!AbsoluteTimeout) StartDeadline();
  return tunnel.OnData(data, length, complete);
}

bool TcpClientSocket::DeliverLines(bool draining) {
  for (;;) {
    const char* line = nullptr;
    uint32_t length = 0;
    if (unsplitBytes > 0 && !tlsActive) {
      // A counted block: what is buffered of it goes up as one piece.
      if (receiveQueue.BufferedLength() == 0) return true;
      length = unsplitBytes < receiveQueue.BufferedLength() ? static_cast<uint32_t>(unsplitBytes)
                                                            : receiveQueue.BufferedLength();
      receiveQueue.ReadAvailable(&line, &length);
      unsplitBytes -= length;
      if (MayDeliver()) DeliverBlock(const_cast<char*>(line), static_cast<int>(length), false);
      if (!draining && (!MayDeliver() || interruptRequest)) return false;
      continue;
    }
    if (receiveQueue.HasDelimiter()) {
      if (receiveQueue.ReadLine(&line, &length) == 0) return true;
    } else {
      // Without a delimiter what is buffered is complete, in pieces of at
      // most MaxLineLength.
      length = receiveQueue.Capacity();
      receiveQueue.ReadAvailable(&line, &length);
      if (length == 0) return true;
    }
    if (MayDeliver()) DeliverBlock(const_cast<char*>(line), static_cast<int>(length), true);
    if (!draining && (!MayDeliver() || interruptRequest)) return false;
  }
}

void TcpClientSocket::DeliverRest() {
  for (;;) {
    const char* data = nullptr;
    uint32_t length = receiveQueue.Capacity();
    receiveQueue.ReadAvailable(&data, &length);
    if (length == 0) return;
    if (MayDeliver()) DeliverBlock(const_cast<char*>(data), static_cast<int>(length), false);
  }
}

int TcpClientSocket::ReceiveData(int mode) {
  const bool timed = inReceive && MaxReceiveDataTime > 0;
  const uint64_t start = timed ? clockMs() : 0;
  if (socketHandle < 0 && mode != kReceiveQueuedOnly) return 0;
  int result = 0;
  int64_t passBytes = 0;
  // After a read that emptied the socket, set to the send count before its
  // data was handled.
  bool drained = false;
  uint32_t sendsBeforeHandling = 0;
  for (;;) {
    if (!MayDeliver() || interruptRequest) return result;
    if (!DeliverLines(false)) return result;
    if (mode == kReceiveQueuedOnly) return result;
    char* space = nullptr;
    uint32_t room = 0;
    // A counted block with nothing of it buffered is received in large
    // blocks past the queue and goes up as it comes, never more than the
    // block holds (what follows it stays for the queue).
    const bool unsplit = unsplitBytes > 0 && !tlsActive && receiveQueue.BufferedLength() == 0 &&
                         !(tunnel.FirewallType != 0 && tunnel.Negotiating) &&
                         (unsplitBlock.Length() == static_cast<int>(kMaxReceiveRoom) || unsplitBlock.Resize(static_cast<int>(kMaxReceiveRoom)) == 0);
    if (unsplit) {
      space = unsplitBlock.MutableData();
      room = unsplitBytes < kMaxReceiveRoom ? static_cast<uint32_t>(unsplitBytes) : kMaxReceiveRoom;
      const int free = unsplitInto != nullptr ? unsplitInto->Capacity() - unsplitInto->Length() : 0;
      if (free > 0) {
        space = unsplitInto->MutableData() + unsplitInto->Length();
        if (static_cast<uint32_t>(free) < room) room = static_cast<uint32_t>(free);
      }
    } else if (receiveQueue.BufferedLength() < receiveQueue.Capacity()) {
      receiveQueue.GetWriteSpace(&space, &room);
      // The queue makes its buffer when bytes first come; without memory
      // for it nothing can be received.
      if (!receiveQueue.HasStorage()) return kOutOfMemory;
    }
    if (room == 0) {
      // A line longer than MaxLineLength: hand out that much as a piece.
      const char* data = nullptr;
      uint32_t length = receiveQueue.Capacity();
      receiveQueue.ReadAvailable(&data, &length);
      if (length > 0) {
        const int r = DeliverBlock(const_cast<char*>(data), static_cast<int>(length), false);
        if (r != 0) return r;
      }
      if (!MayDeliver() || interruptRequest) return result;
    } else {
      if (mode == kReceiveOnRead && closePending) {
        inReceive = false;
        return Disconnect(closeReason);
      }
      // The socket was emptied and its data answered: the peer most likely
      // waits for the answer before sending more, so another read would only
      // find nothing. The (level-triggered) wait reports what comes next.
      if (drained && mode == kReceiveOnRead && sendsTaken != sendsBeforeHandling) {
        ReleaseIdleTlsBuffers();
        return result;
      }
      drained = false;
      int error = 0;
      const long n = platform::Receive(socketHandle, space, room, error);
      ++receiveCalls;
      if (n > 0 && static_cast<unsigned long>(n) < room) {
        drained = true;
        sendsBeforeHandling = sendsTaken;
      }
      const bool negotiating = tunnel.FirewallType != 0 && tunnel.Negotiating;
      if (n > 0) {
        passBytes += n;
        if (expectedBytes > 0 && expectedBytes < kExpectUntilClose) expectedBytes = std::max<int64_t>(0, expectedBytes - n);
        if (!tlsActive || negotiating) RecordTraffic(1, space, static_cast<int>(n));
        // The stream tunnels read their proxy's answer as it arrives.
        if (negotiating) {
          const int r = DeliverBlock(space, static_cast<int>(n), false);
          if (mode == kReceiveOnRead && closePending) {
            inReceive = false;
            return Disconnect(closeReason);
          }
          return r;
        }
      }
      if (n < 0) {
        if (error == platform::kErrWouldBlock) {
          TuneLowWater(passBytes);
          ReleaseIdleTlsBuffers();
        }
        // A connection the peer reset or aborted is over: the close says so
        // (Disconnected with the error and its text).
        if (mode == kReceiveOnRead &&
            (error == platform::kErrConnectionAborted || error == platform::kErrConnectionReset)) {
          SetSystemErrorText(error);
          inReceive = false;
          return Disconnect(static_cast<int64_t>(error) << 16);
        }
        if (error == platform::kErrWouldBlock || error == platform::kErrNotSocket ||
            error == platform::kErrConnectionAborted || error == platform::kErrConnectionReset) {
          return error;
        }
        ByteString text;
        text.Format("socket error in recv: %d", error);
        ForwardError(error, text.Data());
        return error;
      }
      if (n > 0 && unsplit) {
        unsplitBytes -= n;
        if (unsplitBytes <= 0) unsplitInto = nullptr;
        if (MayDeliver()) DeliverBlock(space, static_cast<int>(n), false);
        if (mode == kReceiveOnRead && closePending) {
          inReceive = false;
          return Disconnect(closeReason);
        }
      } else if (n > 0) {
        receiveQueue.CommitWrite(static_cast<uint32_t>(n));
        // A read that filled the queue left more waiting: the queue takes
        // twice as much in one read from now on (its line length stays), up
        // to kMaxReceiveRoom. A failed growth keeps the room it has.
        if (receiveQueue.FreeRoom() == 0 && receiveQueue.Room() < kMaxReceiveRoom) {
          receiveQueue.GrowRoom(std::min<uint32_t>(kMaxReceiveRoom, receiveQueue.Room() * 2));
        }
      }
      if (n == 0 || mode != kReceiveOnRead) {
        // End of stream, or a single read before closing or connecting: all
        // lines, then the rest (dropped where delivery may not happen).
        DeliverLines(true);
        DeliverRest();
        if (mode == kReceiveDrain) return result;
        if (n == 0 && (mode == kReceiveOnRead || mode == kReceiveBeforeConnected)) {
          inReceive = false;
          if (mode == kReceiveBeforeConnected) return 0;
          peerEndedStream = true;
          return Disconnect(closeReason);
        }
      }
    }
    if (timed && clockMs() - start > static_cast<uint64_t>(MaxReceiveDataTime)) {
      // Enough for one event: the next dispatch pass goes on.
      pendingRead = true;
      return 0;
    }
    if (socketHandle < 0) return result;
  }
}

void TcpClientSocket::ExpectBytes(int64_t count) {
  if (count >= kExpectUntilClose) {
    expectedBytes = kExpectUntilClose;
    return;
  }
  // What the queue holds of them has come already.
  const int64_t buffered = receiveQueue.BufferedLength();
  expectedBytes = count > buffered ? count - buffered : 0;
  if (receiveLowWater > 1 && receiveLowWater > expectedBytes) SetLowWater(1);
}

void TcpClientSocket::TuneLowWater(int64_t passBytes) {
  // Only where this loop waits (a host's loop would not bring it back down),
  // on buffers the kernel sizes (a fixed one is better read as it fills),
  // and on plain data whose count matches what the socket receives.
  int32_t wanted = 1;
  if (expectedBytes > 0 && passBytes >= kFastReceivePass && InBufferSize == 0 && !ProcessIdleEvents && !tlsActive &&
      !(tunnel.FirewallType != 0 && tunnel.Negotiating)) {
    wanted = static_cast<int32_t>(std::min<int64_t>(expectedBytes, kMaxReceiveRoom));
  }
  if (wanted != receiveLowWater) SetLowWater(wanted);
}

void TcpClientSocket::SetLowWater(int32_t bytes) {
  if (socketHandle >= 0 && platform::SetOption(socketHandle, platform::SocketOption::kReceiveLowWater, bytes) == 0) {
    receiveLowWater = bytes;
  }
}

int TcpClientSocket::Disconnect(int64_t reason) {
  if (socketHandle < 0) return CloseSocket();
  const int fd = socketHandle;
  RegisterSocket(fd, this, kConnectionSocketMessage, 0);
  if (inReceive) {
    // The receive loop finishes the disconnect when the handler returns.
    closePending = true;
    closeReason = reason;
    return 0;
  }
  if (inCloseDrain) {
    // A handler of what the close delivers asked again: the close under way
    // finishes (with its own reason) once the drain returns.
    closePending = true;
    return 0;
  }
  if (AcceptData) {
    // What is still readable goes up; a handler may disconnect again from it.
    inCloseDrain = true;
    ReceiveData(kReceiveDrain);
    inCloseDrain = false;
  }
  closePending = false;
  if (connected) {
    connected = false;
    int code = static_cast<int>(reason >> 16);
    // A send found the connection reset: that ended it.
    if (code == 0 && sendResetError != 0) {
      code = sendResetError;
      SetSystemErrorText(code);
    }
    // A TLS stream of the own engine that the peer ended while it was open,
    // without its close_notify and before this side sent one, may have been
    // cut short: the close says so.
    tlsCloseNotifyMissing = code == 0 && peerEndedStream && tlsActive && tlsEngine != nullptr &&
                            tlsEngine->LinkState() == TlsLinkState::Open && !tlsEngine->CloseNotifySent();
    if (tlsCloseNotifyMissing && reportTlsCloseNotifyMissing) {
      code = kTlsCloseNotifyMissing;
      SetLastErrorText(kTlsCloseNotifyMissingText);
    }
    peerEndedStream = false;
    tunnel.OnDisconnected(code);
    StopRecording();
  }
  peerEndedStream = false;
  sendResetError = 0;
  int rc = 0;
  if (socketHandle == fd) {
    if (!keepSocketOpen) rc = CloseDescriptorNow();
    CloseSocket();
  }
  return rc;
}

int TcpClientSocket::CloseDescriptorNow() {
  const int fd = socketHandle;
  if (fd < 0) return 0;
  // A closed descriptor is no longer watched, here or by the host.
  if (registeredSocket == fd) RegisterSocket(-1, this, messageId, 0);
  socketHandle = -1;
  expectedBytes = 0;
  receiveLowWater = 1;
  // A read left pending for this connection must not reach the next one: on
  // a socket still connecting it would read (and end) the new connection
  // before its connect is seen.
  pendingRead = false;
  return platform::CloseDescriptor(fd);
}

int TcpClientSocket::CloseSocket() {
  // A socket that stays open for another owner is reported readable as usual.
  if (keepSocketOpen && receiveLowWater > 1) SetLowWater(1);
  if (!keepSocketOpen) CloseDescriptorNow();
  unsplitBytes = 0;
  connected = false;
  lastSendCount = 0;
  inReceive = false;
  AcceptData = true;
  return 0;
}

int TcpClientSocket::Wait(int millis, void* target) {
  const uint64_t calls = receiveCalls;
  const int r = SocketComponentBase::Wait(millis, target);
  // A wait step without a read (a slice of 0 too): the flow is slow or
  // paused, so what has come goes up now rather than once the low-water
  // mark is reached.
  if (receiveLowWater > 1 && receiveCalls == calls) SetLowWater(1);
  if (GetIdleTimeout() >= 1 && !tunnel.Negotiating && connected && idleDeadline != 0 && clockMs() > idleDeadline) {
    SetConnected(false);
  }
  return r;
}

// ---- Line end and delivery control --------------------------------------------

int TcpClientSocket::SetEol(const char* bytes, int length) {
  if (receiveQueue.LineMode()) receiveQueue.SetLineMode(false);
  if (receiveQueue.SetDelimiter(bytes, length > 0 ? static_cast<uint32_t>(length) : 0) == 0) return kOutOfMemory;
  if (connected) pendingRead = true;
  return 0;
}

void TcpClientSocket::SetSplitCrLf(bool on) {
  receiveQueue.SetLineMode(on);
  if (connected) pendingRead = true;
}

bool TcpClientSocket::GetSplitCrLf() { return receiveQueue.LineMode(); }

int TcpClientSocket::SetAcceptData(bool on) {
  ClearLastError();
  AcceptData = on;
  if (connected) {
    if (on) pendingRead = true;
    return 0;
  }
  if (socketHandle >= 0) ReceiveData(kReceiveBeforeConnected);
  return 0;
}

int TcpClientSocket::SetMaxLineLength(uint32_t length) {
  if (socketHandle >= 0) {
    return SetError(112, "You cannot change MaxLineLength at this time. A connection is in progress.");
  }
  // A queue without room could never take a byte.
  if (length < 1) length = 1;
  return receiveQueue.Allocate(length) != 0 ? 0 : static_cast<int>(kOutOfMemory);
}

uint32_t TcpClientSocket::GetMaxLineLength() { return receiveQueue.Capacity(); }

int TcpClientSocket::DeliverRecords(char* data, int length, bool eol) {
  if (recordBuffer.AppendBytes(data, length) != 0) return 0;
  // A handler that hands more bytes in only adds them; the loop below goes on
  // with them.
  if (inRecordDelivery) return 0;
  inRecordDelivery = true;
  int offset = 0;
  bool stopped = false;
  while (RecordLength > 0 && recordBuffer.Length() - offset >= RecordLength) {
    const int n = RecordLength;
    if (OnRecordReceived(recordBuffer.MutableData() + offset, n, false) != 0) {
      stopped = true;
      break;
    }
    offset += n;
  }
  recordBuffer.DropFront(offset);
  if (!stopped && RecordLength <= 0 && recordBuffer.Length() > 0) {
    if (OnRecordReceived(recordBuffer.MutableData(), recordBuffer.Length(), eol) == 0) recordBuffer.Clear();
  }
  inRecordDelivery = false;
  return 0;
}

}  // namespace velquor
