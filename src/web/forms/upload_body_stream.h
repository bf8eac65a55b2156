// UploadBodyStream: the request body of an upload as the HTTP engine reads
// it: pieces of the spooled body file, with the files of the file parts
// read in place between them, so that a large file is not copied before it
// is sent. The file parts' bytes are watched for the boundary as they go
// out; a file that holds it, or one that changed size since the body was
// composed, fails the read.
#pragma once

#include <cstdint>

#include "codec/mime/boundary_watch.h"
#include "foundation/containers/object_list.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class UploadBodyStream final : public DataStream {
 public:
  // A piece: length bytes of the file at path from offset; watched pieces
  // are the ones the boundary must not occur in.
  int Add(const char* path, int64_t offset, int64_t length, bool watched);
  void Clear();
  // Back to the first byte (each sending of the body starts there).
  void Rewind();
  void SetBoundary(const ByteString& boundary) { watch_.Reset(boundary); }
  bool HeldBoundary() const { return watch_.Found(); }
  bool FileChanged() const { return fileChanged_; }

  int Read(void* buffer, int count) override;
  int Write(const void*, int) override { return -1; }
  int64_t GetLength() override { return total_; }
  int64_t Seek(int64_t offset, int whence) override;
  bool CanWrite() override { return false; }

 private:
  struct Piece {
    ByteString path;
    int64_t offset = 0;
    int64_t length = 0;
    bool watched = false;
  };
  ObjectList<Piece> pieces_;
  int64_t total_ = 0;
  int current_ = 0;
  int64_t done_ = 0;  // bytes of the current piece read
  FileHandle file_;
  BoundaryWatch watch_;
  bool fileChanged_ = false;
};

}  // namespace velquor
