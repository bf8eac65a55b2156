// The S3 object operations and multipart uploads against the S3 fake, which
// checks every request's signature with botocore: single and automatic
// multipart puts, conditions, ranges, copies, links, ACL headers, object
// information, custom requests, explicit multipart requests and a resumed
// upload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dirent.h>

#include <cstring>
#include <fstream>

#include "foundation/io/memory_stream.h"
#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

constexpr int kMiB = 1 << 20;

class Engine : public s3_test::TestEngine {
 public:
  void Use(const s3_test::S3FakeServer& server) {
    TestEngine::Use(server);
    SetBucket("alpha");
  }
  int FireFragmentComplete(int32_t number, int32_t, int32_t& interrupt) override {
    if (number == stopAfter) interrupt = 1;
    return 0;
  }
  int FireObjectList(const char* bucket, const S3ObjectRecord& r) override {
    listed.push_back(std::string(bucket) + " " + r.Name.CStr() + " " + std::to_string(r.Size) + " " +
                     r.StorageClass.CStr());
    return 0;
  }
  int FireMetadataList(const char* name, const char* value) override {
    listed.push_back(std::string(name) + "=" + value);
    return 0;
  }
  int32_t stopAfter = 0;
  std::vector<std::string> listed;
};

std::string Pattern(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  return out;
}

class S3ObjectPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = server.Start(s3_test::kFakeKeys);
    if (!why.empty()) GTEST_SKIP() << why;
    e.Use(server);
  }
  // The request lines of the fake since the mark.
  std::vector<std::string> Since(size_t mark) const {
    std::vector<std::string> all = server.Requests();
    return std::vector<std::string>(all.begin() + static_cast<long>(mark), all.end());
  }
  size_t Mark() const { return server.Requests().size(); }
  int Fetch(const char* name, std::string& out) {
    Engine reader;
    reader.Use(server);
    const int rc = reader.GetObject(name);
    out = reader.Got();
    return rc;
  }
  s3_test::S3FakeServer server;
  Engine e;
};

TEST_F(S3ObjectPeer, SingleOrMultipartByTheLimit) {
  ASSERT_EQ(e.Set("FragmentSize=5242880"), 0);
  const std::string body = Pattern(11 * kMiB);
  struct {
    const char* name;
    int64_t limit;
    size_t size;
    int puts;  // PUT requests (parts, or the one object)
  } cases[] = {
      {"never.bin", -1, 11 * kMiB, 1},
      {"zero.bin", 0, 11 * kMiB, 3},
      {"exact.bin", 11 * kMiB, 11 * kMiB, 1},
      {"above.bin", 11 * kMiB - 1, 11 * kMiB, 3},
  };
  peer_test::PeerFolder scratch;
  ASSERT_TRUE(scratch.ok());
  std::ofstream(scratch.File("body.bin"), std::ios::binary) << body;
  // The body in memory, in LocalFile (its parts sent from the file), and in
  // LocalFile with Content-MD5 on each part.
  for (const char* source : {"data", "file", "file+md5"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(source) + " " + c.name);
      const bool file = std::string(source) != "data";
      e.SimpleUploadLimit = c.limit;
      e.IncludeObjectMD5 = std::string(source) == "file+md5" ? 1 : 0;
      e.ObjectData.Clear();
      if (file) {
        e.SetLocalFile(scratch.File("body.bin").c_str());
      } else {
        e.SetLocalFile("");
        e.Data(body.substr(0, c.size));
      }
      const size_t mark = Mark();
      ASSERT_EQ(e.CreateObject(c.name), 0) << e.Error();
      int puts = 0;
      for (const std::string& line : Since(mark)) puts += line.rfind("PUT ", 0) == 0 ? 1 : 0;
      EXPECT_EQ(puts, c.puts);
      EXPECT_FALSE(e.ETag.Length() == 0 && c.puts == 1);
      std::string got;
      ASSERT_EQ(Fetch(c.name, got), 0);
      EXPECT_TRUE(got == body.substr(0, c.size));
    }
  }
}

TEST_F(S3ObjectPeer, ConditionsAndRanges) {
  e.Data("0123456789abcdefghij");
  ASSERT_EQ(e.CreateObject("cond.txt"), 0) << e.Error();
  const std::string etag = e.ETag.CStr();
  e.OverwriteRemote = 0;
  EXPECT_EQ(e.CreateObject("cond.txt"), 600);
  EXPECT_EQ(e.Error(), "PreconditionFailed: At least one of the pre-conditions you specified did not hold");
  e.OverwriteRemote = 1;
  // A bare entity tag is sent quoted, and the setting keeps the quotes.
  e.Set("IfMatch=abc");
  EXPECT_EQ(e.GetObject("cond.txt"), 600);
  EXPECT_EQ(e.Query("IfMatch"), "\"abc\"");
  e.Set("IfMatch=" + etag);
  ASSERT_EQ(e.GetObject("cond.txt"), 0) << e.Error();
  EXPECT_EQ(e.Query("IfMatch"), etag);
  e.Set("IfMatch=*");
  e.SetRange("2-5");
  ASSERT_EQ(e.GetObject("cond.txt"), 0) << e.Error();
  EXPECT_EQ(e.Got(), "2345");
  EXPECT_STREQ(e.ContentRange.CStr(), "2-5/20");
  e.SetRange("");
  e.IfMatch.Clear();
  ASSERT_EQ(e.GetObject("cond.txt"), 0);
  EXPECT_STREQ(e.ContentRange.CStr(), "");
  EXPECT_EQ(e.GetObject("missing.txt"), 600);
  EXPECT_EQ(e.Error(), "NoSuchKey: The specified key does not exist.");
}

TEST_F(S3ObjectPeer, CopiesAndErrorDocumentsIn200) {
  e.Data("copy me");
  ASSERT_EQ(e.CreateObject("dir/a b.txt"), 0) << e.Error();
  e.KeepSentRequest = 1;
  ASSERT_EQ(e.CopyObject("dir/a b.txt", "", "copied.txt"), 0) << e.Error();
  EXPECT_NE(std::string(e.SentHeaders.CStr()).find("x-amz-copy-source: /alpha/dir%2Fa%20b.txt\r\n"), std::string::npos)
      << e.SentHeaders.CStr();
  std::string got;
  ASSERT_EQ(Fetch("copied.txt", got), 0);
  EXPECT_EQ(got, "copy me");
  // The version goes into the copy source.
  e.SetVersionId("v 7");
  ASSERT_EQ(e.CopyObject("dir/a b.txt", "beta", "versioned.txt"), 0) << e.Error();
  EXPECT_NE(std::string(e.SentHeaders.CStr()).find("x-amz-copy-source: /alpha/dir%2Fa%20b.txt?versionId=v%207\r\n"),
            std::string::npos);
  e.SetVersionId("");
  // S3 may fail a copy after a 200 status: the body's error counts.
  e.Data("x");
  ASSERT_EQ(e.CreateObject("error-doc"), 0);
  EXPECT_EQ(e.CopyObject("error-doc", "", "never.txt"), 600);
  EXPECT_EQ(e.Error(), "InternalError: We encountered an internal error. Please try again.");
  EXPECT_EQ(e.CopyObject("x", "", ""), 604);
  EXPECT_EQ(e.Error(), "DestObjectName must be specified when calling this method.");
}

TEST_F(S3ObjectPeer, LinksAreSignedInTheQuery) {
  e.Data("linked");
  ASSERT_EQ(e.CreateObject("link me.txt"), 0) << e.Error();
  for (const char* token : {"", "FQoGZXIvYXdzEtemporary/token=="}) {
    e.SessionToken.Assign(token);
    ByteString link;
    ASSERT_EQ(e.GetLink("link me.txt", 300, link), 0) << e.Error();
    const std::string text = link.CStr();
    EXPECT_EQ(text.find(server.Url() + "/alpha/link%20me.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256&"), 0u) << text;
    EXPECT_EQ(text.find("X-Amz-Security-Token=") != std::string::npos, *token != 0) << text;
    // A plain GET of the link, without any Authorization.
    Engine plain;
    plain.SetUrl(link.CStr(), 0);
    ASSERT_EQ(plain.RunStorageRequest(kHttpGet, false), 0) << plain.Error();
    EXPECT_EQ(std::string(plain.TransferredData.CStr()), "linked");
  }
  e.SessionToken.Clear();
  ByteString link;
  EXPECT_EQ(e.GetLink("link me.txt", 604801, link), 202);
  EXPECT_STREQ(link.CStr(), "");
  e.SetServiceProvider(kS3Oracle);
  EXPECT_EQ(e.GetLink("link me.txt", 60, link), 601);
  EXPECT_EQ(e.Error(), "This method is not supported by the Oracle provider.");
}

TEST_F(S3ObjectPeer, CannedAclHeaders) {
  e.Data("acl");
  ASSERT_EQ(e.CreateObject("acl.txt"), 0);
  e.KeepSentRequest = 1;
  const char* values[] = {"private",           "public-read",       "public-read-write",
                          "authenticated-read", "bucket-owner-read", "bucket-owner-full-control", nullptr};
  for (int32_t code = 0; code <= 6; ++code) {
    e.AccessPolicy = code;
    ASSERT_EQ(e.UpdateObjectACL("acl.txt"), 0) << e.Error();
    const std::string sent = e.SentHeaders.CStr();
    if (values[code] != nullptr) {
      EXPECT_NE(sent.find(std::string("x-amz-acl: ") + values[code] + "\r\n"), std::string::npos) << code;
    } else {
      EXPECT_EQ(sent.find("x-amz-acl"), std::string::npos);
    }
  }
}

TEST_F(S3ObjectPeer, InfoMetadataAndCustomRequests) {
  e.AddMetadata("color", "red");
  e.AddMetadata("x-amz-meta-size", "L");
  EXPECT_EQ(e.AddMetadata("", "x"), 202);
  e.Data("with metadata");
  ASSERT_EQ(e.CreateObject("meta.txt"), 0) << e.Error();
  e.Metadata.Clear();
  ASSERT_EQ(e.GetObjectInfo("meta.txt"), 0) << e.Error();
  ASSERT_EQ(e.Objects.Count(), 1);
  EXPECT_EQ(e.Objects.At(0)->Size, 13);
  EXPECT_EQ(e.listed, (std::vector<std::string>{"alpha meta.txt 13 STANDARD", "color=red", "size=L"}));
  EXPECT_NE(e.GetObjectInfo("nothing.txt"), 0);
  EXPECT_EQ(e.StatusCode, 404);
  // Custom requests: the verb as given, lower case as GET; PATCH refused.
  ASSERT_EQ(e.SendCustomRequest("get", "meta.txt", nullptr), 0) << e.Error();
  EXPECT_EQ(e.Got(), "with metadata");
  ASSERT_EQ(e.SendCustomRequest("DELETE", "meta.txt", nullptr), 0) << e.Error();
  EXPECT_EQ(e.SendCustomRequest("PATCH", "meta.txt", nullptr), 202);
  EXPECT_EQ(e.Error(), "HttpMethod must be GET, HEAD, POST, PUT, or DELETE.");
  e.Bucket.Clear();
  EXPECT_EQ(e.SendCustomRequest("GET", "meta.txt", nullptr), 202);
  EXPECT_EQ(e.Error(), "The Bucket property must be set if ObjectName is non-empty.");
  EXPECT_EQ(e.DeleteObject("x"), 604);
  EXPECT_EQ(e.Error(), "Bucket must be set before attempting this action.");
}

TEST_F(S3ObjectPeer, ExplicitMultipartRequests) {
  ByteString id;
  ASSERT_EQ(e.StartMultipartUpload("parts.bin", id), 0) << e.Error();
  const std::string parts[] = {Pattern(5 * kMiB), Pattern(5 * kMiB).substr(1) + "!", "tail"};
  for (int32_t n = 1; n <= 3; ++n) {
    e.Data(parts[n - 1]);
    ASSERT_EQ(e.UploadPart("parts.bin", n, id.CStr()), 0) << e.Error();
  }
  EXPECT_EQ(std::string(e.LastPartInfo.CStr()).rfind("3;", 0), 0u);
  EXPECT_EQ(std::string(e.LastPartInfo.CStr()).find('"'), std::string::npos);
  // A page of two parts, then the rest from the marker.
  LazyPointerArray<S3PartRecord> records;
  ByteString next;
  ASSERT_EQ(e.ListPartsPage("parts.bin", id.CStr(), 2, "", records, next), 0) << e.Error();
  ASSERT_EQ(records.Count(), 2);
  EXPECT_EQ(records.At(1)->PartNumber, 2);
  EXPECT_EQ(records.At(1)->Size, 5 * kMiB);
  EXPECT_STREQ(records.At(0)->ObjectName.CStr(), "parts.bin");
  EXPECT_STREQ(next.CStr(), "2");
  // The completion lists the parts over the server's pages (two per page).
  e.ObjectData.Clear();
  ASSERT_EQ(e.CompleteMultipartUpload("parts.bin", id.CStr()), 0) << e.Error();
  EXPECT_TRUE(e.ETag.EndsWith("-3\""));
  std::string got;
  ASSERT_EQ(Fetch("parts.bin", got), 0);
  EXPECT_TRUE(got == parts[0] + parts[1] + parts[2]);
  // Abort, and the argument checks.
  ASSERT_EQ(e.StartMultipartUpload("gone.bin", id), 0);
  ASSERT_EQ(e.AbortMultipartUpload("gone.bin", id.CStr()), 0) << e.Error();
  EXPECT_EQ(e.ListPartsPage("gone.bin", id.CStr(), -1, "", records, next), 600);
  EXPECT_EQ(e.Error(), "NoSuchUpload: The specified upload does not exist.");
  EXPECT_EQ(e.UploadPart("", 1, "u"), 604);
  EXPECT_EQ(e.CompleteMultipartUpload("x", ""), 202);
  EXPECT_EQ(e.Error(), "UploadId must be specified when calling this method.");
  // CopyPart: the response's ETag without quotes.
  e.Data("source bytes");
  ASSERT_EQ(e.CreateObject("src.txt"), 0);
  ASSERT_EQ(e.StartMultipartUpload("dst.bin", id), 0);
  ASSERT_EQ(e.CopyPart("src.txt", "alpha", "dst.bin", 3, id.CStr()), 0) << e.Error();
  EXPECT_STREQ(e.LastPartInfo.CStr(), "3;fe1eb7483479c3a4e44fd41ce6f6d6ad");  // MD5 of "source bytes"
  EXPECT_EQ(e.CopyPart("src.txt", "alpha", "dst.bin", 3, ""), 202);
  EXPECT_EQ(e.Error(), "DestUploadId must be specified when calling this method.");
}

TEST_F(S3ObjectPeer, InterruptedUploadResumesWithTheSameBytes) {
  const std::string body = Pattern(12 * kMiB);
  peer_test::PeerFolder scratch;
  ASSERT_TRUE(scratch.ok());
  std::ofstream(scratch.File("body.bin"), std::ios::binary) << body;
  // From memory, from a file whose parts are sent from it (the resumed ones
  // from their offsets), and sealed with a password: the state carries the
  // envelope's salt and IV, so the resumed parts continue the same bytes.
  for (const char* mode : {"data", "file", "sealed"}) {
    SCOPED_TRACE(mode);
    const bool file = std::strcmp(mode, "file") == 0;
    const bool sealed = std::strcmp(mode, "sealed") == 0;
    const std::string name = std::string("resumed-") + mode + ".bin";
    Engine first;
    first.Use(server);
    ASSERT_EQ(first.Set("FragmentSize=5242880"), 0);
    first.SimpleUploadLimit = 0;
    if (file) {
      first.SetLocalFile(scratch.File("body.bin").c_str());
    } else {
      first.Data(body);
    }
    if (sealed) first.SetEncryptionPassword("pw");
    first.stopAfter = 1;
    EXPECT_EQ(first.CreateObject(name.c_str()), 606);
    const std::string state = first.Query("ResumableUploadState");
    EXPECT_NE(state.find("<#[|]#>2"), std::string::npos) << state;
    EXPECT_EQ(state.find("<#[|]#>2<#[|]#>5651435345000100") != std::string::npos, sealed) << state;
    EXPECT_EQ(first.StartByte, 5 * kMiB);
    // A second engine takes the upload up from the state and the start byte.
    Engine later;
    later.Use(server);
    ASSERT_EQ(later.Set("FragmentSize=5242880"), 0);
    later.SimpleUploadLimit = 0;
    ASSERT_EQ(later.Set("ResumableUploadState=" + state), 0);
    later.SetStartByte(5 * kMiB);
    if (file) {
      later.SetLocalFile(scratch.File("body.bin").c_str());
    } else {
      later.Data(body);
    }
    if (sealed) later.SetEncryptionPassword("pw");
    const size_t mark = Mark();
    ASSERT_EQ(later.CreateObject(name.c_str()), 0) << later.Error();
    const std::vector<std::string> lines = Since(mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].find("PUT /alpha/" + name + "?partNumber=2&uploadId="), 0u) << lines[0];
    EXPECT_EQ(later.Query("ResumableUploadState"), "");
    Engine reader;
    reader.Use(server);
    if (sealed) reader.SetEncryptionPassword("pw");
    ASSERT_EQ(reader.GetObject(name.c_str()), 0) << reader.Error();
    EXPECT_TRUE(reader.Got() == body);
  }
  // A part that fails leaves the state to resume from.
  Engine failing;
  failing.Use(server);
  ASSERT_EQ(failing.Set("FragmentSize=5242880"), 0);
  failing.SimpleUploadLimit = 0;
  failing.Data(body);
  EXPECT_EQ(failing.CreateObject("fail-part-2"), 600);
  EXPECT_EQ(failing.Error(), "InternalError: We encountered an internal error. Please try again.");
  EXPECT_NE(failing.Query("ResumableUploadState").find("<#[|]#>2"), std::string::npos);
}

// Each case: the old object, what is appended, which requests go out.
TEST_F(S3ObjectPeer, AppendObjectSizes) {
  peer_test::PeerFolder scratch;
  ASSERT_TRUE(scratch.ok());
  struct {
    const char* name;
    size_t existing;  // 0: no object yet
    const char* source;  // "data", "file" or "stream"
    size_t added;
    bool downloads;  // the old content is fetched
    int parts;  // part uploads (copies included)
  } cases[] = {
      {"new.bin", 0, "data", 10, false, 0},                    // 404, then a plain create
      {"exact.bin", 5242880, "data", 100, false, 2},           // part 1 copied on the server
      {"below.bin", 5242879, "data", 100, true, 0},            // fetched and sent again
      {"small-file.bin", 3 * kMiB, "file", 1 * kMiB, true, 0}, // one PUT of 4 MiB
      {"large-file.bin", 3 * kMiB, "file", 4 * kMiB, true, 2}, // 5 MiB, then the remaining 2 MiB
      {"fill.bin", 3 * kMiB, "stream", 2 * kMiB, true, 2},     // exactly fills part 1; part 2 empty
      {"short.bin", 3 * kMiB, "stream", 1000, true, 0},
  };
  const std::string pattern = Pattern(9 * kMiB);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine a;
    a.Use(server);
    a.Set("TempPath=" + scratch.Path());
    const std::string old = pattern.substr(0, c.existing);
    if (c.existing > 0) {
      a.Data(old);
      ASSERT_EQ(a.CreateObject(c.name), 0) << a.Error();
    }
    const std::string added = pattern.substr(c.existing, c.added);
    MemoryStream stream;
    a.ObjectData.Clear();
    if (std::string(c.source) == "data") a.Data(added);
    if (std::string(c.source) == "file") {
      std::ofstream(scratch.File("new-data")) << added;
      a.SetLocalFile(scratch.File("new-data").c_str());
    }
    if (std::string(c.source) == "stream") {
      stream.Data().Assign(added.data(), static_cast<int>(added.size()));
      a.UploadStreamSource = &stream;
    }
    const size_t mark = Mark();
    ASSERT_EQ(a.AppendObject(c.name), 0) << a.Error();
    int parts = 0;
    bool downloaded = false;
    for (const std::string& line : Since(mark)) {
      parts += line.find("partNumber=") != std::string::npos ? 1 : 0;
      downloaded = downloaded || line.rfind(std::string("GET /alpha/") + c.name + " ", 0) == 0;
    }
    EXPECT_EQ(parts, c.parts);
    EXPECT_EQ(downloaded, c.downloads);
    std::string got;
    ASSERT_EQ(Fetch(c.name, got), 0);
    EXPECT_EQ(got.size(), old.size() + added.size());
    EXPECT_TRUE(got == old + added);
  }
  // The temporary file of the two-part file append is gone.
  DIR* dir = opendir(scratch.Path().c_str());
  ASSERT_NE(dir, nullptr);
  int leftovers = 0;
  while (dirent* entry = readdir(dir)) leftovers += std::string(entry->d_name).find("vqrtmp") == 0 ? 1 : 0;
  closedir(dir);
  EXPECT_EQ(leftovers, 0);
}

TEST_F(S3ObjectPeer, AppendObjectFailuresAndRefusal) {
  // Part 2 fails: the upload is aborted and the part's error is the result.
  e.Data(Pattern(5242880));
  ASSERT_EQ(e.CreateObject("fail-part-2"), 0) << e.Error();
  e.Data("more");
  const size_t mark = Mark();
  EXPECT_EQ(e.AppendObject("fail-part-2"), 600);
  EXPECT_EQ(e.Error(), "InternalError: We encountered an internal error. Please try again.");
  const std::vector<std::string> lines = Since(mark);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("DELETE /alpha/fail-part-2?uploadId=", 0), 0u) << lines.back();
  // With no new data a small object is only fetched.
  e.Data("small");
  ASSERT_EQ(e.CreateObject("only-get.txt"), 0);
  e.ObjectData.Clear();
  EXPECT_EQ(e.AppendObject("only-get.txt"), 0);
  EXPECT_EQ(e.Got(), "small");
  // Metadata of the object replaces what was added before.
  e.AddMetadata("mine", "1");
  EXPECT_EQ(e.AppendObject("only-get.txt"), 0);
  EXPECT_EQ(e.Metadata.Count(), 0);
  // OortDSS refuses before any request.
  e.SetServiceProvider(kS3Oort);
  e.SetServiceUrl(server.Url().c_str());
  const size_t before = Mark();
  EXPECT_EQ(e.AppendObject("only-get.txt"), 601);
  EXPECT_EQ(e.Error(), "This method is not supported by the OortDSS provider.");
  EXPECT_EQ(Mark(), before);
}

}  // namespace
}  // namespace velquor
