// TftpClientEngine: the action frame, GET, PUT, the request and the
// send-and-wait exchange with retransmission, and the datagram handler.
#include "transfer/tftp/tftp_client_engine.h"

#include <cstring>

namespace velquor {
namespace {

using namespace tftp;

constexpr char kNotActiveText[] = "The control must be Active for this operation.";
constexpr char kTimeoutText[] = "Timeout.";
constexpr char kBlockSizeText[] = "Block size must be between 8 and 65464";
// Receive room for the largest datagram, so that one longer than the
// largest TFTP packet is seen as such instead of arriving cut short.
constexpr int32_t kReceiveRoom = 65536;

}  // namespace

TftpClientEngine::TftpClientEngine() { Reset(); }

TftpClientEngine::~TftpClientEngine() = default;

int TftpClientEngine::Reset() {
  const int allocated = CUDPPort::Reset();
  SetTimeout(60, true);
  MaxRetransmits = 3;
  RetransmitTimeout = 5;
  TFTPPort = 69;
  SetRemotePort(69);
  TransferMode = 0;
  BlockSize = kDefaultBlockSize;
  RollOverNumber = 0;
  SendRolloverOption = false;
  TimeoutOption = 0;
  busy_ = 0;
  serverPort_ = 0;
  receivedOpcode_ = 0;
  return allocated;
}

int TftpClientEngine::SetTftpPort(int32_t port) {
  TFTPPort = port;
  return SetRemotePort(port);
}

int TftpClientEngine::Interrupt() { return PerformAction(kInterrupt); }

int TftpClientEngine::FireError(int code, const char* text) { return tftp_client_events::kError.Fire(*this, code, text); }

int64_t TftpClientEngine::FireTransfer(int direction, int64_t bytes, int percent, char* data, int length) {
  char empty[1] = {0};  // not shared: objects on other threads do the same
  if (data == nullptr || length <= 0) {
    data = empty;
    length = 0;
  }
  return tftp_client_events::kTransfer.Fire(*this, direction, bytes, percent, {data, length});
}

int TftpClientEngine::PerformAction(int action) {
  ClearLastError();
  if (action != kInterrupt && busy_ != 0) return SetError(130, "Busy performing current transfer.");
  StartDeadline();
  interruptRequest = false;
  interrupted = false;
  if (action == kInterrupt) {
    SetActive(false);
    return 0;
  }
  if (action != kGet && action != kPut) return 0;
  // Without a server or a file name nothing can be asked: refused before
  // any packet goes out.
  if (*GetRemoteHost() == 0) return SetError(120, "TFTPServer must be set before a transfer.");
  if (RemoteFile.IsEmpty()) return SetError(121, "RemoteFile must be set before a transfer.");
  busy_ = action;
  const int32_t packetSize = static_cast<int32_t>(GetMaxPacketSize());
  int rc = packetSize < kReceiveRoom ? SetMaxPacketSize(kReceiveRoom) : 0;
  if (rc == 0) rc = SetLocalPort(0);
  if (rc == 0) rc = SetRemotePort(TFTPPort);
  if (rc == 0) rc = SetActive(true);
  if (rc == 0) rc = action == kGet ? RunGet() : RunPut();
  // Closing the socket clears the last error; the action's text is kept.
  ByteString text;
  text.CopyFrom(lastErrorText);
  busy_ = 0;
  waiting_ = false;
  SetActive(false);
  download_.Abandon();
  upload_.Close();
  if (packetSize < kReceiveRoom) SetMaxPacketSize(packetSize);
  if (rc != 0) SetLastErrorText(text.CStr());
  return rc;
}

// ---- Exchanges ---------------------------------------------------------------

int TftpClientEngine::SendAndWait(const char* packet, int length, bool wait) {
  accepted_ = false;
  waiting_ = true;
  int rc = Send(packet, length);
  if (rc != 0) return rc;
  SetAcceptData(true);
  if (!wait) return 0;
  int retries = MaxRetransmits;
  const uint64_t span = static_cast<uint64_t>(RetransmitTimeout > 0 ? RetransmitTimeout : 0) * 1000;
  uint64_t resend = Now() + span;
  for (;;) {
    if (!IsActive()) return SetError(109, kNotActiveText);
    // A reply already queued is taken before the wait step, which would
    // otherwise read it and then still sit out its slice.
    datagram.DeliverQueued();
    pendingRead = false;
    if (!IsActive()) return SetError(109, kNotActiveText);
    if (accepted_) return 0;
    const int goOn = Wait(SelectWaitMillis, this);
    if (!IsActive()) return SetError(109, kNotActiveText);
    if (accepted_) return 0;
    if (goOn == 0) return SetError(301, kTimeoutText);
    if (Now() >= resend) {
      // Every sending waits its full RetransmitTimeout for an answer.
      if (retries <= 0) return SetError(301, kTimeoutText);
      rc = Send(packet, length);
      if (rc != 0) return rc;
      SetAcceptData(true);
      resend = Now() + span;
      --retries;
    }
  }
}

int TftpClientEngine::ServerError() {
  const int code = receivedLength_ >= 4 ? (static_cast<unsigned char>(receiveBuffer_[2]) << 8) |
                                              static_cast<unsigned char>(receiveBuffer_[3])
                                        : 0;
  // The buffer holds a zero byte after the packet, so the message is a text.
  const char* message = receivedLength_ > 5 ? receiveBuffer_ + 4 : StandardErrorText(code);
  ByteString text;
  text.Format("Server error: [%d] %s.", code, message);
  return SetError(124, text.CStr());
}

int TftpClientEngine::SendRequest(int opcode) {
  const int cap = kMaxPacketSize;
  char* b = sendBuffer_;
  int n = PutUInt16(b, cap, 0, opcode);
  n = PutText(b, cap, n, RemoteFile.CStr(), RemoteFile.Length());
  const char* mode = TransferMode == 1 ? "netascii" : "octet";
  n = PutText(b, cap, n, mode, static_cast<int>(std::strlen(mode)));
  if (BlockSize != kDefaultBlockSize) n = PutOption(b, cap, n, "blksize", BlockSize);
  if (SendRolloverOption) n = PutOption(b, cap, n, "rollover", RollOverNumber);
  if (TimeoutOption > 0) n = PutOption(b, cap, n, "timeout", TimeoutOption);
  if (n < 0) return SetError(122, "Packet too large.");
  const int rc = SendAndWait(b, n, true);
  if (rc != 0) return rc;
  return receivedOpcode_ == kError ? ServerError() : 0;
}

int TftpClientEngine::SendAck(int block, bool wait) {
  char ack[4];
  BuildAck(ack, block);
  const int rc = SendAndWait(ack, 4, wait);
  if (rc != 0 || !wait) return rc;
  return receivedOpcode_ == kError ? ServerError() : 0;
}

int TftpClientEngine::ApplyOack() {
  // An option the OACK leaves out is not in effect: without "blksize" the
  // blocks are 512 bytes, whatever was asked for.
  blockSize_ = kDefaultBlockSize;
  bool known = false;
  OptionReader options(receiveBuffer_ + 2, receivedLength_ - 2);
  Field name, value;
  while (options.Next(name, value)) {
    if (name.EqualsIgnoreCase("blksize")) {
      int64_t size = 0;
      if (ParseOptionNumber(value, size) != 0 || size < kMinBlockSize || size > kMaxBlockSize) {
        return SetError(131, kBlockSizeText);
      }
      blockSize_ = static_cast<int>(size);
      BlockSize = blockSize_;
      known = true;
    } else if (name.EqualsIgnoreCase("rollover") || name.EqualsIgnoreCase("timeout")) {
      known = true;
    }
  }
  return known ? 0 : SetError(131, "Unknown blocksize ack package.");
}

// ---- GET and PUT -------------------------------------------------------------

int TftpClientEngine::RunGet() {
  serverPort_ = 0;
  serverAddress_.Assign(GetRemoteHost());
  blockSize_ = BlockSize > kDefaultBlockSize ? BlockSize : kDefaultBlockSize;  // until the reply decides
  if (!LocalFile.IsEmpty() && download_.Open(LocalFile.CStr()) != 0) return SetError(127, "Can't open local file.");
  decoder_ = NetasciiDecoder{};
  expectedBlock_ = 1;
  int rc = SendRequest(kRrq);
  if (rc != 0) return rc;
  if (receivedOpcode_ == kOack) {
    rc = ApplyOack();
    if (rc == 0) rc = SendAck(0, true);
    if (rc != 0) return rc;
  } else {
    blockSize_ = kDefaultBlockSize;
  }
  if (receivedOpcode_ != kData) return SetError(123, "Wrong response type from server.");
  tftp_client_events::kStartTransfer.Fire(*this, 1);
  FireTransfer(1, 0, -1, nullptr, 0);
  uint64_t index = 1;
  int64_t total = 0;
  for (;;) {
    if (!IsActive()) return SetError(109, kNotActiveText);
    const int n = receivedLength_ - kHeaderSize;
    const bool last = receivedLength_ < blockSize_ + kHeaderSize;
    if (WriteDownload(receiveBuffer_ + kHeaderSize, n, last) != 0) return SetError(128, "Can't write to local file.");
    total += n;
    FireTransfer(1, total, -1, receiveBuffer_ + kHeaderSize, n);
    if (!IsActive()) return SetError(109, kNotActiveText);
    expectedBlock_ = WireBlockNumber(index + 1, RollOverNumber);
    if (last) break;
    rc = SendAck(WireBlockNumber(index, RollOverNumber), true);
    if (rc != 0) return rc;
    ++index;
    if (receivedOpcode_ != kData) return SetError(123, "Wrong response type from server.");
  }
  // The file takes its name before the server hears that all arrived.
  if (download_.IsOpen() && download_.Commit() != 0) return SetError(128, "Can't write to local file.");
  rc = SendAck(WireBlockNumber(index, RollOverNumber), false);
  if (rc != 0) return rc;
  tftp_client_events::kEndTransfer.Fire(*this, 1);
  return 0;
}

int TftpClientEngine::RunPut() {
  serverPort_ = 0;
  serverAddress_.Assign(GetRemoteHost());
  blockSize_ = kDefaultBlockSize;
  if (LocalFile.IsEmpty()) return SetError(126, "A valid LocalFile must be provided for PUT operations.");
  if (upload_.OpenForRead(LocalFile.CStr(), 0) != 0) return SetError(127, "Can't open local file.");
  const int64_t size = upload_.Size();
  encoder_ = NetasciiEncoder{};
  expectedBlock_ = 0;
  int rc = SendRequest(kWrq);
  if (rc != 0) return rc;
  if (receivedOpcode_ == kOack) {
    rc = ApplyOack();
    if (rc != 0) return rc;
  } else if (receivedOpcode_ != kAck) {
    return SetError(125, "Invalid server response.");
  }
  tftp_client_events::kStartTransfer.Fire(*this, 0);
  FireTransfer(0, 0, 0, nullptr, 0);
  uint64_t index = 1;
  int64_t sent = 0;
  // The blocks, and after a last full block (or for an empty file) an empty one.
  for (;;) {
    const int wire = WireBlockNumber(index, RollOverNumber);
    expectedBlock_ = wire;
    int chunk = 0;
    rc = ReadUploadBlock(chunk);
    if (rc != 0) return SetError(rc, "Can't read from local file.");
    PutUInt16(sendBuffer_, kHeaderSize, 0, kData);
    PutUInt16(sendBuffer_, kHeaderSize, 2, wire);
    for (;;) {
      rc = SendAndWait(sendBuffer_, kHeaderSize + chunk, true);
      if (rc != 0) return rc;
      if (receivedOpcode_ == kAck) break;
      if (receivedOpcode_ == kError) return ServerError();
      FireError(125, "Invalid server response.");
      if (!IsActive()) return SetError(109, kNotActiveText);
    }
    if (chunk == 0) break;
    sent += chunk;
    // The share of the file sent (netascii makes more on the wire).
    const int64_t taken = Netascii() ? encoder_.Consumed() : sent;
    FireTransfer(0, sent, size > 0 ? static_cast<int>(taken * 100 / size) : 100, nullptr, 0);
    if (!IsActive()) return SetError(109, kNotActiveText);
    ++index;
    if (chunk < blockSize_) break;
  }
  upload_.Close();
  tftp_client_events::kEndTransfer.Fire(*this, 0);
  return 0;
}

int TftpClientEngine::WriteDownload(const char* data, int length, bool last) {
  if (!download_.IsOpen()) return 0;
  if (Netascii()) {
    length = decoder_.Decode(data, length, convertBuffer_);
    if (last) length += decoder_.Finish(convertBuffer_ + length);
    data = convertBuffer_;
  }
  return length > 0 && download_.File().Write(data, length) != 0 ? 128 : 0;
}

int TftpClientEngine::ReadUploadBlock(int& length) {
  char* block = sendBuffer_ + kHeaderSize;
  length = 0;
  if (Netascii()) {
    return encoder_.Fill(block, blockSize_, length,
                         [this](char* buffer, int size, int& got) { return upload_.ReadSome(buffer, size, got); });
  }
  while (length < blockSize_) {
    int got = 0;
    const int rc = upload_.ReadSome(block + length, blockSize_ - length, got);
    if (rc != 0) return rc;
    if (got == 0) break;
    length += got;
  }
  return 0;
}

// ---- Datagrams ---------------------------------------------------------------

int TftpClientEngine::ReportDataIn(char* data, int length, const char* address, int port) {
  if (!waiting_ || length < 2 || std::strcmp(address, serverAddress_.CStr()) != 0) return 0;
  const int opcode = (static_cast<unsigned char>(data[0]) << 8) | static_cast<unsigned char>(data[1]);
  if ((opcode != kOack && length > blockSize_ + kHeaderSize) || length > kMaxPacketSize) {
    FireError(122, "Packet too large.");
    return 0;
  }
  // The first reply fixes the server's transfer port.
  if (serverPort_ == 0) {
    serverPort_ = port;
    SetRemotePort(port);
  } else if (port != serverPort_) {
    return 0;
  }
  std::memcpy(receiveBuffer_, data, static_cast<std::size_t>(length));
  receiveBuffer_[length] = 0;
  receivedLength_ = length;
  receivedOpcode_ = opcode;
  const int block = length >= 4 ? (static_cast<unsigned char>(data[2]) << 8) | static_cast<unsigned char>(data[3]) : -1;
  if (opcode == kError || opcode == kOack || ((opcode == kData || opcode == kAck) && block == expectedBlock_)) {
    accepted_ = true;
    waiting_ = false;
    SetAcceptData(false);
  }
  return 0;
}

// ---- Settings ----------------------------------------------------------------

int TftpClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("TransferMode")) {
    if (query) return ReturnConfigValue(result, TransferMode);
    TransferMode = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("BlockSize")) {
    if (query) return ReturnConfigValue(result, BlockSize);
    const int32_t size = setting->GetIntValue();
    if (size < kMinBlockSize || size > kMaxBlockSize) return SetError(131, kBlockSizeText);
    BlockSize = size;
    return 0;
  }
  if (setting->NameIs("RollOverNumber")) {
    if (query) return ReturnConfigValue(result, RollOverNumber);
    const int32_t n = setting->GetIntValue();
    if (n != 0 && n != 1) return SetError(132, "RollOverNumber must be 1 or 0 ");
    RollOverNumber = n;
    return 0;
  }
  if (setting->NameIs("SendRolloverOption")) {
    if (query) return ReturnConfigValue(result, SendRolloverOption ? "1" : "0");
    SendRolloverOption = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("TimeoutOption")) {
    if (query) return ReturnConfigValue(result, TimeoutOption);
    TimeoutOption = setting->GetIntValue();
    return 0;
  }
  return CUDPPort::Config(setting, result);
}

}  // namespace velquor
