// The command and reply level: reset, sending, commands and replies,
// connecting and disconnecting with their waits, and the reports of the
// lower levels.
#include "net/client/protocol_client.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

constexpr int kPeerDisconnected = 276;

}  // namespace

ProtocolClient::ProtocolClient() = default;

ProtocolClient::~ProtocolClient() {
  interruptRequest = true;
  localFile.Close();
}

int ProtocolClient::Reset() {
  const int ok = TlsClientSocket::Reset();
  reply.Clear();
  awaitingReply = false;
  pauseAfterReply = true;
  trailReplies = false;
  replyLineTooLong = false;
  serverClosed = false;
  lostReply = LostReply::kClose;
  connectStatus = 0;
  disconnectCode = 0;
  ConnectionTimeout = 0;
  CloseStreamAfterTransfer = true;
  UseExtendedDST = true;
  MaskSensitiveData = true;
  localFile.Close();
  LocalFile.Clear();
  outputStream = nullptr;
  currentBlock = nullptr;
  currentBlockLength = 0;
  dateText.Clear();
  return ok;
}

// ---- Sending ------------------------------------------------------------------------

int ProtocolClient::Send(const char* data, int length, bool fireProgress, int flags) {
  ForgetInterruptRequest();
  if (length <= 0 || data == nullptr) return 0;
  int rc = 0;
  if (flags != 0 && (rc = BeforeSend(data, length, fireProgress, flags)) != 0) return rc;
  if ((rc = WaitForTransferRate()) != 0) return rc;
  int remaining = length;
  for (;;) {
    const int r = TlsClientSocket::Send(data, remaining, 0);
    const int accepted = tlsActive ? lastTlsWriteCount : lastSendCount;
    CountPacedBytes(accepted);
    if (r != platform::kErrWouldBlock) {
      if (flags == 0 || r != 0) return r;
      return AfterSend(data, remaining, clockMs());
    }
    remaining -= accepted;
    if (!tlsActive && remaining <= 0) return r;
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
    if (fireProgress && (rc = OnTransferProgress(length - remaining)) != 0) return rc;
    data += accepted;
    if ((rc = WaitForTransferRate()) != 0) return rc;
  }
}

int ProtocolClient::SendFromFile(int fileFd, int64_t offset, int length) {
  ForgetInterruptRequest();
  int rc = WaitForTransferRate();
  for (int remaining = length; rc == 0 && remaining > 0;) {
    const int r = SendFileRaw(fileFd, offset, remaining);
    CountPacedBytes(lastSendCount);
    if (r != platform::kErrWouldBlock) return r;
    remaining -= lastSendCount;
    offset += lastSendCount;
    if (remaining <= 0) return 0;
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
    rc = WaitForTransferRate();
  }
  return rc;
}

int ProtocolClient::SendText(const char* text) {
  return Send(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0, true, 0);
}

int ProtocolClient::SendInBlocks(const char* data, int length, int blockSize, int flags) {
  if (blockSize < 1) blockSize = length;
  int rc = 0;
  for (int offset = 0; offset < length;) {
    const int n = length - offset < blockSize ? length - offset : blockSize;
    currentBlock = data + offset;
    currentBlockLength = n;
    rc = Send(currentBlock, n, false, flags);
    if (rc == 0) {
      offset += n;
      rc = OnTransferProgress(offset);
    }
    if (rc != 0) break;
  }
  currentBlock = nullptr;
  currentBlockLength = 0;
  return rc;
}

// ---- Commands and replies -----------------------------------------------------------

int ProtocolClient::SendCommand(const char* data, int length, bool waitReply) {
  awaitingReply = true;
  reply.Clear();
  SetAcceptData(false);
  const int rc = Send(data, length, true, 0);
  if (rc != 0) {
    awaitingReply = false;
    SetAcceptData(true);
    // A command cut off in the middle may still be completed by the next.
    return rc == kInterrupted ? LoseReply() : rc;
  }
  return waitReply ? WaitForReply() : 0;
}

void ProtocolClient::TrailCommand(const char* verb, const char* argument, TrailArgument trail) {
  if (trail == TrailArgument::kOmitted) return;
  ByteString line;
  if (line.Assign(verb) != 0) return;
  if (argument != nullptr && *argument != 0) {
    const bool masked =
        trail == TrailArgument::kMasked || (trail == TrailArgument::kMaskedWhenSensitive && GetMaskSensitiveData());
    if (line.AppendChar(' ') != 0 || line.AppendText(masked ? kMaskedSecret : argument) != 0) return;
  }
  LogPITrail(kTrailSent, line.CStr());
}

int ProtocolClient::RefuseLineBreaks(const char* verb, const char* argument) {
  if (!HasLineBreak(verb) && !HasLineBreak(argument)) return 0;
  return SetError(kFailed, "A command holds a line break.");
}

int ProtocolClient::SendVerb(const char* verb, const char* argument, const char* terminator, TrailArgument trail) {
  if (int rc = RefuseLineBreaks(verb, argument)) return rc;
  awaitingReply = true;
  reply.Clear();
  SetAcceptData(false);
  if (verb == nullptr || *verb == 0) return WaitForReply();
  // The line may carry a credential: its buffer is wiped when released.
  WipingStringBuffer line;
  int rc = line.Assign(verb);
  if (rc == 0 && argument != nullptr && *argument != 0) {
    rc = line.AppendChar(' ');
    if (rc == 0) rc = line.AppendText(argument);
  }
  if (rc == 0 && terminator != nullptr) rc = line.AppendText(terminator);
  if (rc == 0) {
    TrailCommand(verb, argument, trail);
    rc = Send(line.Data(), line.Length(), true, 0);
  }
  if (rc != 0) {
    awaitingReply = false;
    SetAcceptData(true);
    return rc == kInterrupted ? LoseReply() : rc;
  }
  return WaitForReply();
}

int ProtocolClient::WaitForReply() {
  ForgetInterruptRequest();
  reply.Clear();
  awaitingReply = true;
  replyLineTooLong = false;
  serverClosed = false;
  SetAcceptData(true);
  DeliverHeldData();
  int steps = 0;
  while (awaitingReply) {
    if (Wait(SelectWaitMillis, this) == 0) return LoseReply();
    if (++steps > kForcedReceiveSteps) {
      // Data the socket events did not bring (held back by a paused level)
      // is read now, as a READ event would: a peer that sends without pause
      // must not hold the wait here past the receive time.
      steps = 0;
      ReceiveOnReadEvent();
    }
    if (!awaitingReply) break;
    const int rc = CheckReply();
    if (rc != 0) return rc;
    if (!IsConnected()) return ServerClosedConnection();
  }
  if (replyLineTooLong) {
    // The rest of the line is still to come: the connection cannot be read
    // as replies any more.
    replyLineTooLong = false;
    reply.Clear();
    ByteString text;
    text.Format("The server sent a line longer than %d bytes.", kMaxReplyLineBytes);
    return RefuseReply(ProtocolErrorCode(), text.CStr());
  }
  if (!AbsoluteTimeout) StartDeadline();
  if (trailReplies) LogPITrail(kTrailReceived, reply.CStr());
  return 0;
}

int ProtocolClient::LoseReply() {
  awaitingReply = false;
  const bool timedOut = deadline != 0 && clockMs() > deadline;
  if (lostReply == LostReply::kClose || (lostReply == LostReply::kCloseOnTimeout && timedOut)) {
    CloseKeepingErrorText(kInterrupted);
  }
  return kInterrupted;
}

int ProtocolClient::RefuseReply(int code, const char* text) {
  TlsClientSocket::SetConnected(false, code);
  return SetError(code, text);
}

int ProtocolClient::ServerClosedConnection() {
  serverClosed = true;
  return SetError(kInterrupted, "The server closed the connection.");
}

int ProtocolClient::WaitForNextLine(ReplyBudget& budget) {
  budget.bytes += reply.Length();
  if (++budget.lines >= budget.maxLines || budget.bytes > budget.maxBytes) {
    ByteString text;
    text.Format("The server's reply has more than %d lines or %lld bytes.", budget.maxLines,
                static_cast<long long>(budget.maxBytes));
    return RefuseReply(ProtocolErrorCode(), text.CStr());
  }
  if (Timeout > 0 && clockMs() - budget.startedMs > static_cast<uint64_t>(Timeout)) {
    return RefuseReply(kInterrupted, "Timeout.");
  }
  return WaitForReply();
}

void ProtocolClient::DeliverHeldData() {
  // What resuming the delivery asked for is read now rather than in the
  // next wait step, which would then wait out its slice after the reply.
  if (!pendingRead || registeredSocket < 0) return;
  pendingRead = false;
  HandleSocketMessage(static_cast<int>(messageId), static_cast<unsigned long>(registeredSocket),
                      static_cast<long>(kSocketRead));
}

int ProtocolClient::OnDataIn(char* data, int length, bool eol) {
  if (replyLineTooLong) return 1;
  // Reply lines are bounded; a stream read without line waits (the stream
  // client's) bounds its buffer itself.
  if ((awaitingReply || pauseAfterReply) && length > kMaxReplyLineBytes - reply.Length()) {
    // A line without an end is not kept whole: the wait for it ends here.
    replyLineTooLong = true;
    reply.Clear();
    awaitingReply = false;
    SetAcceptData(false);
    return 1;
  }
  if (reply.AppendBytes(data, length) != 0) FireError(kOutOfMemory, "Out of memory in DataIn [Quirmsg].");
  if (eol) {
    awaitingReply = false;
    if (pauseAfterReply) SetAcceptData(false);
  }
  return 0;
}

// ---- Connecting and disconnecting -----------------------------------------------------

void ProtocolClient::CloseKeepingErrorText(int code) {
  ByteString kept;
  kept.CopyFrom(lastErrorText);
  // The close reports the failure that ended the attempt (Disconnected with
  // its code and text).
  TlsClientSocket::SetConnected(false, code);
  if (!kept.IsEmpty()) SetLastErrorText(kept.CStr());
}

int ProtocolClient::WaitUntilUsable() {
  while (tunnel.Negotiating || !connected) {
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
    if (connectStatus != 0) return SetError(connectStatus, connectStatusText.CStr());
    // The connection opened and closed again before it was usable (a proxy
    // that hung up during its handshake): nothing more will come.
    if (!connecting && !connected && !tunnel.Negotiating) return SetError(kPeerDisconnected, "Peer disconnected");
  }
  for (;;) {
    if (IsConnected() || connectStatus != 0) {
      SetAcceptData(true);
      return connectStatus != 0 ? SetError(connectStatus, connectStatusText.CStr()) : 0;
    }
    if (tunnel.Negotiating || !connected) return SetError(kPeerDisconnected, "Peer disconnected");
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
  }
}

int ProtocolClient::Connect() {
  ForgetInterruptRequest();
  if (IsConnected()) return 0;
  reply.Clear();
  connectStatus = 0;
  SetAcceptData(false);
  int rc = TlsClientSocket::SetConnected(true, 0);
  if (rc != 0) return rc;
  const int32_t notedTimeout = GetTimeout();
  const uint64_t notedDeadline = deadline;
  const bool connectionTimeout = ConnectionTimeout > 0;
  if (connectionTimeout) {
    deadline = 0;
    SetTimeout(ConnectionTimeout < kMaxTimeoutUnits ? ConnectionTimeout : kMaxTimeoutUnits, false);
  }
  if (notedTimeout != 0 || ConnectionTimeout != 0) StartDeadline();
  rc = WaitUntilUsable();
  if (!IsConnected()) CloseKeepingErrorText(rc);
  if (connectionTimeout) {
    SetTimeout(notedTimeout < kMaxTimeoutUnits ? notedTimeout : kMaxTimeoutUnits, false);
    // The waits that follow run on Timeout again, not on what is left of
    // the connect phase.
    if (AbsoluteTimeout) {
      deadline = notedDeadline;
    } else {
      StartDeadline();
    }
  }
  return rc;
}

int ProtocolClient::ConnectTo(const char* host, int32_t port) {
  int rc = SetRemoteHost(host);
  if (rc == 0) rc = SetRemotePort(port);
  return rc != 0 ? rc : Connect();
}

int ProtocolClient::ConnectAndWait() {
  const bool notedUnit = TimeoutInMilliseconds;
  const int32_t notedTimeout = GetTimeout();
  int rc = StartTls();
  if (rc == 0) {
    ForgetInterruptRequest();
    reply.Clear();
    connectStatus = 0;
    while (!IsConnected() && connectStatus == 0) {
      if (Wait(SelectWaitMillis, this) == 0) {
        rc = kInterrupted;
        break;
      }
      // The connection went before the handshake ended.
      if (!connected && connectStatus == 0 && !IsConnected()) {
        rc = SetError(kPeerDisconnected, "Peer disconnected");
        break;
      }
    }
    if (rc == 0) {
      SetAcceptData(true);
      if (connectStatus != 0) rc = SetError(connectStatus, connectStatusText.CStr());
    }
  }
  if (!IsConnected()) CloseKeepingErrorText(rc);
  TimeoutInMilliseconds = notedUnit;
  SetTimeout(notedTimeout < kMaxTimeoutUnits ? notedTimeout : kMaxTimeoutUnits, false);
  return rc;
}

int ProtocolClient::Disconnect() {
  ForgetInterruptRequest();
  // A connection whose TLS never completed is closed too.
  if (!IsConnected() && socketHandle < 0) return 0;
  const int rc = TlsClientSocket::SetConnected(false, 0);
  // Asked from a handler of a running receive: the receive closes the
  // connection once the handler returns, so nothing here can wait for it.
  if (rc == 0 && closePending) return 0;
  return rc != 0 ? rc : WaitForDisconnect();
}

int ProtocolClient::WaitForDisconnect() {
  ForgetInterruptRequest();
  if (!IsConnected() && socketHandle < 0) return 0;
  disconnectCode = 0;
  while ((IsConnected() || socketHandle >= 0) && disconnectCode == 0) {
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
  }
  return disconnectCode;
}

// ---- Reports of the lower levels -------------------------------------------------------

int ProtocolClient::OnConnectComplete(int code) {
  connectStatus = code;
  connectStatusText.CopyFrom(lastErrorText);
  return TlsClientSocket::OnConnectComplete(code);
}

int ProtocolClient::OnDisconnectComplete(int code) {
  // A stream the peer ended without close_notify is reported by the event;
  // the waits of the levels above end as at any close, and a level whose
  // data ends at the close judges the code in its own override.
  disconnectCode = code == kTlsCloseNotifyMissing ? 0 : code;
  localFile.Close();
  return TlsClientSocket::OnDisconnectComplete(code);
}

int ProtocolClient::TlsStatus(int code, const char* text) {
  if (code != 0) {
    connectStatus = code;
    connectStatusText.Assign(text);
  }
  return TlsClientSocket::TlsStatus(code, text);
}

}  // namespace velquor
