// The fragment read and digested on a worker thread, or on the caller's.
#include "web/cloud/cloud_fragment_reader.h"

#include <algorithm>
#include <cstring>

#include "crypto/provider/crypto_provider.h"

namespace velquor {

// An unused slot holds id 0, so without the test on id a request for id 0 would match it.
const ByteString* CloudFragment::Digest(int32_t id) const {
  for (int i = 0; i < 2; ++i) {
    if (digestIds[i] == id && id != 0 && digests[i].Length() > 0) return &digests[i];
  }
  return nullptr;
}

void CloudFragment::ClearDigests() {
  for (int i = 0; i < 2; ++i) {
    digestIds[i] = 0;
    digests[i].Clear();
  }
}

namespace {

// The pieces of a fragment read while this thread digests the piece before.
constexpr int32_t kPieceSize = 1048576;
// The pieces of a fragment InFile read for its digests.
constexpr int32_t kDigestPieceSize = 262144;

// The operations of the fragment's digests: a digest that cannot be made
// has none and stays empty.
void BeginDigests(const CloudFragment& fragment, CryptoProvider providers[2], MessageOperation* digests[2]) {
  for (int i = 0; i < 2; ++i) {
    digests[i] = nullptr;
    if (fragment.digestIds[i] == 0) continue;
    // The operation is taken from the caller's provider, so the two arrays have to be kept
    // together until KeepDigests has read the results.
    if (providers[i].BeginHash(fragment.digestIds[i], CryptoProvider::kDefaultProvider) == 0) {
      digests[i] = providers[i].Message();
    }
  }
}

// Runs after the update that carried the finish flag. A copy that fails is cleared, so the
// fragment never shows part of a digest.
void KeepDigests(CloudFragment& fragment, MessageOperation* const digests[2]) {
  for (int i = 0; i < 2; ++i) {
    if (digests[i] == nullptr) continue;
    if (fragment.digests[i].Assign(reinterpret_cast<const char*>(digests[i]->ResultData()),
                                   digests[i]->ResultLength()) != kOk) {
      fragment.digests[i].Clear();
    }
  }
}

// One read handed to the worker. It lives on the stack of FillInPieces, which may look at result
// or change a field only after the worker has been joined.
struct PieceRead {
  FileHandle* file = nullptr;
  char* at = nullptr;
  int32_t count = 0;
  int result = 0;

  static void Run(void* self) {
    auto& piece = *static_cast<PieceRead*>(self);
    piece.result = piece.file->Read(piece.at, piece.count);
  }
};

}  // namespace

void CloudFragmentReader::Start(CloudFragment& fragment, FileHandle* file, const char* memory, int32_t count,
                                bool background) {
  // A job still running reads the fields set below, so it is joined before they change.
  worker_.Wait();
  fragment_ = &fragment;
  file_ = file;
  memory_ = memory;
  count_ = count;
  result_ = 0;
  const bool digested = fragment.digestIds[0] != 0 || fragment.digestIds[1] != 0;
  // Reading and digesting overlap only when a second piece exists: a fragment of 1048576 bytes or
  // fewer is read whole by Fill, and memory needs no read at all.
  if (!background && file != nullptr && digested && count > kPieceSize && !fragment.InFile()) {
    FillInPieces();
  } else {
    worker_.Start(&CloudFragmentReader::Fill, this, background);
  }
}

// A fragment of 2621440 bytes makes pieces of 1048576, 1048576 and 524288. The first is read here;
// then each piece is digested while the worker reads the one after it.
void CloudFragmentReader::FillInPieces() {
  CloudFragment& fragment = *fragment_;
  for (ByteString& digest : fragment.digests) digest.Clear();
  fragment.bytes.ClearKeepCapacity();
  // The full size is set once, up front: the worker writes into this buffer while the digests read
  // from it, so it must not move.
  if (fragment.bytes.Resize(count_) != kOk) {
    result_ = kOutOfMemory;
    return;
  }
  CryptoProvider providers[2];
  MessageOperation* digests[2];
  BeginDigests(fragment, providers, digests);
  char* bytes = fragment.bytes.MutableData();
  // A whole piece can be asked for because Start comes here only with more than kPieceSize bytes.
  if ((result_ = file_->Read(bytes, kPieceSize)) != 0) return;
  PieceRead next;
  next.file = file_;
  for (int32_t at = 0; at < count_;) {
    const int32_t n = std::min(kPieceSize, count_ - at);
    const bool more = at + n < count_;
    if (more) {
      next.at = bytes + at + n;
      next.count = std::min(kPieceSize, count_ - at - n);
      next.result = 0;
      worker_.Start(&PieceRead::Run, &next, true);
    }
    for (MessageOperation*& digest : digests) {
      // The finish flag goes with the last piece. A digest that fails is dropped and the read goes
      // on without it.
      if (digest != nullptr && digest->Update(reinterpret_cast<const uint8_t*>(bytes + at), n, more ? 0 : 1) != 0) {
        digest = nullptr;
      }
    }
    // In the last round nothing was started, and next.result is still the 0 of the round before.
    worker_.Wait();
    if ((result_ = next.result) != 0) return;
    at += n;
  }
  KeepDigests(fragment, digests);
}

int CloudFragmentReader::DigestFromFile() {
  CloudFragment& fragment = *fragment_;
  fragment.bytes.Clear();
  // The buffer is kept from one fragment to the next, so it is allocated once.
  if (piece_.Length() < kDigestPieceSize && piece_.Resize(kDigestPieceSize) != kOk) return kOutOfMemory;
  CryptoProvider providers[2];
  MessageOperation* digests[2];
  BeginDigests(fragment, providers, digests);
  char* piece = piece_.MutableData();
  for (int32_t at = 0; at < count_;) {
    const int32_t n = std::min(kDigestPieceSize, count_ - at);
    // The reads go on even when no digest is left, which leaves the file at the start of the next
    // fragment.
    if (const int rc = file_->Read(piece, n); rc != 0) return rc;
    at += n;
    for (MessageOperation*& digest : digests) {
      if (digest != nullptr && digest->Update(reinterpret_cast<const uint8_t*>(piece), n, at < count_ ? 0 : 1) != 0) {
        digest = nullptr;
      }
    }
  }
  KeepDigests(fragment, digests);
  return 0;
}

int CloudFragmentReader::Wait() {
  worker_.Wait();
  return result_;
}

void CloudFragmentReader::Fill(void* self) {
  auto& reader = *static_cast<CloudFragmentReader*>(self);
  CloudFragment& fragment = *reader.fragment_;
  reader.result_ = 0;
  // Cleared before the read, so a failed read leaves no digest of the fragment that used this
  // storage before.
  for (ByteString& digest : fragment.digests) digest.Clear();
  if (fragment.InFile()) {
    reader.result_ = reader.DigestFromFile();
    return;
  }
  // The storage of the fragment before is reused: a resize within it
  // neither allocates nor fills.
  fragment.bytes.ClearKeepCapacity();
  if (fragment.bytes.Resize(reader.count_) != kOk) {
    reader.result_ = kOutOfMemory;
    return;
  }
  if (reader.file_ != nullptr) {
    reader.result_ = reader.file_->Read(fragment.bytes.MutableData(), reader.count_);
    if (reader.result_ != 0) return;
  } else if (reader.count_ > 0) {
    std::memcpy(fragment.bytes.MutableData(), reader.memory_, static_cast<size_t>(reader.count_));
  }
  for (int i = 0; i < 2; ++i) {
    if (fragment.digestIds[i] == 0) continue;
    if (CryptoProvider::ComputeHash(fragment.digestIds[i], fragment.bytes.Bytes(), fragment.bytes.Length(),
                                    fragment.digests[i]) != kOk) {
      fragment.digests[i].Clear();
    }
  }
}

}  // namespace velquor
