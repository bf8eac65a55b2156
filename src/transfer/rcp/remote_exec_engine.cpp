#include "transfer/rcp/remote_exec_engine.h"

#include <sys/time.h>

#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor::rcp {

// ---- The error-output connection ---------------------------------------------------

int RemoteStderrChannel::Reset() {
  Owner = nullptr;
  if (ListeningDataSocket::Reset() == 0) return 0;
  return SetEol("\n", 1) == 0 ? 1 : 0;
}

int RemoteStderrChannel::HostWait(int64_t& millis) {
  return Owner != nullptr ? Owner->HostWait(millis) : 0;
}

int RemoteStderrChannel::HostWatchSocket(int socket, uint64_t mask, void*& handle) {
  return Owner != nullptr ? Owner->HostWatchSocket(socket, mask, handle) : 0;
}

int RemoteStderrChannel::HostUnwatchSocket(void* handle) {
  return Owner != nullptr ? Owner->HostUnwatchSocket(handle) : 0;
}

int RemoteStderrChannel::FireDataIn(char* data, int length, bool eol) {
  return Owner != nullptr ? Owner->OnStderrPiece(data, length, eol) : 0;
}

int RemoteStderrChannel::FireDisconnected(int, const char*) {
  if (Owner == nullptr) return 0;
  char zero = 0;
  return Owner->OnStderrData(&zero, 1, true);
}

// ---- The engine ----------------------------------------------------------------------

RemoteExecEngine::RemoteExecEngine() = default;

RemoteExecEngine::~RemoteExecEngine() {
  if (socketHandle >= 0) TlsClientSocket::SetConnected(false, 0);
}

int RemoteExecEngine::Reset() {
  if (ProtocolClient::Reset() == 0) return 0;
  StatusSeen = false;
  User.Clear();
  Password.Clear();
  Command.Clear();
  ServerErrorText.Clear();
  if (TlsClientSocket::SetEol("\n", 1) != 0) return 0;
  if (StderrChannel.Reset() == 0) return 0;
  StderrChannel.Owner = this;
  StderrPort = 0;
  EnableStderr = true;
  MaxStdout = -1;
  MaxStderr = -1;
  // Both protocols are plain: a closed connection never switches TLS on.
  tlsActive = false;
  keepPlain = true;
  return 1;
}

int RemoteExecEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  auto number = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field);
    field = setting->GetIntValue();
    return 0;
  };
  if (setting->NameIs("MaxStdout")) return number(MaxStdout);
  if (setting->NameIs("MaxStderr")) return number(MaxStderr);
  if (setting->NameIs("StderrPort")) return number(StderrPort);
  if (setting->NameIs("EnableStderr")) {
    if (query) return ReturnConfigValue(result, EnableStderr ? 1 : 0);
    EnableStderr = setting->IsTrue();
    return 0;
  }
  return ProtocolClient::Config(setting, result);
}

int RemoteExecEngine::HandleSocketMessage(int messageId, unsigned long socket, long event) {
  if (static_cast<long>(socket) == socketHandle) {
    TcpClientSocket::HandleSocketMessage(messageId, socket, event);
    return 0;
  }
  return StderrChannel.HandleSocketMessage(messageId, socket, event);
}

int RemoteExecEngine::Wait(int millis, void* target) {
  // Error output is rare: its connection is polled, and the command
  // connection, which carries the data, takes the wait.
  if (StderrChannel.Listening() || StderrChannel.socketHandle >= 0) StderrChannel.Wait(0, &StderrChannel);
  return TcpClientSocket::Wait(millis, target);
}

void RemoteExecEngine::CloseAll() {
  ByteString text;
  text.Assign(lastErrorText.CStr());
  TlsClientSocket::SetConnected(false, 0);
  StderrChannel.TlsClientSocket::SetConnected(false, 0);
  StderrChannel.CloseListening();
  lastErrorText.Assign(text.CStr());
}

int RemoteExecEngine::SetCommand(const char* command) {
  ForgetInterruptRequest();
  interrupted = false;
  StdoutText.Clear();
  StderrText.Clear();
  if (command == nullptr || *command == 0) {
    if (IsConnected()) interruptRequest = true;
    Command.Clear();
    TlsClientSocket::SetConnected(false, 0);
    StderrChannel.TlsClientSocket::SetConnected(false, 0);
    StderrChannel.CloseListening();
    return 0;
  }
  if (IsConnected()) return SetError(kBusyCommand, kBusyCommandText);
  StartDeadline();
  StatusSeen = false;
  ServerErrorText.Clear();
  SetLinger(true);
  if (Command.Assign(command) != 0) return SetError(kOutOfMemory, "Out of memory.");
  int rc = OpenStderrListener();
  if (rc == 0) rc = ConnectCommand();
  if (rc == 0) rc = SendStartup();
  if (rc != 0) {
    CloseAll();
    StderrPort = 0;
  }
  return rc;
}

int RemoteExecEngine::OpenStderrListener() {
  if (!EnableStderr) return 0;
  StderrChannel.UseIPv6 = UseIPv6;
  if (StderrPort != 0) return StderrChannel.Listen(static_cast<uint16_t>(StderrPort), nullptr);
  int rc = 0;
  for (int port = kFirstStderrPort; port <= kLastReservedPort; ++port) {
    rc = StderrChannel.Listen(static_cast<uint16_t>(port), nullptr);
    if (rc != kAddressInUse) break;
  }
  return rc;
}

int RemoteExecEngine::ConnectCommand() {
  const int32_t configured = GetLocalPort();
  int rc = ConnectFromReservedPort(configured);
  if (rc == 0 || configured != 0) return rc;
  FireError(rc, "Could not connect through secure port. Trying alternate...");
  SetLocalPort(0);
  return ProtocolClient::Connect();
}

int RemoteExecEngine::ConnectFromReservedPort(int32_t localPort) {
  if (localPort != 0) {
    int rc = SetLocalPort(localPort);
    return rc != 0 ? rc : ProtocolClient::Connect();
  }
  timeval now{};
  gettimeofday(&now, nullptr);
  const int64_t ms = static_cast<int64_t>(now.tv_sec % 1000000) * 1000 + now.tv_usec / 1000;
  const int start = static_cast<int>(ms % 450) + 524;
  int rc = kAddressInUse;
  for (int port = start + 1; port <= kLastReservedPort && rc == kAddressInUse; ++port) {
    if ((rc = SetLocalPort(port)) != 0) break;
    rc = ProtocolClient::Connect();
  }
  // The walk's port belongs to this connection only: the next command
  // walks again instead of reusing it.
  LocalPort = 0;
  return rc;
}

int RemoteExecEngine::SendStartup() {
  // Only the server we connected to may open the error-output connection.
  if (StderrChannel.Listening()) StderrChannel.AllowPeerOf(socketHandle);
  ByteString message;
  int rc = message.Format("%d", StderrChannel.Listening() ? static_cast<int>(StderrChannel.GetListeningPort()) : 0);
  const char zero = 0;
  for (const ByteString* field : {&User, &Password, &Command}) {
    if (rc == 0) rc = message.AppendBytes(&zero, 1);
    if (rc == 0) rc = message.AppendBytes(field->Data(), field->Length());
  }
  if (rc == 0) rc = message.AppendBytes(&zero, 1);
  if (rc != 0) return SetError(kOutOfMemory, "Out of memory.");
  SetAcceptData(true);
  return ProtocolClient::Send(message.Data(), message.Length(), true, 0);
}

int RemoteExecEngine::Accumulate(ByteString& text, int32_t limit, const char* data, int length, bool eol,
                                 const char* delimiter, int delimiterLength, const char* failText) {
  if (!(limit == -1 || (limit > 0 && text.Length() < limit))) return 0;
  int rc = length > 0 ? text.AppendBytes(data, length) : 0;
  if (rc == 0 && eol && delimiter != nullptr && delimiterLength > 0) rc = text.AppendBytes(delimiter, delimiterLength);
  if (rc != 0) FireError(rc, failText);
  return 0;
}

int RemoteExecEngine::FireDataIn(char* data, int length, bool eol) {
  if (!StatusSeen) {
    StatusSeen = true;
    // A first piece that is empty was ended by the status byte itself (the
    // delimiter is a zero byte): there is no output in it.
    if (length <= 0) return 0;
    if (data[0] != 0) ServerErrorText.Assign(data + 1, length - 1);
    ++data;
    --length;
  }
  uint32_t delimiterLength = 0;
  const ByteQueue& queue = tlsActive ? tlsLineBuffer : receiveQueue;
  const char* delimiter = queue.Delimiter(&delimiterLength);
  if (accumulateStdout) {
    Accumulate(StdoutText, MaxStdout, data, length, eol, delimiter, static_cast<int>(delimiterLength),
               "Error accumulating stdout data.");
  }
  return OnStdoutData(data, length, eol);
}

int RemoteExecEngine::OnStderrPiece(char* data, int length, bool eol) {
  uint32_t delimiterLength = 0;
  const char* delimiter = StderrChannel.receiveQueue.Delimiter(&delimiterLength);
  Accumulate(StderrText, MaxStderr, data, length, eol, delimiter, static_cast<int>(delimiterLength),
             "Error accumulating stderr data.");
  return OnStderrData(data, length, eol);
}

}  // namespace velquor::rcp
