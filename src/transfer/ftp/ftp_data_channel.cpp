#include "transfer/ftp/ftp_data_channel.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "foundation/core/result_codes.h"
#include "transfer/ftp/ftp_client_engine.h"

namespace velquor::ftp {
namespace {
constexpr uint32_t kReceiveBlock = 256 * 1024;
constexpr int kWouldBlock = 35;
constexpr int kUploadReadError = 144;
constexpr int kHandshakeFailed = 276;
constexpr int kInterruptedCode = 301;
}  // namespace

int FtpDataChannel::Reset() {
  Close();
  mode = 0;
  up = false;
  position = 0;
  failCode = 0;
  failText.Clear();
  done = false;
  tls_ = standing_ = commandAnswered_ = startDue_ = handshaking_ = started_ = false;
  carry_.Clear();
  blockSize = 16000;
  RealTimeUpload = false;
  RealTimeUploadAgeLimit = 1;
  uploadDeadline_ = 0;
  return ListeningDataSocket::Reset();
}

int FtpDataChannel::Prepare(int transferMode, bool tls, bool modeZ, int level) {
  Close();
  SetModeZ(modeZ, level);
  mode = transferMode;
  done = false;
  up = false;
  createdTarget = false;
  targetTried_ = false;
  failCode = 0;
  failText.Clear();
  position = 0;
  started_ = false;
  carry_.Clear();
  sourceEndedInCr_ = false;
  heldCr_ = false;
  tls_ = tls;
  standing_ = commandAnswered_ = startDue_ = false;
  // TLS starts on the standing connection, with the transfer command.
  int rc = SetTlsActive(false);
  // A file moves in large reads; a listing line fits this as well.
  if (rc == 0 && GetMaxLineLength() < kReceiveBlock) rc = SetMaxLineLength(kReceiveBlock);
  if (rc == 0 && tlsLineBuffer.Capacity() < kReceiveBlock && tlsLineBuffer.Allocate(kReceiveBlock) == 0) {
    rc = kOutOfMemory;
  }
  // Listings arrive line by line, files as they come; compressed data
  // comes as it is and is split after inflating.
  SetSplitCrLf(transferMode >= kNameListing && codec_.Active == 0);
  return rc;
}

int FtpDataChannel::SetModeZ(bool on, int level) {
  if (!on) {
    if (codec_.Active != 0) codec_.Reset();
    return 0;
  }
  codec_.Reset();
  codec_.Level = level;
  codec_.Raw = 0;
  codec_.FlushMode = Z_FULL_FLUSH;
  codec_.Activate();
  carry_.Clear();
  return 0;
}

int FtpDataChannel::ShareTlsSettings(TlsClientSocket& control) {
  SSLProvider = control.SSLProvider;
  securityProvider = control.securityProvider;
  UsePlatformCertVerification = control.UsePlatformCertVerification;
  SSLSecurityFlags = control.SSLSecurityFlags;
  SSLEnabledProtocols = control.SSLEnabledProtocols;
  SSLIncludeCertChain = control.SSLIncludeCertChain;
  int rc = SSLEnabledCipherSuites.CopyFrom(control.SSLEnabledCipherSuites);
  if (rc == 0) {
    const TcpTlsLists& from = control.TlsLists();
    TcpTlsLists* to = EditTlsLists();
    rc = to != nullptr ? to->CACerts.CopyFrom(from.CACerts) : static_cast<int>(kOutOfMemory);
    if (rc == 0) rc = to->CACertFilePaths.CopyFrom(from.CACertFilePaths);
  }
  if (rc == 0 && !acceptedServerCertificate().Equals(control.acceptedServerCertificate())) {
    rc = SetSslAcceptServerCertEncoded(control.acceptedServerCertificate().Data(),
                                       control.acceptedServerCertificate().Length());
  }
  // The platform TLS resumes the control connection's session as the own
  // engine does (TlsInit); servers may insist on it.
  if (!OwnEngine() && engine_.ReusePISSLSessionInDI && engine_.ReuseSSLSessionInDI) {
    ResumePlatformSessionOf(control);
  } else {
    DropPlatformSessionToResume();
  }
  return rc;
}

int FtpDataChannel::StartConnect(const char* host, int port) {
  int rc = SetRemoteHost(host);
  if (rc == 0) rc = SetRemotePort(port);
  return rc != 0 ? rc : TlsClientSocket::SetConnected(true, 0);
}

int FtpDataChannel::BeginTransfer() {
  commandAnswered_ = true;
  return standing_ && !up ? StartOnConnection() : 0;
}

int FtpDataChannel::StartListen(uint16_t port, const char* portRange, int controlSocket) {
  // The accepted peer is the control connection's: its TLS is checked, and
  // resumes a session, under the control connection's host name.
  int rc = SetRemoteHost(engine_.RemoteHost.CStr());
  if (rc == 0) rc = AllowPeerOf(controlSocket);
  if (rc == 0) rc = Listen(port, portRange);
  return rc;
}

void FtpDataChannel::Close() {
  CloseListening();
  if (Open()) TlsClientSocket::SetConnected(false, 0);
  target_.Close();
  CloseSource();
}

int FtpDataChannel::FireError(int code, const char* text) { return engine_.FireError(code, text); }

int FtpDataChannel::HostWait(int64_t& millis) { return engine_.HostWait(millis); }

int FtpDataChannel::HostWatchSocket(int socket, uint64_t mask, void*& handle) {
  return engine_.HostWatchSocket(socket, mask, handle);
}

int FtpDataChannel::HostUnwatchSocket(void* handle) { return engine_.HostUnwatchSocket(handle); }

void FtpDataChannel::TlsInit(int role) {
  TlsClientSocket::TlsInit(role);
  // Without a session to take over the handshake is a full one.
  // The provider is the control connection's (ShareTlsSettings).
  if (engine_.ReusePISSLSessionInDI && OwnEngine()) CopyTlsSessionFrom(engine_);
}

int FtpDataChannel::FireSSLServerAuthentication(const char* certificate, int length, const char* subject,
                                                const char* issuer, const char* status, int& accept) {
  if (accept != 0) return 0;
  return engine_.FireSSLServerAuthentication(certificate, length, subject, issuer, status, accept);
}

int FtpDataChannel::FireSSLStatus(const char* message) {
  ByteString text;
  text.Format("[DI] %s", message != nullptr ? message : "");
  return engine_.FireSSLStatus(text.CStr());
}

int64_t FtpDataChannel::ParseStartByte(const char* text) {
  uint64_t value = 0;
  for (const char* p = text; p != nullptr && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  return static_cast<int64_t>(value);
}

void FtpDataChannel::OpenTargetOnce() {
  if (targetTried_ || mode != kDownload || engine_.LocalFile.fileName.IsEmpty()) return;
  targetTried_ = true;
  OpenTarget();
}

void FtpDataChannel::OpenTarget() {
  const char* file = engine_.LocalFile.fileName.CStr();
  const int64_t start = ParseStartByte(engine_.StartByte.CStr());
  int64_t offset = start;
  bool existed = false;
  if (engine_.AppendToLocalFile) {
    FileHandle existing;
    existed = existing.OpenForRead(file, 0) == 0;
    if (existed) {
      offset = existing.Size();
    } else {
      engine_.FireError(kLocalFileError, kOpenErrorText);
    }
  }
  // Offset 0 creates or truncates the file; any other opens it there.
  const int rc = target_.OpenForWrite(file, offset, true);
  if (rc == 0) {
    // Only a regular file is ever removed again (never a device).
    struct stat info;
    createdTarget = offset == 0 && !existed && fstat(target_.Descriptor(), &info) == 0 && S_ISREG(info.st_mode);
    return;
  }
  if (start > 0) {
    Fail(kLocalFileError, "Local file does not exist and StartByte > 0");
  } else {
    Fail(rc, kOpenErrorText);
  }
}

int FtpDataChannel::HandshakeOnConnection() {
  int rc = StartTls();
  // A short transfer can be over (data, close_notify, close) in the same
  // step that ends the handshake: that is no failure.
  while (rc == 0 && handshakePending) {
    if (handshakeFailure != 0) {
      rc = handshakeFailure;
      break;
    }
    if (Wait(SelectWaitMillis, this) == 0 || (handshakePending && !connected)) {
      rc = SetError(kHandshakeFailed, "Peer disconnected during SSL handshake");
      break;
    }
  }
  if (rc != 0) {
    ByteString text;
    text.CopyFrom(lastErrorText);
    EndTls();
    TlsClientSocket::SetConnected(false, 0);
    SetLastErrorText(text.CStr());
  }
  return rc;
}

int FtpDataChannel::FireConnected(int status, const char*) {
  if (handshaking_) return 0;
  if (status != 0) {
    target_.Close();
    return 0;
  }
  position = ParseStartByte(engine_.StartByte.CStr());
  if (mode == kUpload) {
    const int rc = OpenSource();
    if (rc != 0) {
      // Nothing can be sent: the connection goes, and the upload fails.
      Fail(rc, kOpenErrorText);
      TlsClientSocket::SetConnected(false, 0);
      return 0;
    }
    closeNotified_ = false;
    block_.Clear();
    blockSent_ = 0;
    sendBlocked_ = false;
  } else {
    // A file or listing comes whole, ended by the server's close.
    ExpectBytes(kExpectUntilClose);
  }
  standing_ = true;
  // A plain connection is up at once (a download's data may come before
  // the command's reply is read); TLS waits for the server to take it.
  if (!tls_) return StartOnConnection();
  startDue_ = commandAnswered_;
  return 0;
}

int FtpDataChannel::StartOnConnection() {
  if (tls_) {
    StartDeadline();
    handshaking_ = true;
    const int rc = HandshakeOnConnection();
    handshaking_ = false;
    if (rc != 0) {
      target_.Close();
      Fail(rc, lastErrorText.CStr());
      return rc;
    }
  }
  // The handshake may have read data that the TLS level holds: the next
  // dispatch reads, whether the socket says so or not.
  pendingRead = true;
  up = true;
  started_ = true;
  return engine_.FireStartTransfer(mode == kUpload ? 0 : 1);
}

int FtpDataChannel::SendAll(const char* data, int length) {
  while (length > 0) {
    const int rc = Send(data, length, 0);
    if (rc == 0) return 0;
    if (rc != kWouldBlock) return rc;
    const int written = tlsActive ? lastTlsWriteCount : lastSendCount;
    data += written;
    length -= written;
    if (length > 0) {
      AddInterest(kSocketWrite);
      if (Wait(SelectWaitMillis, this) == 0) return kInterruptedCode;
    }
  }
  return 0;
}

int FtpDataChannel::FireReadyToSend() {
  sendBlocked_ = false;
  return 0;
}

int FtpDataChannel::SendNextBlock() {
  if (mode != kUpload || !commandAnswered_ || !up || !SourceOpen() || !IsConnected()) return 0;
  if (blockSent_ >= block_.Length()) {
    bool end = false;
    const int read = ReadBlock(end);
    if (read != 0) return read;
    if (!end && block_.IsEmpty()) return 0;
    if (end) {
      if (tlsActive) {
        // The server learns that the file is complete from the
        // close_notify (a plain end of the stream is a failed read for a
        // TLS server), and closes the connection once it has read all;
        // closing it here could reset it while the server still reads.
        if (OwnEngine()) {
          int sent = 0;
          int rc = TlsSend(nullptr, 0, sent);
          if (rc == 0 && !closeNotified_) {
            closeNotified_ = true;
            rc = TlsSendCloseNotify();
          }
          if (rc == kWouldBlock) {
            sendBlocked_ = true;
            AddInterest(kSocketWrite);
            return kWouldBlock;
          }
          if (rc != 0) return rc;
        } else {
          // The platform sends its close_notify once, without waiting: the
          // socket must have room for it.
          if (!closeNotified_) {
            closeNotified_ = true;
            sendBlocked_ = true;
            AddInterest(kSocketWrite);
            return kWouldBlock;
          }
          if (sendBlocked_) return kWouldBlock;
          const int rc = PlatformClose();
          if (rc != 0) return rc;
        }
        CloseSource();
        return -1;
      }
      // Everything is out: closing the connection ends the file.
      CloseSource();
      TlsClientSocket::SetConnected(false, 0);
      return -1;
    }
    blockSent_ = 0;
    blockSource_ = block_.Length();
    if (Ascii()) {
      const int rc = ToNetworkLineEnds();
      if (rc != 0) return rc;
    }
  }
  if (!engine_.AbsoluteTimeout) engine_.StartDeadline();
  if (codec_.Active != 0) {
    // A compressed block goes out whole before the next one is read.
    const uint8_t* out = nullptr;
    int outLength = 0;
    int rc = codec_.Compress(block_.Data(), block_.Length(), out, outLength);
    if (rc == 0) rc = SendAll(reinterpret_cast<const char*>(out), outLength);
    if (rc != 0) return rc;
    blockSent_ = block_.Length();
    position += blockSource_;
    return FireUploadProgress();
  }
  const int length = block_.Length() - blockSent_;
  const int rc = Send(block_.Data() + blockSent_, length, 0);
  int written = 0;
  if (rc == 0) {
    written = length;
  } else if (rc == kWouldBlock) {
    written = tlsActive ? lastTlsWriteCount : lastSendCount;
    sendBlocked_ = true;
    AddInterest(kSocketWrite);
  } else {
    return rc;
  }
  blockSent_ += written;
  // The position counts source bytes: those of a block with added CRs
  // once it is out whole.
  if (blockSource_ == block_.Length()) {
    position += written;
  } else if (blockSent_ >= block_.Length()) {
    position += blockSource_;
  }
  if (written > 0) FireUploadProgress();
  return rc;
}

int FtpDataChannel::OpenSource() {
  streamEnded_ = false;
  if (!engine_.LocalFile.fileName.IsEmpty() || engine_.UploadStream == nullptr) {
    const int rc = source_.OpenForRead(engine_.LocalFile.fileName.CStr(), position);
    if (rc == 0) sourceSize_ = source_.Size();
    return rc;
  }
  // A stream starts where it stands, or at StartByte when that is set.
  DataStream& stream = *engine_.UploadStream;
  if (position > 0 && stream.Seek(position, SEEK_SET) != position) return kUploadReadError;
  sourceSize_ = stream.GetLength();
  uploadStream_ = &stream;
  return 0;
}

void FtpDataChannel::CloseSource() {
  source_.Close();
  uploadStream_ = nullptr;
}

int FtpDataChannel::ReadBlock(bool& end) {
  block_.ClearKeepCapacity();
  if (uploadStream_ != nullptr) {
    if (streamEnded_) {
      end = true;
      return 0;
    }
    if (block_.Resize(blockSize) != 0) return kOutOfMemory;
    const int n = uploadStream_->Read(block_.MutableData(), blockSize);
    if (n < 0 || n > blockSize) return SetError(kUploadReadError, "Error reading from local file.");
    block_.Resize(n);
    end = streamEnded_ = n == 0;
    return 0;
  }
  // A growing file is measured again before each block.
  if (RealTimeUpload) sourceSize_ = source_.Size();
  if (position >= sourceSize_) {
    end = !RealTimeUpload || Now() >= uploadDeadline_;
    return 0;
  }
  const int64_t left = sourceSize_ - position;
  const int n = left < blockSize ? static_cast<int>(left) : blockSize;
  if (block_.Resize(n) != 0) return kOutOfMemory;
  if (source_.Read(block_.MutableData(), n) != 0) return SetError(kUploadReadError, "Error reading from local file.");
  return 0;
}

int FtpDataChannel::FireUploadProgress() {
  if (RealTimeUpload) {
    uploadDeadline_ = Now() + static_cast<uint64_t>(RealTimeUploadAgeLimit) * 1000;
    return engine_.FireTransfer(0, position, -1, "", 0);
  }
  // A stream of unknown length has no percentage.
  const int64_t total = sourceSize_ > 0 ? sourceSize_ : 1;
  const int percent = sourceSize_ < 0 ? 0 : static_cast<int>(position * 100 / total);
  return engine_.FireTransfer(0, position, percent, "", 0);
}

void FtpDataChannel::Fail(int code, const char* text) {
  if (failCode == 0) {
    failCode = code;
    failText.Assign(text);
  }
  engine_.FireError(code, text);
}

int FtpDataChannel::PercentDone() const {
  // Without a size (SIZE refused) there is no percentage.
  if (!engine_.CalculatePercentDone || engine_.ExpectedFileSize <= 0) return 0;
  const int64_t total = engine_.ExpectedFileSize;
  const int64_t percent = position / total * 100 + position % total * 100 / total;
  return percent > 0x7fffffff ? 0x7fffffff : static_cast<int>(percent);
}

int FtpDataChannel::FireDataIn(char* data, int length, bool eol) {
  if (mode == 0 || failCode != 0) return 0;
  // Data flowing keeps the command that waits for the transfer's end alive.
  if (!engine_.AbsoluteTimeout) engine_.StartDeadline();
  if (mode == kUpload) return 0;
  // The position counts the bytes as they came, compressed or not.
  position += length;
  if (codec_.Active == 0) return Ascii() ? DeliverAsciiText(data, length) : Deliver(data, length, eol);
  const uint8_t* out = nullptr;
  int outLength = 0;
  const int rc = codec_.Decompress(data, length, out, outLength);
  if (rc != 0) return rc;
  char* plain = reinterpret_cast<char*>(const_cast<uint8_t*>(out));
  if (mode >= kNameListing) return ParseCompressedListing(plain, outLength);
  if (Ascii()) return DeliverAsciiText(plain, outLength);
  return outLength > 0 ? Deliver(plain, outLength, false) : 0;
}

bool FtpDataChannel::Ascii() const {
  return engine_.TransferMode == 1 && (mode == kDownload || mode == kDownloadToEvents || mode == kUpload);
}

int FtpDataChannel::DeliverAsciiText(char* data, int length) {
  int from = 0;
  if (heldCr_ && length > 0) {
    heldCr_ = false;
    if (data[0] == '\n') {
      from = 1;  // the pair is the LF that stays in front
    } else {
      char cr = '\r';
      if (int rc = Deliver(&cr, 1, false)) return rc;
    }
  }
  int out = from;
  for (int i = from; i < length; ++i) {
    if (data[i] == '\r') {
      if (i + 1 == length) {
        heldCr_ = true;
        break;
      }
      if (data[i + 1] == '\n') continue;
    }
    data[out++] = data[i];
  }
  return out > 0 ? Deliver(data, out, false) : 0;
}

int FtpDataChannel::ToNetworkLineEnds() {
  const char* text = block_.Data();
  const int length = block_.Length();
  const bool afterCr = sourceEndedInCr_;
  if (length > 0) sourceEndedInCr_ = text[length - 1] == '\r';
  int bare = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n' && !(i > 0 ? text[i - 1] == '\r' : afterCr)) ++bare;
  }
  if (bare == 0) return 0;
  asciiBlock_.ClearKeepCapacity();
  if (asciiBlock_.Resize(length + bare) != 0) return kOutOfMemory;
  char* out = asciiBlock_.MutableData();
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n' && !(i > 0 ? text[i - 1] == '\r' : afterCr)) *out++ = '\r';
    *out++ = text[i];
  }
  std::swap(block_, asciiBlock_);
  return 0;
}

int FtpDataChannel::Deliver(char* data, int length, bool eol) {
  if (mode == kDownloadToEvents) return engine_.FireTransfer(1, position, PercentDone(), data, length);
  if (mode == kDownload) {
    OpenTargetOnce();
    DataStream* stream = engine_.LocalFile.fileName.IsEmpty() ? engine_.DownloadStream : nullptr;
    if (stream != nullptr) {
      if (length > 0 && stream->Write(data, length) != length) {
        Fail(kLocalFileError, kWriteErrorText);
        TlsClientSocket::SetConnected(false, 0);
        return 0;
      }
    } else if (target_.IsOpen() || !engine_.LocalFile.fileName.IsEmpty()) {
      const int rc = target_.Write(data, length);
      if (rc != 0) {
        // A file that cannot take the data ends the transfer as failed.
        Fail(rc, kWriteErrorText);
        TlsClientSocket::SetConnected(false, 0);
        return 0;
      }
    }
    return engine_.FireTransfer(1, position, PercentDone(), "", 0);
  }
  if (!eol) return carry_.AppendBytes(data, length);
  if (carry_.IsEmpty()) return length > 0 ? engine_.ParseListingLine(data, length, mode) : 0;
  carry_.AppendBytes(data, length);
  const int rc = engine_.ParseListingLine(carry_.Data(), carry_.Length(), mode);
  carry_.Clear();
  return rc;
}

int FtpDataChannel::ParseCompressedListing(const char* data, int length) {
  if (carry_.AppendBytes(data, length) != 0) return kOutOfMemory;
  const char* text = carry_.Data();
  const int end = carry_.Length();
  int start = 0;
  int rc = 0;
  for (int i = 0; i < end && rc == 0; ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    // A CR at the end may still get its LF.
    if (i + 1 == end && text[i] == '\r') break;
    const int lineEnd = i;
    // CR LF and LF CR end a line once.
    if (i + 1 < end && text[i + 1] != text[i] && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
    if (lineEnd > start) rc = engine_.ParseListingLine(text + start, lineEnd - start, mode);
    start = i + 1;
  }
  if (start > 0) carry_.DropFront(start);
  return rc;
}

int FtpDataChannel::FireDisconnected(int, const char*) {
  // A last line without its line end still counts, and so does a CR that
  // ended the file.
  if (!carry_.IsEmpty() && mode != 0) engine_.ParseListingLine(carry_.Data(), carry_.Length(), mode);
  if (heldCr_ && failCode == 0) {
    heldCr_ = false;
    char cr = '\r';
    Deliver(&cr, 1, false);
  }
  carry_.Clear();
  target_.Close();
  CloseSource();
  if (codec_.Active != 0) codec_.Reset();
  done = true;
  if (!started_) return 0;
  started_ = false;
  // Direction 1 whatever the transfer was.
  return engine_.FireEndTransfer(1);
}

}  // namespace velquor::ftp
