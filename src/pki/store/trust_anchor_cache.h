// The CA certificate files and folders that chain building trusts, parsed
// once per process and shared read-only: a file or folder is read the first
// time it is named and kept for as long as its size and modification time
// stay the same. Folders are read file by file (every regular file that
// holds certificates). The system bundle is the Linux form of the
// platform's trusted store.
//
// No lock is taken: a parsed store is published into one of a fixed number
// of slots with an atomic exchange and never changed or freed while the
// process runs. Two threads that name a new file at the same moment may
// both parse it; one copy is kept, the other dropped.
#pragma once

#include "pki/store/certificate_store.h"

namespace velquor {

// The bundle trusted when the host names no CA file or folder.
constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// The parsed certificates of a CA file or folder, or null when the path
// names neither, holds no certificate, or every slot is taken (the caller
// then reads it with ReadTrustAnchors). The store stays valid until the
// process ends.
const CertificateStore* CachedTrustAnchors(const char* path);
// Appends the certificates of a CA file or folder to into, uncached. 0 or 200.
int ReadTrustAnchors(const char* path, CertificateStore& into);

// True when path names an existing file or folder (a CA list item is then
// read as a path, else as certificate text).
bool IsTrustAnchorPath(const char* path);

}  // namespace velquor
