// The S3 component through its exported functions: its numbering, index and
// range rules on a fresh handle, and a put, get, listing, delete and error
// document against the signature-checking S3 fake, with the events the host
// receives and the Log lines at the highest level kept free of secrets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velquor/web/s3.h"
#include "web/component_host.h"
#include "web/s3/s3_fake_server.h"

namespace velquor {
namespace {

using peer_test::ComponentHost;

constexpr char kSecret[] = "local/secret+key";
constexpr char kToken[] = "FQoGZXIvYXdzEsessiontoken";

struct Host : ComponentHost {
  std::vector<std::string> objects, buckets, errors, logs;
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    if (id == VELQUOR_S3_EVENT_OBJECTLIST) {
      h.objects.push_back(text(0) + "/" + text(1) + " " + std::to_string(*static_cast<int64_t*>(argv[3])));
    }
    if (id == VELQUOR_S3_EVENT_BUCKETLIST) h.buckets.push_back(text(0));
    if (id == VELQUOR_S3_EVENT_ERROR) {
      h.errors.push_back(std::to_string(reinterpret_cast<intptr_t>(argv[0])) + " " + text(1));
    }
    if (id == VELQUOR_S3_EVENT_LOG) h.logs.push_back(text(1));
    return 0;
  }
  // The 64-bit properties go by pointer both ways.
  int64_t Long(int property, int index = 0) {
    int64_t value = -1;
    Velquor_S3_Get(handle, property, index, nullptr, &value);
    return value;
  }
  int SetLong(int property, int64_t value) { return Velquor_S3_Set(handle, property, 0, &value, 0); }
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(S3, VELQUOR_S3_METHOD_CONFIG), &Host::Sink, this) {}
  void Use(const s3_test::S3FakeServer& server) {
    ASSERT_EQ(Config("URL=" + server.Url()), "");
    ASSERT_EQ(SetInt(VELQUOR_S3_PROP_USEVIRTUALHOSTING, 0), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_ACCESSKEY, "AKIDLOCAL"), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_SECRETKEY, kSecret), 0);
    ASSERT_EQ(SetText(VELQUOR_S3_PROP_BUCKET, "alpha"), 0);
  }
};

TEST(S3Component, DefaultsIndexAndRangeRules) {
  Host h;
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_REGION), "us-east-1");
  EXPECT_EQ(h.Int(VELQUOR_S3_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_S3_PROP_PROXYPORT), 80);
  EXPECT_EQ(h.Int(VELQUOR_S3_PROP_USESSL), 1);
  // Each list's index rule with its own text.
  struct {
    int property;
    const char* text;
  } lists[] = {{VELQUOR_S3_PROP_BUCKETSNAME, "Invalid BucketsIndex (out of bounds)."},
               {VELQUOR_S3_PROP_OBJECTSSIZE, "Invalid ObjectsIndex (out of bounds)."},
               {VELQUOR_S3_PROP_PARTSNUMBER, "Invalid PartsIndex (out of bounds)."},
               {VELQUOR_S3_PROP_METADATAVALUE, "Invalid MetadataIndex (out of bounds)."},
               {VELQUOR_S3_PROP_QUERYPARAMNAME, "Invalid QueryParamIndex (out of bounds)."}};
  for (const auto& l : lists) {
    h.Long(l.property, 0);
    EXPECT_EQ(h.Code(), 432) << l.property;
    EXPECT_EQ(h.LastError(), l.text);
    EXPECT_EQ(h.CheckIndex(l.property, 0), 280) << l.property;
  }
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_PARSEDHEADERFIELD, 3), "");
  EXPECT_EQ(h.Code(), 432);
  // Metadata and query parameters are lists the host sizes and fills.
  ASSERT_EQ(h.SetInt(VELQUOR_S3_PROP_METADATACOUNT, 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_S3_PROP_METADATANAME, "x-amz-meta-colour", 0), 0);
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_METADATANAME, 0), "colour");
  EXPECT_EQ(h.SetText(VELQUOR_S3_PROP_METADATANAME, "x", 1), 432);
  EXPECT_NE(h.SetInt(VELQUOR_S3_PROP_QUERYPARAMCOUNT, -1), 0);
  EXPECT_NE(h.SetInt(VELQUOR_S3_PROP_QUERYPARAMCOUNT, 2147483647), 0);
  EXPECT_EQ(h.Int(VELQUOR_S3_PROP_QUERYPARAMCOUNT), 0);
  // Enumerations out of range, and the values stored in their bounds.
  struct {
    int property;
    intptr_t value;
    int code;
    const char* text;
  } ranges[] = {{VELQUOR_S3_PROP_COMPRESSIONMETHOD, 4, 202, "Invalid compression method."},
                {VELQUOR_S3_PROP_COMPRESSIONMETHOD, -1, 202, "Invalid compression method."},
                {VELQUOR_S3_PROP_ENCRYPTIONALGORITHM, 13, 202, "Invalid encryption algorithm."}};
  for (const auto& r : ranges) {
    EXPECT_EQ(h.SetInt(r.property, r.value), r.code) << r.property << " " << r.value;
    EXPECT_EQ(h.LastError(), r.text);
    EXPECT_EQ(h.Int(r.property), 0);
  }
  ASSERT_EQ(h.SetInt(VELQUOR_S3_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_S3_PROP_TIMEOUT), 2147483);
  ASSERT_EQ(h.SetLong(VELQUOR_S3_PROP_STARTBYTE, -5), 0);
  EXPECT_EQ(h.Long(VELQUOR_S3_PROP_STARTBYTE), 0);
  // An HTTPS-only provider keeps UseSSL on.
  ASSERT_EQ(h.SetInt(VELQUOR_S3_PROP_SERVICEPROVIDER, 10), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_S3_PROP_USESSL, 0), 0);
  EXPECT_EQ(h.Int(VELQUOR_S3_PROP_USESSL), 1);
  // The component level's own settings.
  EXPECT_EQ(h.Config("GoogleProjectId=proj-1"), "");
  EXPECT_EQ(h.Config("googleprojectid"), "proj-1");
  EXPECT_EQ(h.SetInt(VELQUOR_S3_PROP_IDLE, 0), -1);
}

class S3ComponentPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = server.Start(std::string("AKIDLOCAL:") + kSecret);
    if (!why.empty()) GTEST_SKIP() << why;
    h.Use(server);
  }
  s3_test::S3FakeServer server;
  Host h;
};

TEST_F(S3ComponentPeer, PutGetListDeleteAndTheErrorDocument) {
  ASSERT_EQ(h.Config("LogLevel=3"), "");
  ASSERT_EQ(h.Config(std::string("SessionToken=") + kToken), "");
  const std::string body("bytes with a \0 inside", 21);
  ASSERT_EQ(h.SetBytes(VELQUOR_S3_PROP_OBJECTDATA, body), 0);
  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_CREATEOBJECT, {"dir/one.bin"}), 0) << h.LastError();
  ASSERT_EQ(h.SetBytes(VELQUOR_S3_PROP_OBJECTDATA, "second"), 0);
  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_CREATEOBJECT, {"two.txt"}), 0) << h.LastError();

  // A fresh handle reads the object back.
  Host reader;
  reader.Use(server);
  ASSERT_EQ(reader.Do(VELQUOR_S3_METHOD_GETOBJECT, {"dir/one.bin"}), 0) << reader.LastError();
  EXPECT_EQ(reader.Bytes(VELQUOR_S3_PROP_OBJECTDATA), body);

  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_LISTOBJECTS), 0) << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_S3_PROP_OBJECTSCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_OBJECTSNAME, 0), "dir/one.bin");
  EXPECT_EQ(h.Long(VELQUOR_S3_PROP_OBJECTSSIZE, 0), 21);
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_OBJECTSNAME, 1), "two.txt");
  EXPECT_EQ(h.objects, (std::vector<std::string>{"alpha/dir/one.bin 21", "alpha/two.txt 6"}));
  h.Text(VELQUOR_S3_PROP_OBJECTSNAME, 2);
  EXPECT_EQ(h.Code(), 432);

  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_LISTBUCKETS), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_S3_PROP_BUCKETSCOUNT), static_cast<int64_t>(h.buckets.size()));
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_BUCKETSNAME, 0), "alpha");

  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_DELETEOBJECT, {"dir/one.bin"}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_LISTOBJECTS), 0) << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_S3_PROP_OBJECTSCOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_OBJECTSNAME, 0), "two.txt");

  // The service's error document is the method's code and text.
  EXPECT_EQ(reader.Do(VELQUOR_S3_METHOD_GETOBJECT, {"dir/one.bin"}), 600);
  EXPECT_EQ(reader.LastError(), "NoSuchKey: The specified key does not exist.");

  // Everything was logged, and no secret with it.
  ASSERT_FALSE(h.logs.empty());
  for (const std::string& line : h.logs) {
    EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  }
}

// A multipart upload's id comes back in the result slot and addresses the
// upload in the listing and the abort.
TEST_F(S3ComponentPeer, TextResults) {
  const std::string uploadId = h.Result(VELQUOR_S3_METHOD_STARTMULTIPARTUPLOAD, {"big.bin"});
  ASSERT_FALSE(uploadId.empty());
  ASSERT_EQ(uploadId.rfind("error", 0), std::string::npos) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_LISTMULTIPARTUPLOADS), 0) << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_S3_PROP_OBJECTSCOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_S3_PROP_OBJECTSUPLOADID, 0), uploadId);
  EXPECT_EQ(h.Do(VELQUOR_S3_METHOD_ABORTMULTIPARTUPLOAD, {"big.bin", uploadId}), 0) << h.LastError();
}

// With StoreObjectData off the upload reads the caller's bytes in place.
TEST_F(S3ComponentPeer, ObjectDataByReference) {
  ASSERT_EQ(h.Config("StoreObjectData=false"), "");
  std::string bytes = "first";
  ASSERT_EQ(h.SetBytes(VELQUOR_S3_PROP_OBJECTDATA, bytes), 0);
  bytes[0] = 'F';
  ASSERT_EQ(h.Do(VELQUOR_S3_METHOD_CREATEOBJECT, {"ref.txt"}), 0) << h.LastError();
  Host reader;
  reader.Use(server);
  ASSERT_EQ(reader.Do(VELQUOR_S3_METHOD_GETOBJECT, {"ref.txt"}), 0) << reader.LastError();
  EXPECT_EQ(reader.Bytes(VELQUOR_S3_PROP_OBJECTDATA), "First");
}

// Client-side encryption and compression through the interface: the fake
// stores the transformed bytes, a reader with the same settings gets the
// plain ones back and a reader without them the stored form.
TEST_F(S3ComponentPeer, TransformedTransfersRoundTrip) {
  struct {
    int property;
    intptr_t value;
    const char* text;
  } cases[] = {{VELQUOR_S3_PROP_ENCRYPTIONPASSWORD, 0, "pw"}, {VELQUOR_S3_PROP_COMPRESSIONMETHOD, 3, nullptr}};
  const std::string plain(4000, 's');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    Host one;
    one.Use(server);
    ASSERT_EQ(one.SetBytes(VELQUOR_S3_PROP_OBJECTDATA, plain), 0);
    ASSERT_EQ(c.text != nullptr ? one.SetText(c.property, c.text) : one.SetInt(c.property, c.value), 0);
    ASSERT_EQ(one.Do(VELQUOR_S3_METHOD_CREATEOBJECT, {"sealed.txt"}), 0) << one.LastError();
    ASSERT_EQ(one.SetBytes(VELQUOR_S3_PROP_OBJECTDATA, ""), 0);
    ASSERT_EQ(one.Do(VELQUOR_S3_METHOD_GETOBJECT, {"sealed.txt"}), 0) << one.LastError();
    EXPECT_EQ(one.Bytes(VELQUOR_S3_PROP_OBJECTDATA), plain);
    Host raw;
    raw.Use(server);
    ASSERT_EQ(raw.Do(VELQUOR_S3_METHOD_GETOBJECT, {"sealed.txt"}), 0) << raw.LastError();
    const std::string stored = raw.Bytes(VELQUOR_S3_PROP_OBJECTDATA);
    EXPECT_NE(stored, plain);
    if (c.text == nullptr) {
      EXPECT_EQ(stored.substr(0, 2), "\x78\x9c");
    } else {
      // The envelope: a 46-byte header, the padded ciphertext, a 32-byte tag.
      EXPECT_EQ(stored.size(), 46u + 4000u + 16u + 32u);
    }
  }
}

}  // namespace
}  // namespace velquor
