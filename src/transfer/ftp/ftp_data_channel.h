// FtpDataChannel: the data connection of the FTP client, passive (we
// connect to the server) or active (the server connects to our listening
// socket, and only the server may). For a listing it hands every received
// line to its engine's listing parser; a download goes into LocalFile or
// the engine's DownloadStream, an upload comes from either side's pair. It
// reports when the server has closed it, which ends the transfer.
//
// The connection stands idle from its connect (or accept) until the
// transfer command's preliminary reply (BeginTransfer): only then does its
// TLS handshake start and an upload's data go, since a server may take
// anything that arrives before it takes the command as a closed connection.
#pragma once

#include "codec/compression/zlib_codec.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "net/client/listening_data_socket.h"

namespace velquor::ftp {

class FtpClientEngine;

inline constexpr int kLocalFileError = 145;
inline constexpr const char* kWriteErrorText = "Error writing to local file.";
inline constexpr const char* kOpenErrorText = "Error opening local file.";

class FtpDataChannel : public ListeningDataSocket {
 public:
  explicit FtpDataChannel(FtpClientEngine& engine) : engine_(engine) {}

  // The transfer modes: a download into Transfer events, an upload, a
  // download into LocalFile, or a listing mode (kNameListing,
  // kLongListing, kFactListing); 0 none.
  static constexpr int kDownloadToEvents = 1;
  static constexpr int kUpload = 2;
  static constexpr int kDownload = 3;
  int mode = 0;
  // The first local failure that spoils the transfer (a local file that
  // cannot be opened or written), with its text; the engine fails the
  // action with it whatever the server says.
  int failCode = 0;
  ByteString failText;
  // Bytes transferred, counted from StartByte.
  int64_t position = 0;
  // The size of an upload block.
  int blockSize = 16000;
  // The upload of a file that is still growing: it ends once the file has
  // not grown for RealTimeUploadAgeLimit seconds.
  bool RealTimeUpload = false;
  int RealTimeUploadAgeLimit = 1;
  // The connection stood and has been closed since it was prepared.
  bool done = false;
  // The connection came up (and its TLS with it) since it was prepared.
  bool up = false;
  // This transfer created or truncated LocalFile: a failed download
  // removes it again.
  bool createdTarget = false;
  // A download opens LocalFile with its first data (so that a refused
  // command leaves the file alone), or, for an empty file, once the
  // transfer has ended well. Once per transfer; a failure is kept in
  // failCode.
  void OpenTargetOnce();

  // Closes everything, forgets the last transfer, then the lower levels'
  // reset (the range walk starts again). 1, or 0 when that fails.
  int Reset();
  // Sets the transfer mode and the delivery it needs (lines for a listing,
  // raw blocks for a file), and forgets the last transfer. With tls the
  // connection runs TLS (PROT P): a passive one from its connect on, an
  // accepted one from a handshake right after the accept. With modeZ the
  // data is compressed at level (MODE Z).
  int Prepare(int transferMode, bool tls, bool modeZ, int level);
  // MODE Z: the data of the next transfer is compressed (zlib format, each
  // block flushed whole) at level, or not. 0.
  int SetModeZ(bool on, int level);
  // Connects to host:port without waiting; the engine's wait serves it.
  int StartConnect(const char* host, int port);
  // The transfer command's preliminary reply came: the server takes the
  // connection now. On a connection that stands its TLS handshake runs
  // (waited for); on one still to come it is due from its connect or
  // accept. An upload's data goes from here on. 0, or the handshake's code.
  int BeginTransfer();
  // The handshake of a connection that came after BeginTransfer, run by the
  // engine's wait outside the connection's own events (a wait inside them
  // would take the connect's report again). A failure spoils the transfer
  // (failCode).
  void StartWhenDue() {
    if (!startDue_ || up) return;
    startDue_ = false;
    StartOnConnection();
  }
  // Listens for the server's connection (DILocalPort, PortRange); only the
  // peer of the control socket is accepted.
  int StartListen(uint16_t port, const char* portRange, int controlSocket);
  // Takes the TLS settings of the control connection: provider, protocols,
  // checks, cipher suites, CA certificates and the accepted server
  // certificate; with the platform TLS, ReusePISSLSessionInDI and
  // ReuseSSLSessionInDI, the control's session to resume. 0 or a code.
  int ShareTlsSettings(TlsClientSocket& control);
  bool Open() { return socketHandle >= 0; }
  // A connection stands or is awaited.
  bool Active() { return socketHandle >= 0 || Listening(); }
  // Closes the connection and the listening socket.
  void Close();

  // The next piece of an upload from LocalFile: a block of the block size
  // is read and sent, or what the socket did not take of the last one.
  // 0 (sent, or nothing to send yet), 35 when the socket takes no more now,
  // -1 when the file has gone out whole and the connection is closed, or
  // the code of a failure (144 with "Error reading from local file.").
  int SendNextBlock();
  // An upload waits for room in the socket.
  bool SendBlocked() const { return sendBlocked_; }
  // An upload has bytes ready to go.
  bool Uploading() const {
    return mode == kUpload && commandAnswered_ && up && SourceOpen() &&
           (blockSent_ < block_.Length() || position < sourceSize_ || (uploadStream_ != nullptr && !streamEnded_));
  }

  // The host hooks of the data socket are the engine's: in run-loop mode
  // the host watches it (and waits) through the engine's component.
  int HostWait(int64_t& millis) override;
  int HostWatchSocket(int socket, uint64_t mask, void*& handle) override;
  int HostUnwatchSocket(void* handle) override;

  int FireDataIn(char* data, int length, bool eol) override;
  int FireReadyToSend() override;
  int FireConnected(int status, const char* description) override;
  int FireDisconnected(int status, const char* description) override;
  int FireError(int code, const char* text) override;
  // Raised on the engine only while the certificate is not accepted.
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override;
  // "[DI] " and the message, on the engine.
  int FireSSLStatus(const char* message) override;
  // With the library's own engine on both connections and
  // ReusePISSLSessionInDI, each data connection resumes the control
  // connection's TLS session (servers may insist on it).
  void TlsInit(int role) override;

 private:
  // StartByte as an unsigned decimal number (digits up to the first other
  // byte).
  static int64_t ParseStartByte(const char* text);
  // LocalFile for writing at position (StartByte), or at its end with
  // AppendToLocalFile.
  void OpenTarget();
  // The TLS handshake on the standing connection, waited for. 0, 276 "Peer
  // disconnected during SSL handshake", or the TLS engine's code.
  int HandshakeOnConnection();
  // The connection stands and the server takes it: the handshake with TLS,
  // then StartTransfer. 0 or the handshake's code (also in failCode).
  int StartOnConnection();
  // Sends every byte, waiting for room in the socket. 0, 301 when a wait
  // ends by the deadline or an interrupt, or the send's code.
  int SendAll(const char* data, int length);
  // Decompressed listing data: the lines that end in it (at CR, LF, CR LF
  // or LF CR) go to the parser, the rest waits for the next block.
  int ParseCompressedListing(const char* data, int length);
  // One complete block of a download or a listing line.
  int Deliver(char* data, int length, bool eol);
  // ASCII mode (TYPE A) moves text with the network's CR LF line ends: a
  // download's become LF (a CR that ends a block waits for the next one),
  // an upload's LF not after a CR becomes CR LF.
  bool Ascii() const;
  int DeliverAsciiText(char* data, int length);
  int ToNetworkLineEnds();
  // Transfer(0) with the upload's position and its percent done (-1 for a
  // RealTimeUpload, whose size is not known).
  int FireUploadProgress();
  // The upload's source: LocalFile, or the engine's UploadStream.
  bool SourceOpen() const { return source_.IsOpen() || uploadStream_ != nullptr; }
  void CloseSource();
  // Takes the upload's source at position (StartByte). 0, or a code that
  // ends the upload.
  int OpenSource();
  // Fills block_ with the next piece of the source; end is set when the
  // source has no more. 0, 0 with an empty block while a growing file
  // waits, or a code.
  int ReadBlock(bool& end);
  // Raises Error and keeps the first failure.
  void Fail(int code, const char* text);
  // position in percent of the size SIZE reported, with
  // CalculatePercentDone and a size; else 0.
  int PercentDone() const;

  FtpClientEngine& engine_;
  bool tls_ = false;
  // StartTransfer was raised; EndTransfer follows at the close.
  bool started_ = false;
  // The connection stands (connected or accepted) since it was prepared.
  bool standing_ = false;
  // The transfer command's preliminary reply came (BeginTransfer).
  bool commandAnswered_ = false;
  // The connection came after it, with TLS to start (StartWhenDue).
  bool startDue_ = false;
  // Set while that handshake runs, whose own report of the connection
  // is not a second one.
  bool handshaking_ = false;
  bool targetTried_ = false;
  ByteString carry_;  // a line that arrived in pieces
  FileHandle target_;
  // The upload: LocalFile from StartByte on, its size, the block in
  // flight and how much of it the socket has taken.
  FileHandle source_;
  int64_t sourceSize_ = 0;  // negative: a stream of unknown length
  DataStream* uploadStream_ = nullptr;
  bool streamEnded_ = false;
  ByteString block_;
  int blockSent_ = 0;
  // The bytes of the source in block_: fewer than it holds once ASCII mode
  // has added CRs.
  int blockSource_ = 0;
  // ASCII mode: the upload's last source byte was a CR; the download's
  // last block ended in a CR not yet written.
  bool sourceEndedInCr_ = false;
  bool heldCr_ = false;
  ByteString asciiBlock_;
  bool sendBlocked_ = false;
  bool closeNotified_ = false;
  // RealTimeUpload: when the upload ends unless the file grows.
  uint64_t uploadDeadline_ = 0;
  ZlibCodec codec_;
};

}  // namespace velquor::ftp
