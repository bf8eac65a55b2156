// The two diagnostic outputs of the socket level: the connection recording (an
// expect-style script that plays the peer's side of a connection) and the
// debug log file (log lines and packet dumps). Both carry the traffic in the
// clear and are for debugging only; neither is on unless configured.
#include <ctime>

#include "net/socket_component_base.h"

namespace velquor {
namespace {

// A block is written raw (octal escapes for its line ends) when it holds a CR
// not followed by LF or an LF not preceded by CR.
bool IsRawBlock(const char* data, int length) {
  for (int i = 0; i < length; ++i) {
    if (data[i] == '\r' && (i + 1 == length || data[i + 1] != '\n')) return true;
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) return true;
  }
  return false;
}

}  // namespace

int SocketComponentBase::EscapeForScript(const char* data, int length, bool raw, ByteString& out) {
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    int rc;
    if (c >= 32 && c <= 122) {
      if (c == '"' || c == '$' || c == '[' || c == '\\' || c == ']') {
        rc = out.AppendChar('\\');
        if (rc != 0) return rc;
      }
      rc = out.AppendChar(static_cast<char>(c));
    } else if (!raw && (c == '\r' || c == '\n')) {
      rc = out.AppendChar(static_cast<char>(c));
    } else {
      rc = out.AppendFormat("\\%03o", c);
    }
    if (rc != 0) return rc;
  }
  return 0;
}

int SocketComponentBase::StartRecording() {
  recordedText.Clear();
  recordingFile.Close();
  if (RecordToFile.IsEmpty()) return -1;
  return recordingFile.OpenForWrite(RecordToFile.Data(), 0, true);
}

void SocketComponentBase::StopRecording() { recordingFile.Close(); }

bool SocketComponentBase::RecordsTraffic() const {
  return recordingFile.IsOpen() || RecordToString || (debugFileEnabled != 0 && !LogDebugFile.IsEmpty());
}

int SocketComponentBase::RecordTraffic(int direction, const char* data, int length) {
  const bool debugLog = debugFileEnabled != 0 && !LogDebugFile.IsEmpty();
  if (data == nullptr || length < 1) return 0;
  if (!RecordsTraffic()) return 0;
  int rc = 0;
  if (debugLog && (LogDebugOption & 1) != 0) rc = WriteDebugLogEntry(direction == 0 ? "SEND" : "RECEIVE", data, length);
  if (!recordingFile.IsOpen() && !RecordToString) return rc;
  const bool raw = IsRawBlock(data, length);
  ByteString entry;
  int r = entry.AppendText("\r\n");
  if (r == 0) {
    r = entry.AppendText(direction == 0 ? "expect -exact " : (raw ? "send -binary " : "send -nonewline "));
  }
  if (r == 0) r = entry.AppendChar('"');
  if (r == 0) r = EscapeForScript(data, length, raw, entry);
  if (r == 0) r = entry.AppendText("\"\r\n");
  if (r != 0) return r;
  if (recordingFile.IsOpen()) {
    r = recordingFile.Write(entry.Data(), entry.Length());
    if (r != 0) rc = r;
  }
  if (RecordToString) {
    r = recordedText.AppendString(entry);
    if (r != 0) rc = r;
  }
  return rc;
}

void SocketComponentBase::AppendDebugLogPrefix(ByteString& out) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  out.AppendFormat("[%u][%04d/%02d/%02d %02d:%02d:%02d] ", instanceNumber, local.tm_year + 1900, local.tm_mon + 1,
                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

int SocketComponentBase::WriteDebugLog(const ByteString& entry) {
  if (LogDebugFile.IsEmpty()) return 0;
  FileHandle file;
  int rc = file.OpenForAppend(LogDebugFile.Data());
  if (rc != 0) return rc;
  return file.Write(entry.Data(), entry.Length());
}

int SocketComponentBase::WriteDebugLogEntry(const char* label, const char* data, int length) {
  if (LogDebugFile.IsEmpty()) return 0;
  ByteString entry;
  AppendDebugLogPrefix(entry);
  int rc = entry.AppendFormat("------%s------(%d bytes)\r\n", label != nullptr ? label : "", length);
  if (rc == 0 && data != nullptr && length > 0) rc = entry.AppendHexDump(data, length, "    ");
  if (rc == 0) rc = entry.AppendText("\r\n");
  if (rc != 0) return rc;
  return WriteDebugLog(entry);
}

int SocketComponentBase::WriteDebugLogLine(const char* text) {
  if (LogDebugFile.IsEmpty()) return 0;
  ByteString entry;
  AppendDebugLogPrefix(entry);
  int rc = entry.AppendText(text);
  if (rc == 0) rc = entry.AppendText("\r\n");
  if (rc != 0) return rc;
  return WriteDebugLog(entry);
}

}  // namespace velquor
