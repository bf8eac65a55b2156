// FtpDataChannel: the data connection of the FTP client. For a listing it
// hands every received line to its engine's listing parser; it reports when
// the server has closed it, which ends the transfer.
#pragma once

#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "net/client/tls_client_socket.h"

namespace velquor::ftp {

class FtpClientEngine;

inline constexpr int kLocalFileError = 145;
inline constexpr const char* kWriteErrorText = "Error writing to local file.";

class FtpDataChannel : public TlsClientSocket {
 public:
  explicit FtpDataChannel(FtpClientEngine& engine) : engine_(engine) {}

  // The download mode, a listing mode (kNameListing, kLongListing,
  // kFactListing), or 0.
  static constexpr int kDownload = 3;
  int mode = 0;
  // The code of a failed write to the local file; the transfer stopped.
  int writeError = 0;
  int64_t position = 0;
  // The connection stood and has been closed since StartConnect.
  bool done = false;

  // Connects to host:port without waiting; the engine's wait serves it.
  int StartConnect(const char* host, int port, int listingMode);
  bool Open() { return socketHandle >= 0; }

  int FireDataIn(char* data, int length, bool eol) override;
  int FireConnected(int status, const char* description) override;
  int FireDisconnected(int status, const char* description) override;

 private:
  FtpClientEngine& engine_;
  ByteString carry_;  // a line that arrived in pieces
  FileHandle target_;
};

}  // namespace velquor::ftp
