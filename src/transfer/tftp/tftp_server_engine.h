// TftpServerEngine: the engine of the TFTPServer component. It serves read
// and write requests of up to 128 clients at once on its one listening UDP
// socket, telling transfers apart by the client's address and port, from
// and into LocalDir (or from bytes the host supplies), with the "blksize",
// "rollover", "timeout" and "tsize" options. Unanswered packets are sent
// again by the retransmission timer, which runs inside the wait steps.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/temp_file.h"
#include "net/datagram/udp_port.h"
#include "transfer/tftp/tftp_netascii.h"
#include "transfer/tftp/tftp_packet.h"
#include "velquor/transfer/tftpserver.h"

namespace velquor {

struct TftpOptionAcks;

namespace tftp_server_events {
using namespace event_arg;
inline constexpr Event<Int, Int, Text> kConnected{VELQUOR_EVENT(TFTPSERVER, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text, Text, Int, IntRef> kConnectionRequest{
    VELQUOR_EVENT(TFTPSERVER, CONNECTIONREQUEST, "ConnectionRequest")};
inline constexpr Event<Int, Int, Text> kDisconnected{VELQUOR_EVENT(TFTPSERVER, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Int> kEndTransfer{VELQUOR_EVENT(TFTPSERVER, ENDTRANSFER, "EndTransfer")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(TFTPSERVER, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Int, Text, Text> kLog{VELQUOR_EVENT(TFTPSERVER, LOG, "Log")};
inline constexpr Event<Int, Int> kStartTransfer{VELQUOR_EVENT(TFTPSERVER, STARTTRANSFER, "StartTransfer")};
inline constexpr Event<Int, Int, Int64Ref, Int, Bytes> kTransfer{VELQUOR_EVENT(TFTPSERVER, TRANSFER, "Transfer")};
inline constexpr EventInfo kAll[] = {kConnected.Info(),     kConnectionRequest.Info(), kDisconnected.Info(),
                                     kEndTransfer.Info(),   kError.Info(),             kLog.Info(),
                                     kStartTransfer.Info(), kTransfer.Info()};
}  // namespace tftp_server_events

// One transfer.
struct TftpServerConnection {
  int ConnectionId = -1;
  ByteString RemoteHost;
  int RemotePort = 0;
  ByteString LocalFile;
  // The requested name beneath LocalDir, as LocalFile was joined from them;
  // the file is opened beneath confinedRoot. Empty once the host set a
  // LocalFile of its own.
  ByteString confinedRoot, confinedName;
  ByteString FileName;
  ByteString TransferMode;
  bool netascii = false;   // files are converted to and from netascii
  int Direction = 1;  // 1 read request (the server sends), 0 write request
  int BlockSize = tftp::kDefaultBlockSize;
  int RollOverNumber = 0;
  int ClientTimeout = -1;  // seconds; -1 none
  ByteString FileData;     // bytes served instead of a file
  int64_t dataOffset = 0;
  int64_t totalSize = -1;
  int64_t bytesDone = 0;   // sent (read) or received (write), as on the wire
  uint64_t blockIndex = 0; // position of the last block sent or received (0 none)
  bool started = false;    // a DATA block went out (read) or the first ACK (write)
  bool lastShort = false;  // the last block sent was shorter than BlockSize
  bool fromData = false;   // the transfer serves FileData
  ByteString lastPacket;   // the last packet sent, for retransmission
  uint64_t nextResend = 0; // monotonic milliseconds; 0 not armed
  uint64_t giveUp = 0;
  FileHandle source;       // read requests
  ReplacementFile target;  // write requests
  tftp::NetasciiEncoder encoder;
  tftp::NetasciiDecoder decoder;
};

class TftpServerEngine : public CUDPPort {
 public:
  static constexpr int kSlots = 128;

  TftpServerEngine();
  ~TftpServerEngine() override;

  int Config(ConfigSetting* setting, const char*& result) override;
  // The retransmission timer, then the datagram level's wait step.
  int Wait(int millis, void* target) override;
  int FireError(int code, const char* text) override;
  int ReportDataIn(char* data, int length, const char* address, int port) override;

  // 0 when slot id holds a transfer, else 150 "Invalid ConnectionId.".
  int CheckConnectionId(int id);
  bool HoldsConnection(int id) const { return id >= 0 && id < kSlots && slots_[id] != nullptr; }
  TftpServerConnection* Connection(int id) { return HoldsConnection(id) ? slots_[id] : nullptr; }
  int SetConnLocalFile(int id, const char* path);
  int ConnCount() const { return count_; }

  // Handles one received datagram.
  void HandlePacket(const char* data, int length, const char* address, int port);
  // Visits the transfers whose resend time has come.
  void RunTimer();

  // ---- Settings -----------------------------------------------------------
  ByteString LocalDir;
  int32_t MaxRetransmits = 3;
  int32_t RetransmitTimeout = 5;  // seconds
  int32_t DefaultRollOverNumber = 0;
  bool IgnoreClientTimeout = false;

 private:
  TftpServerConnection* Find(const char* address, int port);
  void HandleRequest(const tftp::Packet& p, const char* data, int length, const char* address, int port);
  void HandleData(const tftp::Packet& p, const char* data, int length, const char* address, int port);
  void HandleAck(const tftp::Packet& p, const char* data, int length, const char* address, int port);
  void HandleClientError(const tftp::Packet& p, const char* data, int length, const char* address, int port);
  // Starts an accepted request's transfer once its events have run.
  void StartWrite(TftpServerConnection& c, const TftpOptionAcks& acks);
  void StartRead(TftpServerConnection& c, TftpOptionAcks& acks);
  int SendOack(TftpServerConnection& c, const TftpOptionAcks& acks);
  // Reads and sends the next block of a read transfer.
  void SendNextData(TftpServerConnection& c);
  // The next local bytes of a read transfer (file or FileData). 0 or the
  // file's code; got 0 at the end.
  int ReadSource(TftpServerConnection& c, char* buffer, int size, int& got);
  // Writes received data to the upload, converted from netascii when the
  // mode asks for it (packet_ holds the converted bytes); last: the
  // transfer's last block. 0 or the code.
  int WriteTarget(TftpServerConnection& c, const char* data, int length, bool last);
  // The timer's step for a transfer whose resend time came: the last packet
  // again, or the end with "Timeout." at the give-up time.
  void Resend(TftpServerConnection& c);
  // Sends a packet of the transfer, keeps it for retransmission and arms the
  // timers. 0 or the send's code.
  int SendTracked(TftpServerConnection& c, const char* packet, int length, const char* label);
  void Arm(TftpServerConnection& c);
  int SendTo(const char* address, int port, const char* packet, int length);
  void SendError(const char* address, int port, int code, const char* text);
  void CloseConnection(int id, int code, const char* text);
  void Log(int id, const char* message);
  void Trace(int id, const char* label, bool sent, const char* packet, int length);

  TftpServerConnection* slots_[kSlots] = {};
  int count_ = 0;
  int cursor_ = 0;
  ByteString aimedHost_;  // the address the UDP level was last aimed at
  char packet_[tftp::kMaxPacketSize + 1];  // a byte for the events' terminating zero
};

}  // namespace velquor
