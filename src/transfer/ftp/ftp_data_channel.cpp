#include "transfer/ftp/ftp_data_channel.h"

#include "transfer/ftp/ftp_client_engine.h"

namespace velquor::ftp {
namespace {
constexpr uint32_t kReceiveBlock = 256 * 1024;
}  // namespace

int FtpDataChannel::Prepare(int transferMode) {
  Close();
  mode = transferMode;
  done = false;
  writeError = 0;
  position = 0;
  carry_.Clear();
  int rc = SetTlsActive(false);
  // A file moves in large reads; a listing line fits this as well.
  if (rc == 0 && GetMaxLineLength() < kReceiveBlock) rc = SetMaxLineLength(kReceiveBlock);
  // Listings arrive line by line, files as they come.
  SetSplitCrLf(transferMode != kDownload);
  return rc;
}

int FtpDataChannel::StartConnect(const char* host, int port) {
  int rc = SetRemoteHost(host);
  if (rc == 0) rc = SetRemotePort(port);
  return rc != 0 ? rc : TlsClientSocket::SetConnected(true, 0);
}

int FtpDataChannel::StartListen(uint16_t port, const char* portRange, int controlSocket) {
  const int rc = AllowPeerOf(controlSocket);
  return rc != 0 ? rc : Listen(port, portRange);
}

void FtpDataChannel::Close() {
  CloseListening();
  if (Open()) TlsClientSocket::SetConnected(false, 0);
  target_.Close();
}

int FtpDataChannel::FireError(int code, const char* text) { return engine_.FireError(code, text); }

int FtpDataChannel::FireConnected(int status, const char*) {
  if (status != 0 || mode != kDownload || engine_.LocalFile.fileName.IsEmpty()) return 0;
  const int rc = target_.OpenForWrite(engine_.LocalFile.fileName.CStr(), 0, true);
  if (rc != 0) engine_.FireError(kLocalFileError, "Error opening local file.");
  return 0;
}

int FtpDataChannel::FireDataIn(char* data, int length, bool eol) {
  if (mode == 0 || writeError != 0) return 0;
  if (mode == kDownload) {
    position += length;
    const int rc = target_.Write(data, length);
    if (rc != 0) {
      // A file that cannot take the data ends the transfer as failed.
      writeError = rc;
      engine_.FireError(rc, kWriteErrorText);
      TlsClientSocket::SetConnected(false, 0);
    }
    return 0;
  }
  if (!eol) return carry_.AppendBytes(data, length);
  if (carry_.IsEmpty()) return length > 0 ? engine_.ParseListingLine(data, length, mode) : 0;
  carry_.AppendBytes(data, length);
  const int rc = engine_.ParseListingLine(carry_.Data(), carry_.Length(), mode);
  carry_.Clear();
  return rc;
}

int FtpDataChannel::FireDisconnected(int, const char*) {
  // A last line without its line end still counts.
  if (!carry_.IsEmpty() && mode != 0) engine_.ParseListingLine(carry_.Data(), carry_.Length(), mode);
  carry_.Clear();
  target_.Close();
  done = true;
  return 0;
}

}  // namespace velquor::ftp
