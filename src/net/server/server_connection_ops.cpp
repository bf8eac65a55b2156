// The per-connection operations of the server: flow control, framing,
// timeouts, user data, addresses, the send paths, file sending, disconnect
// and interrupt. Each clears the server's last error first; an id without a
// connection sets "Invalid ConnectionId" (126 for the operations with codes).
#include <cstring>

#include "net/server/tcp_server_base.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

constexpr int kInvalidConnectionId = 126;
constexpr int kComponentBusy = 703;

}  // namespace

// Expands to several statements and declares c in the enclosing scope, so it stands once per
// function and cannot be the body of an if without braces. Past it, c is not null.
#define VELQUOR_CONNECTION_OR(id, fallback)          \
  ClearLastError();                                  \
  TcpServerConnection* c = connections.At(id);       \
  if (c == nullptr) {                                \
    SetError(kInvalidConnectionId, "Invalid ConnectionId"); \
    return fallback;                                 \
  }

// The connection's last error text becomes the server's.
#define VELQUOR_COPY_ERROR(c) lastErrorText.CopyFrom((c)->lastErrorText)

bool TcpServerBase::GetConnectionAcceptData(int id) {
  VELQUOR_CONNECTION_OR(id, false);
  return c->AcceptData;
}

// The new setting is stored and the watch brought in line before held input is delivered, so the
// delivery already runs under it. The null buffer with length 0 brings no new bytes and just
// starts the splitting of what is held.
int TcpServerBase::SetConnectionAcceptData(int id, bool on) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  if (c->connected) c->SetAcceptData(on);
  SyncWatch(*c);
  // Decrypted input held while delivery was off goes out now.
  if (on && c->connected && c->tlsActive) return SplitTlsPlaintext(id, nullptr, 0);
  return 0;
}

bool TcpServerBase::IsConnectionEstablished(int id) {
  VELQUOR_CONNECTION_OR(id, false);
  if (!c->connected || c->socketHandle < 0) return false;
  // Without tlsAuto an open TCP connection is enough; with it, the connection counts as
  // established once its TLS does as well.
  return !tlsAuto || c->TlsEstablished();
}

const char* TcpServerBase::GetConnectionEol(int id, int& length) {
  // Set before the id check, since that check can return and the caller would otherwise read an
  // unset length beside the empty text.
  length = 0;
  VELQUOR_CONNECTION_OR(id, "");
  uint32_t n = 0;
  const char* d = c->LineQueue().Delimiter(&n);
  if (d == nullptr) return "";
  length = static_cast<int>(n);
  return d;
}

int TcpServerBase::SetConnectionEol(int id, const char* bytes, int length) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  const int rc = c->SetEol(bytes, length);
  VELQUOR_COPY_ERROR(c);
  return rc;
}

bool TcpServerBase::GetConnectionSingleLineMode(int id) {
  VELQUOR_CONNECTION_OR(id, false);
  return c->GetSplitCrLf();
}

int TcpServerBase::SetConnectionSingleLineMode(int id, bool on) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  c->SetSplitCrLf(on);
  return 0;
}

int32_t TcpServerBase::GetConnectionRecordLength(int id) {
  VELQUOR_CONNECTION_OR(id, 0);
  return c->RecordLength;
}

int TcpServerBase::ChangeRecordLength(int id, int32_t length) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  c->RecordLength = length;
  // A change made from inside a delivery is stored and nothing more; starting another delivery
  // here would nest it in the running one.
  if (c->inRecordDelivery) return 0;
  // Records already buffered go out now; with no length, all that is held.
  TcpServerConnection::ReentrancyScope scope(*c);
  return c->DeliverRecords(nullptr, 0, false);
}

int32_t TcpServerBase::GetConnectionTimeout(int id) {
  VELQUOR_CONNECTION_OR(id, 0);
  return c->GetTimeout();
}

int TcpServerBase::SetConnectionTimeout(int id, int32_t value) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  c->SetTimeout(value, true);
  return 0;
}

int32_t TcpServerBase::GetConnectionIdleTimeout(int id) {
  VELQUOR_CONNECTION_OR(id, 0);
  return c->GetIdleTimeout();
}

int TcpServerBase::SetConnectionIdleTimeout(int id, int32_t value) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  c->SetIdleTimeout(value, true);
  // Queued after the new value is stored, so that the deadline is worked out from it.
  QueueIdleDeadline(*c);
  return 0;
}

const char* TcpServerBase::GetConnectionUserData(int id, int& length) {
  length = 0;
  VELQUOR_CONNECTION_OR(id, "");
  const ByteString* data = c->UserData.Get();
  length = data != nullptr ? data->Length() : 0;
  return data != nullptr ? data->Data() : "";
}

int TcpServerBase::SetConnectionUserData(int id, const char* bytes, int length) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  // Empty data drops the holder instead of storing an empty string; the getter then finds null and
  // answers "" with length 0.
  if (length <= 0 || bytes == nullptr) {
    c->UserData.Release();
    return 0;
  }
  ByteString* data = c->UserData.Make();
  return data != nullptr && data->Assign(bytes, length) == 0 ? 0 : static_cast<int>(kOutOfMemory);
}

const char* TcpServerBase::GetConnectionLocalAddress(int id) {
  VELQUOR_CONNECTION_OR(id, "");
  return c->GetLocalHost();
}

const char* TcpServerBase::GetRemoteHost(int id) {
  VELQUOR_CONNECTION_OR(id, "");
  return c->GetRemoteHost();
}

int32_t TcpServerBase::GetRemotePort(int id) {
  VELQUOR_CONNECTION_OR(id, 0);
  return c->GetRemotePort();
}

bool TcpServerBase::GetConnectionReadyToSend(int id) {
  VELQUOR_CONNECTION_OR(id, false);
  return c->readyToSend;
}

int32_t TcpServerBase::GetConnectionBytesSent(int id) {
  VELQUOR_CONNECTION_OR(id, 0);
  // Follows the two paths of Send: with a Timeout the count of the blocking send, without one that
  // of the last plain send. Changing the Timeout between a send and this call therefore changes
  // which count is read.
  return c->Timeout > 0 ? c->blockingSendCount : c->lastSendCount;
}

int TcpServerBase::Send(int id, const char* data, int length) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  // Bytes sent now would land in the middle of the file still going out on this connection.
  if (c->SendingFile()) return SetError(kComponentBusy, "Component is busy.");
  TcpServerConnection::ReentrancyScope scope(*c);
  int rc = 0;
  if (c->Timeout <= 0) {
    // The plain path does not use this count, so a value left from an earlier blocking send is
    // cleared.
    c->blockingSendCount = 0;
    rc = SendPlain(id, data, length);
  } else {
    rc = c->SendAll(data, length, 0);
  }
  // Copied on success too, so the server's text matches the connection's after each send that gets
  // this far.
  VELQUOR_COPY_ERROR(c);
  return rc;
}

int TcpServerBase::SendLine(int id, const char* text) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  ByteString line;
  // Text and line end are joined first and go out through one SendAll: "OK" becomes 4 bytes.
  if (line.Assign(text) != 0 || line.AppendText("\r\n") != 0) return kOutOfMemory;
  TcpServerConnection::ReentrancyScope scope(*c);
  // Without a Timeout of the connection the line still goes out whole, but a
  // peer that stops reading holds the server no longer than its own Timeout.
  const int32_t limit = Timeout > 0 ? Timeout : kSendLineWaitLimitMs;
  const int rc = c->SendAll(line.Data(), line.Length(), limit);
  VELQUOR_COPY_ERROR(c);
  return rc;
}

int TcpServerBase::SendFile(int id, const char* path) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  if (c->SendingFile()) return SetError(kComponentBusy, "Component is busy.");
  if (path == nullptr || *path == 0) return SetError(3, "You must provide the name of a file to send.");
  TcpServerConnection::ReentrancyScope scope(*c);
  // Without a Timeout the file is just started here, and PumpSendFiles moves it on later. A full
  // socket at the start is therefore reported as 0, not as a failure. With a Timeout the whole
  // file is sent before this function returns.
  if (c->Timeout <= 0) {
    const int rc = c->StartSendFile(path);
    return rc == platform::kErrWouldBlock ? 0 : rc;
  }
  FileHandle file;
  int rc = file.OpenForRead(path, 0);
  // The size is taken once and sets how much is sent; bytes appended to the file during the
  // sending are left out.
  int64_t size = rc == 0 ? file.Size() : 0;
  // A size that cannot be read is an error, not an empty file.
  if (rc == 0 && size < 0) rc = kFileReadFailed;
  int64_t remaining = size;
  char block[kBlockingSendFileBlockSize];
  while (rc == 0 && remaining > 0) {
    const int n = remaining < kBlockingSendFileBlockSize ? static_cast<int>(remaining) : kBlockingSendFileBlockSize;
    rc = file.Read(block, n);
    if (rc != 0) break;
    rc = c->SendAll(block, n, 0);
    if (rc != 0) break;
    remaining -= n;
    const int64_t whole = size == 0 ? 1 : size;
    // The percentage is truncated and multiplied before it is divided: 2000 of 3000 bytes give 66,
    // where dividing first would give 0 until the end. The 64-bit operands leave room for the
    // factor of 100.
    OnSendFileProgress(id, static_cast<int>((size - remaining) * 100 / whole));
  }
  file.Close();
  // File errors get their text here, because the connection knows nothing of them. Other failures
  // come from SendAll, whose text stands in the connection; success leaves the text as cleared at
  // the start.
  switch (rc) {
    case 0:
      break;
    case 1:
    case kFileNotOpen:
    case kFileReadFailed:
    case 9:
    case kFileEndedEarly:
      SetLastErrorText("Error reading file.");
      break;
    case kFileCannotOpenForRead:
      SetLastErrorText("Cannot open file for reading.");
      break;
    case kFileCannotPosition:
      SetLastErrorText("Error opening file for reading.");
      break;
    default:
      VELQUOR_COPY_ERROR(c);
      break;
  }
  return rc;
}

void TcpServerBase::PumpSendFiles() {
  // A call that arrives while the pump is running returns at once, so the outer walk alone moves
  // the files on.
  if (pumpGuard) return;
  pumpGuard = true;
  // The walk carries an id rather than a pointer, and looks the connection up afresh in each
  // round; NextId answers 0 at the end.
  for (int id = NextId(0); id != 0; id = NextId(id)) {
    TcpServerConnection* c = connections.At(id);
    TcpServerConnection::ReentrancyScope scope(*c);
    // Chunks go out until the file is done, a Timeout is set, or a chunk returns a code other than
    // 0; then the next connection has its turn. The code itself is not passed on to the pump's
    // caller.
    while (c->SendingFile() && c->Timeout <= 0 && c->SendFileChunk() == 0) {
    }
  }
  pumpGuard = false;
}

int TcpServerBase::DisconnectConnection(int id) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  // The platform context closes first (with its close notification).
  if (c->tlsActive && c->platformHolder != nullptr && c->platformState != platform_tls_states::kClosed) {
    return CloseConnectionTls(id, false);
  }
  const int rc = c->SetConnected(false);
  VELQUOR_COPY_ERROR(c);
  return rc;
}

int TcpServerBase::InterruptConnection(int id) {
  VELQUOR_CONNECTION_OR(id, kInvalidConnectionId);
  return c->Interrupt();
}

bool TcpServerBase::SetConnectionReceiveGuard(int id, bool flag) {
  // False is returned both for an unknown id and for a guard just cleared; the server's last error
  // tells them apart.
  VELQUOR_CONNECTION_OR(id, false);
  c->inReceive = flag;
  return flag;
}

#undef VELQUOR_CONNECTION_OR
#undef VELQUOR_COPY_ERROR

}  // namespace velquor
