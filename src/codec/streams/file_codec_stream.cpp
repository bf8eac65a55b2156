/*
 * Reads and writes codec data in files through one buffer, optionally as a series of numbered
 * parts that share the caller's part counter. Opening builds the current name, then opens it for
 * reading or creates it; when overwriting, the bytes go to a replacement file that takes the
 * target's name only when the part is finished. NextPart finishes the current file and moves to
 * the next number, and ReadLine calls it by itself at the end of a part. Write failures stay in
 * error_ while writing goes on, so the result of Flush or Close matters.
 */
#include "codec/streams/file_codec_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/core/memory.h"
#include "platform/platform_paths.h"

namespace velquor {

namespace {

constexpr int kMaxNameLength = 1023;
constexpr int64_t kMinBuffer = 1024;
constexpr int64_t kMaxBuffer = 524288;

const char* PartExtension(uint16_t format) {
  if (format == 0) return ".UUE";
  if (format == 1 || format == 14) return ".B64";
  return ".Q_P";
}

// A failed fstat counts as size 0, so it adds nothing to the total.
int64_t DescriptorSize(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

FileCodecStream::FileCodecStream(int32_t* partCounter, int overwrite, uint16_t format, CodecProgressCallback callback,
                                 void* context, uint16_t progressStep)
    : CodecStream(callback, context, progressStep), partCounter_(partCounter), format_(format) {
  overwrite_ = overwrite;
}

FileCodecStream::~FileCodecStream() { Close(); }

// Builds currentName_ for one part. Prefix "out", three digits, format 0 and number 7 give
// "out007.UUE"; a number wider than the run is not cut, so 1234 gives "out1234.UUE". Without a run
// of '?' the name is the prefix alone.
int FileCodecStream::FormatName(int32_t number) {
  if (currentName_.CopyFrom(prefix_) != 0) return 200;
  if (digits_ == 0) return 0;
  // The number fills the run of '?': zero-padded for runs of up to nine,
  // blank-padded for longer ones.
  char digits[16];
  const int len = std::snprintf(digits, sizeof digits, "%d", number);
  if (len < digits_ && currentName_.AppendRepeated(digits_ - len, digits_ < 10 ? '0' : ' ') != 0) return 200;
  if (currentName_.AppendText(digits) != 0 || currentName_.AppendText(PartExtension(format_)) != 0) return 200;
  return 0;
}

int FileCodecStream::OpenCurrent(int flags, int mode) {
  if (root_.IsEmpty()) return open(currentName_.CStr(), flags | O_CLOEXEC, mode);
  int fd = -1;
  const int rc = platform::OpenBeneath(root_.CStr(), currentName_.CStr(), flags, mode, fd);
  // The platform call returns its error code; copying it to errno lets CreateCurrent test for
  // EEXIST on both routes.
  if (rc != 0) errno = rc;
  return fd;
}

int FileCodecStream::CreateCurrent() {
  if (overwrite_ == 0) {
    // Exclusive creation: an existing file, or a link planted under the
    // name, is never written.
    descriptor_ = OpenCurrent(O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (descriptor_ >= 0) return 0;
    return errno == EEXIST ? kCodecFileExists : kCodecCannotCreate;
  }
  // Replacement: a new file beside the target, renamed over it at the end.
  struct stat st;
  if (root_.IsEmpty() && lstat(currentName_.CStr(), &st) == 0 && S_ISDIR(st.st_mode)) return kCodecCannotCreate;
  const int rc = replacement_.Open(currentName_.CStr(), root_.IsEmpty() ? nullptr : root_.CStr());
  if (rc == 200) return 200;
  if (rc != 0) return kCodecCannotCreate;
  // This descriptor is borrowed: replacement_ still owns it, so descriptor_ must be set to -1, not
  // closed, once the replacement is committed or abandoned.
  descriptor_ = replacement_.File().Descriptor();
  return 0;
}

void FileCodecStream::FinishWrite() {
  // Buffered bytes have to reach the descriptor before Commit puts the new file in place.
  if (descriptor_ >= 0 && fill_ > 0) WriteBuffer();
  if (replacement_.IsOpen()) {
    descriptor_ = -1;  // the replacement's own
    if (replacement_.Commit(0600) != 0) Record(kCodecWriteFailed);
  }
}

int FileCodecStream::AllocateBuffer(int64_t wanted) {
  // A wanted size of 100 gives 1024 bytes and one of 10000000 gives 524288. When memory is short,
  // the size is halved and tried again down to 2048.
  int64_t size = wanted < kMinBuffer ? kMinBuffer : (wanted > kMaxBuffer ? kMaxBuffer : wanted);
  for (;;) {
    buffer_ = static_cast<unsigned char*>(AllocateBlock(static_cast<std::size_t>(size)));
    if (buffer_ != nullptr) {
      bufferSize_ = static_cast<int32_t>(size);
      return 0;
    }
    size /= 2;
    if (size < 2048) return 200;
  }
}

void FileCodecStream::ReleaseBuffer() {
  // FreeBlock needs the allocated size, so bufferSize_ is cleared only afterwards.
  if (buffer_ != nullptr) FreeBlock(buffer_, static_cast<std::size_t>(bufferSize_));
  buffer_ = nullptr;
  bufferSize_ = fill_ = consumed_ = 0;
}

int FileCodecStream::OpenBeneath(const char* root, const char* name, int openFlags, int binary,
                                 int64_t expectedSize) {
  return OpenNamed(root != nullptr && root[0] != '\0' ? root : nullptr, name, openFlags, binary, expectedSize);
}

int FileCodecStream::Open(const char* name, int openFlags, int binary, int64_t expectedSize) {
  return OpenNamed(nullptr, name, openFlags, binary, expectedSize);
}

int FileCodecStream::OpenNamed(const char* root, const char* name, int openFlags, int binary, int64_t expectedSize) {
  if (name == nullptr) name = "";
  if (std::strlen(name) > kMaxNameLength) return kCodecNameTooLong;
  // The previous file is finished first, because Close still depends on the old writeMode_ and
  // buffer.
  Close();
  if (root_.Assign(root) != 0) return 200;
  SetBinary(binary);
  // Numbering: the text before the first run of '?', the run's length, and
  // the format's extension in place of whatever followed the run.
  const char* mark = partCounter_ != nullptr ? std::strchr(name, '?') : nullptr;
  if (mark != nullptr) {
    digits_ = static_cast<int32_t>(std::strspn(mark, "?"));
    if (prefix_.Assign(name, static_cast<int>(mark - name)) != 0) return 200;
  } else {
    digits_ = 0;
    if (prefix_.Assign(name) != 0) return 200;
  }
  const int32_t first = partCounter_ != nullptr ? *partCounter_ : 0;
  if (FormatName(first) != 0) return 200;
  // O_RDONLY is 0 on Linux and cannot be tested as a bit, so reading is recognised by the absence
  // of the create and write flags.
  writeMode_ = (openFlags & (O_CREAT | O_WRONLY | O_RDWR)) != 0;
  totalSize_ = position_ = 0;
  if (writeMode_) {
    int rc = CreateCurrent();
    if (rc == 0) rc = AllocateBuffer(expectedSize);
    if (rc != 0 && replacement_.IsOpen()) {
      replacement_.Abandon();  // the target stays as it was
      descriptor_ = -1;
    }
    return rc;
  }
  descriptor_ = OpenCurrent(openFlags, 0);
  if (descriptor_ < 0) return kCodecCannotOpenRead;
  const int64_t firstSize = DescriptorSize(descriptor_);
  totalSize_ = firstSize;
  // The total covers every following part; then back to the first one.
  if (digits_ > 0) {
    while (NextPart() == 0) totalSize_ += DescriptorSize(descriptor_);
    *partCounter_ = first;
    // The search stopped at a number that could not be opened and left descriptor_ at -1, so the
    // first name is built again and reopened. Parts of 100, 100 and 40 bytes give a totalSize_ of
    // 240.
    if (FormatName(first) != 0) return 200;
    descriptor_ = OpenCurrent(O_RDONLY, 0);
    if (descriptor_ < 0) return kCodecCannotOpenRead;
  }
  return AllocateBuffer(firstSize);
}

// Writes the whole buffer, resuming after short writes. The buffer counts as empty afterwards even
// on failure, so the writers have room again and the recorded error alone tells of the loss.
void FileCodecStream::WriteBuffer() {
  int done = 0;
  while (done < fill_) {
    const ssize_t n = write(descriptor_, buffer_ + done, static_cast<std::size_t>(fill_ - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Record(kCodecWriteFailed);
      break;
    }
    done += static_cast<int>(n);
  }
  fill_ = 0;
}

int FileCodecStream::NextPart() {
  if (writeMode_) {
    // The finished part is written out, and committed if it is a replacement, before the counter
    // and name move on. When writing, position_ restarts with each part; when reading, it runs on
    // across all of them.
    FinishWrite();
    position_ = 0;
  }
  fill_ = consumed_ = 0;
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (digits_ == 0 || partCounter_ == nullptr) return kCodecNoMoreParts;
  ++*partCounter_;
  if (FormatName(*partCounter_) != 0) return 200;
  if (writeMode_) {
    const int rc = CreateCurrent();
    if (rc != 0) return rc;
  } else {
    descriptor_ = OpenCurrent(O_RDONLY, 0);
    // A part that cannot be opened is the normal end of a series, so nothing is recorded.
    if (descriptor_ < 0) return kCodecNoMoreParts;
  }
  // A write failure recorded while the previous part was finished comes back here, even though the
  // new part is open.
  return error_;
}

int FileCodecStream::Refill() {
  fill_ = consumed_ = 0;
  if (descriptor_ < 0 || buffer_ == nullptr) return 0;
  for (;;) {
    const ssize_t n = read(descriptor_, buffer_, static_cast<std::size_t>(bufferSize_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    fill_ = static_cast<int32_t>(n);
    return fill_;
  }
}

int FileCodecStream::ReadLine(char* buffer, int count) {
  int n = 0;
  bool lineEnd = false;
  while (n < count && !lineEnd) {
    if (consumed_ >= fill_) {
      // position_ moves only after the loop, so the bytes already taken in this call are added by
      // hand.
      if (descriptor_ < 0 || position_ + n >= totalSize_) break;
      const int got = Refill();
      if (got < 0) {
        Record(kCodecReadFailed);
        break;
      }
      if (got == 0) {
        // The end of this part: go on with the next one, if any.
        if (NextPart() == kCodecNoMoreParts) break;
        // n is kept, so a line may begin in one part and end in the next.
        continue;
      }
    }
    const int avail = fill_ - consumed_;
    const int room = count - n < avail ? count - n : avail;
    const int take = codec_stream_detail::LineLength(reinterpret_cast<const char*>(buffer_ + consumed_), room, false);
    std::memcpy(buffer + n, buffer_ + consumed_, static_cast<std::size_t>(take));
    consumed_ += take;
    n += take;
    lineEnd = buffer[n - 1] == '\n';
  }
  if (count >= 0) buffer[n] = '\0';
  // Counted before the CR LF fold and the Ctrl-Z removal, so that position_ stays comparable with
  // the file sizes in totalSize_.
  ReportProgress(n);
  n = codec_stream_detail::FoldLineEnd(buffer, n, binary_ == 0);
  // A Ctrl-Z that ends the bytes of a text file is not data.
  if (binary_ == 0 && n > 0 && buffer[n - 1] == 26) buffer[--n] = '\0';
  return n;
}

// Unlike ReadLine, this stops at the end of the current part; going further takes a NextPart call.
int FileCodecStream::Read(void* buffer, int count) {
  int n = 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  while (n < count) {
    if (consumed_ >= fill_) {
      const int got = Refill();
      if (got < 0) Record(kCodecReadFailed);
      if (got <= 0) break;
    }
    const int avail = fill_ - consumed_;
    const int take = count - n < avail ? count - n : avail;
    std::memcpy(out + n, buffer_ + consumed_, static_cast<std::size_t>(take));
    consumed_ += take;
    n += take;
  }
  ReportProgress(n);
  return n;
}

int FileCodecStream::PutChar(int byte) {
  if (buffer_ == nullptr || descriptor_ < 0) return Record(kCodecWriteFailed);
  const bool crlf = binary_ == 0 && byte == '\n';
  // Round 0 writes the CR and runs only for an LF in text mode; round 1 writes the byte itself.
  // Room is checked in each round because the CR may fill the buffer.
  for (int i = crlf ? 0 : 1; i < 2; ++i) {
    if (fill_ >= bufferSize_) WriteBuffer();
    buffer_[fill_++] = static_cast<unsigned char>(i == 0 ? '\r' : byte);
    ++totalSize_;
    ++position_;
  }
  if (fill_ >= bufferSize_) WriteBuffer();
  // The real code stays in error_, so later writes also return -1 until TakeError clears it.
  return error_ != 0 ? kCodecNotAvailable : 0;
}

int FileCodecStream::WriteString(const void* bytes, int length) {
  // Text mode goes byte by byte through PutChar, since each LF needs a CR before it; the base
  // version also measures the text when length is 0.
  if (binary_ == 0 || bytes == nullptr || length <= 0) return CodecStream::WriteString(bytes, length);
  if (buffer_ == nullptr || descriptor_ < 0) return Record(kCodecWriteFailed);
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    // A full buffer is emptied before either writer returns, so there is room here. With 1024
    // bytes of buffer, 1000 filled and 100 to write, the rounds take 24 and 76.
    const int take = bufferSize_ - fill_ < length ? bufferSize_ - fill_ : length;
    std::memcpy(buffer_ + fill_, p, static_cast<std::size_t>(take));
    fill_ += take;
    p += take;
    length -= take;
    totalSize_ += take;
    position_ += take;
    if (fill_ >= bufferSize_) WriteBuffer();
  }
  return error_ != 0 ? kCodecNotAvailable : 0;
}

int FileCodecStream::Flush() {
  // This reaches the descriptor only: a replacement file takes the target's name in NextPart or
  // Close, not here.
  if (writeMode_ && descriptor_ >= 0 && fill_ > 0) WriteBuffer();
  return error_;
}

int FileCodecStream::Close() {
  // FinishWrite still needs the buffer and the descriptor, so it comes before both are released.
  // For a replacement it sets descriptor_ to -1, and the close below is skipped.
  if (writeMode_) FinishWrite();
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  ReleaseBuffer();
  return error_;
}

}  // namespace velquor
