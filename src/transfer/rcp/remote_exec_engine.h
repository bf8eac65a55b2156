// RemoteExecEngine: the client side of the BSD remote-command protocols,
// rexec (port 512) and rsh (port 514). It connects from a reserved local
// port (rshd trusts only those), can listen for the server's separate
// error-output connection, sends the start-up message (error-output port,
// the two user fields and the command, each ended by a zero byte), strips
// the server's status byte, and hands every piece of standard output and
// error output to the subclass. RemoteStderrChannel is the error-output
// connection that the server opens back to us.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "net/client/listening_data_socket.h"
#include "net/client/upload_protocol_client.h"

namespace velquor::rcp {

inline constexpr int kBusyCommand = 104;
inline constexpr const char* kBusyCommandText = "Busy executing current command.";
inline constexpr int kAddressInUse = 48;
// The error-output listener searches these ports; the command connection
// walks from a start in 525..974 up to the last one.
inline constexpr int kFirstStderrPort = 512;
inline constexpr int kLastReservedPort = 999;

class RemoteExecEngine;

class RemoteStderrChannel : public ListeningDataSocket {
 public:
  int Reset();
  int HostWait(int64_t& millis) override;
  int HostWatchSocket(int socket, uint64_t mask, void*& handle) override;
  int HostUnwatchSocket(void* handle) override;
  // Error output to the owner; the close of the connection as one zero byte.
  int FireDataIn(char* data, int length, bool eol) override;
  int FireDisconnected(int code, const char* text) override;

  RemoteExecEngine* Owner = nullptr;
};

class RemoteExecEngine : public UploadProtocolClient {
 public:
  RemoteExecEngine();
  ~RemoteExecEngine() override;

  // The command client's reset, then the fields below. 1, or 0 when a step
  // failed.
  int Reset();
  // Runs command, or with an empty one stops the running command. 0 or a
  // code.
  int SetCommand(const char* command);
  // Connects the command connection from localPort, or (0) from the
  // reserved ports above a start taken from the clock. 0 or a code (48 when
  // every port was taken).
  int ConnectFromReservedPort(int32_t localPort);

  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  int Config(ConfigSetting* setting, const char*& result) override;
  // One wait step of the error-output connection, then of the command
  // connection, whose result is returned.
  int Wait(int millis, void* target) override;
  int Interrupt() override { return SetCommand(""); }

  // Received data of the command connection: the status byte, accumulation
  // into StdoutText, then OnStdoutData.
  int FireDataIn(char* data, int length, bool eol) override;
  int OnStderrPiece(char* data, int length, bool eol);
  virtual int OnStdoutData(char* data, int length, bool eol) = 0;
  virtual int OnStderrData(char* data, int length, bool eol) = 0;

  bool StatusSeen = false;
  bool EnableStderr = true;
  ByteString User;
  ByteString Password;
  ByteString Command;
  ByteString ServerErrorText;
  int32_t StderrPort = 0;
  RemoteStderrChannel StderrChannel;
  ByteString StdoutText;
  ByteString StderrText;
  int32_t MaxStdout = -1;
  int32_t MaxStderr = -1;
  // Off while the subclass takes the output elsewhere (a file's data), so
  // that it is not held in StdoutText as well.
  bool accumulateStdout = true;

 private:
  // Appends a piece (and the delimiter after a line) while the limit lets.
  int Accumulate(ByteString& text, int32_t limit, const char* data, int length, bool eol, const char* delimiter,
                 int delimiterLength, const char* failText);
  int OpenStderrListener();
  int ConnectCommand();
  int SendStartup();
  // Closes both connections and the listener (the error text survives).
  void CloseAll();
};

}  // namespace velquor::rcp
