// The S3 list records: defaults, copies, the metadata name's prefix rule,
// and the lists that own them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/containers/lazy_pointer_array.h"
#include "web/s3/s3_list_records.h"

namespace velquor {
namespace {

// SetName takes off at most one leading x-amz-meta- or x-goog-meta-. The match is case-sensitive
// and needs the final hyphen, so x-amz-meta stays whole while x-amz-meta- becomes empty. A null
// name is stored as an empty one.
TEST(S3MetadataName, OnePrefixRemoved) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {
      {"x-amz-meta-color", "color"},
      {"x-goog-meta-color", "color"},
      {"X-Amz-Meta-color", "X-Amz-Meta-color"},
      {"x-amz-meta-", ""},
      {"x-goog-meta-", ""},
      {"x-amz-meta", "x-amz-meta"},
      {"x-amz-meta-x-amz-meta-color", "x-amz-meta-color"},
      {"x-amz-meta-x-goog-meta-color", "x-goog-meta-color"},
      {"content-type", "content-type"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    S3MetadataRecord record;
    EXPECT_EQ(record.SetName(c.given), 0);
    EXPECT_STREQ(record.name.CStr(), c.stored) << (c.given != nullptr ? c.given : "null");
  }
  // A copy runs the rule again.
  S3MetadataRecord twice;
  // This leaves x-amz-meta-color stored, which still begins with a prefix, so Clone shortens it to
  // color. A copy has the same name as its source only when the stored name no longer starts with
  // a prefix.
  twice.SetName("x-amz-meta-x-amz-meta-color");
  twice.SetValue("blue");
  std::unique_ptr<S3MetadataRecord> copy(twice.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(twice.name.CStr(), "x-amz-meta-color");
  EXPECT_STREQ(copy->name.CStr(), "color");
  EXPECT_STREQ(copy->value.CStr(), "blue");
}

TEST(S3Records, DefaultsClearAndCopies) {
  S3ObjectRecord object;
  EXPECT_EQ(object.LatestVersion, 1);
  EXPECT_EQ(object.Deleted, 0);
  EXPECT_EQ(object.Size, 0);
  object.Name.Assign("k");
  object.ETag.Assign("\"e\"");
  // 2^40 does not fit in 32 bits, so the check on the copy fails if Size is narrowed on the way.
  object.Size = 1LL << 40;
  object.Deleted = 1;
  // The default is 1, so only a 0 here can show that Clone carries the field over instead of
  // leaving the default.
  object.LatestVersion = 0;
  object.SetStorageClass("GLACIER");
  object.SetVersionId("v9");
  object.SetUploadId(nullptr);
  object.OwnerId.Assign("o");
  std::unique_ptr<S3ObjectRecord> copy(object.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->Name.CStr(), "k");
  EXPECT_STREQ(copy->ETag.CStr(), "\"e\"");
  EXPECT_STREQ(copy->StorageClass.CStr(), "GLACIER");
  EXPECT_STREQ(copy->VersionId.CStr(), "v9");
  EXPECT_STREQ(copy->OwnerId.CStr(), "o");
  EXPECT_TRUE(copy->UploadId.IsEmpty());
  EXPECT_EQ(copy->Size, 1LL << 40);
  EXPECT_EQ(copy->Deleted, 1);
  EXPECT_EQ(copy->LatestVersion, 0);
  // Clear restores the defaults rather than zeroing: LatestVersion goes from 0 back to 1.
  EXPECT_EQ(object.Clear(), 0);
  EXPECT_EQ(object.LatestVersion, 1);
  EXPECT_EQ(object.Deleted, 0);
  EXPECT_EQ(object.Size, 0);
  EXPECT_TRUE(object.Name.IsEmpty());
  EXPECT_TRUE(object.VersionId.IsEmpty());

  S3PartRecord part;
  EXPECT_EQ(part.PartNumber, 0);
  EXPECT_EQ(part.Size, 0);
  part.PartNumber = 7;
  part.Size = 5242880;
  part.ObjectName.Assign("big.iso");
  std::unique_ptr<S3PartRecord> partCopy(part.Clone());
  EXPECT_EQ(partCopy->PartNumber, 7);
  EXPECT_EQ(partCopy->Size, 5242880);
  EXPECT_STREQ(partCopy->ObjectName.CStr(), "big.iso");

  S3BucketRecord bucket;
  bucket.Name.Assign("alpha");
  bucket.CreationDate.Assign("2026-12-01T10:00:00.000Z");
  bucket.OwnerId.Assign("owner-1");
  bucket.OwnerDisplayName.Assign("tester");
  bucket.BucketRegion.Assign("eu-west-1");
  std::unique_ptr<S3BucketRecord> bucketCopy(bucket.Clone());
  EXPECT_STREQ(bucketCopy->CreationDate.CStr(), "2026-12-01T10:00:00.000Z");
  EXPECT_STREQ(bucketCopy->OwnerDisplayName.CStr(), "tester");
  EXPECT_STREQ(bucketCopy->BucketRegion.CStr(), "eu-west-1");
}

TEST(S3Records, ListsCreateDefaultsAndOwnCopies) {
  LazyPointerArray<S3ObjectRecord> objects;
  ASSERT_EQ(objects.Resize(25), 0);  // past the inline slots
  // Resize alone makes the entries usable: index 24, the last of 25, yields a record with its
  // defaults set. An index outside the list yields null.
  S3ObjectRecord* reached = objects.At(24);
  ASSERT_NE(reached, nullptr);
  EXPECT_EQ(reached->LatestVersion, 1);
  EXPECT_EQ(objects.At(-1), nullptr);
  reached->Name.Assign("last");
  // The copy lands at index 25 and keeps "last" when the source is renamed. The source is itself
  // an entry and is written through the same pointer afterwards, so growing the list must not move
  // existing records.
  ASSERT_EQ(objects.AppendCopy(*reached), 0);
  EXPECT_EQ(objects.Count(), 26);
  reached->Name.Assign("changed");
  EXPECT_STREQ(objects.At(25)->Name.CStr(), "last");
  objects.Resize(0);
  EXPECT_EQ(objects.Count(), 0);

  LazyPointerArray<S3MetadataRecord> metadata;
  S3MetadataRecord record;
  // The prefix rule runs twice on the way into the list: SetName leaves x-amz-meta-a, and
  // AppendCopy stores a.
  record.SetName("x-amz-meta-x-amz-meta-a");
  ASSERT_EQ(metadata.AppendCopy(record), 0);
  EXPECT_STREQ(metadata.At(0)->name.CStr(), "a");
  LazyPointerArray<S3PartRecord> parts;
  parts.Resize(2);
  EXPECT_EQ(parts.At(1)->PartNumber, 0);
}

}  // namespace
}  // namespace velquor
