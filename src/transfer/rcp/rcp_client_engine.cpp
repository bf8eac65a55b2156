#include "transfer/rcp/rcp_client_engine.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/text_utils.h"

namespace velquor::rcp {

int RcpClientEngine::ResetComponent() {
  CurrentAction = 0;
  Protocol = 0;
  std::memcpy(FileMode, "0600", 5);
  Remaining = 0;
  FileSize = 0;
  const int ok = RemoteExecEngine::Reset();
  SetTimeout(TimeoutInMilliseconds ? 60000 : 60, true);
  return ok != 0 ? 0 : 1;
}

int RcpClientEngine::SetUser(const char* name) {
  if (name == nullptr) name = "";
  if (User.Assign(name) != 0) return kOutOfMemory;
  if (Protocol == 1 && Password.Assign(name) != 0) return kOutOfMemory;
  return 0;
}

int RcpClientEngine::BuildCommand(const char* verb, ByteString& out) {
  // The remote shell runs the command line: the name goes in single quotes
  // (a quote inside as '\''), so that it is one literal argument. A line
  // break would end the rcp protocol's own header line, so it is refused.
  if (std::strpbrk(RemoteFile.CStr(), "\r\n") != nullptr) {
    return SetError(kBadRemoteName, "The remote file name holds a line break.");
  }
  int rc = out.Assign(verb);
  if (rc == 0) rc = out.AppendChar('\'');
  for (const char* p = RemoteFile.CStr(); rc == 0 && *p != 0; ++p) {
    rc = *p == '\'' ? out.AppendText("'\\''") : out.AppendChar(*p);
  }
  if (rc == 0) rc = out.AppendChar('\'');
  return rc != 0 ? SetError(kOutOfMemory, "Out of memory.") : 0;
}

int RcpClientEngine::PerformAction(int action) {
  if (action == kActionInterrupt) {
    if (CurrentAction == 0) return SetCommand("");
    interruptRequest = true;
    return 0;
  }
  if (CurrentAction != 0) return SetError(kBusy, "Busy performing current action.");
  if (LocalFile.fileName.IsEmpty()) return SetError(kNoLocalFile, "A valid local file is required for this operation.");
  if (RemoteFile.IsEmpty()) return SetError(kNoRemoteFile, "A valid remote file is required for this operation.");
  CurrentAction = static_cast<uint8_t>(action);
  TlsClientSocket::SetConnected(false, 0);
  int rc = 0;
  // A download reads the file in blocks of the receive queue's size: a
  // larger queue for it saves a system call for every 2 KiB.
  const uint32_t notedQueue = GetMaxLineLength();
  if (action == kActionDownload && notedQueue < kDownloadQueueSize) TlsClientSocket::SetMaxLineLength(kDownloadQueueSize);
  if (action == kActionDownload) rc = Download();
  if (action == kActionUpload) rc = Upload();
  ByteString text;
  text.Assign(lastErrorText.CStr());
  TlsClientSocket::SetConnected(false, 0);
  StderrChannel.TlsClientSocket::SetConnected(false, 0);
  StderrChannel.CloseListening();
  CloseLocalFile();
  accumulateStdout = true;
  if (GetMaxLineLength() != notedQueue) TlsClientSocket::SetMaxLineLength(notedQueue);
  CurrentAction = 0;
  lastErrorText.Assign(text.CStr());
  return rc;
}

int RcpClientEngine::ServerRefused(int offset, bool useErrorOutput) {
  const bool fromErrorOutput = reply.IsEmpty() && useErrorOutput;
  // The error output comes on its own connection, which the server fills
  // and closes before it answers here: what is still on its way is waited
  // for (within Timeout), so that the text does not depend on which
  // connection was read first.
  if (fromErrorOutput) {
    const uint64_t started = clockMs();
    if (StderrChannel.Listening()) StderrChannel.Wait(0, &StderrChannel);
    while (StderrChannel.socketHandle >= 0 && (Timeout <= 0 || clockMs() - started < static_cast<uint64_t>(Timeout))) {
      StderrChannel.Wait(20, &StderrChannel);
    }
  }
  const ByteString& source = fromErrorOutput ? ErrorOutput : reply;
  int from = fromErrorOutput ? 0 : offset;
  // rcp's error lines start with their status byte (1 or 2): the text is
  // what follows it.
  if (from < source.Length() && (source.Data()[from] == 1 || source.Data()[from] == 2)) ++from;
  ByteString text;
  if (source.Length() > from) text.Assign(source.Data() + from, source.Length() - from);
  return SetError(kServerReply, text.CStr());
}

int64_t RcpClientEngine::AnnouncedFileSize(const ByteString& header) {
  if (header.IsEmpty() || header.Data()[0] != 'C') return -1;
  // The size is the second token.
  const char* p = header.CStr() + 1;
  while (*p != 0 && *p != ' ') ++p;
  if (*p == ' ') ++p;
  ByteString size;
  const char* end = p;
  while (*end != 0 && *end != ' ') ++end;
  if (size.Assign(p, static_cast<int>(end - p)) != 0) return -1;
  return ParseInt64(size.CStr());
}

int RcpClientEngine::Download() {
  TlsClientSocket::SetEol("\n", 1);
  ByteString command;
  int rc = BuildCommand("rcp -f ", command);
  if (rc != 0) return rc;
  Remaining = -1;
  ErrorOutput.Clear();
  downloadWriteError = 0;
  if ((rc = SetCommand(command.CStr())) != 0) return rc;
  const char zero = 0;
  if ((rc = ProtocolClient::SendCommand(&zero, 1, true)) != 0) return rc;
  if (!reply.IsEmpty() && reply.Data()[0] == 'D' && (rc = ProtocolClient::SendCommand(&zero, 1, true)) != 0) {
    return rc;
  }
  // The file goes to LocalFile whatever the header's name says.
  FileSize = AnnouncedFileSize(reply);
  if (FileSize < 0) return ServerRefused(0, true);
  Remaining = FileSize;
  if ((rc = OpenLocalFile()) != 0) return rc;
  // The data arrives as raw blocks: the first FileSize bytes are the file,
  // the byte after them the source's status.
  if ((rc = TlsClientSocket::SetEol("", 0)) != 0) return rc;
  // The file goes to LocalFile only, not into the output text too.
  accumulateStdout = false;
  if ((rc = TlsClientSocket::Send(&zero, 1, 0)) != 0) return rc;
  SetAcceptData(true);
  FireProgress(0);
  rc = WaitForDisconnect();
  if (rc != 0 && Remaining != 0) return rc;
  // A download ends well only with every byte in LocalFile.
  if (downloadWriteError != 0) return downloadWriteError;
  if (Remaining != 0) {
    return SetError(kShortData, "The server closed the connection before the whole file arrived.");
  }
  FireProgress(100);
  return 0;
}

int RcpClientEngine::OnStdoutData(char* data, int length, bool eol) {
  awaitingReply = false;
  if (CurrentAction == kActionUpload) {
    if (length > 0) pendingResponse.AppendBytes(data, length);
    return 0;
  }
  if (length <= kMaxReplyPiece) reply.Assign(data, length);
  if (CurrentAction != kActionDownload || Remaining == -1 || downloadWriteError != 0) return 0;
  // After the last byte the source's status byte comes (an empty piece for
  // an empty file), and nothing after the acknowledgement.
  if (socketHandle < 0) return 0;
  const int64_t before = Remaining;
  // Bytes past the announced size (the source's closing status byte) are
  // not the file's.
  const int take = length > Remaining ? static_cast<int>(Remaining) : length;
  const int rc = take > 0 ? WriteLocalFile(data, take) : 0;
  if (rc != 0) {
    downloadWriteError = rc;
    TlsClientSocket::SetConnected(false, 0);
    return 0;
  }
  if (take > 0 && FileSize > 0) FireProgress(static_cast<int>((FileSize - before) * 100 / FileSize));
  Remaining -= take;
  (void)eol;
  if (Remaining == 0) {
    const char zero = 0;
    TlsClientSocket::Send(&zero, 1, 0);
    TlsClientSocket::SetConnected(false, 0);
  }
  return 0;
}

int RcpClientEngine::OnStderrData(char* data, int length, bool) {
  if (length > 0) ErrorOutput.AppendBytes(data, length);
  return 0;
}

int RcpClientEngine::Upload() {
  FileHandle file;
  if (file.OpenForRead(LocalFile.fileName.CStr(), 0) != 0) return SetError(kOpenLocal, "Can't open local file.");
  FileSize = file.Size();
  file.Close();
  ByteString command;
  int rc = BuildCommand("rcp -t ", command);
  if (rc != 0) return rc;
  ErrorOutput.Clear();
  pendingResponse.Clear();
  // The sink's answers are a zero byte, or 1 or 2 and a text line: they are
  // read from the raw bytes, so no delimiter.
  TlsClientSocket::SetEol("", 0);
  if ((rc = SetCommand(command.CStr())) != 0) return rc;
  // The sink says it is ready, or refuses.
  if ((rc = AwaitResponse()) != 0) return rc;
  if (!reply.IsEmpty() && reply.Data()[0] != 0) return ServerRefused(0, false);
  // The header names the file by its last path piece, as rcp itself does;
  // the sink writes to RemoteFile unless that is a folder.
  const char* name = std::strrchr(RemoteFile.CStr(), '/');
  name = name != nullptr && name[1] != 0 ? name + 1 : RemoteFile.CStr();
  ByteString header;
  header.Format("C%.4s %lld %s\n", FileMode, static_cast<long long>(FileSize < 0 ? 0 : FileSize), name);
  if ((rc = ProtocolClient::SendCommand(header.Data(), header.Length(), false)) != 0 || (rc = AwaitResponse()) != 0) {
    if (!IsConnected()) SetError(rc, "Server dropped the connection.");
    return rc;
  }
  if (!reply.IsEmpty() && reply.Data()[0] != 0) return ServerRefused(1, false);
  FireProgress(0);
  if ((rc = SendFile(LocalFile.fileName.CStr())) != 0) return rc;
  // The source ends the data with a zero byte; the sink answers with its
  // own once the file is written (or with an error).
  const char zero = 0;
  if ((rc = ProtocolClient::SendCommand(&zero, 1, false)) != 0 || (rc = AwaitResponse()) != 0) {
    if (!IsConnected()) SetError(rc, "Server dropped the connection.");
    return rc;
  }
  if (!reply.IsEmpty() && reply.Data()[0] != 0) return ServerRefused(1, false);
  FireProgress(100);
  return ProtocolClient::Disconnect();
}

bool RcpClientEngine::TakeResponse() {
  if (pendingResponse.IsEmpty()) return false;
  const char* data = pendingResponse.Data();
  int length = 1;
  if (data[0] != 0) {
    const void* end = std::memchr(data, '\n', static_cast<size_t>(pendingResponse.Length()));
    if (end == nullptr) return false;
    length = static_cast<int>(static_cast<const char*>(end) - data) + 1;
  }
  reply.Assign(data, data[0] != 0 ? length - 1 : 1);
  ByteString rest;
  rest.Assign(data + length, pendingResponse.Length() - length);
  pendingResponse.CopyFrom(rest);
  return true;
}

int RcpClientEngine::AwaitResponse() {
  while (!TakeResponse()) {
    const int rc = WaitForReply();
    if (rc != 0) return rc;
  }
  return 0;
}

int RcpClientEngine::OnUploadProgress(int64_t bytesSent, int32_t code) {
  if (code != 0) return code;
  if (bytesSent != 0 && bytesSent != FileSize && FileSize != 0) {
    FireProgress(static_cast<int>(bytesSent * 100 / FileSize));
  }
  return 0;
}

}  // namespace velquor::rcp
