// The records of what the S3 engine reports about buckets, objects (and
// their versions, delete markers and in-progress uploads), the parts of a
// multipart upload and user metadata. The listings fill them; each list
// (a LazyPointerArray) owns its records.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_pair.h"

namespace velquor {

struct S3BucketRecord {
  ByteString Name;
  ByteString CreationDate;
  ByteString OwnerId;
  ByteString OwnerDisplayName;
  ByteString BucketRegion;
  // A copy of all five texts; null when memory runs out.
  S3BucketRecord* Clone() const;
};

struct S3ObjectRecord {
  S3ObjectRecord() { Clear(); }
  // Deleted 0, LatestVersion 1, Size 0, every text empty. 0 or 200.
  int Clear();
  int SetStorageClass(const char* text) { return StorageClass.Assign(text); }
  int SetVersionId(const char* text) { return VersionId.Assign(text); }
  int SetUploadId(const char* text) { return UploadId.Assign(text); }
  S3ObjectRecord* Clone() const;

  int32_t Deleted = 0;
  ByteString ETag;
  ByteString LastModified;
  int32_t LatestVersion = 1;
  ByteString Name;
  ByteString OwnerDisplayName;
  ByteString OwnerId;
  int64_t Size = 0;
  ByteString StorageClass;
  ByteString UploadId;
  ByteString VersionId;
};

struct S3PartRecord {
  S3PartRecord* Clone() const;

  ByteString ETag;
  ByteString ObjectName;
  ByteString LastModified;
  ByteString OwnerDisplayName;
  ByteString OwnerId;
  int32_t PartNumber = 0;
  int64_t Size = 0;
};

// A user-metadata entry: name and value, the name stored without the
// "x-amz-meta-" or "x-goog-meta-" header prefix.
class S3MetadataRecord : public StringPair {
 public:
  // Stores text (null: empty) and removes one leading "x-amz-meta-" or,
  // failing that, "x-goog-meta-" (case-sensitive). 0 or 200.
  int SetName(const char* text);
  // The copy's name goes through SetName again.
  S3MetadataRecord* Clone() const;
};

}  // namespace velquor
