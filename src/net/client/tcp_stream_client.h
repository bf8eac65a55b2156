// TcpStreamClient: the generic byte-stream client. It connects, sends
// bytes, lines or a file, reads a line and starts TLS; each operation
// blocks when Timeout is above 0 and is event-driven when Timeout is 0
// (decided at the time of the call). Received data, plain or decrypted,
// goes to DataIn, in records of RecordLength when that is above 0, and to
// the line GetLine reads. The command client's pause after reply is the
// SingleLineMode: off, every block is delivered as it comes (a message the
// peer writes in pieces arrives whole); on, delivery pauses after each line
// until the next GetLine. The component engines and the stream transports
// of other protocols (Kerberos over TCP) derive from it.
#pragma once

#include <cstdint>

#include "net/client/protocol_client.h"

namespace velquor {

class TcpStreamClient : public ProtocolClient {
 public:
  // ProtocolClient::Reset, then Timeout 60 (in the caller's unit), no
  // delimiter or CR/LF line mode in the TLS line buffer, SingleLineMode
  // off (delivery never paused after a block), no file sent. 1, or 0 when
  // the reset failed.
  int Reset();

  // Connects (Timeout 0 and ConnectionTimeout 0: starts the connect, and
  // the Connected event reports it; otherwise waits until it is usable and
  // switches delivery on) or disconnects (Timeout 0, or a connect that
  // failed: closes; otherwise waits until the connection is gone). 0 or a
  // code.
  int SetConnected(bool connect) override;
  int ConnectTo(const char* host, int32_t port);
  int Connect() override { return ConnectTo(RemoteHost.CStr(), RemotePort); }
  int Disconnect() override;

  // Timeout 0: one send, 35 when the socket took only part (the bytes sent
  // tell how much; ReadyToSend follows). Otherwise sends all, then
  // switches delivery on unless SingleLineMode is on.
  int SendBytes(const char* data, int length);
  // text + CR LF; in SingleLineMode delivery pauses first, so that the
  // answer waits for GetLine.
  int SendLine(const char* text);
  // Sends the file in 16384-byte pieces (blocking only). 0; 3 "You must
  // provide the name of a file to send."; 702 "This operation cannot be
  // performed in a non-blocking manner."; 3 "Cannot open file for
  // reading."; 8 "Error opening file for reading."; 1, 5, 6, 9, 10 "Error
  // reading file."; a send's code.
  int SendFile(const char* fileName);
  // The next line (without its CR LF), blocking; SingleLineMode stays on
  // afterwards. 0; 301 "GetLine requires a positive Timeout value.",
  // "Disconnected." or a wait's text.
  int GetLine(const char*& line);
  int SetSingleLineMode(bool on);
  bool GetSingleLineMode() const { return pauseAfterReply; }
  // Timeout 0: starts TLS (Connected reports the handshake); otherwise
  // waits for it.
  int StartSsl();
  // Bytes of the last send: the file's counter after SendFile.
  int64_t BytesSent() const;

  // ---- Received data ---------------------------------------------------------
  int ReportDataIn(char* data, int length, bool eol) override;
  int OnRecordReceived(char* data, int length, bool eol) override { return DeliverDataIn(data, length, eol); }
  // The component's DataIn: nothing here.
  int FireDataIn(char*, int, bool) override { return 0; }
  // Appends to the line GetLine reads (bounded to 20 lines' room), then
  // FireDataIn, whose result is returned.
  virtual int DeliverDataIn(char* data, int length, bool eol);
  // SendFile's progress in percent; nothing here.
  virtual int OnFileProgress(int) { return 0; }

  bool sendingFile = false;
  int64_t fileBytesSent = 0;
};

}  // namespace velquor
