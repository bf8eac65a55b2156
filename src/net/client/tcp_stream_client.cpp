#include "net/client/tcp_stream_client.h"

#include <cstring>
#include <memory>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"

namespace velquor {
namespace {

constexpr int kFileBlock = 16384;
constexpr int kMissingFileName = 3;
constexpr int kNotNonBlocking = 702;
constexpr int kDefaultTimeout = 60;
constexpr uint32_t kReplyLines = 20;

// The text of a file code of SendFile; null keeps the text it came with.
const char* FileCodeText(int code) {
  switch (code) {
    case kFileCannotOpenForRead: return "Cannot open file for reading.";
    case kFileCannotPosition: return "Error opening file for reading.";
    case 1:
    case kFileNotOpen:
    case kFileReadFailed:
    case 9:
    case kFileEndedEarly: return "Error reading file.";
    default: return nullptr;
  }
}

}  // namespace

int TcpStreamClient::Reset() {
  const int ok = ProtocolClient::Reset();
  deadline = 0;
  SetTimeout(kDefaultTimeout, false);
  tlsLineBuffer.SetLineMode(false);
  pauseAfterReply = false;
  lostReply = LostReply::kKeep;
  sendingFile = false;
  fileBytesSent = 0;
  return ok;
}

// ---- Connecting ---------------------------------------------------------------------

int TcpStreamClient::ConnectTo(const char* host, int32_t port) {
  if (GetSslStartMode() == kSslStartExplicit || GetSslStartMode() == kSslStartNone) {
    const int rc = SetTlsActive(false);
    if (rc != 0) return rc;
  }
  int rc = TcpClientSocket::SetRemoteHost(host);
  if (rc == 0) rc = TcpClientSocket::SetRemotePort(port);
  if (rc != 0) return rc;
  if (Timeout == 0 && ConnectionTimeout == 0) return TlsClientSocket::SetConnected(true, 0);
  StartDeadline();
  // The command client's connect and wait (Connect is this class's own).
  rc = ProtocolClient::Connect();
  if (rc == 0) SetAcceptData(true);
  return rc;
}

int TcpStreamClient::SetConnected(bool connect) {
  if (connect) return ConnectTo(RemoteHost.CStr(), RemotePort);
  // A connect that failed (a tunnel the proxy refused closes it here) has
  // nothing to wait for: its wait ends with the failure at once.
  if (Timeout == 0 || connectStatus != 0) return TlsClientSocket::SetConnected(false, 0);
  StartDeadline();
  return ProtocolClient::Disconnect();
}

int TcpStreamClient::Disconnect() { return SetConnected(false); }

// ---- Sending ------------------------------------------------------------------------

int TcpStreamClient::SendBytes(const char* data, int length) {
  sendingFile = false;
  if (Timeout == 0) return TlsClientSocket::Send(data, length, 0);
  const int rc = ProtocolClient::Send(data, length, true, 0);
  if (!pauseAfterReply) SetAcceptData(true);
  return rc;
}

int TcpStreamClient::SendLine(const char* text) {
  StartDeadline();
  ByteString line;
  if (line.Assign(text != nullptr ? text : "") != 0 || line.AppendText("\r\n") != 0) return kOutOfMemory;
  if (pauseAfterReply) SetAcceptData(false);
  return SendBytes(line.Data(), line.Length());
}

int64_t TcpStreamClient::BytesSent() const {
  if (sendingFile) return fileBytesSent;
  return tlsActive ? lastTlsWriteCount : lastSendCount;
}

int TcpStreamClient::SendFile(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) {
    return SetError(kMissingFileName, "You must provide the name of a file to send.");
  }
  if (Timeout == 0) return SetError(kNotNonBlocking, "This operation cannot be performed in a non-blocking manner.");
  fileBytesSent = 0;
  sendingFile = true;
  FileHandle file;
  int rc = file.OpenForRead(fileName, 0);
  if (rc == 0) {
    const int64_t size = file.Size();
    std::unique_ptr<char[]> block(new (std::nothrow) char[kFileBlock]);
    if (block == nullptr) rc = kOutOfMemory;
    int64_t remaining = size;
    while (rc == 0 && remaining > 0) {
      const int n = static_cast<int>(remaining < kFileBlock ? remaining : kFileBlock);
      if ((rc = file.Read(block.get(), n)) != 0) break;
      if ((rc = ProtocolClient::Send(block.get(), n, true, 0)) != 0) break;
      fileBytesSent += n;
      remaining -= n;
      OnFileProgress(static_cast<int>((size - remaining) * 100 / (size != 0 ? size : 1)));
    }
  }
  file.Close();
  if (!pauseAfterReply) SetAcceptData(true);
  // After the switch, which clears the last error.
  if (const char* text = FileCodeText(rc)) SetLastErrorText(text);
  return rc;
}

// ---- Reading ------------------------------------------------------------------------

int TcpStreamClient::GetLine(const char*& line) {
  line = nullptr;
  if (Timeout == 0) return SetError(kInterrupted, "GetLine requires a positive Timeout value.");
  StartDeadline();
  tlsLineBuffer.SetLineMode(true);
  SetAcceptData(false);
  pauseAfterReply = true;
  reply.Clear();
  if (IsConnected()) {
    const int rc = WaitForReply();
    if (rc == 0) {
      line = reply.CStr();
      return 0;
    }
    // A connection that closed during the wait ends as one closed before.
    if (IsConnected()) return rc;
  }
  const char* held = nullptr;
  uint32_t length = 0;
  if (tlsActive && tlsLineBuffer.ReadLine(&held, &length) != 0) {
    if (reply.Assign(held, static_cast<int>(length)) != 0) return kOutOfMemory;
    line = reply.CStr();
    return 0;
  }
  return SetError(kInterrupted, "Disconnected.");
}

int TcpStreamClient::SetSingleLineMode(bool on) {
  tlsLineBuffer.SetLineMode(on);
  if (on) SetAcceptData(false);
  pauseAfterReply = on;
  return 0;
}

int TcpStreamClient::StartSsl() { return Timeout == 0 ? StartTls() : StartTlsAndWait(); }

// ---- Received data ------------------------------------------------------------------

int TcpStreamClient::ReportDataIn(char* data, int length, bool eol) {
  if (RecordLength <= 0) return DeliverDataIn(data, length, eol);
  return DeliverRecords(data, length, eol);
}

int TcpStreamClient::DeliverDataIn(char* data, int length, bool eol) {
  if (static_cast<uint32_t>(reply.Length()) > kReplyLines * GetMaxLineLength()) reply.Clear();
  if (!AbsoluteTimeout) StartDeadline();
  if (Timeout > 0) ProtocolClient::OnDataIn(data, length, eol);
  return FireDataIn(data, length, eol);
}

}  // namespace velquor
