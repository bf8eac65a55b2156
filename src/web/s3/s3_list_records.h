// The records of what the S3 engine reports about buckets, objects (and
// their versions, delete markers and in-progress uploads), the parts of a
// multipart upload and user metadata. The listings fill them; each list
// (a LazyPointerArray) owns its records.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_pair.h"

namespace velquor {

// A text of a list record: 16 bytes, up to 11 bytes held in place and a
// longer text in a heap block of its own size (its address kept in the
// first bytes), always NUL-terminated. Listings hold one record per entry,
// so that a record costs about what its texts take (a ByteString field
// alone is 128 bytes).
class S3RecordText {
 public:
  S3RecordText() { inline_[0] = 0; }
  ~S3RecordText() { Release(); }
  S3RecordText(const S3RecordText&) = delete;
  S3RecordText& operator=(const S3RecordText&) = delete;

  const char* CStr() const { return length_ < kInline ? inline_ : Heap(); }
  const char* Data() const { return CStr(); }
  int Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  // A copy of text (null: empty). 0, or 200 with the text unchanged.
  int Assign(const char* text) { return Assign(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0); }
  int Assign(const char* text, int length);
  int CopyFrom(const S3RecordText& other) { return &other == this ? 0 : Assign(other.CStr(), other.length_); }
  int CopyFrom(const ByteString& other) { return Assign(other.Data(), other.Length()); }
  // 1 when both hold the same bytes, else 0.
  int Equals(const S3RecordText& other) const {
    return length_ == other.length_ && std::memcmp(CStr(), other.CStr(), static_cast<size_t>(length_)) == 0 ? 1 : 0;
  }
  int Clear() {
    Release();
    return 0;
  }

 private:
  static constexpr int kInline = 12;
  char* Heap() const {
    char* heap;
    std::memcpy(&heap, inline_, sizeof heap);
    return heap;
  }
  void Release();
  char inline_[kInline];
  int32_t length_ = 0;
};

struct S3BucketRecord {
  S3RecordText Name;
  S3RecordText CreationDate;
  S3RecordText OwnerId;
  S3RecordText OwnerDisplayName;
  S3RecordText BucketRegion;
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
  S3RecordText ETag;
  S3RecordText LastModified;
  int32_t LatestVersion = 1;
  S3RecordText Name;
  S3RecordText OwnerDisplayName;
  S3RecordText OwnerId;
  int64_t Size = 0;
  S3RecordText StorageClass;
  S3RecordText UploadId;
  S3RecordText VersionId;
};

struct S3PartRecord {
  S3PartRecord* Clone() const;

  S3RecordText ETag;
  S3RecordText ObjectName;
  S3RecordText LastModified;
  S3RecordText OwnerDisplayName;
  S3RecordText OwnerId;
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
