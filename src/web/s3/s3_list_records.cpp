/*
 * Stores record texts either in place or in a heap block, and clones the records built from them.
 * Each Clone allocates without throwing, copies its fields one after another, joins the results in
 * rc with | and hands both to Finish, which returns the copy or deletes it. A caller therefore
 * gets a complete record, which it then owns, or null.
 */
#include "web/s3/s3_list_records.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

template <class T>
T* Finish(T* copy, int rc) {
  if (rc != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

}  // namespace

int S3RecordText::Assign(const char* text, int length) {
  if (length <= 0 || text == nullptr) {
    Release();
    return kOk;
  }
  // kInline is 12, so 11 bytes and their NUL still fit in place; a text of 12 bytes goes to the
  // heap.
  if (length < kInline) {
    char copy[kInline];
    std::memcpy(copy, text, static_cast<size_t>(length));  // text may be this one's
    Release();
    std::memcpy(inline_, copy, static_cast<size_t>(length));
    inline_[length] = 0;
    length_ = length;
    return kOk;
  }
  // The new block is filled before Release, so a failed malloc leaves the old text as it was, and
  // text may point into the old block.
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (block == nullptr) return kOutOfMemory;
  std::memcpy(block, text, static_cast<size_t>(length));
  block[length] = 0;
  Release();
  // inline_ now holds the block's address; only a length_ of 12 or more marks it as such, so the
  // two must change together.
  std::memcpy(inline_, &block, sizeof block);
  length_ = length;
  return kOk;
}

void S3RecordText::Release() {
  // length_ tells which form is held, so it is tested before it is reset.
  if (length_ >= kInline) std::free(Heap());
  length_ = 0;
  inline_[0] = 0;
}

S3BucketRecord* S3BucketRecord::Clone() const {
  auto* copy = new (std::nothrow) S3BucketRecord();
  if (copy == nullptr) return nullptr;
  int rc = copy->Name.CopyFrom(Name);
  rc |= copy->CreationDate.CopyFrom(CreationDate);
  rc |= copy->OwnerId.CopyFrom(OwnerId);
  rc |= copy->OwnerDisplayName.CopyFrom(OwnerDisplayName);
  rc |= copy->BucketRegion.CopyFrom(BucketRegion);
  return Finish(copy, rc);
}

int S3ObjectRecord::Clear() {
  Deleted = 0;
  LatestVersion = 1;
  Size = 0;
  // A text field missing from this table would keep its value through Clear.
  S3RecordText* texts[] = {&ETag,         &LastModified, &Name,     &OwnerDisplayName,
                           &OwnerId,      &StorageClass, &UploadId, &VersionId};
  for (S3RecordText* text : texts) text->Clear();
  return 0;
}

S3ObjectRecord* S3ObjectRecord::Clone() const {
  auto* copy = new (std::nothrow) S3ObjectRecord();
  if (copy == nullptr) return nullptr;
  copy->Deleted = Deleted;
  copy->LatestVersion = LatestVersion;
  copy->Size = Size;
  int rc = copy->ETag.CopyFrom(ETag);
  rc |= copy->LastModified.CopyFrom(LastModified);
  rc |= copy->Name.CopyFrom(Name);
  rc |= copy->OwnerDisplayName.CopyFrom(OwnerDisplayName);
  rc |= copy->OwnerId.CopyFrom(OwnerId);
  rc |= copy->StorageClass.CopyFrom(StorageClass);
  rc |= copy->UploadId.CopyFrom(UploadId);
  rc |= copy->VersionId.CopyFrom(VersionId);
  return Finish(copy, rc);
}

S3PartRecord* S3PartRecord::Clone() const {
  auto* copy = new (std::nothrow) S3PartRecord();
  if (copy == nullptr) return nullptr;
  copy->PartNumber = PartNumber;
  copy->Size = Size;
  int rc = copy->ETag.CopyFrom(ETag);
  rc |= copy->ObjectName.CopyFrom(ObjectName);
  rc |= copy->LastModified.CopyFrom(LastModified);
  rc |= copy->OwnerDisplayName.CopyFrom(OwnerDisplayName);
  rc |= copy->OwnerId.CopyFrom(OwnerId);
  return Finish(copy, rc);
}

int S3MetadataRecord::SetName(const char* text) {
  if (const int rc = name.Assign(text); rc != kOk) return rc;
  static const char* const kPrefixes[] = {"x-amz-meta-", "x-goog-meta-"};
  for (const char* prefix : kPrefixes) {
    const int n = static_cast<int>(std::strlen(prefix));
    // The length test comes first so that memcmp stays inside the name. "x-amz-meta-color" loses
    // 11 bytes and becomes "color"; the return ends the search after one prefix.
    if (name.Length() >= n && std::memcmp(name.Data(), prefix, static_cast<size_t>(n)) == 0) {
      return name.DropFront(n);
    }
  }
  return 0;
}

S3MetadataRecord* S3MetadataRecord::Clone() const {
  auto* copy = new (std::nothrow) S3MetadataRecord();
  if (copy == nullptr) return nullptr;
  int rc = copy->SetName(name.CStr());
  rc |= copy->value.CopyFrom(value);
  return Finish(copy, rc);
}

}  // namespace velquor
