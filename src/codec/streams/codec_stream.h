// CodecStream: the byte source and sink of every codec function. A codec
// reads its source with Read (blocks) or ReadLine (up to and including a line
// feed) and writes its sink with PutChar and WriteString; it never opens or
// closes either (the UUencode decoder, which opens its sink under the name
// the data gives, is the one exception). Streams record their own failures in
// an error field that the codec takes with TakeError; a stream keeps working
// after recording one, and the codec decides to stop.
//
// Text mode (binary flag 0): a line read turns a CR LF that ends the returned
// bytes into LF, and the file and memory sinks write an LF as CR LF.
//
// Sources report progress as they are read: every `step` percent of the total
// size the callback receives (context, percent), from 0 on.
#pragma once

#include <cstdint>

namespace velquor {

class DataStream;

// Progress callback of a source: (owner, percent).
using CodecProgressCallback = void (*)(void* context, int percent);

// Result codes that the streams record or return (texts in CodecFunctions::ErrorText).
enum CodecStreamResult : int {
  kCodecCannotCreate = 3,      // creating a file failed
  kCodecCannotOpenRead = 4,    // opening a file for reading failed
  kCodecReadFailed = 5,        // a read failed
  kCodecWriteFailed = 6,       // a write failed or wrote fewer bytes
  kCodecFileExists = 8,        // the file exists and the overwrite flag is off
  kCodecSinkFull = 9,          // a fixed memory sink is full
  kCodecNameTooLong = 16,      // a file name longer than 1023 bytes
  kCodecNoMoreParts = 17,      // no further numbered part
  kCodecNotAvailable = -1,     // the operation does not exist for this kind
};

class CodecStream {
 public:
  CodecStream(CodecProgressCallback callback, void* context, uint16_t progressStep);
  virtual ~CodecStream();
  CodecStream(const CodecStream&) = delete;
  CodecStream& operator=(const CodecStream&) = delete;

  // Opens a file under `name` (the open() flags tell reading from writing) or
  // just takes the binary flag; 0 or a result code.
  virtual int Open(const char* name, int openFlags, int binary, int64_t expectedSize) = 0;
  // Open for a name received from elsewhere, beneath the directory root (a
  // file stream opens it beneath root, so that no link leads out of it; the
  // others take root and name joined).
  virtual int OpenBeneath(const char* root, const char* name, int openFlags, int binary, int64_t expectedSize);
  // Copies up to count bytes; fewer only at the end of the data. Returns the
  // number copied, 0 at the end.
  virtual int Read(void* buffer, int count) = 0;
  // Copies up to count bytes, stopping after a line feed; a NUL follows the
  // returned bytes, so `buffer` holds count + 1 bytes. Returns the number
  // copied, 0 at the end.
  virtual int ReadLine(char* buffer, int count) = 0;
  // Moves to the next numbered part; 0, or a result code (17: none).
  virtual int NextPart() { return 0; }
  // Writes one byte; 0 or a result code.
  virtual int PutChar(int byte) = 0;
  // Writes what is buffered; 0 or a result code.
  virtual int Flush() = 0;
  // Writes `length` bytes (length 0: the NUL-terminated text at `bytes`) and
  // stops at the first failure, which it returns; else 0.
  virtual int WriteString(const void* bytes, int length);
  virtual int Close() { return 0; }
  virtual int64_t Size() { return totalSize_; }
  virtual int64_t TotalSize() { return totalSize_; }

  // Adds count to the position and raises the progress marks now due.
  void ReportProgress(int64_t count);
  // The recorded failure (0 when none), cleared by the call.
  int TakeError();

  int64_t Position() const { return position_; }
  int Error() const { return error_; }
  int IsBinary() const { return binary_; }
  void SetBinary(int binary) { binary_ = binary != 0 ? 1 : 0; }
  int CompletionMark() const { return completion_; }
  void SetCompletionMark(int mark) { completion_ = mark; }

 protected:
  // Records a failure and returns it.
  int Record(int code) {
    error_ = code;
    return code;
  }

  int64_t totalSize_ = 0;
  int64_t position_ = 0;
  uint16_t nextMark_ = 0;
  uint16_t progressStep_ = 0;
  int32_t error_ = 0;
  CodecProgressCallback callback_ = nullptr;
  void* context_ = nullptr;
  int32_t overwrite_ = 0;
  int32_t completion_ = 0;
  int32_t binary_ = 0;
};

namespace codec_stream_detail {
// The length of the line at the front of `data`: up to and including the
// first LF (or, when `stopAtNul`, the first NUL), at most `limit` bytes.
int LineLength(const char* data, int limit, bool stopAtNul);
// In text mode a CR LF that ends the n bytes at `buffer` becomes LF; returns
// the new count.
int FoldLineEnd(char* buffer, int n, bool textMode);
// Writes all `length` bytes (length 0: the NUL-terminated text) to a
// caller's stream with repeated writes, adding them to *position. 0, or -1
// when there is no stream or it refuses bytes.
int WriteToDataStream(DataStream* stream, const void* bytes, int length, int64_t* position);
}  // namespace codec_stream_detail

}  // namespace velquor
