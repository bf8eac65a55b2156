// The transfer level of the storage engines: the Range header, its settings,
// parameters, the Progress sequences of downloads and uploads over real
// requests to the S3 fake, uploads in fragments (count, index, abort), the
// raw capture and the download-path checks, and the fragments read ahead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "foundation/io/memory_stream.h"
#include "foundation/strings/packed_string_list.h"
#include "web/cloud/cloud_storage_client_base.h"
#include "web/cloud/cloud_worker.h"
#include "web/s3/s3_fake_server.h"

namespace velquor {
namespace {

struct ProgressEvent {
  int32_t direction;
  int64_t bytes;
  int64_t total;
  int32_t percent;
  bool operator==(const ProgressEvent& o) const {
    return direction == o.direction && bytes == o.bytes && total == o.total && percent == o.percent;
  }
};

std::ostream& operator<<(std::ostream& out, const ProgressEvent& e) {
  return out << "{" << e.direction << "," << e.bytes << "," << e.total << "," << e.percent << "}";
}

// A transfer level with the abstract slots filled in: events recorded, and
// fragments sent as PUTs of parts to the fake server (url set by the test).
class TestClient : public CloudStorageClientBase {
 public:
  TestClient() { ResetComponent(); }
  int ParseErrorResponse(const ByteString& body) override {
    errorBodies.emplace_back(body.CStr());
    return 0;
  }
  int ParseResponse(const ByteString&) override {
    ++parsed;
    return 0;
  }
  int FireProgress(int32_t direction, int64_t bytes, int64_t total, int32_t percent) override {
    progressEvents.push_back({direction, bytes, total, percent});
    return 0;
  }
  int FireFragmentComplete(int32_t number, int32_t count, int32_t& interrupt) override {
    fragments.emplace_back(number, count);
    if (number == abortAt) interrupt = 1;
    return 0;
  }
  void FragmentDigestIds(int32_t ids[2]) override {
    ids[0] = digestIds[0];
    ids[1] = digestIds[1];
  }
  bool SendsFragmentsFromFile() override { return sendFromFile; }
  int UploadFragment(ByteString& buffer, int64_t) override {
    std::string bytes(buffer.Data(), static_cast<size_t>(buffer.Length()));
    const CloudFragment* fragment = SendingFragment();
    const bool inFile = fragment != nullptr && fragment->InFile();
    EXPECT_EQ(inFile, sendFromFile && fromFile);
    if (inFile) {
      // Left in the file: nothing of it is in the buffer.
      EXPECT_EQ(buffer.Length(), 0);
      std::ifstream file(FragmentFileName(), std::ios::binary);
      file.seekg(fragment->fileOffset);
      bytes.assign(static_cast<size_t>(fragment->fileLength), '\0');
      file.read(bytes.data(), fragment->fileLength);
      bytes.resize(static_cast<size_t>(file.gcount()));
    }
    sentFragments.push_back(bytes);
    for (int i = 0; i < 2; ++i) {
      const ByteString* digest = FragmentDigest(digestIds[i]);
      seenDigests[i].emplace_back(digest != nullptr ? std::string(digest->Data(), digest->Length()) : "");
    }
    if (acceptBytes > 0) {
      StartByte += std::min<int64_t>(acceptBytes, static_cast<int64_t>(bytes.size()));
      return 0;
    }
    if (!fragmentUrl.empty()) {
      const std::string url = fragmentUrl + "?partNumber=" + std::to_string(FragmentIndex + 1);
      SetUrl(url.c_str(), 0);
      if (inFile) {
        SetAttachedFile(FragmentFileName());
        RequestBody.offset = fragment->fileOffset;
        RequestBody.length = fragment->fileLength;
      } else {
        PostData.CopyFrom(buffer);
      }
      const int rc = RunStorageRequest(kHttpPut, false);
      PostData.Clear();
      SetAttachedFile(nullptr);
      if (rc != 0) return rc;
    }
    StartByte += static_cast<int64_t>(bytes.size());
    return 0;
  }
  int Set(const std::string& text) {
    const char* result = nullptr;
    return ConfigureFromText(*this, text.c_str(), result);
  }
  std::string Query(const std::string& name) {
    const char* result = nullptr;
    lastCode = ConfigureFromText(*this, name.c_str(), result);
    return result != nullptr ? result : "";
  }

  std::vector<ProgressEvent> progressEvents;
  std::vector<std::pair<int32_t, int32_t>> fragments;
  std::vector<std::string> sentFragments;
  std::vector<std::string> errorBodies;
  std::string fragmentUrl;
  // The digests asked for with each fragment, and those each send found.
  int32_t digestIds[2] = {0, 0};
  std::vector<std::string> seenDigests[2];
  // Above 0: each send takes only this many bytes of its fragment.
  int64_t acceptBytes = 0;
  // The fragments of a file are sent from it (SendsFragmentsFromFile); the
  // test's upload is of a file.
  bool sendFromFile = false;
  bool fromFile = false;
  int32_t abortAt = -1;
  int parsed = 0;
  int lastCode = 0;
};

TEST(CloudRangeHeader, StartByteAndRangeCombine) {
  const struct {
    int64_t startByte;
    const char* range;
    int code;
    const char* header;
    const char* error;
  } cases[] = {
      {0, "", 0, "", ""},
      {0, "0-99", 0, "bytes=0-99", ""},
      {0, "-500", 0, "bytes=-500", ""},   // a suffix range is sent as it stands
      {0, "abc", 0, "bytes=abc", ""},     // no check without StartByte
      {7, "", 0, "bytes=7-", ""},
      {10, "5-", 0, "bytes=15-", ""},
      {10, "5-99", 0, "bytes=15-99", ""},
      {100, "0-99", 202, "", "The StartByte property must be less than the size of the byte range specified by "
                             "the Range property."},
      {99, "0-99", 202, "", "The StartByte property must be less than the size of the byte range specified by "
                            "the Range property."},
      {98, "0-99", 0, "bytes=98-99", ""},
      {5, "-500", 202, "", "The Range property's value is not formatted correctly."},
      {5, "500", 202, "", "The Range property's value is not formatted correctly."},
      {5, "x-9", 202, "", "The Range property's value is not formatted correctly."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " start " + std::to_string(c.startByte));
    TestClient client;
    client.StartByte = c.startByte;
    client.ObjectRange.Assign(c.range);
    ByteString header;
    EXPECT_EQ(client.BuildRangeHeader(header), c.code);
    EXPECT_STREQ(header.CStr(), c.header);
    if (c.code != 0) {
      EXPECT_STREQ(client.lastErrorText.CStr(), c.error);
    }
  }
}

TEST(CloudSettings, BoundsAndTexts) {
  const struct {
    const char* setting;
    int code;
    const char* text;
  } cases[] = {
      {"ProgressStep=100", 202, "Valid values for ProgressStep are 0 to 99, inclusive."},
      {"ProgressStep=-1", 202, "Valid values for ProgressStep are 0 to 99, inclusive."},
      {"ProgressStep=99", 0, ""},
      {"ProgressStep=0", 0, ""},
      {"FragmentSize=0", 202, "Valid values for FragmentSize are 1 to 2147483647, inclusive."},
      {"FragmentSize=1", 0, ""},
      {"EncryptionPasswordKDF=2", 202, "Invalid KDF algorithm."},
      {"EncryptionPasswordKDF=-1", 202, "Invalid KDF algorithm."},
      {"EncryptionPasswordKDF=1", 0, ""},
      {"RawRequest", 602, "You must set TransferredRequest to On first."},
      {"RawResponse=x", 602, "You must set TransferredRequest to On first."},
      {"Interrupt=1", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    TestClient client;
    EXPECT_EQ(client.Set(c.setting), c.code);
    if (c.code != 0) {
      EXPECT_STREQ(client.lastErrorText.CStr(), c.text);
    }
  }
  TestClient client;
  EXPECT_EQ(client.Query("AccumulatePages"), "True");
  EXPECT_EQ(client.Query("ProgressAbsolute"), "True");
  EXPECT_EQ(client.Query("ProgressStep"), "1");
  EXPECT_EQ(client.Query("FragmentSize"), "10485760");
  EXPECT_EQ(client.Query("OAuthResetData"), "False");
  EXPECT_EQ(client.Set("accumulatepages=no"), 0);
  EXPECT_EQ(client.Query("AccumulatePages"), "False");
  EXPECT_EQ(client.Set("EncryptionKey=k3y"), 0);
  EXPECT_EQ(client.Query("EncryptionKey"), "k3y");
  EXPECT_EQ(client.Set("TransferredDataLimit=0x10"), 0);
  EXPECT_EQ(client.Query("TransferredDataLimit"), "16");
  // The reset's HTTP settings.
  EXPECT_EQ(client.GetOutBufferSize(), 1048576);
  EXPECT_EQ(client.AlwaysFireStartTransfer, 1);
  // Names of the HTTP level still answer.
  EXPECT_EQ(client.Query("KeepAlive"), "False");
  EXPECT_EQ(client.lastCode, 0);
  // With the capture on, a set of RawRequest does nothing.
  EXPECT_EQ(client.Set("TransferredRequest=on"), 0);
  EXPECT_EQ(client.Set("RawRequest=x"), 0);
  EXPECT_EQ(client.Query("RawRequest"), "");
  EXPECT_EQ(client.lastCode, 0);
}

TEST(CloudParams, AddFindSplitAndVerbs) {
  TestClient client;
  client.AddParam(client.QueryParams, "prefix", "a", false);
  client.AddParam(client.QueryParams, "", "ignored", false);
  client.AddParam(client.QueryParams, "PREFIX", "b", false);
  client.AddParam(client.QueryParams, "prefix", "c", true);
  client.AddQueryParamInt("max-keys", 1000);
  ASSERT_EQ(client.QueryParams.Count(), 3);
  EXPECT_STREQ(client.QueryParams.At(0)->name.CStr(), "prefix");
  EXPECT_STREQ(client.QueryParams.At(0)->value.CStr(), "b");
  EXPECT_STREQ(client.QueryParams.At(1)->value.CStr(), "c");
  EXPECT_STREQ(client.QueryParams.At(2)->value.CStr(), "1000");
  EXPECT_EQ(CloudStorageClientBase::FindParam(client.QueryParams, "Max-Keys"), 2);
  EXPECT_EQ(CloudStorageClientBase::FindParam(client.QueryParams, "none"), -1);

  PackedStringList list;
  list.AppendText("kept");
  EXPECT_EQ(client.SplitToList("", ",", list, true, false, false), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(client.SplitToList(" a , b,,a ,c", ",", list, true, false, false), 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_STREQ(list.GetItem(0), "a");
  EXPECT_STREQ(list.GetItem(2), "c");
  EXPECT_EQ(client.SplitToList(" a , b,,a ,c", ",", list, true, true, true), 0);
  EXPECT_EQ(list.Count(), 5);

  EXPECT_EQ(client.RequireArgument("x", "m", true), 0);
  EXPECT_EQ(client.RequireArgument("", "ObjectName must be specified when calling this method", true), 604);
  EXPECT_STREQ(client.lastErrorText.CStr(), "ObjectName must be specified when calling this method");
  EXPECT_EQ(client.RequireArgument(nullptr, "m", false), 202);

  const struct {
    const char* verb;
    int32_t action;
  } verbs[] = {{"GET", 1}, {"POST", 2}, {"HEAD", 3}, {"PUT", 5}, {"DELETE", 6}, {"PATCH", 7}, {"MOVE", 8}};
  for (const auto& v : verbs) {
    EXPECT_EQ(CloudStorageClientBase::VerbToAction(v.verb, -9), v.action) << v.verb;
    ByteString out;
    EXPECT_EQ(client.ActionToVerb(v.action, out), 0);
    EXPECT_STREQ(out.CStr(), v.verb);
  }
  EXPECT_EQ(CloudStorageClientBase::VerbToAction("get", -9), -9);
  ByteString out;
  EXPECT_EQ(client.ActionToVerb(4, out), 202);
  EXPECT_STREQ(client.lastErrorText.CStr(), "Invalid HTTP action.");
}

TEST(CloudProgress, StepRuleAndPercent) {
  // The record driven directly: an upload of 1000 bytes in two requests.
  TestClient client;
  client.Set("ProgressStep=10");
  client.BeginUploadProgress(1000);
  client.UpdateProgress(1, -1);  // the other direction is ignored
  EXPECT_TRUE(client.progressEvents.empty());
  client.UpdateProgress(0, -1);
  for (int64_t sent : {50, 100, 150, 400, 500}) client.UpdateProgress(0, sent);
  client.UpdateProgress(0, -2);  // end of the first request: no report
  client.UpdateProgress(0, -1);
  client.UpdateProgress(0, 490);
  client.UpdateProgress(0, 500);
  const std::vector<ProgressEvent> expected = {
      {0, 0, 1000, 0}, {0, 100, 1000, 10}, {0, 400, 1000, 40}, {0, 500, 1000, 50}, {0, 990, 1000, 99},
      {0, 1000, 1000, 100}};
  EXPECT_EQ(client.progressEvents, expected);
  EXPECT_EQ(client.progress.state, kProgressIdle);  // reset at the total

  // ProgressAbsolute off counts from StartByte.
  TestClient relative;
  relative.Set("ProgressAbsolute=false");
  relative.StartByte = 200;
  relative.BeginUploadProgress(1000);
  relative.UpdateProgress(0, -1);
  relative.UpdateProgress(0, 400);
  ASSERT_EQ(relative.progressEvents.size(), 2u);
  EXPECT_EQ(relative.progressEvents[1], (ProgressEvent{0, 400, 800, 50}));
}

class CloudTransferPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new s3_test::S3FakeServer;
    why_ = server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
  }
  // PUTs bytes as bucket alpha's object name.
  static void PutObject(const std::string& name, const std::string& bytes) {
    TestClient client;
    client.SetUrl((server_->Url() + "/alpha/" + name).c_str(), 0);
    client.PostData.Assign(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(client.RunStorageRequest(kHttpPut, false), 0) << client.lastErrorText.CStr();
  }
  static s3_test::S3FakeServer* server_;
  static std::string why_;
};
s3_test::S3FakeServer* CloudTransferPeer::server_ = nullptr;
std::string CloudTransferPeer::why_;

TEST_F(CloudTransferPeer, DownloadProgressFromContentLengthAndRange) {
  std::string object(300000, 'x');
  for (size_t i = 0; i < object.size(); ++i) object[i] = static_cast<char>('a' + i % 26);
  PutObject("big.bin", object);
  for (const int64_t expected : {int64_t{-1}, int64_t{300000}}) {
    SCOPED_TRACE(expected);
    TestClient client;
    client.SetUrl((server_->Url() + "/alpha/big.bin").c_str(), 0);
    ASSERT_EQ(client.PrepareDownload(false, expected, true), 0);
    ASSERT_EQ(client.RunStorageRequest(kHttpGet, false), 0) << client.lastErrorText.CStr();
    ByteString body;
    ASSERT_EQ(client.FinishDownload(body, false), 0);
    client.EndDownload();
    EXPECT_EQ(std::string(body.Data(), body.Length()), object);
    const auto& events = client.progressEvents;
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), (ProgressEvent{1, 0, 300000, 0}));
    EXPECT_EQ(events.back(), (ProgressEvent{1, 300000, 300000, 100}));
    for (size_t i = 1; i < events.size(); ++i) {
      EXPECT_GT(events[i].percent, events[i - 1].percent);
      EXPECT_GT(events[i].bytes, events[i - 1].bytes);
    }
  }
  // A resumed download: StartByte 299000 with Range absent asks for the
  // rest, and absolute progress counts from the start of the object.
  TestClient client;
  client.SetUrl((server_->Url() + "/alpha/big.bin").c_str(), 0);
  client.StartByte = 299000;
  ByteString range;
  ASSERT_EQ(client.BuildRangeHeader(range), 0);
  client.SetRange(range.CStr() + 6);  // the HTTP engine adds "bytes="
  ASSERT_EQ(client.PrepareDownload(false, -1, true), 0);
  ASSERT_EQ(client.RunStorageRequest(kHttpGet, false), 0) << client.lastErrorText.CStr();
  EXPECT_EQ(client.StatusCode, 206);
  ASSERT_FALSE(client.progressEvents.empty());
  EXPECT_EQ(client.progressEvents.front(), (ProgressEvent{1, 299000, 300000, 99}));
  EXPECT_EQ(client.progressEvents.back(), (ProgressEvent{1, 300000, 300000, 100}));
  EXPECT_EQ(server_->Requests().back(), "GET /alpha/big.bin range=bytes=299000-");
}

TEST_F(CloudTransferPeer, FragmentedUploadCountsIndexesAndAbort) {
  const std::string data = "0123456789abcdefghijKLMNO";  // 25 bytes
  {
    TestClient client;
    client.Set("FragmentSize=10");
    client.fragmentUrl = server_->Url() + "/alpha/frag.bin";
    ASSERT_EQ(client.UploadInFragments(25, data.data(), nullptr), 0) << client.lastErrorText.CStr();
    const std::vector<std::pair<int32_t, int32_t>> fragments = {{1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(client.fragments, fragments);
    EXPECT_EQ(client.sentFragments, (std::vector<std::string>{"0123456789", "abcdefghij", "KLMNO"}));
    EXPECT_EQ(client.StartByte, 0);
    EXPECT_EQ(client.FragmentCount, 0);
    ASSERT_FALSE(client.progressEvents.empty());
    EXPECT_EQ(client.progressEvents.front(), (ProgressEvent{0, 0, 25, 0}));
    EXPECT_EQ(client.progressEvents.back(), (ProgressEvent{0, 25, 25, 100}));
    for (size_t i = 1; i < client.progressEvents.size(); ++i) {
      EXPECT_GT(client.progressEvents[i].bytes, client.progressEvents[i - 1].bytes);
    }
    // The parts reached the server.
    std::vector<std::string> puts;
    for (const std::string& line : server_->Requests()) {
      if (line.rfind("PUT /alpha/frag.bin", 0) == 0) puts.push_back(line);
    }
    EXPECT_EQ(puts.size(), 3u);
  }
  {
    // Resumed at StartByte 10: fragment index 1 first.
    TestClient client;
    client.Set("FragmentSize=10");
    client.StartByte = 10;
    client.fragmentUrl = server_->Url() + "/alpha/frag.bin";
    ASSERT_EQ(client.UploadInFragments(25, data.data(), nullptr), 0);
    EXPECT_EQ(client.fragments, (std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {3, 3}}));
    EXPECT_EQ(client.sentFragments.front(), "abcdefghij");
    ASSERT_FALSE(client.progressEvents.empty());
    EXPECT_EQ(client.progressEvents.front(), (ProgressEvent{0, 10, 25, 40}));
  }
  {
    // The host aborts after the second fragment: 606, and StartByte stays
    // where the next upload resumes.
    TestClient client;
    client.Set("FragmentSize=10");
    client.abortAt = 2;
    EXPECT_EQ(client.UploadInFragments(25, data.data(), nullptr), 606);
    EXPECT_STREQ(client.lastErrorText.CStr(), "Upload was aborted by user.");
    EXPECT_EQ(client.sentFragments.size(), 2u);
    EXPECT_EQ(client.StartByte, 20);
    EXPECT_EQ(client.FragmentIndex, 2);
    EXPECT_EQ(client.progress.state, kProgressIdle);
  }
  {
    // From a file: the same cuts; a missing file fails with 611.
    char path[] = "/tmp/velquor-frag-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, data.data(), data.size()), 25);
    close(fd);
    TestClient client;
    client.Set("FragmentSize=10");
    client.SetLocalFile(path);
    ASSERT_EQ(client.UploadInFragments(25, nullptr, nullptr), 0);
    EXPECT_EQ(client.sentFragments, (std::vector<std::string>{"0123456789", "abcdefghij", "KLMNO"}));
    // Sent from the file: each PUT carries its part of it.
    TestClient straight;
    straight.Set("FragmentSize=10");
    straight.SetLocalFile(path);
    straight.fromFile = true;
    straight.sendFromFile = true;
    straight.fragmentUrl = server_->Url() + "/alpha/frag-file.bin";
    const size_t before = server_->Requests().size();
    ASSERT_EQ(straight.UploadInFragments(25, nullptr, nullptr), 0) << straight.lastErrorText.CStr();
    EXPECT_EQ(straight.sentFragments, (std::vector<std::string>{"0123456789", "abcdefghij", "KLMNO"}));
    EXPECT_EQ(server_->Requests().size(), before + 3);
    unlink(path);
    TestClient missing;
    missing.Set("FragmentSize=10");
    EXPECT_EQ(missing.UploadInFragments(25, nullptr, path), 611);
    EXPECT_EQ(std::string(missing.lastErrorText.CStr()).rfind(std::string("Cannot open file \"") + path +
                                                                   "\" for reading; code ",
                                                               0),
              0u)
        << missing.lastErrorText.CStr();
  }
}

// A file's or memory's fragments are read (and digested) ahead, while the
// one before is sent: each send still finds its own bytes and their digests,
// a send that takes part of its fragment has the next one start where it
// ended, and a read that fails ahead is reported only after the fragments
// before it were sent and completed.
TEST(CloudUploadPath, FragmentsReadAhead) {
  const std::string data = "0123456789abcdefghijKLMNO";  // 25 bytes
  char path[] = "/tmp/velquor-ahead-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, data.data(), data.size()), 25);
  close(fd);
  constexpr int32_t kMd5 = 24, kSha256 = 25;
  // Memory, a file read into the fragments, a file its fragments are sent
  // from (read ahead for their digests alone).
  for (const int source : {0, 1, 2}) {
    SCOPED_TRACE(source);
    const bool fromFile = source > 0;
    TestClient client;
    client.Set("FragmentSize=10");
    client.fromFile = fromFile;
    client.sendFromFile = source == 2;
    client.digestIds[0] = kSha256;
    client.digestIds[1] = kMd5;
    ASSERT_EQ(client.UploadInFragments(25, fromFile ? nullptr : data.data(), fromFile ? path : nullptr), 0)
        << client.lastErrorText.CStr();
    ASSERT_EQ(client.sentFragments, (std::vector<std::string>{"0123456789", "abcdefghij", "KLMNO"}));
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(client.seenDigests[i].size(), 3u);
      for (size_t n = 0; n < 3; ++n) {
        ByteString expected;
        ASSERT_EQ(CryptoProvider::ComputeHash(client.digestIds[i],
                                              reinterpret_cast<const uint8_t*>(client.sentFragments[n].data()),
                                              static_cast<int>(client.sentFragments[n].size()), expected),
                  0);
        EXPECT_EQ(client.seenDigests[i][n], std::string(expected.Data(), expected.Length())) << i << " " << n;
      }
    }

    TestClient partial;
    partial.Set("FragmentSize=10");
    partial.fromFile = fromFile;
    partial.sendFromFile = source == 2;
    partial.acceptBytes = 8;
    ASSERT_EQ(partial.UploadInFragments(25, fromFile ? nullptr : data.data(), fromFile ? path : nullptr), 0)
        << partial.lastErrorText.CStr();
    EXPECT_EQ(partial.sentFragments,
              (std::vector<std::string>{"0123456789", "89abcdefgh", "ghijKLMNO", "O"}));
    // Without digests asked, none is found.
    EXPECT_EQ(partial.seenDigests[0], (std::vector<std::string>(4, "")));
  }
  // The file is 10 bytes shorter than the upload: the third read fails
  // while the second fragment is sent, and is reported after it.
  for (const bool sendFromFile : {false, true}) {
    SCOPED_TRACE(sendFromFile);
    TestClient shorter;
    shorter.Set("FragmentSize=10");
    shorter.fromFile = true;
    shorter.sendFromFile = sendFromFile;
    shorter.digestIds[0] = sendFromFile ? kSha256 : 0;
    EXPECT_EQ(shorter.UploadInFragments(35, nullptr, path), 611);
    EXPECT_STREQ(shorter.lastErrorText.CStr(), "Error when reading file; code 10.");
    EXPECT_EQ(shorter.sentFragments, (std::vector<std::string>{"0123456789", "abcdefghij"}));
    EXPECT_EQ(shorter.fragments, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {2, 4}}));
    EXPECT_EQ(shorter.StartByte, 20);
  }
  unlink(path);
}

// Fragments of a file read here (the first, and one after a send that took
// part of its fragment) are digested piece by piece while the worker reads
// the next piece: the same bytes and digests as a whole read, and a read
// that fails in a later piece fails the fragment before anything is sent.
TEST(CloudUploadPath, LargeFragmentsReadInPieces) {
  std::string data(5 * 1048576 + 7, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 5);
  char path[] = "/tmp/velquor-pieces-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  close(fd);
  const int64_t total = static_cast<int64_t>(data.size());
  for (const bool sendFromFile : {false, true})
  for (const int32_t accept : {0, 1048576 + 5}) {
    SCOPED_TRACE(std::to_string(accept) + (sendFromFile ? " sent from the file" : ""));
    TestClient client;
    client.Set("FragmentSize=2097155");
    client.fromFile = true;
    client.sendFromFile = sendFromFile;
    client.digestIds[0] = 25;
    client.digestIds[1] = 24;
    client.acceptBytes = accept;
    ASSERT_EQ(client.UploadInFragments(total, nullptr, path), 0) << client.lastErrorText.CStr();
    // Each send sees its whole fragment, from where the send before ended.
    const size_t step = accept == 0 ? 2097155 : static_cast<size_t>(accept);
    ASSERT_EQ(client.sentFragments.size(), (data.size() + step - 1) / step);
    for (size_t n = 0; n < client.sentFragments.size(); ++n) {
      const std::string& sent = client.sentFragments[n];
      EXPECT_TRUE(sent == data.substr(n * step, 2097155)) << n;
      for (int i = 0; i < 2; ++i) {
        ByteString expected;
        ASSERT_EQ(CryptoProvider::ComputeHash(client.digestIds[i], reinterpret_cast<const uint8_t*>(sent.data()),
                                              static_cast<int>(sent.size()), expected),
                  0);
        EXPECT_EQ(client.seenDigests[i][n], std::string(expected.Data(), expected.Length())) << i << " " << n;
      }
    }
  }
  // One byte short: the first fragment's last piece fails.
  for (const bool sendFromFile : {false, true}) {
    TestClient cut;
    cut.Set("FragmentSize=8388608");
    cut.fromFile = true;
    cut.sendFromFile = sendFromFile;
    cut.digestIds[0] = 25;
    EXPECT_EQ(cut.UploadInFragments(total + 1, nullptr, path), 611);
    EXPECT_STREQ(cut.lastErrorText.CStr(), "Error when reading file; code 10.");
    EXPECT_TRUE(cut.sentFragments.empty());
  }
  unlink(path);
}

TEST_F(CloudTransferPeer, EmptyUploadReportsZeroThenHundred) {
  TestClient fragmented;
  ASSERT_EQ(fragmented.UploadInFragments(0, "", nullptr), 0);
  EXPECT_EQ(fragmented.progressEvents, (std::vector<ProgressEvent>{{0, 0, 0, 0}, {0, 0, 0, 100}}));
  EXPECT_TRUE(fragmented.sentFragments.empty());

  // One PUT of an empty body with the upload record armed.
  TestClient client;
  client.SetUrl((server_->Url() + "/alpha/empty.bin").c_str(), 0);
  client.BeginUploadProgress(0);
  ASSERT_EQ(client.RunStorageRequest(kHttpPut, false), 0) << client.lastErrorText.CStr();
  EXPECT_EQ(client.progressEvents, (std::vector<ProgressEvent>{{0, 0, 0, 0}, {0, 0, 0, 100}}));
}

TEST_F(CloudTransferPeer, RawCaptureFramesEachRequest) {
  PutObject("raw.txt", "raw body");
  TestClient client;
  // Off: the appenders refuse with their own wording.
  EXPECT_EQ(client.AppendRawRequest(), 602);
  EXPECT_STREQ(client.lastErrorText.CStr(), "You must set TransferredRequest to ON first.");
  EXPECT_EQ(client.AppendRawResponse(), 602);

  ASSERT_EQ(client.Set("TransferredRequest=on"), 0);
  client.SetUrl((server_->Url() + "/alpha/raw.txt").c_str(), 0);
  ASSERT_EQ(client.RunStorageRequest(kHttpGet, false), 0);
  std::string response = client.Query("RawResponse");
  EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
  EXPECT_NE(response.find("ETag: \""), std::string::npos);
  EXPECT_EQ(response.substr(response.size() - 8), "raw body");
  EXPECT_EQ(client.Query("RawRequest").rfind("GET /alpha/raw.txt HTTP/1.1\r\n", 0), 0u);

  // Accumulated: each request and response framed, in order.
  client.ClearRawCapture();
  client.accumulateCapture = 1;
  ASSERT_EQ(client.RunStorageRequest(kHttpGet, false), 0);
  client.SetUrl((server_->Url() + "/alpha/missing.txt").c_str(), 0);
  EXPECT_NE(client.RunStorageRequest(kHttpGet, false), 0);
  ASSERT_EQ(client.errorBodies.size(), 1u);
  EXPECT_NE(client.errorBodies[0].find("<Code>NoSuchKey</Code>"), std::string::npos);
  response = client.Query("RawResponse");
  const std::string begin = "*********BEGIN RESPONSE*********\r\n";
  const std::string end = "\r\n*********END RESPONSE*********\r\n";
  ASSERT_EQ(response.rfind(begin, 0), 0u);
  const size_t second = response.find(end + begin);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(response.substr(second + end.size() + begin.size(), 24), "HTTP/1.1 404 Not Found\r\n");
  EXPECT_EQ(response.substr(response.size() - end.size()), end);
  const std::string request = client.Query("RawRequest");
  EXPECT_EQ(request.rfind("*********BEGIN REQUEST*********\r\nGET /alpha/raw.txt", 0), 0u);
  EXPECT_NE(request.find("\r\n*********END REQUEST*********\r\n*********BEGIN REQUEST*********\r\nGET "
                         "/alpha/missing.txt"),
            std::string::npos);
}

TEST_F(CloudTransferPeer, InterruptQueryStopsTheRequest) {
  // The query of "Interrupt" from inside the transfer ends the request 301.
  class Interrupting : public TestClient {
   public:
    int FireTransfer(int32_t, int64_t, int32_t, const char*, int32_t) override {
      if (!asked) {
        asked = true;
        Query("Interrupt");
      }
      return 0;
    }
    bool asked = false;
  };
  PutObject("slow.bin", std::string(2000000, 'z'));
  Interrupting client;
  client.SetUrl((server_->Url() + "/alpha/slow.bin").c_str(), 0);
  EXPECT_EQ(client.RunStorageRequest(kHttpGet, false), 301);
  EXPECT_STREQ(client.lastErrorText.CStr(), "Interrupted.");
  EXPECT_EQ(client.storageInterrupted, 1);
}

TEST_F(CloudTransferPeer, DownloadTargets) {
  PutObject("t.txt", "target bytes");
  char dir[] = "/tmp/velquor-dlt-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string url = server_->Url() + "/alpha/t.enc";
  auto download = [&](TestClient& client, bool decrypt, ByteString& out) {
    client.SetUrl(url.c_str(), 0);
    int rc = client.PrepareDownload(decrypt, -1, true);
    if (rc == 0) rc = client.RunStorageRequest(kHttpGet, false);
    if (rc == 0) rc = client.FinishDownload(out, decrypt);
    client.EndDownload();
    return rc;
  };
  {
    // Through the temporary file, which goes afterwards: the stored object
    // is the encrypted text.
    TestClient client;
    client.SetEncryptionPassword("pw");
    client.Set(std::string("TempPath=") + dir);
    const std::string sealedPath = std::string(dir) + "/sealed";
    ASSERT_EQ(client.TransformBody(sealedPath.c_str(), true, nullptr, "target bytes", 12, nullptr), 0);
    ByteString sealed;
    ASSERT_EQ(FileHandle::ReadWholeFile(sealedPath.c_str(), sealed), 0);
    unlink(sealedPath.c_str());
    PutObject("t.enc", std::string(sealed.Data(), static_cast<size_t>(sealed.Length())));
    ByteString out;
    ASSERT_EQ(download(client, true, out), 0) << client.lastErrorText.CStr();
    EXPECT_STREQ(out.CStr(), "target bytes");
    EXPECT_TRUE(client.DownloadTempFile.IsEmpty());
    EXPECT_EQ(std::system((std::string("test -z \"$(ls -A ") + dir + ")\"").c_str()), 0);
  }
  url = server_->Url() + "/alpha/t.txt";
  {
    // Straight into LocalFile, and into the caller's stream.
    TestClient client;
    const std::string file = std::string(dir) + "/local.txt";
    client.SetLocalFile(file.c_str());
    ByteString out;
    ASSERT_EQ(download(client, false, out), 0) << client.lastErrorText.CStr();
    EXPECT_TRUE(out.IsEmpty());
    ByteString written;
    ASSERT_EQ(FileHandle::ReadWholeFile(file.c_str(), written), 0);
    EXPECT_STREQ(written.CStr(), "target bytes");
    MemoryStream stream;
    TestClient streamed;
    streamed.DownloadStream = &stream;
    ASSERT_EQ(download(streamed, false, out), 0);
    EXPECT_STREQ(stream.Data().CStr(), "target bytes");
    // A LocalFile set afterwards forgets the stream.
    streamed.SetLocalFile(file.c_str());
    EXPECT_EQ(streamed.DownloadStream, nullptr);
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(CloudUploadPath, StreamSourceSeekAndPosition) {
  // A stream that cannot seek refuses a resumed upload.
  class OneWay : public MemoryStream {
   public:
    bool CanSeek() override { return false; }
  };
  const std::string data = "0123456789abcdefghijKLMNO";
  OneWay oneWay;
  oneWay.Write(data.data(), static_cast<int>(data.size()));
  oneWay.Seek(0, 0);
  TestClient client;
  client.Set("FragmentSize=10");
  client.UploadStreamSource = &oneWay;
  client.StartByte = 10;
  EXPECT_EQ(client.UploadInFragments(25, nullptr, nullptr), 612);
  EXPECT_STREQ(client.lastErrorText.CStr(), "Upload stream must support seeking.");
  int64_t at = 0;
  EXPECT_EQ(client.GetUploadStreamPosition(at), 612);
  // From the start it reads the fragments in order.
  client.StartByte = 0;
  ASSERT_EQ(client.UploadInFragments(25, nullptr, nullptr), 0);
  EXPECT_EQ(client.sentFragments, (std::vector<std::string>{"0123456789", "abcdefghij", "KLMNO"}));

  MemoryStream seekable;
  seekable.Write(data.data(), static_cast<int>(data.size()));
  TestClient resumed;
  resumed.Set("FragmentSize=10");
  resumed.UploadStreamSource = &seekable;
  resumed.StartByte = 20;
  ASSERT_EQ(resumed.UploadInFragments(25, nullptr, nullptr), 0);
  EXPECT_EQ(resumed.sentFragments, (std::vector<std::string>{"KLMNO"}));
  // A stream shorter than the total fails the read with 612.
  seekable.Seek(0, 0);
  TestClient shortRead;
  shortRead.Set("FragmentSize=10");
  shortRead.UploadStreamSource = &seekable;
  EXPECT_EQ(shortRead.UploadInFragments(40, nullptr, nullptr), 612);
  EXPECT_EQ(std::string(shortRead.lastErrorText.CStr()).rfind("Error when reading stream; code ", 0), 0u)
      << shortRead.lastErrorText.CStr();
  // Position and rewind.
  seekable.Seek(7, 0);
  ASSERT_EQ(resumed.GetUploadStreamPosition(at), 0);
  EXPECT_EQ(at, 7);
  seekable.Seek(0, 2);
  EXPECT_EQ(resumed.RewindUploadStream(at), 0);
  EXPECT_EQ(seekable.Position(), 7);
  EXPECT_EQ(resumed.RewindUploadStream(99), 612);
  EXPECT_STREQ(resumed.lastErrorText.CStr(), "Failed to rewind upload stream to previous position.");
  TestClient none;
  EXPECT_EQ(none.GetUploadStreamPosition(at), 0);
  EXPECT_EQ(at, -1);
}

TEST(CloudDownloadPath, LocalFileChecks) {
  char dir[] = "/tmp/velquor-dl-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string existing = std::string(dir) + "/exists.bin";
  std::ofstream(existing) << "old";
  {
    TestClient client;
    client.SetLocalFile(existing.c_str());
    EXPECT_EQ(client.PrepareDownload(false, -1, false), 608);
    EXPECT_STREQ(client.lastErrorText.CStr(), "LocalFile exists and Overwrite is set to False.");
    client.Overwrite = 1;
    EXPECT_EQ(client.PrepareDownload(false, -1, false), 0);
    EXPECT_STREQ(client.LocalFileSource.fileName.CStr(), existing.c_str());
  }
  {
    // A file that is not there yet is not left behind by the check.
    TestClient client;
    const std::string fresh = std::string(dir) + "/fresh.bin";
    client.SetLocalFile(fresh.c_str());
    EXPECT_EQ(client.CheckLocalFileWritable(), 0);
    EXPECT_NE(access(fresh.c_str(), F_OK), 0);
    const std::string blocked = std::string(dir) + "/no/such/dir/x";
    client.SetLocalFile(blocked.c_str());
    EXPECT_EQ(client.CheckLocalFileWritable(), 611);
    EXPECT_EQ(std::string(client.lastErrorText.CStr()), "Cannot open file \"" + blocked + "\" for writing.");
  }
  {
    // Decryption wanted with a password: through the temporary file, which
    // resuming needs to be named.
    TestClient client;
    client.SetEncryptionPassword("pw");
    client.StartByte = 5;
    EXPECT_EQ(client.PrepareDownload(true, -1, false), 610);
    EXPECT_STREQ(client.lastErrorText.CStr(),
                 "DownloadTempFile must be specified when resuming download of an encrypted file.");
    client.StartByte = 0;
    client.Set(std::string("TempPath=") + dir);
    EXPECT_EQ(client.PrepareDownload(true, -1, false), 0);
    const std::string temp = client.DownloadTempFile.CStr();
    EXPECT_EQ(temp.rfind(std::string(dir) + "/", 0), 0u) << temp;
    EXPECT_NE(temp.find("tmp", std::strlen(dir)), std::string::npos) << temp;
    EXPECT_EQ(temp, client.LocalFileSource.fileName.CStr());
    unlink(temp.c_str());
    // Without decryption the same settings go straight to memory.
    TestClient straight;
    straight.SetEncryptionPassword("pw");
    EXPECT_TRUE(straight.DownloadIsStraight(false));
    EXPECT_FALSE(straight.DownloadIsStraight(true));
    straight.CompressionMethod = 1;
    EXPECT_FALSE(straight.DownloadIsStraight(false));
  }
  {
    // Append for a resumed range only.
    TestClient client;
    client.SetLocalFile(existing.c_str());
    client.SetAppendForRange(false);
    EXPECT_EQ(client.Append, 0);
    client.StartByte = 3;
    client.SetAppendForRange(false);
    EXPECT_EQ(client.Append, 1);
    client.EndDownload();
    EXPECT_EQ(client.Append, 0);
  }
  EXPECT_EQ(CloudStorageClientBase::GetLocalFileSize(existing.c_str()), 3);
  EXPECT_EQ(CloudStorageClientBase::GetLocalFileSize(""), 0);
  EXPECT_EQ(CloudStorageClientBase::GetLocalFileSize((std::string(dir) + "/none").c_str()), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(CloudUploadPath, HashOfBytesFileAndStream) {
  // SHA-256 (digest id 23 + 2) of "abc", FIPS 180-2 appendix B.1.
  const std::string expected = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  auto hex = [](const ByteString& raw) {
    ByteString out;
    out.AppendHex(raw.Data(), raw.Length());
    return std::string(out.CStr());
  };
  TestClient client;
  ByteString digest;
  ASSERT_EQ(client.HashUploadBody(25, "abc", 3, nullptr, digest), 0);
  EXPECT_EQ(hex(digest), expected);
  char path[] = "/tmp/velquor-hash-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  ASSERT_EQ(client.HashUploadBody(25, nullptr, 0, path, digest), 0);
  EXPECT_EQ(hex(digest), expected);
  unlink(path);
  EXPECT_EQ(client.HashUploadBody(9999, "abc", 3, nullptr, digest), 601);
  EXPECT_EQ(std::string(client.lastErrorText.CStr()).rfind("Could not create hash algorithm", 0), 0u);
}

// Two digests side by side (the worker reads the file's next 4 MiB block and
// computes the second) equal each digest computed alone: over bytes, over
// files that end inside a block, exactly on a block end or are empty, and
// over a stream; a missing file and an unknown digest fail as alone.
TEST(CloudUploadPath, DigestsSideBySide) {
  const int32_t ids[2] = {25, 24};  // SHA-256, MD5
  std::string body(8 * 1048576 + 5, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131) >> 7);
  char path[] = "/tmp/velquor-sides-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const size_t size : {body.size(), body.size() - 5, size_t{3}, size_t{0}}) {
    SCOPED_TRACE(size);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(body.data(), static_cast<std::streamsize>(size));
    TestClient client;
    ByteString together[2], alone;
    ASSERT_EQ(client.HashUploadBodies(ids, nullptr, 0, path, together), 0) << client.lastErrorText.CStr();
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(client.HashUploadBody(ids[i], nullptr, 0, path, alone), 0);
      EXPECT_TRUE(together[i].Equals(alone)) << i;
    }
    ASSERT_EQ(client.HashUploadBodies(ids, body.data(), static_cast<int32_t>(size), nullptr, together), 0);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(client.HashUploadBody(ids[i], body.data(), static_cast<int32_t>(size), nullptr, alone), 0);
      EXPECT_TRUE(together[i].Equals(alone)) << i;
    }
    MemoryStream stream;
    stream.Write(body.data(), static_cast<int>(size));
    stream.Seek(0, SEEK_SET);
    client.UploadStreamSource = &stream;
    ASSERT_EQ(client.HashUploadBodies(ids, nullptr, 0, nullptr, together), 0);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(client.HashUploadBody(ids[i], nullptr, 0, path, alone), 0);
      EXPECT_TRUE(together[i].Equals(alone)) << i;
    }
    client.UploadStreamSource = nullptr;
    // One digest of the file, read ahead by the worker: as alone.
    for (int i = 0; i < 2; ++i) {
      const int32_t one[2] = {i == 0 ? ids[0] : 0, i == 1 ? ids[1] : 0};
      ASSERT_EQ(client.HashUploadBodies(one, nullptr, 0, path, together), 0);
      ASSERT_EQ(client.HashUploadBody(ids[i], nullptr, 0, path, alone), 0);
      EXPECT_TRUE(together[i].Equals(alone)) << i;
      EXPECT_EQ(together[1 - i].Length(), 0) << i;
    }
  }
  // Only the first digest wanted: the second stays empty.
  TestClient client;
  const int32_t first[2] = {25, 0};
  ByteString out[2];
  ASSERT_EQ(client.HashUploadBodies(first, nullptr, 0, path, out), 0);
  EXPECT_EQ(out[0].Length(), 32);
  EXPECT_EQ(out[1].Length(), 0);
  unlink(path);
  EXPECT_EQ(client.HashUploadBodies(ids, nullptr, 0, path, out), 611);
  EXPECT_EQ(std::string(client.lastErrorText.CStr()), std::string("Cannot open file \"") + path + "\" for reading.");
  EXPECT_EQ(client.HashUploadBodies(first, nullptr, 0, path, out), 611);
  const int32_t unknown[2] = {25, 9999};
  EXPECT_EQ(client.HashUploadBodies(unknown, "abc", 3, nullptr, out), 601);
  EXPECT_EQ(std::string(client.lastErrorText.CStr()).rfind("Could not create hash algorithm", 0), 0u);
}

// The worker runs each job after the one before, all on one thread of its
// own that outlives the jobs; a job asked to run here runs before Start
// returns, and the destructor waits for a job still running.
TEST(CloudUploadPath, WorkerRunsJobsInTurn) {
  struct Job {
    int* log = nullptr;
    int* count = nullptr;
    int number = 0;
    long thread = 0;
    static void Run(void* self) {
      auto& job = *static_cast<Job*>(self);
      // Long enough that a job started too early would overlap this one.
      usleep(2000);
      job.log[(*job.count)++] = job.number;
      job.thread = syscall(SYS_gettid);
    }
  };
  int log[7] = {};
  int count = 0;
  Job jobs[6];
  {
    CloudWorker worker;
    for (int i = 0; i < 6; ++i) {
      jobs[i].log = log;
      jobs[i].count = &count;
      jobs[i].number = i;
      worker.Start(&Job::Run, &jobs[i], i != 3);
      if (i == 3) {
        EXPECT_EQ(count, 4);
      }
    }
    worker.Wait();
    EXPECT_EQ(count, 6);
    jobs[5].number = 9;
    worker.Start(&Job::Run, &jobs[5], true);
  }
  EXPECT_EQ(count, 7);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(log[i], i);
  EXPECT_EQ(log[6], 9);
  const long here = syscall(SYS_gettid);
  EXPECT_EQ(jobs[3].thread, here);
  for (const int i : {0, 1, 2, 4, 5}) {
    EXPECT_EQ(jobs[i].thread, jobs[0].thread) << i;
    EXPECT_NE(jobs[i].thread, here) << i;
  }
}

}  // namespace
}  // namespace velquor
