// TftpServerEngine: what each received packet does (requests with their
// options, DATA of write transfers, ACK of read transfers, ERROR) and the
// sending of blocks.
#include <cstring>
#include <new>

#include "foundation/io/file_paths.h"
#include "transfer/tftp/tftp_server_engine.h"

namespace velquor {

using namespace tftp;

// The options of a request that the OACK acknowledges, in the order received.
struct TftpOptionAcks {
  enum Kind { kBlksize, kRollover, kTsize, kTimeout, kKinds };
  struct Ack {
    Field name;  // as received
    int kind;
    int64_t value;
  };
  Ack acks[kKinds];
  int count = 0;
  bool seen[kKinds] = {};

  void Add(const Field& name, int kind, int64_t value) {
    seen[kind] = true;
    acks[count++] = {name, kind, value};
  }
};

namespace {

constexpr int kLargestClientTimeout = 255;
// The client ended the transfer with an ERROR of code 0 ("Not defined"):
// an abort, which must not read as a finished transfer (0).
constexpr int kClientAborted = 125;
// RFC 1350 section 4: a packet from a port that is no transfer's.
constexpr int kUnknownTransferId = 5;

// What a transfer opens: the requested name beneath LocalDir, or the host's
// own LocalFile.
const char* TargetRoot(const TftpServerConnection& c) {
  return c.confinedRoot.IsEmpty() ? nullptr : c.confinedRoot.CStr();
}
const char* TargetName(const TftpServerConnection& c) {
  return c.confinedRoot.IsEmpty() ? c.LocalFile.CStr() : c.confinedName.CStr();
}

}  // namespace

void TftpServerEngine::HandlePacket(const char* data, int length, const char* address, int port) {
  const Packet p = ReadPacket(data, length);
  switch (p.opcode) {
    case kRrq:
    case kWrq:
      HandleRequest(p, data, length, address, port);
      break;
    case kData:
      HandleData(p, data, length, address, port);
      break;
    case kAck:
      HandleAck(p, data, length, address, port);
      break;
    case kError:
      HandleClientError(p, data, length, address, port);
      break;
    default:
      break;  // no opcode, OACK or an unknown one
  }
}

void TftpServerEngine::HandleRequest(const Packet& p, const char* data, int length, const char* address, int port) {
  const bool read = p.opcode == kRrq;
  const char* label = read ? "[RRQ]" : "[WRQ]";
  TftpOptionAcks acks;
  int blockSize = kDefaultBlockSize;
  int rollover = DefaultRollOverNumber;
  int clientTimeout = -1;
  // The largest block a write transfer can take is what one datagram of the
  // receive queue holds.
  int largest = kMaxBlockSize;
  if (!read && static_cast<int>(GetMaxPacketSize()) - kHeaderSize < largest) {
    largest = static_cast<int>(GetMaxPacketSize()) - kHeaderSize;
  }
  const TransferMode transferMode = TransferModeOf(p.mode.data, p.mode.length);
  OptionReader options(p.options, p.optionsLength);
  Field name, value;
  while (options.Next(name, value)) {
    int64_t n = 0;
    const bool number = ParseOptionNumber(value, n) == 0;
    // Each option counts once; a value outside its range leaves it unacknowledged.
    if (name.EqualsIgnoreCase("blksize") && !acks.seen[TftpOptionAcks::kBlksize]) {
      if (!number || n < kMinBlockSize) continue;
      blockSize = static_cast<int>(n > largest ? largest : n);
      acks.Add(name, TftpOptionAcks::kBlksize, blockSize);
    } else if (name.EqualsIgnoreCase("rollover") && !acks.seen[TftpOptionAcks::kRollover]) {
      if (!number || n > 1) continue;
      rollover = static_cast<int>(n);
      acks.Add(name, TftpOptionAcks::kRollover, n);
    } else if (name.EqualsIgnoreCase("tsize") && read && transferMode == TransferMode::kOctet &&
               !acks.seen[TftpOptionAcks::kTsize]) {
      // A netascii transfer's size on the wire is not the file's: no tsize.
      acks.Add(name, TftpOptionAcks::kTsize, number ? n : 0);
    } else if (name.EqualsIgnoreCase("timeout") && !IgnoreClientTimeout && !acks.seen[TftpOptionAcks::kTimeout]) {
      if (!number || n < 1 || n > kLargestClientTimeout) continue;
      clientTimeout = static_cast<int>(n);
      acks.Add(name, TftpOptionAcks::kTimeout, n);
    }
  }
  if (const TftpServerConnection* existing = Find(address, port)) {
    ByteString line;
    line.Format("Ignore %s packet because the connection already be connected.", label);
    Log(existing->ConnectionId, line.CStr());
    return;
  }
  if (transferMode == TransferMode::kUnknown) {
    // "mail", or anything else: no transfer is set up.
    Trace(-1, label, false, data, length);
    SendError(address, port, 0, "Unknown transfer mode.");
    return;
  }
  int id = -1;
  for (int i = 0; i < kSlots; ++i) {
    const int slot = (cursor_ + i) % kSlots;
    if (slots_[slot] == nullptr) {
      id = slot;
      cursor_ = (slot + 1) % kSlots;
      break;
    }
  }
  Trace(id, label, false, data, length);
  if (id < 0) {
    // Every slot is taken: the request is refused, the transfers go on.
    SendError(address, port, 0, "Too many transfers at once.");
    return;
  }
  ByteString fileName, mode;
  fileName.Assign(p.fileName.data, p.fileName.length);
  mode.Assign(p.mode.data, p.mode.length);
  // Write requests are refused unless the host accepts them.
  int32_t accept = read ? 1 : 0;
  tftp_server_events::kConnectionRequest.Fire(*this, address, port, fileName.CStr(), mode.CStr(), read ? 0 : 1,
                                              accept);
  if (accept == 0) {
    SendError(address, port, 0, "server refuse the client");
    return;
  }
  TftpServerConnection* c = new (std::nothrow) TftpServerConnection;
  if (c == nullptr) return;
  c->ConnectionId = id;
  c->RemoteHost.Assign(address);
  c->RemotePort = port;
  c->FileName.CopyFrom(fileName);
  c->TransferMode.CopyFrom(mode);
  c->netascii = transferMode == TransferMode::kNetascii;
  c->Direction = read ? 1 : 0;
  c->BlockSize = blockSize;
  c->RollOverNumber = rollover;
  c->ClientTimeout = clientTimeout;
  // A name that would leave LocalDir, or no LocalDir at all, gives no path:
  // the request ends unless the host supplies one (or data).
  if (!LocalDir.IsEmpty() &&
      JoinConfinedPath(LocalDir.CStr(), fileName.CStr(), c->LocalFile, read ? ConfinedUse::kRead : ConfinedUse::kWrite) ==
          0) {
    // The check and the open are one step: a link swapped in under LocalDir
    // meanwhile leads nowhere out of it.
    c->confinedRoot.CopyFrom(LocalDir);
    c->confinedName.CopyFrom(fileName);
  }
  slots_[id] = c;
  ++count_;
  tftp_server_events::kConnected.Fire(*this, id, 0, "OK");
  Log(id, "[CONNECTED] OK");
  tftp_server_events::kStartTransfer.Fire(*this, id, c->Direction);
  if (slots_[id] != c) return;
  if (read) {
    StartRead(*c, acks);
  } else {
    StartWrite(*c, acks);
  }
}

int TftpServerEngine::SendOack(TftpServerConnection& c, const TftpOptionAcks& acks) {
  int n = PutUInt16(packet_, kMaxPacketSize, 0, kOack);
  for (int i = 0; i < acks.count; ++i) {
    ByteString value;
    value.Format("%lld", static_cast<long long>(acks.acks[i].value));
    n = PutOption(packet_, kMaxPacketSize, n, acks.acks[i].name, value.CStr());
  }
  if (n < 0) return -1;
  return SendTracked(c, packet_, n, "[OACK]");
}

void TftpServerEngine::StartWrite(TftpServerConnection& c, const TftpOptionAcks& acks) {
  static constexpr char kNoFile[] = "A valid local file must be provided for WRQ operations.";
  // The upload goes to a file beside the target, which replaces the target
  // only once every block arrived.
  if (c.LocalFile.IsEmpty() || c.target.Open(TargetName(c), TargetRoot(c)) != 0) {
    SendError(c.RemoteHost.CStr(), c.RemotePort, 1, kNoFile);
    CloseConnection(c.ConnectionId, 126, kNoFile);
    return;
  }
  if (acks.count > 0) {
    SendOack(c, acks);
    return;
  }
  char ack[4];
  BuildAck(ack, 0);
  SendTracked(c, ack, 4, "[ACK]<0>");
}

void TftpServerEngine::StartRead(TftpServerConnection& c, TftpOptionAcks& acks) {
  static constexpr char kNoFile[] = "A valid local file must be provided for RRQ operations.";
  if (!c.FileData.IsEmpty()) {
    c.fromData = true;
    c.totalSize = c.FileData.Length();
  } else {
    if (c.LocalFile.IsEmpty() || c.source.OpenForRead(TargetName(c), 0, TargetRoot(c)) != 0) {
      SendError(c.RemoteHost.CStr(), c.RemotePort, 1, kNoFile);
      CloseConnection(c.ConnectionId, 126, kNoFile);
      return;
    }
    c.totalSize = c.source.Size();
    for (int i = 0; i < acks.count; ++i) {
      if (acks.acks[i].kind == TftpOptionAcks::kTsize) acks.acks[i].value = c.totalSize;
    }
  }
  if (acks.count > 0) {
    SendOack(c, acks);  // the first block follows the client's ACK of block 0
    return;
  }
  SendNextData(c);
}

int TftpServerEngine::ReadSource(TftpServerConnection& c, char* buffer, int size, int& got) {
  if (!c.fromData) return c.source.ReadSome(buffer, size, got);
  const int64_t left = c.FileData.Length() - c.dataOffset;
  got = static_cast<int>(left < size ? left : size);
  if (got > 0) std::memcpy(buffer, c.FileData.CStr() + c.dataOffset, static_cast<std::size_t>(got));
  c.dataOffset += got;
  return 0;
}

int TftpServerEngine::WriteTarget(TftpServerConnection& c, const char* data, int length, bool last) {
  if (c.netascii) {
    length = c.decoder.Decode(data, length, packet_);
    if (last) length += c.decoder.Finish(packet_ + length);
    data = packet_;
  }
  return length > 0 ? c.target.File().Write(data, length) : 0;
}

void TftpServerEngine::SendNextData(TftpServerConnection& c) {
  char* block = packet_ + kHeaderSize;
  int n = 0;
  int rc = 0;
  if (c.netascii) {
    rc = c.encoder.Fill(block, c.BlockSize, n,
                        [&](char* buffer, int size, int& got) { return ReadSource(c, buffer, size, got); });
  } else {
    while (rc == 0 && n < c.BlockSize) {
      int got = 0;
      rc = ReadSource(c, block + n, c.BlockSize - n, got);
      if (got == 0) break;
      n += got;
    }
  }
  if (rc != 0) {
    ByteString text;
    text.Format("[%d] Failed to read file: %d", c.ConnectionId, rc);
    SendError(c.RemoteHost.CStr(), c.RemotePort, 0, text.CStr());
    CloseConnection(c.ConnectionId, 129, text.CStr());
    return;
  }
  ++c.blockIndex;
  const uint16_t wire = WireBlockNumber(c.blockIndex, c.RollOverNumber);
  PutUInt16(packet_, kHeaderSize, 0, kData);
  PutUInt16(packet_, kHeaderSize, 2, wire);
  ByteString label;
  label.Format("[DATA]<%d>", wire);
  SendTracked(c, packet_, kHeaderSize + n, label.CStr());
  c.started = true;
  c.lastShort = n < c.BlockSize;
  c.bytesDone += n;
  // The share of the local bytes sent (netascii makes more on the wire).
  const int64_t taken = c.netascii ? c.encoder.Consumed() : c.bytesDone;
  const int percent = c.totalSize > 0 ? static_cast<int>(taken * 100 / c.totalSize) : 100;
  int64_t done = c.bytesDone;
  packet_[kHeaderSize + n] = 0;
  tftp_server_events::kTransfer.Fire(*this, c.ConnectionId, 1, done, percent, {block, n});
}

void TftpServerEngine::HandleData(const Packet& p, const char* data, int length, const char* address, int port) {
  if (p.block < 0) return;
  TftpServerConnection* c = Find(address, port);
  if (c == nullptr) {
    ByteString line;
    line.Format("Ignore [DATA]<%d> packet because the connection does not exist.", p.block);
    Log(-1, line.CStr());
    SendError(address, port, 0, "the connection does not exist");
    return;
  }
  const int id = c->ConnectionId;
  ByteString label;
  label.Format("[DATA]<%d>", p.block);
  Trace(id, label.CStr(), false, data, length);
  if (c->Direction != 0) return;  // a read transfer takes no DATA
  const uint16_t current = WireBlockNumber(c->blockIndex, c->RollOverNumber);
  bool taken = p.block == WireBlockNumber(c->blockIndex + 1, c->RollOverNumber);
  // After 65535 a client that goes on from 0 or from 1 is followed.
  if (!taken && c->blockIndex > 0 && current == 65535 && (p.block == 0 || p.block == 1)) {
    c->RollOverNumber = p.block;
    taken = true;
  }
  if (!taken) {
    ByteString text;
    text.Format("[%d] Ignore duplicate block <%d> on the connection", id, p.block);
    FireError(124, text.CStr());
    // The client may have missed the ACK of the block it repeats.
    if (p.block == current && slots_[id] == c) {
      SendTo(c->RemoteHost.CStr(), c->RemotePort, c->lastPacket.CStr(), c->lastPacket.Length());
      label.Format("[ACK]<%d>", current);
      Trace(id, label.CStr(), true, c->lastPacket.CStr(), c->lastPacket.Length());
    }
    return;
  }
  ByteString failed;
  failed.Format("[%d] Failed to write file", id);
  const bool last = p.payloadLength < c->BlockSize;
  if (WriteTarget(*c, p.payload, p.payloadLength, last) != 0) {
    SendError(address, port, 0, failed.CStr());
    CloseConnection(id, 128, failed.CStr());
    return;
  }
  // The file takes its name before the client hears that all arrived.
  if (last && c->target.Commit() != 0) {
    SendError(address, port, 0, failed.CStr());
    CloseConnection(id, 128, failed.CStr());
    return;
  }
  ++c->blockIndex;
  c->bytesDone += p.payloadLength;
  char ack[4];
  BuildAck(ack, p.block);
  label.Format("[ACK]<%d>", p.block);
  if (SendTracked(*c, ack, 4, label.CStr()) != 0) {
    SendError(address, port, 0, failed.CStr());
    CloseConnection(id, 128, failed.CStr());
    return;
  }
  int64_t done = c->bytesDone;
  tftp_server_events::kTransfer.Fire(*this, id, 0, done, -1,
                                     {const_cast<char*>(p.payload), p.payloadLength});
  if (last && slots_[id] == c) CloseConnection(id, 0, "OK");
}

void TftpServerEngine::HandleAck(const Packet& p, const char* data, int length, const char* address, int port) {
  if (p.block < 0) return;
  TftpServerConnection* c = Find(address, port);
  if (c == nullptr) {
    // The sender is told, the transfers go on.
    Log(-1, "Ignore [ACK] packet because the connection does not exist.");
    SendError(address, port, kUnknownTransferId, StandardErrorText(kUnknownTransferId));
    return;
  }
  ByteString label;
  label.Format("[ACK]<%d>", p.block);
  Trace(c->ConnectionId, label.CStr(), false, data, length);
  if (c->Direction != 1) return;  // a write transfer takes no ACK
  const uint16_t current = WireBlockNumber(c->blockIndex, c->RollOverNumber);
  if (p.block == current) {
    if (c->started && c->lastShort) {
      CloseConnection(c->ConnectionId, 0, "OK");
    } else if (c->started || c->blockIndex == 0) {
      SendNextData(*c);
    }
    return;
  }
  // Any other ACK, the previous one repeated included, is ignored: answering
  // a repeated ACK with the block again would double every later block
  // (both copies get acknowledged). Only the timer sends a block again.
  ByteString line;
  line.Format("Ignore [ACK]<%d> packet: the current block is <%d>.", p.block, current);
  Log(c->ConnectionId, line.CStr());
}

void TftpServerEngine::HandleClientError(const Packet& p, const char* data, int length, const char* address,
                                         int port) {
  if (p.errorCode < 0) return;
  TftpServerConnection* c = Find(address, port);
  if (c == nullptr) {
    Log(-1, "Ignore [ERROR] packet because the connection does not exist.");
    return;
  }
  Trace(c->ConnectionId, "[ERROR]", false, data, length);
  ByteString message;
  if (length - kHeaderSize <= 1) {
    message.Assign(StandardErrorText(p.errorCode));
  } else {
    message.Assign(p.message.data, p.message.length);
  }
  CloseConnection(c->ConnectionId, p.errorCode != 0 ? p.errorCode : kClientAborted, message.CStr());
}

}  // namespace velquor
