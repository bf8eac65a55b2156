#include "web/forms/upload_body_stream.h"

#include "foundation/core/result_codes.h"

namespace velquor {

int UploadBodyStream::Add(const char* path, int64_t offset, int64_t length, bool watched) {
  if (length <= 0) return kOk;
  Piece* piece = pieces_.AppendNew();
  if (piece == nullptr) return kOutOfMemory;
  if (piece->path.Assign(path) != kOk) {
    pieces_.Resize(pieces_.Count() - 1);
    return kOutOfMemory;
  }
  piece->offset = offset;
  piece->length = length;
  piece->watched = watched;
  total_ += length;
  return kOk;
}

void UploadBodyStream::Clear() {
  pieces_.Resize(0);
  total_ = 0;
  Rewind();
}

void UploadBodyStream::Rewind() {
  file_.Close();
  current_ = 0;
  done_ = 0;
  watch_.Restart();
  fileChanged_ = false;
}

int64_t UploadBodyStream::Seek(int64_t offset, int whence) {
  // Only the start can be reached: the body is read front to back.
  if (whence != 0 || offset != 0) return -1;
  Rewind();
  return 0;
}

int UploadBodyStream::Read(void* buffer, int count) {
  char* out = static_cast<char*>(buffer);
  int given = 0;
  while (given < count && current_ < pieces_.Count()) {
    const Piece& piece = *pieces_.At(current_);
    if (!file_.IsOpen()) {
      if (file_.OpenForRead(piece.path.CStr(), piece.offset) != 0) return -1;
      // A file part that is not as long as it was when the body was
      // composed would not fit the Content-Length sent.
      if (piece.watched && file_.Size() != piece.offset + piece.length) {
        fileChanged_ = true;
        return -1;
      }
    }
    const int64_t left = piece.length - done_;
    const int want = static_cast<int>(left < count - given ? left : count - given);
    int got = 0;
    if (file_.ReadSome(out + given, want, got) != 0 || got == 0) {
      fileChanged_ = piece.watched;
      return -1;
    }
    if (piece.watched) {
      if (watch_.See(out + given, got)) return -1;
    } else {
      watch_.Break();
    }
    given += got;
    done_ += got;
    if (done_ == piece.length) {
      file_.Close();
      ++current_;
      done_ = 0;
    }
  }
  return given;
}

}  // namespace velquor
