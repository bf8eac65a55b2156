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
  Wait();
  fragment_ = &fragment;
  file_ = file;
  memory_ = memory;
  count_ = count;
  result_ = 0;
  // Without a thread the work is done here, and Wait only reports it.
  running_ = background && pthread_create(&thread_, nullptr, &CloudFragmentReader::Run, this) == 0;
  if (!running_) result_ = Fill();
}

int CloudFragmentReader::Wait() {
  if (running_) {
    pthread_join(thread_, nullptr);
    running_ = false;
  }
  return result_;
}

void* CloudFragmentReader::Run(void* self) {
  auto* reader = static_cast<CloudFragmentReader*>(self);
  reader->result_ = reader->Fill();
  return nullptr;
}

int CloudFragmentReader::Fill() {
  CloudFragment& fragment = *fragment_;
  for (ByteString& digest : fragment.digests) digest.Clear();
  // The storage of the fragment before is reused: a resize within it
  // neither allocates nor fills.
  fragment.bytes.ClearKeepCapacity();
  if (fragment.bytes.Resize(count_) != kOk) return kOutOfMemory;
  if (file_ != nullptr) {
    if (const int rc = file_->Read(fragment.bytes.MutableData(), count_); rc != 0) return rc;
  } else if (count_ > 0) {
    std::memcpy(fragment.bytes.MutableData(), memory_, static_cast<size_t>(count_));
  }
  for (int i = 0; i < 2; ++i) {
    if (fragment.digestIds[i] == 0) continue;
    if (CryptoProvider::ComputeHash(fragment.digestIds[i], fragment.bytes.Bytes(), fragment.bytes.Length(),
                                    fragment.digests[i]) != kOk) {
      fragment.digests[i].Clear();
    }
  }
  return 0;
}

}  // namespace velquor
