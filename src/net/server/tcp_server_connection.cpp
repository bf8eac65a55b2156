// A server connection: the TCP level's callbacks routed to the server, the
// blocking send and the non-blocking file send.
#include "net/server/tcp_server_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>

#include "foundation/core/result_codes.h"
#include "net/server/tcp_server_base.h"
#include "platform/sockets/listening_socket_calls.h"
#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

// Binds one accepted socket to its server. What the TCP level reports (data, close, errors,
// writability) is passed on with ConnectionId, and without a server these callbacks return 0 or
// fall back to TcpClientSocket. Closing goes through the server's RemoveConnection, while a raised
// reentrancy count keeps the object alive for code still on the stack. Data leaves in two ways:
// SendAll loops and waits until everything is taken, while a file goes out in steps through
// SendFileChunk, which resumes from the saved block offsets.
TcpServerConnection::~TcpServerConnection() {
  if (platformHolder != nullptr) SecureTransportClose(*platformHolder);
  StopRecording();
  sendFile.Close();
  // The descriptor is closed with the object, whatever kept it open so far.
  keepSocketOpen = false;
  CloseSocket();
}

// When the base reset fails, the fields below keep their values. After success the connection has
// no server and id 0, so both must be assigned again before callbacks are routed.
int TcpServerConnection::Reset() {
  if (TcpClientSocket::Reset() == 0) return 0;
  ProcessIdleEvents = true;
  keepSocketOpen = true;
  blockingSendCount = 0;
  UserData.Release();
  server = nullptr;
  serverCallbacks = nullptr;
  ConnectionId = 0;
  reentrancy = 0;
  sendFile.Close();
  sendFileBlock.Release();
  blockOffset = 0;
  blockLength = 0;
  fileBytesSent = 0;
  return 1;
}

void TcpServerConnection::ReleaseIdleBuffers() {
  // With a handler on the stack, the data it works on may still lie in these buffers.
  if (reentrancy > 0) return;
  receiveQueue.ReleaseStorage();
  tlsLineBuffer.ReleaseStorage();
}

int TcpServerConnection::HandleSocketMessage(int messageId, unsigned long socket, long event) {
  // Held until return, so a close during dispatch leaves the object in place while the base class
  // still runs in it. The base result is dropped.
  ReentrancyScope scope(*this);
  TcpClientSocket::HandleSocketMessage(messageId, socket, event);
  return 0;
}

int TcpServerConnection::RegisterSocket(int socket, void* target, uint32_t id, uint64_t mask) {
  const int rc = TcpClientSocket::RegisterSocket(socket, target, id, mask);
  // Comes after the base registration, so that the readiness set follows the new mask.
  if (server != nullptr) server->SyncWatch(*this);
  return rc;
}

int TcpServerConnection::WatchSocket(int socket, uint64_t mask, void*& handle) {
  if (server == nullptr) return 0;
  server->SyncWatch(*this);
  return server->HostWatchSocket(socket, mask, handle);
}

int TcpServerConnection::HostWait(int64_t& millis) { return server != nullptr ? server->HostWait(millis) : 0; }

int TcpServerConnection::HostWatchSocket(int socket, uint64_t mask, void*& handle) {
  return server != nullptr ? server->HostWatchSocket(socket, mask, handle) : 0;
}

int TcpServerConnection::HostUnwatchSocket(void* handle) {
  return server != nullptr ? server->HostUnwatchSocket(handle) : 0;
}

int TcpServerConnection::SetConnected(bool on) {
  if (on || server == nullptr) return TcpClientSocket::SetConnected(on);
  ReentrancyScope scope(*this);
  // Deferred: the counter is raised, so the reaper deletes the object later.
  server->RemoveConnection(ConnectionId);
  keepSocketOpen = false;
  // An open TLS stream ends with this side's close_notify.
  TlsCloseOwnSide();
  return TcpClientSocket::SetConnected(false);
}

int TcpServerConnection::ReceiveData(int mode) {
  if (server == nullptr) return TcpClientSocket::ReceiveData(mode);
  // A pending close is carried out by the next read, with the saved reason, in place of receiving
  // more. Other modes still reach the server.
  if (mode == kReceiveOnRead && closePending) {
    inReceive = false;
    return Disconnect(closeReason);
  }
  return server->ConnectionReceive(ConnectionId, mode);
}

int TcpServerConnection::OnSocketClosed(int code) {
  ByteString text;
  if (code == 0) {
    text.Assign("OK");
  } else if (code == kTlsCloseNotifyMissing) {
    text.Assign(kTlsCloseNotifyMissingText);
  } else {
    SetSystemErrorText(code);
    text.CopyFrom(lastErrorText);
  }
  StopRecording();
  if (server == nullptr) return 0;
  // The event precedes the removal, so a handler can still look the connection up by its id.
  server->OnDisconnected(ConnectionId, code, text.Data());
  server->RemoveConnection(ConnectionId);
  return 0;
}

int TcpServerConnection::OnSocketData(char* data, int length, bool eol) {
  return server != nullptr ? server->OnDataIn(ConnectionId, data, length, eol) : 0;
}

int TcpServerConnection::ForwardError(int code, const char* text) {
  return server != nullptr ? server->FireError(ConnectionId, code, text) : 0;
}

int TcpServerConnection::OnSocketWritable() {
  // While a file is sent, ReadyToSend waits for its end.
  if (sendFile.IsOpen()) return 0;
  readyToSend = true;
  return server != nullptr ? server->OnReadyToSend(ConnectionId) : 0;
}

int TcpServerConnection::OnRecordReceived(char* data, int length, bool eol) {
  return server != nullptr ? server->FireDataIn(ConnectionId, data, length, eol) : 0;
}

// Returns the member buffer, which the next call overwrites; the text is empty without a socket or
// peer address.
const char* TcpServerConnection::GetRemoteHost() {
  remoteText[0] = 0;
  sockaddr_storage a{};
  if (socketHandle < 0 || platform::PeerAddress(socketHandle, a) != 0) return remoteText;
  if (a.ss_family == AF_INET6) return platform::FormatIPv6(reinterpret_cast<sockaddr_in6&>(a), remoteText, 60);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&reinterpret_cast<sockaddr_in&>(a).sin_addr);
  std::snprintf(remoteText, sizeof(remoteText), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return remoteText;
}

int32_t TcpServerConnection::GetRemotePort() {
  sockaddr_storage a{};
  if (socketHandle < 0 || platform::PeerAddress(socketHandle, a) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(a).sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
}

int TcpServerConnection::SendAll(const char* data, int length, int32_t limitMs) {
  interrupted = false;
  blockingSendCount = 0;
  // Each call restarts the deadline, except under AbsoluteTimeout with one already running.
  if (!AbsoluteTimeout || deadline == 0) StartDeadline();
  // limitMs counts only when the connection has no Timeout of its own: Timeout 0, limit 60000 and
  // clock 5000 give end 65000. An end of 0 means no such limit.
  const uint64_t end = (Timeout <= 0 && limitMs > 0) ? clockMs() + static_cast<uint64_t>(limitMs) : 0;
  int offset = 0;
  for (;;) {
    const int rc = server != nullptr ? server->SendPlain(ConnectionId, data + offset, length - offset)
                                     : SendData(data + offset, length - offset);
    if (rc == 0) return 0;
    if (rc != platform::kErrWouldBlock) return rc;
    // A blocked send may have taken part of the data: with 300 of 1000 bytes accepted, the next
    // pass sends 700 from offset 300.
    offset += lastSendCount;
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
    // Tested only after a wait step, so the call can overrun the limit slightly. Interruption and
    // timeout share one result code; the timeout also sets the error text.
    if (end != 0 && clockMs() > end) {
      SetLastErrorText("Timeout.");
      return kInterrupted;
    }
  }
}

int TcpServerConnection::StartSendFile(const char* path) {
  if (sendFileBlock.Make() == nullptr) return kOutOfMemory;
  const int rc = sendFile.OpenForRead(path, 0);
  if (rc != 0) {
    // If a file is still open after the failed open, its block must stay for the transfer that
    // uses it.
    if (!sendFile.IsOpen()) sendFileBlock.Release();
    return rc;
  }
  blockOffset = 0;
  blockLength = 0;
  fileBytesSent = 0;
  // The first block goes out at once, so a would-block result here means the transfer has started
  // and continues later.
  return SendFileChunk();
}

int TcpServerConnection::SendFileChunk() {
  if (!sendFile.IsOpen()) return 0;
  if (blockOffset >= blockLength) {
    // Read again for each block, so a file that grows during the transfer is sent up to its new
    // end.
    const int64_t size = sendFile.Size();
    // A size that cannot be read, or one below what was sent already (the
    // file shrank), ends the file with an error rather than a read of a
    // negative length.
    if (size < 0 || size < fileBytesSent) {
      const int code = size < 0 ? kFileReadFailed : kFileEndedEarly;
      FinishSendFile(code, "Error reading/sending file data.");
      return code;
    }
    // An empty file ends here on the first call. The file is closed before OnSocketWritable, which
    // does nothing while one is open.
    if (size == fileBytesSent) {
      sendFile.Close();
      sendFileBlock.Release();
      OnSocketWritable();
      return 0;
    }
    const int64_t left = size - fileBytesSent;
    const int n = left < kSendFileBlockSize ? static_cast<int>(left) : kSendFileBlockSize;
    const int rc = sendFile.Read(sendFileBlock->bytes, n);
    if (rc != 0) {
      FinishSendFile(rc, "Error reading/sending file data.");
      return rc;
    }
    blockOffset = 0;
    blockLength = n;
  }
  const int rest = blockLength - blockOffset;
  const int rc = server != nullptr ? server->SendPlain(ConnectionId, sendFileBlock->bytes + blockOffset, rest)
                                   : SendData(sendFileBlock->bytes + blockOffset, rest);
  // With 1000 bytes left in the block, success counts 1000, a blocked send counts what was taken,
  // say 300, and a failure counts 0.
  const int accepted = rc == 0 ? rest : (rc == platform::kErrWouldBlock ? lastSendCount : 0);
  blockOffset += accepted;
  fileBytesSent += accepted;
  // Would-block is no failure: the file stays open and the next call sends the rest of the block.
  if (rc != 0 && rc != platform::kErrWouldBlock) FinishSendFile(rc, "Error reading/sending file data.");
  return rc;
}

// Closing comes first, because OnSocketWritable stays silent while the file is open. ReadyToSend
// thus follows a failed transfer too, after the error, whose text starts with the id, as in "[7]
// ".
void TcpServerConnection::FinishSendFile(int code, const char* text) {
  sendFile.Close();
  sendFileBlock.Release();
  if (code != 0) {
    ByteString message;
    message.Format("[%d] %s", ConnectionId, text != nullptr ? text : "");
    ForwardError(code, message.Data());
  }
  OnSocketWritable();
}

}  // namespace velquor
