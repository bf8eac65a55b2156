// FileCodecStream: a codec stream over a file, read and written through one
// buffer sized to the data (1 KB to 512 KB). A name with a run of '?' and a
// part counter makes numbered part files: "out???.txt" with format 0 gives
// out000.UUE, out001.UUE, ...; a source spans all parts that exist, a sink
// moves to the next one when the codec asks (NextPart).
//
// Output files are readable and writable by the owner only and never
// written through a symbolic link: without Overwrite they are created
// exclusively (8 when the name exists); with it the data goes to a new file
// beside the target that takes the target's name when the part is done, so
// that a link standing there is replaced, not followed.
#pragma once

#include "codec/streams/codec_stream.h"
#include "foundation/io/temp_file.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class FileCodecStream : public CodecStream {
 public:
  // `partCounter` (may be null) is the owner's number of the current part;
  // `format` chooses the extension of numbered parts (0 ".UUE", 1 and 14
  // ".B64", others ".Q_P").
  FileCodecStream(int32_t* partCounter, int overwrite, uint16_t format, CodecProgressCallback callback = nullptr,
                  void* context = nullptr, uint16_t progressStep = 0);
  ~FileCodecStream() override;

  // Opens for writing when the flags ask for creation or write access, else
  // for reading (the total size then covers every following part). 0, 3, 4,
  // 8, 16 or 200.
  int Open(const char* name, int openFlags, int binary, int64_t expectedSize) override;
  // Open with every file (each part too) opened beneath root
  // (platform::OpenBeneath): name, received from elsewhere, and the links on
  // its way never lead out of root.
  int OpenBeneath(const char* root, const char* name, int openFlags, int binary, int64_t expectedSize) override;
  // Buffered; stays within the current part. A failed read records 5.
  int Read(void* buffer, int count) override;
  // Buffered; moves on to the next part at the end of a file.
  int ReadLine(char* buffer, int count) override;
  // Ends the current part and opens the next one; 17 without numbering.
  int NextPart() override;
  // Buffered; a failed write records 6, after which PutChar returns -1.
  int PutChar(int byte) override;
  int WriteString(const void* bytes, int length) override;
  // Writes the buffer; the recorded error (6 on a failed write).
  int Flush() override;
  // Writes what is buffered and closes the file; the recorded error.
  int Close() override;

  // The name of the file now open (or last opened).
  const char* CurrentName() const { return currentName_.CStr(); }

 private:
  // currentName_ = the name of part `number` (the plain name without numbering).
  int FormatName(int32_t number);
  int OpenNamed(const char* root, const char* name, int openFlags, int binary, int64_t expectedSize);
  // open() of currentName_, beneath root_ when one is set: the descriptor or -1.
  int OpenCurrent(int flags, int mode);
  // Opens currentName_ for writing; 0, 3 or 8.
  int CreateCurrent();
  // Ends the file being written: its buffer out, and with Overwrite the new
  // file renamed over the target (6 when that fails).
  void FinishWrite();
  // Writes the buffered bytes; records 6 on a failed or short write.
  void WriteBuffer();
  // One read() into the empty buffer: the byte count, 0 at the end, -1 on failure.
  int Refill();
  int AllocateBuffer(int64_t wanted);
  void ReleaseBuffer();

  int32_t* partCounter_;
  uint16_t format_;
  int32_t descriptor_ = -1;
  ReplacementFile replacement_;  // the file being written with Overwrite
  bool writeMode_ = false;
  ByteString prefix_;       // the name up to the run of '?', or the plain name
  int32_t digits_ = 0;      // length of the '?' run; 0 = no numbering
  ByteString currentName_;
  ByteString root_;         // OpenBeneath's root; empty for Open
  unsigned char* buffer_ = nullptr;
  int32_t bufferSize_ = 0;
  int32_t fill_ = 0;
  int32_t consumed_ = 0;
};

}  // namespace velquor
