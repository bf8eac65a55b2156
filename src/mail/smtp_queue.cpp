// The queue folder of the SMTP engine: a transaction written to a file
// instead of the server, and the replay of a folder of such files.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/file_paths.h"
#include "foundation/io/memory_stream.h"
#include "foundation/strings/packed_string_list.h"
#include "mail/smtp_client_engine.h"

namespace velquor {

namespace {

constexpr int kQueueError = 302;
constexpr int kBusy = 166;
constexpr char kQueuedSuffix[] = ".queued";
// The longest command line of a queue file (RFC 5321 allows 512 bytes
// with extensions' room beyond; a recipient's options can add more).
constexpr int kMaxLine = 65536;

// A queued file read back: lines up to CR LF, then raw blocks.
class QueuedMessageReader {
 public:
  int Open(const char* path) { return file_.OpenForRead(path, 0); }
  void Close() { file_.Close(); }
  // The next line without its CR LF; false at the end of the file, after a
  // line that does not end in CR LF, or past kMaxLine bytes.
  bool ReadLine(ByteString& line) {
    line.Clear();
    for (;;) {
      if (at_ == end_ && !Fill()) return false;
      char* start = buffer_ + at_;
      char* nl = static_cast<char*>(std::memchr(start, '\n', end_ - at_));
      int n = nl != nullptr ? static_cast<int>(nl - start) : end_ - at_;
      if (line.Length() + n > kMaxLine || line.AppendBytes(start, n) != 0) return false;
      at_ += n;
      if (nl != nullptr) {
        ++at_;
        if (line.Length() == 0 || line.Data()[line.Length() - 1] != '\r') return false;
        line.Resize(line.Length() - 1);
        return true;
      }
    }
  }
  // The file as QueueMessage writes it: a MAIL line, RCPT lines, DATA, and
  // data that ends with the terminating line. Reads the file to its end.
  bool IsQueueFile() {
    ByteString line;
    if (!ReadLine(line) || std::strncmp(line.CStr(), "MAIL FROM:", 10) != 0) return false;
    for (;;) {
      if (!ReadLine(line)) return false;
      if (std::strcmp(line.CStr(), "DATA") == 0) break;
      if (std::strncmp(line.CStr(), "RCPT TO:", 8) != 0) return false;
    }
    // The last five bytes, across the blocks they may straddle.
    char tail[5] = {};
    int kept = 0;
    for (;;) {
      const char* data = nullptr;
      int length = 0;
      ReadData(data, length);
      if (length <= 0) break;
      for (int i = length > 5 ? length - 5 : 0; i < length; ++i) {
        if (kept == 5) std::memmove(tail, tail + 1, --kept);
        tail[kept++] = data[i];
      }
    }
    return kept == 5 && std::memcmp(tail, "\r\n.\r\n", 5) == 0;
  }
  // The next block of raw bytes, at most limit of them; length 0 at the end
  // of the file.
  void ReadData(const char*& data, int& length, int64_t limit = INT32_MAX) {
    if (at_ == end_) Fill();
    data = buffer_ + at_;
    length = end_ - at_ < limit ? end_ - at_ : static_cast<int>(limit);
    at_ += length;
  }
  // The bytes not yet read; -1 when the file's size is unknown.
  int64_t Remaining() {
    const int64_t size = file_.Size();
    const int64_t position = file_.Seek(0, SEEK_CUR);
    return size < 0 || position < 0 ? -1 : size - position + (end_ - at_);
  }

 private:
  bool Fill() {
    int got = 0;
    at_ = end_ = 0;
    if (file_.ReadSome(buffer_, sizeof buffer_, got) != 0 || got <= 0) return false;
    end_ = got;
    return true;
  }
  FileHandle file_;
  char buffer_[65536];
  int at_ = 0;
  int end_ = 0;
};

// The data of a queue file goes out as the body of the one transaction the
// file holds, whatever the file holds after it: a line that starts with a
// lone dot gets a second one and an LF without its CR gets one, so that no
// line of it ends DATA early and nothing after such a line reaches the
// server as commands. Lines the queue already stuffed (".." first) go out
// unchanged.
class QueuedDataStuffer {
 public:
  // Replaces out with the block stuffed. 0 or 200.
  int Stuff(const char* data, int length, ByteString& out) {
    if (out.Resize(2 * length + 2) != 0) return kOutOfMemory;
    char* to = out.MutableData();
    for (int i = 0; i < length; ++i) {
      const char c = data[i];
      if (dotPending_) {
        dotPending_ = false;
        *to++ = '.';
        if (c != '.') *to++ = '.';
      } else if (lineStart_ && c == '.') {
        dotPending_ = true;
        lineStart_ = false;
        afterCr_ = false;
        continue;
      }
      if (c == '\n' && !afterCr_) *to++ = '\r';
      *to++ = c;
      lineStart_ = c == '\n';
      afterCr_ = c == '\r';
    }
    return out.Resize(static_cast<int>(to - out.MutableData()));
  }
  // What ends the data: a line end when the last line has none (a dot held
  // at its start goes first, stuffed), then the terminating line.
  const char* Ending() {
    if (dotPending_) {
      dotPending_ = false;
      return "..\r\n.\r\n";
    }
    return lineStart_ ? ".\r\n" : afterCr_ ? "\n.\r\n" : "\r\n.\r\n";
  }

 private:
  bool lineStart_ = true;
  bool dotPending_ = false;  // a dot began the line; the next byte decides
  bool afterCr_ = false;
};

bool IsQueuedFile(const char* name) {
  size_t n = std::strlen(name), k = sizeof kQueuedSuffix - 1;
  return n > k && std::strcmp(name + n - k, kQueuedSuffix) == 0;
}

int CompareNames(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

// path up to and including its last "." followed by extension.
int WithExtension(const char* path, const char* extension, ByteString& out) {
  const char* dot = std::strrchr(path, '.');
  int n = dot != nullptr ? static_cast<int>(dot - path) + 1 : static_cast<int>(std::strlen(path));
  int rc = out.Assign(path, n);
  if (rc == 0 && dot == nullptr) rc = out.AppendChar('.');
  return rc ? rc : out.AppendText(extension);
}

}  // namespace

int SmtpClientEngine::QueueMessage(const char* queueDir, ByteString& fileName) {
  ClearLastError();
  fileName.Clear();
  if (CurrentAction != 0) return SetError(kBusy, "Busy performing current action.");
  if (queueDir == nullptr) queueDir = "";
  FileOrUserStream out;
  int rc = 0;
  if (queueDir[0] == '*') {
    MemoryStream memory;
    out.SetUserStream(&memory, false);
    queueOut_ = &out;
    queueCommands_ = false;
    CurrentAction = 3;
    rc = SendMessage("MAIL");
    CurrentAction = 0;
    queueOut_ = nullptr;
    if (rc == 0) rc = fileName.Assign(memory.Data().Data(), memory.Data().Length());
    return rc;
  }
  // The name: the instance and the millisecond clock, then the first pair
  // of letters that gives a file no one has yet.
  const uint64_t us = NowMicroseconds();
  const uint32_t ms = static_cast<uint32_t>((us / 1000000u) % 1000000u * 1000u + (us % 1000000u) / 1000u);
  ByteString name;
  FileHandle file;
  int failure = EEXIST;
  bool created = false;
  for (int i = 0; i < 26 * 26 && !created && failure == EEXIST; ++i) {
    rc = name.Format("%ul_%ul%c%c%s", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), ms, 'a' + i / 26,
                     'a' + i % 26, kQueuedSuffix);
    if (rc == 0) rc = JoinConfinedPath(queueDir, name.CStr(), fileName);
    if (rc != 0) return rc == kFailed ? SetError(kQueueError, "Can't open queue file [Invalid folder].") : rc;
    errno = 0;
    created = file.CreatePrivate(fileName.CStr()) == 0;
    failure = errno;
  }
  if (!created) {
    fileName.Clear();
    ByteString text;
    text.Format("Can't open queue file [%s].", std::strerror(failure != 0 ? failure : EEXIST));
    return SetError(kQueueError, text.CStr());
  }
  out.SetFile(&file);
  queueOut_ = &out;
  queueCommands_ = true;
  CurrentAction = 3;
  rc = SendMessage("MAIL");
  CurrentAction = 0;
  queueOut_ = nullptr;
  file.Close();
  if (rc != 0) {
    // A partial transaction must not be replayed.
    std::remove(fileName.CStr());
    fileName.Clear();
  }
  return rc;
}

int SmtpClientEngine::ProcessQueue(const char* queueDir) {
  ClearLastError();
  if (CurrentAction != 0) return SetError(kBusy, "Busy performing current action.");
  ByteString folder;
  if (int rc = folder.Assign(queueDir != nullptr ? queueDir : "")) return rc;
  if (folder.Length() == 0 || folder.Data()[folder.Length() - 1] != '/') {
    if (int rc = folder.AppendChar('/')) return rc;
  }
  PackedStringList entries;
  bool opened = false;
  if (int rc = ListDirectory(folder.CStr(), entries, &opened)) return rc;
  if (!opened) return SetError(kQueueError, "Can't open queue folder");
  const int count = entries.Count();
  const char** names = new (std::nothrow) const char*[count > 0 ? count : 1];
  if (names == nullptr) return kOutOfMemory;
  int queued = 0;
  for (int i = 0; i < count; ++i) {
    if (IsQueuedFile(entries.GetItem(i))) names[queued++] = entries.GetItem(i);
  }
  std::qsort(names, queued, sizeof *names, CompareNames);

  int result = PerformAction(1);
  if (result != 0) {
    delete[] names;
    return result;
  }
  for (int i = 0; i < queued && result == 0; ++i) {
    ByteString path, note;
    result = JoinConfinedPath(folder.CStr(), names[i], path);
    if (result != 0) break;
    note.Format("Processing queued message file: %s", path.CStr());
    FirePITrail(kTrailNote, note.CStr());
    StartDeadline();
    interruptRequest = false;
    CurrentAction = 3;
    result = SendQueuedFile(path.CStr());
    CurrentAction = 0;
  }
  delete[] names;
  // The disconnect clears the last error; the run's failure keeps its text.
  ByteString text;
  text.CopyFrom(lastErrorText);
  int closed = PerformAction(2);
  if (result == 0) return closed;
  if (result == kInterrupted) return SetError(result, "Interrupted.");
  return SetError(result, text.CStr());
}

int SmtpClientEngine::SendQueuedFile(const char* path) {
  ByteString sending, finalName;
  if (int rc = WithExtension(path, "sending", sending)) return rc;
  int rc = 0;
  {
    // Another file in the folder is never replayed as commands.
    QueuedMessageReader* check = new (std::nothrow) QueuedMessageReader;
    if (check == nullptr) return kOutOfMemory;
    const bool queued = check->Open(path) == 0 && check->IsQueueFile();
    check->Close();
    delete check;
    if (!queued) {
      ByteString text;
      text.Format("Not a queue file of this mailer: %s.", path);
      rc = SetError(kQueueError, text.CStr());
      if (WithExtension(path, "failed", finalName) == 0) std::rename(path, finalName.CStr());
      FirePITrail(kTrailNote, "Error while sending queued file.");
      return rc;
    }
  }
  rc = SendReset();
  QueuedMessageReader* reader = nullptr;
  if (rc == 0 && std::rename(path, sending.CStr()) != 0) {
    ByteString text;
    text.Format("Can't open queue file [%s].", std::strerror(errno));
    rc = SetError(kQueueError, text.CStr());
    if (WithExtension(path, "failed", finalName) == 0) std::rename(path, finalName.CStr());
    FirePITrail(kTrailNote, "Error while sending queued file.");
    return rc;
  }
  if (rc == 0) {
    reader = new (std::nothrow) QueuedMessageReader;
    if (reader == nullptr) rc = kOutOfMemory;
  }
  if (rc == 0 && reader->Open(sending.CStr()) != 0) {
    rc = SetError(kQueueError, "Can't open queue file [cannot read].");
  }
  if (rc == 0) {
    ByteString line;
    bool sawData = false;
    while (rc == 0 && !sawData && reader->ReadLine(line)) {
      rc = SendSmtpCommand(line.CStr(), nullptr, false);
      sawData = std::strcmp(line.CStr(), "DATA") == 0;
    }
    if (rc == 0 && !sawData) rc = SetError(kQueueError, "Can't open queue file [no DATA line].");
  }
  if (rc == 0) {
    // The data runs to the end of the file but for its terminating line,
    // which the stuffer writes itself.
    int64_t left = reader->Remaining() - 3;
    if (left < 0) rc = SetError(kQueueError, "Can't open queue file [cannot read].");
    SendingData = 1;
    QueuedDataStuffer stuffer;
    ByteString stuffed;
    while (rc == 0 && left > 0) {
      const char* data = nullptr;
      int length = 0;
      reader->ReadData(data, length, left);
      if (length <= 0) break;
      left -= length;
      rc = stuffer.Stuff(data, length, stuffed);
      // The last block waits to leave with the terminating line, in one
      // write (a second small write would wait for the server's delayed
      // acknowledgement of the first).
      if (rc == 0 && left > 0) rc = Send(stuffed.Data(), stuffed.Length(), false, 0);
    }
    if (rc == 0 && left > 0) stuffed.Clear();  // the file ended early: every block went
    if (rc == 0) rc = stuffed.AppendText(stuffer.Ending());
    if (rc == 0) rc = Send(stuffed.Data(), stuffed.Length(), false, 0);
    SendingData = 0;
    awaitingReply = true;
    if (rc == 0) rc = SendSmtpCommand(nullptr, nullptr, false);
  }
  if (reader != nullptr) reader->Close();
  delete reader;
  if (rc == 0) {
    FirePITrail(kTrailNote, "Queued message succesfully sent.");
    if (KeepQueue) {
      if (WithExtension(path, "sent", finalName) == 0) std::rename(sending.CStr(), finalName.CStr());
      FirePITrail(kTrailNote, "Queue file extension changed to .sent");
    } else {
      std::remove(sending.CStr());
      FirePITrail(kTrailNote, "Queue file deleted.");
    }
    return 0;
  }
  if (WithExtension(path, "failed", finalName) == 0) {
    std::rename(FileHandle::Exists(sending.CStr()) ? sending.CStr() : path, finalName.CStr());
  }
  FirePITrail(kTrailNote, "Error while sending queued file.");
  return rc;
}

}  // namespace velquor
