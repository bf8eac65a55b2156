#include "pki/store/trust_anchor_cache.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/file_paths.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

namespace {

// Files and folders kept at once; a path beyond them is parsed on every use.
constexpr int kSlots = 32;

struct CachedAnchors {
  ByteString path;
  int64_t size = 0;
  int64_t modified = 0;
  CertificateStore store;
};

std::atomic<CachedAnchors*> g_slots[kSlots];

// The store and its key when path is a file or folder.
bool Describe(const char* path, int64_t& size, int64_t& modified, bool& folder) {
  struct stat info {};
  if (path == nullptr || *path == 0 || stat(path, &info) != 0) return false;
  folder = S_ISDIR(info.st_mode);
  if (!folder && !S_ISREG(info.st_mode)) return false;
  size = static_cast<int64_t>(info.st_size);
  modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

// Appends the certificates of one file to into (unreadable files and files
// without certificates add nothing).
int AddFile(CertificateStore& into, const char* path) {
  ByteString bytes;
  if (FileHandle::ReadWholeFile(path, bytes) != kOk || bytes.IsEmpty()) return kOk;
  CertificateStore read;
  if (read.Open(bytes.Data(), bytes.Length(), false, "", nullptr, nullptr) != kOk) return kOk;
  PodArray<Certificate*> found;
  int rc = read.CollectCertificates(found);
  for (int i = 0; rc == kOk && i < found.Count(); ++i) rc = into.AddCertificate(*found.Get(i));
  return rc;
}

int AddPath(CertificateStore& into, const char* path, bool folder) {
  if (!folder) return AddFile(into, path);
  PackedStringList names;
  int rc = ListDirectory(path, names);
  for (int i = 0; rc == kOk && i < names.Count(); ++i) {
    ByteString file;
    rc = file.Assign(path);
    if (rc == kOk && !file.EndsWith("/")) rc = file.AppendChar('/');
    if (rc == kOk) rc = file.AppendText(names.GetItem(i));
    struct stat info {};
    if (rc == kOk && stat(file.CStr(), &info) == 0 && S_ISREG(info.st_mode)) rc = AddFile(into, file.CStr());
  }
  return rc;
}

CachedAnchors* Load(const char* path, int64_t size, int64_t modified, bool folder) {
  auto* made = new (std::nothrow) CachedAnchors();
  if (made == nullptr) return nullptr;
  made->size = size;
  made->modified = modified;
  int rc = made->path.Assign(path);
  if (rc == kOk) rc = AddPath(made->store, path, folder);
  if (rc != kOk || made->store.entries.Count() == 0) {
    delete made;
    return nullptr;
  }
  return made;
}

}  // namespace

int ReadTrustAnchors(const char* path, CertificateStore& into) {
  int64_t size = 0, modified = 0;
  bool folder = false;
  return Describe(path, size, modified, folder) ? AddPath(into, path, folder) : kOk;
}

bool IsTrustAnchorPath(const char* path) {
  int64_t size = 0, modified = 0;
  bool folder = false;
  return Describe(path, size, modified, folder);
}

const CertificateStore* CachedTrustAnchors(const char* path) {
  int64_t size = 0, modified = 0;
  bool folder = false;
  if (!Describe(path, size, modified, folder)) return nullptr;
  int free = -1;
  for (int i = 0; i < kSlots; ++i) {
    CachedAnchors* entry = g_slots[i].load(std::memory_order_acquire);
    if (entry == nullptr) {
      if (free < 0) free = i;
      continue;
    }
    if (std::strcmp(entry->path.CStr(), path) == 0) {
      if (entry->size == size && entry->modified == modified) return &entry->store;
      // A changed file takes a new slot; the old store stays valid for the
      // callers that still read it.
    }
  }
  CachedAnchors* loaded = Load(path, size, modified, folder);
  if (loaded == nullptr) return nullptr;
  for (int i = free < 0 ? 0 : free; i < kSlots; ++i) {
    CachedAnchors* expected = nullptr;
    if (g_slots[i].compare_exchange_strong(expected, loaded, std::memory_order_acq_rel)) return &loaded->store;
    if (std::strcmp(expected->path.CStr(), path) == 0 && expected->size == size && expected->modified == modified) {
      delete loaded;  // another thread published the same file first
      return &expected->store;
    }
  }
  // Every slot is taken: the caller reads the path itself.
  delete loaded;
  return nullptr;
}

}  // namespace velquor
