// FileOrUserStream: one target for files and host streams.
#include "foundation/io/file_or_user_stream.h"

namespace velquor {

// A file target goes to FileHandle::Read, which does its own looping and closing; the loop here
// gives a host stream the same exact-count behaviour and codes.
int FileOrUserStream::ReadExact(void* buffer, int count) {
  if (file_ != nullptr) return file_->Read(buffer, count);
  if (userStream_ == nullptr) return kFileNotOpen;
  char* p = static_cast<char*>(buffer);
  int done = 0;
  while (done < count) {
    const int n = userStream_->Read(p + done, count - done);
    // A stream that claims more than was asked for has failed as well.
    if (n < 0 || n > count - done) {
      // Close also forgets the stream, so the next call gives kFileNotOpen, as it does for a file
      // whose read failed.
      Close();
      return kFileReadFailed;
    }
    if (n == 0) {
      Close();
      return kFileEndedEarly;
    }
    done += n;
  }
  return kOk;
}

int FileOrUserStream::ReadSome(void* buffer, int count, int& got) {
  got = 0;
  if (file_ != nullptr) return file_->ReadSome(buffer, count, got);
  if (userStream_ == nullptr) return kFileNotOpen;
  if (count <= 0) return kOk;
  const int n = userStream_->Read(buffer, count);
  // On failure got stays 0 and the stream remains the target, unlike in ReadExact.
  if (n < 0 || n > count) return kFileReadFailed;
  got = n;
  return kOk;
}

int FileOrUserStream::WriteAll(const void* buffer, int count) {
  if (file_ != nullptr) return file_->Write(buffer, count);
  if (userStream_ == nullptr) return kFileNotOpen;
  const char* p = static_cast<const char*>(buffer);
  int done = 0;
  while (done < count) {
    const int n = userStream_->Write(p + done, count - done);
    // Taking 0 bytes is a failure, otherwise the loop would not advance. The stream stays set, so
    // closing it is left to the caller.
    if (n <= 0 || n > count - done) return kFileWriteFailed;
    done += n;
  }
  return kOk;
}

int64_t FileOrUserStream::Seek(int64_t offset, int whence) {
  if (file_ != nullptr) return file_->Seek(offset, whence);
  if (userStream_ != nullptr) return userStream_->Seek(offset, whence);
  return 0;
}

int64_t FileOrUserStream::GetLength() {
  if (file_ != nullptr) return file_->Size();
  if (userStream_ != nullptr) return userStream_->GetLength();
  return 0;
}

int FileOrUserStream::QueryLength(int64_t& length) {
  length = 0;
  // GetLength gives 0 without a target, which would look like empty input, so this case is sorted
  // out first.
  if (!HasTarget()) return kFileNotOpen;
  const int64_t n = GetLength();
  if (n < 0) return kFileReadFailed;
  length = n;
  return kOk;
}

// With both targets set, only the file is closed and forgotten; the stream then becomes the
// target. A stream set without closeUserStream is forgotten but left open for its owner.
void FileOrUserStream::Close() {
  if (file_ != nullptr) {
    file_->Close();
    file_ = nullptr;
    return;
  }
  if (userStream_ != nullptr && closeUserStream_ != 0) userStream_->Close();
  userStream_ = nullptr;
}

}  // namespace velquor
