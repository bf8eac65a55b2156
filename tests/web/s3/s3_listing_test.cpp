// The S3 listings against the signature-checking S3 fake: buckets, object
// pages (list-type 2 and the legacy form), common prefixes, versions and
// multipart uploads with compound markers, page accumulation, the kind
// switch that drops markers, and an interrupt between entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

class Engine : public s3_test::TestEngine {
 public:
  int FireBucketList(const char* name, const char*, const char* owner, const char*) override {
    events.push_back(std::string("bucket ") + name + " " + owner);
    return 0;
  }
  // Builds one line per entry, adding a space and the version or upload ID only when there is one,
  // so a plain listing gives "object a.txt" with no trailing blank.
  int FireObjectList(const char*, const S3ObjectRecord& r) override {
    events.push_back(std::string("object ") + r.Name.CStr() + (r.VersionId.Length() > 0 ? " " : "") +
                     r.VersionId.CStr() + (r.Deleted != 0 ? " deleted" : "") + (r.UploadId.Length() > 0 ? " " : "") +
                     r.UploadId.CStr());
    // The count covers bucket and prefix events too, and events is never emptied between listings.
    // Zero never matches, because an event has just been added.
    if (static_cast<int>(events.size()) == interruptAt) Interrupt();
    return 0;
  }
  int FirePrefixList(const char*, const char* prefix) override {
    events.push_back(std::string("prefix ") + prefix);
    return 0;
  }
  // Reads the list the engine holds after a call, whereas events records what was fired. Page
  // accumulation shows only in the former.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < Objects.Count(); ++i) out.emplace_back(Objects.At(i)->Name.CStr());
    return out;
  }
  std::vector<std::string> events;
  int interruptAt = 0;
};

using Lines = std::vector<std::string>;

class S3ListingPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = server.Start(s3_test::kFakeKeys);
    if (!why.empty()) GTEST_SKIP() << why;
    e.Use(server);
    e.SetBucket("beta");
    for (const char* key : {"a.txt", "b/one.txt", "b/two.txt", "c.txt", "deleted-d.txt"}) {
      // Each object's body is its own key, which gives deleted-d.txt the 13 bytes that the paging
      // test expects.
      e.ObjectData.Assign(key);
      ASSERT_EQ(e.CreateObject(key), 0) << e.Error();
    }
    e.ObjectData.Clear();
  }
  Lines LastRequest() const { return Lines{server.Requests().back()}; }
  // Declared before the engine, so it is destroyed after it.
  s3_test::S3FakeServer server;
  Engine e;
};

TEST_F(S3ListingPeer, Buckets) {
  ASSERT_EQ(e.ListBuckets(), 0) << e.Error();
  EXPECT_EQ(e.events, (Lines{"bucket alpha owner-1", "bucket beta owner-1"}));
  ASSERT_EQ(e.Buckets.Count(), 2);
  EXPECT_STREQ(e.Buckets.At(1)->BucketRegion.CStr(), "us-east-1");
  EXPECT_STREQ(e.Buckets.At(0)->OwnerDisplayName.CStr(), "tester");
  // A marker left in place by the caller must not survive a listing that ends with no further
  // page.
  e.BucketMarker.Assign("stale");
  ASSERT_EQ(e.ListBuckets(), 0);
  EXPECT_STREQ(e.BucketMarker.CStr(), "");
}

TEST_F(S3ListingPeer, ObjectPagesAccumulateOrReplace) {
  // Five keys at two per page come as 2, 2 and 1, so the third call is the last and empties the
  // marker.
  e.MaxObjects = 2;
  ASSERT_EQ(e.ListObjects(), 0) << e.Error();
  EXPECT_EQ(e.Names(), (Lines{"a.txt", "b/one.txt"}));
  EXPECT_STREQ(e.ObjectMarker.CStr(), "tok:b/one.txt");
  ASSERT_EQ(e.ListObjects(), 0) << e.Error();
  EXPECT_EQ(e.Names(), (Lines{"a.txt", "b/one.txt", "b/two.txt", "c.txt"}));
  EXPECT_EQ(server.Requests().back(),
            "GET /beta/?continuation-token=tok%3Ab%2Fone.txt&fetch-owner=true&list-type=2&max-keys=2 range=");
  // Turning accumulation off drops the four entries already held but not the position: the marker
  // from the second page still leads to the fifth key.
  e.Set("AccumulatePages=false");
  ASSERT_EQ(e.ListObjects(), 0);
  EXPECT_EQ(e.Names(), (Lines{"deleted-d.txt"}));
  EXPECT_STREQ(e.ObjectMarker.CStr(), "");
  ASSERT_EQ(e.Objects.Count(), 1);
  EXPECT_EQ(e.Objects.At(0)->Size, 13);
  EXPECT_STREQ(e.Objects.At(0)->OwnerId.CStr(), "owner-1");
}

TEST_F(S3ListingPeer, LegacyPagesGoOnFromTheLastKey) {
  e.UseLegacyListObjectsAPI = 1;
  e.MaxObjects = 3;
  ASSERT_EQ(e.ListObjects(), 0) << e.Error();
  // In the legacy form the marker is the plain last key of the page, here the third of five, with
  // no token around it. The second page adds the other two keys and clears it.
  EXPECT_STREQ(e.ObjectMarker.CStr(), "b/two.txt");
  ASSERT_EQ(e.ListObjects(), 0);
  EXPECT_EQ(server.Requests().back(), "GET /beta/?marker=b%2Ftwo.txt&max-keys=3 range=");
  EXPECT_EQ(e.Names().size(), 5u);
  EXPECT_STREQ(e.ObjectMarker.CStr(), "");
}

TEST_F(S3ListingPeer, CommonPrefixes) {
  // Both b/ keys fold into a single prefix event, which arrives in key order between a.txt and
  // c.txt. The prefix is kept in PrefixList only once StorePrefixList is set.
  e.SetObjectDelimiter("/");
  ASSERT_EQ(e.ListObjects(), 0) << e.Error();
  EXPECT_EQ(e.events, (Lines{"object a.txt", "prefix b/", "object c.txt", "object deleted-d.txt"}));
  EXPECT_EQ(e.PrefixList.Count(), 0);
  e.StorePrefixList = 1;
  ASSERT_EQ(e.ListObjects(), 0);
  ASSERT_EQ(e.PrefixList.Count(), 1);
  EXPECT_STREQ(e.PrefixList.GetItem(0), "b/");
}

TEST_F(S3ListingPeer, VersionsWithCompoundMarkers) {
  // The four keys before deleted-d.txt have one version each and fill the first page. The second
  // page brings the two entries of deleted-d.txt, making six.
  e.MaxObjects = 4;
  ASSERT_EQ(e.ListVersions(), 0) << e.Error();
  const std::string marker = e.VersionMarker.CStr();
  // The marker joins key and version ID with a seven-character separator. With the five characters
  // of c.txt that makes 12, the offset where the version ID begins in the substr below.
  ASSERT_EQ(marker.rfind("c.txt<#[|]#>v-", 0), 0u) << marker;
  ASSERT_EQ(e.ListVersions(), 0) << e.Error();
  EXPECT_EQ(server.Requests().back(), "GET /beta/?key-marker=c.txt&version-id-marker=" + marker.substr(12) +
                                          "&max-keys=4&versions range=");
  ASSERT_EQ(e.Objects.Count(), 6);
  // The delete marker comes first and is the latest version; the older version with the content
  // follows at index 5 and is neither deleted nor latest.
  const S3ObjectRecord* marked = e.Objects.At(4);
  EXPECT_STREQ(marked->Name.CStr(), "deleted-d.txt");
  EXPECT_EQ(marked->Deleted, 1);
  EXPECT_EQ(marked->LatestVersion, 1);
  EXPECT_EQ(e.Objects.At(5)->Deleted, 0);
  EXPECT_EQ(e.Objects.At(5)->LatestVersion, 0);
  EXPECT_EQ(std::string(e.Objects.At(5)->VersionId.CStr()).rfind("v-", 0), 0u);
  EXPECT_STREQ(e.VersionMarker.CStr(), "");
  // An object listing after a version listing sends no marker and starts a
  // fresh list.
  e.ObjectMarker.Assign("tok:c.txt");
  // A negative limit leaves max-keys out of the request.
  e.MaxObjects = -1;
  ASSERT_EQ(e.ListObjects(), 0);
  EXPECT_EQ(server.Requests().back(), "GET /beta/?fetch-owner=true&list-type=2 range=");
  EXPECT_EQ(e.Objects.Count(), 5);
}

TEST_F(S3ListingPeer, UploadsWithCompoundMarkers) {
  ByteString first, second;
  ASSERT_EQ(e.StartMultipartUpload("up/one.bin", first), 0);
  ASSERT_EQ(e.StartMultipartUpload("up/two.bin", second), 0);
  // The limit goes out as max-uploads here, and the position is kept in ObjectMarker as key,
  // separator and upload ID. The next request splits it into key-marker and upload-id-marker.
  e.MaxObjects = 1;
  ASSERT_EQ(e.ListMultipartUploads(), 0) << e.Error();
  EXPECT_EQ(std::string(e.ObjectMarker.CStr()), std::string("up/one.bin<#[|]#>") + first.CStr());
  ASSERT_EQ(e.ListMultipartUploads(), 0) << e.Error();
  EXPECT_EQ(server.Requests().back(),
            std::string("GET /beta/?key-marker=up%2Fone.bin&upload-id-marker=") + first.CStr() +
                "&max-uploads=1&uploads= range=");
  EXPECT_EQ(e.events, (Lines{std::string("object up/one.bin ") + first.CStr(),
                             std::string("object up/two.bin ") + second.CStr()}));
}

TEST_F(S3ListingPeer, InterruptBetweenEntries) {
  // The interrupt is raised while the second entry is being reported, so that entry stays in the
  // list and the remaining three are not added. The listings after it succeed, so the interrupt
  // must not carry over to later calls.
  e.interruptAt = 2;
  EXPECT_EQ(e.ListObjects(), 301);
  EXPECT_EQ(e.Error(), "Interrupted.");
  EXPECT_EQ(e.Names(), (Lines{"a.txt", "b/one.txt"}));
  e.interruptAt = 0;
  EXPECT_EQ(e.ListObjects(), 0);
  EXPECT_EQ(e.ListVersions(), 0);
  e.Bucket.Clear();
  EXPECT_EQ(e.ListObjects(), 604);
}

}  // namespace
}  // namespace velquor
