// CloudFragmentReader: the bytes of one upload fragment, from a file or from
// memory, and the digests the request needs over them, produced on a worker
// thread (CloudWorker) while the caller sends the fragment before it, or on
// the caller's thread when asked to. The job reads the file and the memory
// given to Start and writes only the fragment; the caller touches none of
// them until Wait.
#pragma once

#include <cstdint>

#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "web/cloud/cloud_worker.h"

namespace velquor {

struct CloudFragment {
  ByteString bytes;
  // A fragment sent straight from the upload file: its bytes stay there
  // (bytes is empty), fileLength of them from fileOffset; -1 while the
  // fragment is held in bytes.
  int64_t fileOffset = -1;
  int32_t fileLength = 0;
  bool InFile() const { return fileOffset >= 0; }
  int32_t Length() const { return InFile() ? fileLength : bytes.Length(); }
  // The CryptoProvider digest ids to compute over bytes (0: none) and the
  // raw digests; a digest that could not be computed stays empty.
  int32_t digestIds[2] = {0, 0};
  ByteString digests[2];
  // The digest of this id, or nullptr when it was not asked for or not
  // computed (the sender then computes it itself).
  const ByteString* Digest(int32_t id) const;
  // Nothing asked, nothing computed.
  void ClearDigests();
};

class CloudFragmentReader {
 public:
  // Fills fragment.bytes with count bytes read from file at its position
  // (file not null), else copied from memory, then computes the digests
  // whose ids fragment.digestIds holds. On a worker thread when background
  // is true; the result is Wait's either way. Here, a file's fragment is
  // digested piece by piece while the worker reads the next piece. A
  // fragment InFile is read through a small buffer for its digests alone,
  // and its bytes are not kept.
  void Start(CloudFragment& fragment, FileHandle* file, const char* memory, int32_t count, bool background);
  // Waits for the read. 0, kOutOfMemory, or the file's read code
  // (FileHandle::Read: 5, 6 or 10).
  int Wait();

 private:
  static void Fill(void* self);
  // Start's work on this thread for a file's fragment with digests.
  void FillInPieces();
  // Fill's work for a fragment InFile: the digests over the file's next
  // count bytes. 0, kOutOfMemory or the file's read code.
  int DigestFromFile();

  CloudFragment* fragment_ = nullptr;
  FileHandle* file_ = nullptr;
  const char* memory_ = nullptr;
  int32_t count_ = 0;
  int result_ = 0;
  // DigestFromFile's buffer, small enough to stay in the processor's cache
  // between the read and the digests.
  ByteString piece_;
  // Last: destroyed first, so that a running read ends before the rest.
  CloudWorker worker_;
};

}  // namespace velquor
