// The fragment read and digested on a worker thread, or on the caller's.
#include "web/cloud/cloud_fragment_reader.h"

#include <cstring>

#include "crypto/provider/crypto_provider.h"

namespace velquor {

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

void CloudFragmentReader::Start(CloudFragment& fragment, FileHandle* file, const char* memory, int32_t count,
                                bool background) {
  worker_.Wait();
  fragment_ = &fragment;
  file_ = file;
  memory_ = memory;
  count_ = count;
  result_ = 0;
  worker_.Start(&CloudFragmentReader::Fill, this, background);
}

int CloudFragmentReader::Wait() {
  worker_.Wait();
  return result_;
}

void CloudFragmentReader::Fill(void* self) {
  auto& reader = *static_cast<CloudFragmentReader*>(self);
  CloudFragment& fragment = *reader.fragment_;
  reader.result_ = 0;
  for (ByteString& digest : fragment.digests) digest.Clear();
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
