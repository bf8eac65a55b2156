// CloudFragmentReader: the bytes of one upload fragment, from a file or from
// memory, and the digests the request needs over them, produced on a worker
// thread while the caller sends the fragment before it (or on the caller's
// thread when asked to, or when no thread can be started). The worker reads
// the file and the memory given to Start and writes only the fragment; the
// caller touches none of them until Wait has joined it, so the two share no
// state while it runs. The destructor joins too: a worker never outlives
// its reader.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

struct CloudFragment {
  ByteString bytes;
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
  CloudFragmentReader() = default;
  CloudFragmentReader(const CloudFragmentReader&) = delete;
  CloudFragmentReader& operator=(const CloudFragmentReader&) = delete;
  ~CloudFragmentReader() { Wait(); }

  // Fills fragment.bytes with count bytes read from file at its position
  // (file not null), else copied from memory, then computes the digests
  // whose ids fragment.digestIds holds. On a worker thread when background
  // is true; the result is Wait's either way.
  void Start(CloudFragment& fragment, FileHandle* file, const char* memory, int32_t count, bool background);
  // Joins the worker (if any). 0, kOutOfMemory, or the file's read code
  // (FileHandle::Read: 5, 6 or 10).
  int Wait();

 private:
  static void* Run(void* self);
  int Fill();

  CloudFragment* fragment_ = nullptr;
  FileHandle* file_ = nullptr;
  const char* memory_ = nullptr;
  int32_t count_ = 0;
  int result_ = 0;
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace velquor
