// FtpDataChannel: the data connection of the FTP client, passive (we
// connect to the server) or active (the server connects to our listening
// socket, and only the server may). For a listing it hands every received
// line to its engine's listing parser; a download goes into LocalFile. It
// reports when the server has closed it, which ends the transfer.
#pragma once

#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "net/client/listening_data_socket.h"

namespace velquor::ftp {

class FtpClientEngine;

inline constexpr int kLocalFileError = 145;
inline constexpr const char* kWriteErrorText = "Error writing to local file.";

class FtpDataChannel : public ListeningDataSocket {
 public:
  explicit FtpDataChannel(FtpClientEngine& engine) : engine_(engine) {}

  // The download mode, a listing mode (kNameListing, kLongListing,
  // kFactListing), or 0.
  static constexpr int kDownload = 3;
  int mode = 0;
  // The code of a failed write to the local file; the transfer stopped.
  int writeError = 0;
  int64_t position = 0;
  // The connection stood and has been closed since it was prepared.
  bool done = false;

  // Sets the transfer mode and the delivery it needs (lines for a listing,
  // raw blocks for a file), and forgets the last transfer.
  int Prepare(int transferMode);
  // Connects to host:port without waiting; the engine's wait serves it.
  int StartConnect(const char* host, int port);
  // Listens for the server's connection (DILocalPort, PortRange); only the
  // peer of the control socket is accepted.
  int StartListen(uint16_t port, const char* portRange, int controlSocket);
  bool Open() { return socketHandle >= 0; }
  // A connection stands or is awaited.
  bool Active() { return socketHandle >= 0 || Listening(); }
  // Closes the connection and the listening socket.
  void Close();

  int FireDataIn(char* data, int length, bool eol) override;
  int FireConnected(int status, const char* description) override;
  int FireDisconnected(int status, const char* description) override;
  int FireError(int code, const char* text) override;

 private:
  FtpClientEngine& engine_;
  ByteString carry_;  // a line that arrived in pieces
  FileHandle target_;
};

}  // namespace velquor::ftp
