// TftpClientEngine: the engine of the TFTPClient component. One GET (read
// request) or PUT (write request) per PerformAction call, run to its end
// inside the call over the datagram level's socket, with the "blksize",
// "rollover" and "timeout" options, retransmission of unanswered packets and
// the server's transfer port locked by its first reply.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/temp_file.h"
#include "net/datagram/udp_port.h"
#include "transfer/tftp/tftp_netascii.h"
#include "transfer/tftp/tftp_packet.h"
#include "velquor/transfer/tftpclient.h"

namespace velquor {

namespace tftp_client_events {
using namespace event_arg;
inline constexpr Event<Int> kEndTransfer{VELQUOR_EVENT(TFTPCLIENT, ENDTRANSFER, "EndTransfer")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(TFTPCLIENT, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int> kStartTransfer{VELQUOR_EVENT(TFTPCLIENT, STARTTRANSFER, "StartTransfer")};
inline constexpr Event<Int, Int64Ref, Int, Bytes> kTransfer{VELQUOR_EVENT(TFTPCLIENT, TRANSFER, "Transfer")};
inline constexpr EventInfo kAll[] = {kEndTransfer.Info(), kError.Info(), kStartTransfer.Info(), kTransfer.Info()};
}  // namespace tftp_client_events

class TftpClientEngine : public CUDPPort {
 public:
  enum Action : int { kInterrupt = 0, kGet = 1, kPut = 2 };

  TftpClientEngine();
  ~TftpClientEngine() override;

  // Closes the socket of a running transfer, whose wait then ends with 109.
  int Interrupt() override;
  int Config(ConfigSetting* setting, const char*& result) override;
  int FireError(int code, const char* text) override;
  // The datagram handler (see the .cpp).
  int ReportDataIn(char* data, int length, const char* address, int port) override;

  // 0 interrupt, 1 GET, 2 PUT. The action's code.
  int PerformAction(int action);
  bool IsBusy() const { return busy_ != 0; }
  // The datagram level's reset, then the client defaults; LocalFile and
  // RemoteFile keep their values. 1, or 0 when the receive buffer cannot be
  // allocated.
  int Reset();

  int SetTftpPort(int32_t port);

  // ---- Settings -----------------------------------------------------------
  int32_t TFTPPort = 69;
  ByteString LocalFile;
  ByteString RemoteFile;
  int32_t MaxRetransmits = 3;
  int32_t RetransmitTimeout = 5;  // seconds
  int32_t TransferMode = 0;       // 1 netascii, else octet
  int32_t BlockSize = tftp::kDefaultBlockSize;
  int32_t RollOverNumber = 0;
  bool SendRolloverOption = false;
  int32_t TimeoutOption = 0;

 private:
  int RunGet();
  int RunPut();
  int SendRequest(int opcode);
  int SendAck(int block, bool wait);
  // Sends the packet; waiting, retransmits until a reply is accepted.
  int SendAndWait(const char* packet, int length, bool wait);
  // The accepted reply is ERROR: sets "Server error: [code] message." 124.
  int ServerError();
  // Takes the "blksize" of an accepted OACK. 0 or 131.
  int ApplyOack();
  int64_t FireTransfer(int direction, int64_t bytes, int percent, char* data, int length);
  bool Netascii() const { return TransferMode == 1; }
  // A GET's data to LocalFile (converted from netascii in that mode); last:
  // the transfer's last block. 0 or 128.
  int WriteDownload(const char* data, int length, bool last);
  // The next block of a PUT into sendBuffer_ after the header: up to
  // blockSize_ bytes of LocalFile (converted to netascii in that mode),
  // fewer only at the end. 0 or the file's code.
  int ReadUploadBlock(int& length);

  int busy_ = 0;
  int serverPort_ = 0;      // the server's transfer port; 0 until its first reply
  ByteString serverAddress_;
  bool waiting_ = false;    // a reply is awaited (the datagram handler takes packets)
  bool accepted_ = false;
  int expectedBlock_ = 0;
  int receivedLength_ = 0;
  int receivedOpcode_ = 0;
  int blockSize_ = tftp::kDefaultBlockSize;  // of the running transfer
  ReplacementFile download_;
  FileHandle upload_;
  tftp::NetasciiEncoder encoder_;
  tftp::NetasciiDecoder decoder_;
  // One packet out, one in (with a byte for a terminating zero), and the
  // local form of a netascii block received.
  char sendBuffer_[tftp::kMaxPacketSize];
  char receiveBuffer_[tftp::kMaxPacketSize + 1];
  char convertBuffer_[tftp::kMaxPacketSize + 1];
};

}  // namespace velquor
