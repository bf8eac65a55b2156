// The S3 send step and the bucket operations: the query string, error
// documents, OtherHeaders, the choice of signature, and every bucket
// operation against the S3 fake, which checks each request's signature
// with botocore, per provider.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

using Engine = s3_test::TestEngine;

// The query string is built in two steps that must run in this order: AddQueryParams moves the
// caller's UserQueryParams into QueryParams behind what is already there, then BuildRequestUrl
// appends the pairs from the URL's own query and writes the result.
TEST(S3Requests, QueryStringOrderAndEncoding) {
  Engine e;
  StringPair* user = e.UserQueryParams.AppendNew();
  user->name.Assign("x-id");
  user->value.Assign("a b~c");
  e.AddParam(e.QueryParams, "acl", "", false);
  ASSERT_EQ(e.AddQueryParams(false), 0);
  ByteString url;
  // The resource's own query comes last; an already encoded value is
  // encoded once, a piece without a value is a name, one starting with "="
  // is dropped.
  ASSERT_EQ(e.BuildRequestUrl("  https://h/b/k?prefix=a%20b%2Fc&=x&flag&versions&v=1+2  ", url), 0);
  // Trace: the blanks round the URL go; a%20b%2Fc is decoded and encoded again, so it comes out
  // unchanged and not as %2520; the plus in v=1+2 is a literal plus, not a space, and becomes %2B.
  // acl and versions stay bare, while flag, also without a value, gets an equals sign.
  EXPECT_STREQ(url.CStr(), "https://h/b/k?acl&x-id=a%20b~c&prefix=a%20b%2Fc&flag=&versions&v=1%2B2");
  // acl, x-id, prefix, flag, versions and v make six, so BuildRequestUrl also leaves the URL's own
  // pairs in QueryParams and the dropped "=x" is not counted.
  EXPECT_EQ(e.QueryParams.Count(), 6);
}

// ParseErrorResponse answers 600 whatever the body holds; the shape of the body decides the text
// alone. An Error root gives "Code: Message" with Details and Endpoint in parentheses when
// present, or the bare code when there is no Message. Another root, or a body that is not XML, is
// passed on as it stands.
TEST(S3Requests, ErrorDocumentsBecome600) {
  struct {
    const char* body;
    const char* text;
  } cases[] = {
      {"<Error><Code>NoSuchKey</Code><Message>The key is missing.</Message></Error>", "NoSuchKey: The key is missing."},
      {"<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code><Message>Denied</Message><Details>policy</Details>"
       "<Endpoint>b.s3.amazonaws.com</Endpoint></Error>",
       "AccessDenied: Denied (Details: policy) (Endpoint: b.s3.amazonaws.com)"},
      {"<Error><Code>SlowDown</Code></Error>", "SlowDown"},
      {"<Other><Code>X</Code></Other>", "<Other><Code>X</Code></Other>"},
      {"Service Unavailable", "Service Unavailable"},
  };
  for (const auto& c : cases) {
    // A new engine for each body, so that no text of the row before can satisfy the comparison.
    Engine e;
    ByteString body;
    body.Assign(c.body);
    EXPECT_EQ(e.ParseErrorResponse(body), 600) << c.body;
    EXPECT_EQ(e.Error(), c.text);
  }
}

// OtherHeaders is one block of lines. A line that begins with blanks continues the value above it,
// and so does a line without a colon: "stray" ends up as "a=b stray". The blanks round each joined
// piece shrink to a single space.
TEST(S3Requests, OtherHeadersAndStandardHeaders) {
  Engine e;
  e.SetOtherHeaders("X-Amz-Meta-Note:  first part \r\n   continued  \r\nx-amz-tagging: a=b\r\nstray");
  e.SessionToken.Assign("session-token");
  ASSERT_EQ(e.AddRequestHeaders(), 0);
  std::vector<std::pair<std::string, std::string>> sent;
  for (int i = 0; i < e.RequestHeaders.Count(); ++i) {
    sent.emplace_back(e.RequestHeaders.At(i)->name.CStr(), e.RequestHeaders.At(i)->value.CStr());
  }
  // The whole list is compared, so order counts and an extra header would fail. The engine's own
  // headers come first, then the caller's, whose names keep their upper and lower case.
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"x-amz-s3-version", "2009-02-01"},
                                                                     {"x-amz-security-token", "session-token"},
                                                                     {"X-Amz-Meta-Note", "first part continued"},
                                                                     {"x-amz-tagging", "a=b stray"}}));
}

TEST(S3Requests, ForceDeleteIsOffUntilAsked) {
  Engine e;
  // The answer is a number and not "False"; WasabiForceDeleteOnlyWhenAsked shows what the setting
  // does to a delete.
  EXPECT_EQ(e.Query("ForceDeleteNonEmptyBuckets"), "0");
}

// ---- Against the S3 fake -----------------------------------------------------------------------

class S3BucketPeer : public ::testing::Test {
 protected:
  // Start returns an empty string on success and otherwise the reason it could not run; the test
  // is then skipped, not failed. The fixture is built anew for each test, so each one starts its
  // own server.
  void SetUp() override {
    const std::string why = server.Start(s3_test::kFakeKeys);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  // Tests take this count before and after a call to prove that the engine answered by itself,
  // without going to the server.
  size_t RequestCount() const { return server.Requests().size(); }
  s3_test::S3FakeServer server;
};

// One engine goes through all the steps, so each setting changed for a step has to be put back
// before the next one that depends on it.
TEST_F(S3BucketPeer, SignaturesAreCheckedAndErrorsCarryTheDocument) {
  Engine e;
  e.Use(server, kS3Amazon);
  e.SetBucket("alpha");
  int32_t exists = 0;
  ASSERT_EQ(e.BucketExists(exists), 0) << e.Error();
  EXPECT_EQ(exists, 1);
  EXPECT_NE(std::string(e.LastCanonicalRequest.CStr()).find("\nhost:127.0.0.1:"), std::string::npos);
  // rfind with position 0 compares the start of the string and nothing further along.
  EXPECT_EQ(std::string(e.LastStringToSign.CStr()).rfind("AWS4-HMAC-SHA256\n", 0), 0u);
  // Signature Version 2 only for exactly "2".
  struct {
    const char* version;
    bool v4;
  } versions[] = {{"2", false}, {"2x", true}, {"4", true}};
  for (const auto& v : versions) {
    e.Set(std::string("SignatureVersion=") + v.version);
    // A Version 4 request leaves its canonical request here. Without the clearing, the text from
    // BucketExists above would still be there and the "2" row would look like Version 4.
    e.LastCanonicalRequest.Clear();
    EXPECT_EQ(e.CreateBucket(), 600) << v.version;  // alpha is there: the fake's error document
    EXPECT_EQ(e.Error(), "BucketAlreadyOwnedByYou: Your previous request to create the named bucket succeeded and "
                         "you already own it.");
    EXPECT_EQ(e.LastCanonicalRequest.Length() > 0, v.v4) << v.version;
  }
  e.Set("SignatureVersion=4");
  // A wrong secret, and no signature at all.
  e.SetSecretKey("wrong");
  EXPECT_EQ(e.CheckVersioningEnabled(), 600);
  // Just the start is compared, because the fake's message may go on after it.
  EXPECT_EQ(e.Error().rfind("SignatureDoesNotMatch: signature mismatch", 0), 0u) << e.Error();
  e.SetSecretKey("local/secret+key");
  e.Set("UseAnonymousAuthentication=true");
  EXPECT_EQ(e.CheckVersioningEnabled(), 600);
  EXPECT_EQ(e.Error().rfind("SignatureDoesNotMatch: no signature", 0), 0u) << e.Error();
  // Signing has to be on again here, or the next request would be refused for having no signature.
  e.Set("UseAnonymousAuthentication=false");
  // Temporary credentials: the token is sent and signed.
  e.SessionToken.Assign("FQoGZXIvYXdzEtemporary");
  // 0 is the answer "versioning is off", not merely the lack of an error; it shows that the fake
  // accepted the signature made with the token.
  EXPECT_EQ(e.CheckVersioningEnabled(), 0) << e.Error();
  // Standing in the canonical request means the header is covered by the signature and not just
  // sent along.
  EXPECT_NE(std::string(e.LastCanonicalRequest.CStr()).find("x-amz-security-token:FQoGZXIvYXdzEtemporary"),
            std::string::npos);
}

// A missing bucket is a successful call with the answer 0, while a forbidden one is a failure. The
// caller has to look at the return code before trusting a 0 in exists.
TEST_F(S3BucketPeer, ExistsAnswers200404403) {
  Engine e;
  e.Use(server, kS3Amazon);
  struct {
    const char* bucket;
    int32_t exists;
    bool fails;
  } cases[] = {{"alpha", 1, false}, {"missing", 0, false}, {"forbidden", 0, true}};
  for (const auto& c : cases) {
    e.SetBucket(c.bucket);
    // Starts at -1, which is no valid answer, so the check below proves that the call wrote the
    // value even when it failed.
    int32_t exists = -1;
    const int rc = e.BucketExists(exists);
    EXPECT_EQ(exists, c.exists) << c.bucket;
    EXPECT_EQ(rc != 0, c.fails) << c.bucket << " " << rc;
  }
  const size_t before = RequestCount();
  // Without a bucket name the call fails with 604 before a request goes out, and still sets exists
  // to 0.
  e.Bucket.Clear();
  int32_t exists = -1;
  EXPECT_EQ(e.BucketExists(exists), 604);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(e.Error(), "Bucket must be set before attempting this action.");
  EXPECT_EQ(RequestCount(), before);
}

// Each row creates a bucket, reads its location back and deletes it, so what is checked is the
// location the fake understood from the create request, not the engine's own Region.
TEST_F(S3BucketPeer, CreateLocationAndDeletePerProvider) {
  struct {
    int32_t provider;
    const char* bucket;
    const char* region;
    const char* storageClass;
    const char* location;  // what GetBucketLocation then reads
  } cases[] = {
      {kS3Amazon, "amazon-default", "us-east-1", "", "us-east-1"},
      {kS3Amazon, "amazon-eu", "eu-west-1", "", "eu-west-1"},
      {kS3DigitalOcean, "ocean", "ams3", "", ""},  // no location body
      {kS3Wasabi, "wasabi", "eu-central-1", "", "eu-central-1"},
      {kS3Ibm, "ibm", "us-south", "standard", "us-south"},  // sent as us-south-standard
      {kS3Linode, "linode", "eu-central-1", "", "eu-central-1"},
      {kS3Cloudflare, "r2", "auto", "", "auto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bucket);
    Engine e;
    e.Use(server, c.provider);
    e.SetBucket(c.bucket);
    e.SetRegion(c.region);
    // An empty class in the table means the setter is not called at all, which leaves the engine's
    // default in place.
    if (*c.storageClass) e.SetStorageClass(c.storageClass);
    ASSERT_EQ(e.CreateBucket(), 0) << e.Error();
    ByteString location;
    const int rc = e.GetBucketLocation(location);
    // An empty location is a success for this provider; for Linode, further down, the same
    // emptiness is turned into an error.
    if (c.provider == kS3DigitalOcean) {
      EXPECT_EQ(rc, 0);
      EXPECT_STREQ(location.CStr(), "");
    } else {
      ASSERT_EQ(rc, 0) << e.Error();
      EXPECT_STREQ(location.CStr(), c.location);
    }
    EXPECT_EQ(e.DeleteBucket(), 0) << e.Error();
  }
  // IBM without a storage class sends no body: the listing then has no
  // location with a hyphen.
  Engine ibm;
  ibm.Use(server, kS3Ibm);
  ibm.SetBucket("ibm-plain");
  ASSERT_EQ(ibm.CreateBucket(), 0) << ibm.Error();
  ByteString location;
  EXPECT_EQ(ibm.GetBucketLocation(location), 0);
  EXPECT_STREQ(location.CStr(), "us");
  ibm.SetBucket("not-listed");
  // The bucket is looked up in the listing, and a name that is not in it gives 600 with a
  // NoSuchBucket text.
  EXPECT_EQ(ibm.GetBucketLocation(location), 600);
  EXPECT_EQ(ibm.Error(), "NoSuchBucket: The specified bucket does not exist.");
  // Linode: an empty location means no such bucket.
  Engine linode;
  linode.Use(server, kS3Linode);
  linode.SetBucket("alpha");
  EXPECT_EQ(linode.GetBucketLocation(location), 600);
  EXPECT_EQ(linode.Error(), "NoSuchBucket: The specified bucket does not exist.");
}

TEST_F(S3BucketPeer, WasabiForceDeleteOnlyWhenAsked) {
  Engine e;
  e.Use(server, kS3Wasabi);
  e.SetBucket("full");
  ASSERT_EQ(e.CreateBucket(), 0) << e.Error();
  ByteString url;
  e.BuildResourceUrl("full", "object.txt", false, url);
  // The object makes the bucket non-empty, which the refused delete below depends on; 4 is the
  // length of "data".
  ASSERT_EQ(e.SendRequest(url.CStr(), kHttpPut, "data", 4, 0), 0) << e.Error();
  EXPECT_EQ(e.DeleteBucket(), 600);
  EXPECT_EQ(e.Error(), "BucketNotEmpty: The bucket you tried to delete is not empty");
  e.Set("ForceDeleteNonEmptyBuckets=true");
  EXPECT_EQ(e.DeleteBucket(), 0) << e.Error();
  // The last request the fake recorded shows that the setting travels as a query parameter of the
  // delete.
  EXPECT_EQ(server.Requests().back(), "DELETE /full/?force_delete=true range=");
}

// CheckVersioningEnabled packs three outcomes into one number: 1 for on, 0 for off, and an error
// code such as 600 when the query fails.
TEST_F(S3BucketPeer, VersioningAccelerationAndAcl) {
  Engine e;
  e.Use(server, kS3Amazon);
  e.SetBucket("beta");
  EXPECT_EQ(e.CheckVersioningEnabled(), 0) << e.Error();
  ASSERT_EQ(e.SetVersioning(true), 0) << e.Error();
  EXPECT_EQ(e.CheckVersioningEnabled(), 1);
  ASSERT_EQ(e.SetVersioning(false), 0) << e.Error();
  EXPECT_EQ(e.CheckVersioningEnabled(), 0);
  // A failed query is the failure, not "not enabled".
  e.SetBucket("missing");
  EXPECT_EQ(e.CheckVersioningEnabled(), 600);
  EXPECT_EQ(e.Error(), "NoSuchBucket: The specified bucket does not exist");
  e.Bucket.Clear();
  // The failure above is still recorded, so it has to be cleared for the lastErrorCode check to
  // say anything about the next call. With no bucket that call answers 0 and records no error,
  // unlike BucketExists, which gives 604.
  e.ClearLastError();
  EXPECT_EQ(e.CheckVersioningEnabled(), 0);
  EXPECT_EQ(e.lastErrorCode, 0);

  e.SetBucket("beta");
  ASSERT_EQ(e.Set("EnableTransferAcceleration=true"), 0) << e.Error();
  EXPECT_EQ(e.UseTransferAcceleration, 1);
  EXPECT_EQ(e.UseVirtualHosting, 1);
  // Switched off by hand, to show that the query answers from the acceleration flag and not from
  // virtual hosting.
  e.UseVirtualHosting = 0;
  EXPECT_EQ(e.Query("EnableTransferAcceleration"), "True");
  e.UseVirtualHosting = 0;
  ASSERT_EQ(e.Set("EnableTransferAcceleration=false"), 0) << e.Error();
  EXPECT_EQ(e.UseTransferAcceleration, 0);
  EXPECT_EQ(e.UseVirtualHosting, 0);  // turning it off leaves virtual hosting alone
  EXPECT_EQ(e.Query("EnableTransferAcceleration"), "False");

  e.AccessPolicy = 1;
  ASSERT_EQ(e.UpdateBucketACL(), 0) << e.Error();
  ByteString url;
  e.BuildResourceUrl("beta", "", false, url);
  // kParseResponse has the answer parsed, which GetTextAt needs to find the grantee by its path.
  ASSERT_EQ(e.SendRequest((std::string(url.CStr()) + "?acl").c_str(), kHttpGet, nullptr, 0, Engine::kParseResponse), 0);
  ByteString grantee;
  ASSERT_EQ(e.GetTextAt("/AccessControlPolicy/AccessControlList/Grant/Grantee/URI", grantee), 1);
  EXPECT_STREQ(grantee.CStr(), "canned:public-read");
  const std::string policy =
      "<AccessControlPolicy><Owner><ID>owner-1</ID></Owner><AccessControlList><Grant><Grantee><URI>custom</URI>"
      "</Grantee><Permission>READ</Permission></Grant></AccessControlList></AccessControlPolicy>";
  // AccessPolicy is still 1 here, so reading back "custom" instead of the canned policy proves
  // that a policy body takes precedence.
  e.Set("AccessPolicyBody=" + policy);
  ASSERT_EQ(e.UpdateBucketACL(), 0) << e.Error();
  ASSERT_EQ(e.SendRequest((std::string(url.CStr()) + "?acl").c_str(), kHttpGet, nullptr, 0, Engine::kParseResponse), 0);
  ASSERT_EQ(e.GetTextAt("/AccessControlPolicy/AccessControlList/Grant/Grantee/URI", grantee), 1);
  EXPECT_STREQ(grantee.CStr(), "custom");
}

// Each row is settled inside the engine: by a refusal with 601, by a fixed answer (1 for
// versioning, "auto" for the location), or by doing nothing and returning 0. A directory bucket is
// recognized by its name, here the ending --x-s3.
TEST_F(S3BucketPeer, RefusalsAndAnswersWithoutRequests) {
  struct {
    int32_t provider;
    const char* bucket;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // engine as their argument.
    int (*run)(Engine&);
    int code;
    const char* text;
  } cases[] = {
      {kS3Backblaze, "alpha", [](Engine& e) { return e.CheckVersioningEnabled(); }, 1, ""},
      {kS3Oort, "alpha", [](Engine& e) { return e.CheckVersioningEnabled(); }, 601,
       "This method is not supported by the OortDSS provider."},
      {kS3Oort, "alpha", [](Engine& e) { return e.SetVersioning(true); }, 601,
       "This method is not supported by the OortDSS provider."},
      {kS3Seagate, "alpha", [](Engine& e) { return e.UpdateBucketACL(); }, 601,
       "This method is not supported by the SeagateLyveCloud provider."},
      {kS3Amazon, "zone--use1-az4--x-s3", [](Engine& e) { return e.SetVersioning(true); }, 601,
       "This method is not supported by directory buckets"},
      {kS3Wasabi, "alpha", [](Engine& e) { return e.SetTransferAcceleration(true); }, 0, ""},
      {kS3Cloudflare, "alpha",
       [](Engine& e) {
         ByteString location;
         const int rc = e.GetBucketLocation(location);
         // Folds the return code and the location into one number, because the table compares a
         // single int.
         return rc == 0 && location.Equals(ByteString("auto")) ? 0 : -1;
       },
       0, ""},
  };
  for (const auto& c : cases) {
    Engine e;
    e.Use(server, c.provider);
    e.SetBucket(c.bucket);
    const size_t before = RequestCount();
    EXPECT_EQ(c.run(e), c.code) << c.provider;
    if (*c.text) {
      EXPECT_EQ(e.Error(), c.text);
    }
    EXPECT_EQ(RequestCount(), before) << c.provider;
  }
}

}  // namespace
}  // namespace velquor
