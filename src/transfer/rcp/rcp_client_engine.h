// RcpClientEngine: copies one file to or from a remote host with the rcp
// protocol, run as the remote command "rcp -f NAME" (the server sends) or
// "rcp -t NAME" (the server receives) over the command connection of
// RemoteExecEngine. The remote name is quoted for the remote shell.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "transfer/rcp/remote_exec_engine.h"

namespace velquor::rcp {

enum RcpAction : int {
  kActionInterrupt = 0,
  kActionDownload = 1,
  kActionUpload = 2,
};

inline constexpr int kBadRemoteName = 304;
inline constexpr int kBusy = 305;
inline constexpr int kNoLocalFile = 306;
inline constexpr int kNoRemoteFile = 307;
inline constexpr int kShortData = 308;
inline constexpr int kOpenLocal = 309;
inline constexpr int kServerReply = 311;
// The reply buffer takes a piece of standard output up to this size.
inline constexpr int kMaxReplyPiece = 99;
inline constexpr uint32_t kDownloadQueueSize = 65536;

class RcpClientEngine : public RemoteExecEngine {
 public:
  // 0 interrupt, 1 download, 2 upload. 0 or a code.
  int PerformAction(int action);
  // User, and with rsh the remote user (Password) too. 0 or 200.
  int SetUser(const char* name);
  // The component's reset: the fields below, the base's reset, Timeout 60.
  // 0, or 1 when the base's reset failed.
  int ResetComponent() override;
  // During a copy (from one of its events): the copy ends at its next wait
  // step with 301, busy until it has returned. Otherwise the command
  // connection closes.
  int Interrupt() override { return PerformAction(kActionInterrupt); }

  int OnStdoutData(char* data, int length, bool eol) override;
  int OnStderrData(char* data, int length, bool eol) override;
  int OnUploadProgress(int64_t bytesSent, int32_t code) override;
  virtual int FireProgress(int) { return 0; }

  // "rcp -f " or "rcp -t " and the remote name quoted for the shell. 0, or
  // 304 for a name that holds a line break (a NUL cannot reach here).
  int BuildCommand(const char* verb, ByteString& out);

  // What the server says, parsed as it arrives. The size of the file a
  // source announces in its header line "C<mode> <size> <name>" (the reply
  // without its line end), or -1 for a reply that is no such header or a
  // size that is no number.
  static int64_t AnnouncedFileSize(const ByteString& header);
  // The next answer of an upload's sink as the reply: a zero byte, or the
  // text line after 1 or 2 (with that byte, without its line end). False
  // while none is complete.
  bool TakeResponse();

  uint8_t CurrentAction = 0;
  uint8_t Protocol = 0;
  char FileMode[5] = "0600";
  int64_t Remaining = 0;
  ByteString RemoteFile;
  ByteString ErrorOutput;
  int64_t FileSize = 0;
  // A failed write of the running download (0 none).
  int32_t downloadWriteError = 0;
  // What the sink of an upload sent and no wait has taken yet.
  ByteString pendingResponse;

 private:
  int Download();
  int Upload();
  // 311 with the reply from offset on, or, when the reply is empty and
  // useErrorOutput, the error output; a status byte 1 or 2 before the
  // text is left out.
  int ServerRefused(int offset, bool useErrorOutput);
  // Waits until TakeResponse has one. 0 or the wait's code.
  int AwaitResponse();
};

}  // namespace velquor::rcp
