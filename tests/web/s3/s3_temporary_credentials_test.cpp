// Temporary credentials against loopback fakes (the endpoints are settings):
// the instance metadata service in both protocol versions, AssumeRole signed
// with the long-term keys (the fake checks the signature with botocore),
// AssumeRoleWithSAML with a given assertion and with one from an ADFS page.
// The credentials handed out are the S3 fake's keys, so the S3 request that
// follows passes its signature check only when they were used; the log
// never shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

constexpr const char* kLongKeys = "AKIDLONGTERM:long/term+secret";
constexpr const char* kIssuedToken = "FwoGZXIvYXdzEXAMPLEtoken";
constexpr const char* kAssertion = "PHNhbWw+ZmFrZTwvc2FtbD4=";

class Engine : public s3_test::TestEngine {
 public:
  int FireLog(int32_t, const char* text, const char* type) override {
    logs.push_back(std::string(type) + " " + text);
    return 0;
  }
  bool Logged(const std::string& part) const {
    for (const std::string& line : logs) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> logs;
};

class TemporaryCredentials : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = s3.Start(s3_test::kFakeKeys);
    if (why.empty()) why = sts.StartScript(VELQUOR_STS_IMDS_FAKE_PEER, {kLongKeys, s3_test::kFakeKeys});
    if (!why.empty()) GTEST_SKIP() << why;
  }
  // The engine on the S3 fake with no keys of its own, the credential
  // services on the other fake.
  void Ready(Engine& e) {
    e.Use(s3);
    e.SetAccessKey("");
    e.SetSecretKey("");
    ASSERT_EQ(e.Set("InstanceMetadataEndpoint=" + sts.Url()), 0);
    ASSERT_EQ(e.Set("STSEndpoint=" + sts.Url()), 0);
    ASSERT_EQ(e.Set("LogLevel=3"), 0);
  }
  void LongTermKeys(Engine& e) {
    const std::string keys = kLongKeys;
    e.SetAccessKey(keys.substr(0, keys.find(':')).c_str());
    e.SetSecretKey(keys.substr(keys.find(':') + 1).c_str());
  }
  // The fake's log since the mark: request lines and the header lines below
  // them.
  std::vector<std::string> StsSince(size_t mark) const {
    std::vector<std::string> all = sts.Requests();
    return std::vector<std::string>(all.begin() + static_cast<long>(mark), all.end());
  }
  static int CountRequests(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind("  ", 0) == 0 ? 0 : 1;
    return n;
  }
  // An S3 request that needs the fetched credentials.
  static int ListBuckets(Engine& e) { return e.ListBuckets(); }

  s3_test::S3FakeServer s3;
  s3_test::S3FakeServer sts;
};

TEST_F(TemporaryCredentials, InstanceMetadataBothVersions) {
  struct {
    int version;
    std::vector<std::string> requests;  // the fake's log for one S3 request
  } cases[] = {
      {1,
       {"GET /latest/meta-data/iam/security-credentials/",
        "GET /latest/meta-data/iam/security-credentials/velquor-test-role"}},
      {2,
       {"PUT /latest/api/token", "  x-aws-ec2-metadata-token-ttl-seconds: 21600",
        "GET /latest/meta-data/iam/security-credentials/", "  x-aws-ec2-metadata-token: AQAEAimds-session-token",
        "GET /latest/meta-data/iam/security-credentials/velquor-test-role",
        "  x-aws-ec2-metadata-token: AQAEAimds-session-token"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Engine e;
    Ready(e);
    ASSERT_EQ(e.Set("UseEC2RoleCreds=True"), 0);
    ASSERT_EQ(e.Set("IMDSVersion=" + std::to_string(c.version)), 0);
    const size_t mark = sts.Requests().size();
    ASSERT_EQ(ListBuckets(e), 0) << e.Error();
    std::vector<std::string> lines = StsSince(mark);
    // The user agent line is the HTTP engine's and not of interest here.
    std::erase_if(lines, [](const std::string& l) { return l.rfind("  user-agent", 0) == 0; });
    EXPECT_EQ(lines, c.requests);
    EXPECT_EQ(std::string(e.AccessKey.CStr()), "AKIDLOCAL");
    EXPECT_EQ(std::string(e.SessionToken.CStr()), kIssuedToken);
    EXPECT_NE(e.LastCanonicalRequest.IndexOf("x-amz-security-token:FwoGZXIvYXdzEXAMPLEtoken"), -1);
    // The instance role is fetched again for every request.
    ASSERT_EQ(ListBuckets(e), 0) << e.Error();
    EXPECT_EQ(CountRequests(StsSince(mark)), 2 * (c.version == 2 ? 3 : 2));
  }
  // Another provider does not ask the metadata service.
  Engine other;
  Ready(other);
  other.SetServiceProvider(kS3Wasabi);
  ASSERT_EQ(other.Set("URL=" + s3.Url()), 0);
  ASSERT_EQ(other.Set("UseEC2RoleCreds=True"), 0);
  const size_t mark = sts.Requests().size();
  other.ListBuckets();
  EXPECT_EQ(CountRequests(StsSince(mark)), 0);
}

TEST_F(TemporaryCredentials, AssumeRoleSignedWithTheLongTermKeys) {
  struct {
    int duration;
    const char* queryEnd;
  } cases[] = {{0, "&RoleArn=arn%3Aaws%3Aiam%3A%3A123456789012%3Arole%2Fdemo"}, {900, "&DurationSeconds=900"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    Engine e;
    Ready(e);
    LongTermKeys(e);
    ASSERT_EQ(e.Set("AssumeRoleARN=arn:aws:iam::123456789012:role/demo"), 0);
    ASSERT_EQ(e.Set("AssumeRoleSessionName=my session"), 0);
    ASSERT_EQ(e.Set("AssumeRoleDuration=" + std::to_string(c.duration)), 0);
    const size_t mark = sts.Requests().size();
    ASSERT_EQ(ListBuckets(e), 0) << e.Error();
    const std::vector<std::string> lines = StsSince(mark);
    ASSERT_FALSE(lines.empty());
    const std::string& request = lines[0];
    EXPECT_EQ(request.rfind("GET /?Version=2011-06-15&Action=AssumeRole&RoleSessionName=my%20session&RoleArn=", 0), 0u)
        << request;
    const std::string end = c.queryEnd;
    EXPECT_EQ(request.substr(request.size() - end.size()), end);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("REFUSED", 0), std::string::npos) << line;
    EXPECT_EQ(std::string(e.AccessKey.CStr()), "AKIDLOCAL");
    EXPECT_EQ(std::string(e.SourceAccessKey.CStr()), "AKIDLONGTERM");
    EXPECT_TRUE(e.Logged("AssumeRole: AssumeRoleARN=arn:aws:iam::123456789012:role/demo,AssumeRoleSessionName=my "
                         "session,AssumeRoleDuration=" +
                         std::to_string(c.duration)));
    // The answer is logged with its secrets masked.
    EXPECT_TRUE(e.Logged("<SecretAccessKey>******</SecretAccessKey>"));
    EXPECT_TRUE(e.Logged("<SessionToken>******</SessionToken>"));
    EXPECT_FALSE(e.Logged("local/secret+key"));
    EXPECT_FALSE(e.Logged(kIssuedToken));
    // The credentials are reused until shortly before their expiry.
    ASSERT_EQ(ListBuckets(e), 0) << e.Error();
    EXPECT_EQ(CountRequests(StsSince(mark)), 1);
    EXPECT_TRUE(e.Logged("AssumeRole: The current access key and secret key is not expired, reuse it"));
    // Once they are expired, a new call signs with the long-term keys again.
    e.CredentialExpiry = 1;
    ASSERT_EQ(ListBuckets(e), 0) << e.Error();
    EXPECT_EQ(CountRequests(StsSince(mark)), 2);
    EXPECT_TRUE(e.Logged("AssumeRole: The current access key and secret key is expired, get a new one"));
    for (const std::string& line : StsSince(mark)) EXPECT_EQ(line.rfind("REFUSED", 0), std::string::npos) << line;
  }

  // Wrong long-term keys: the service's refusal ends the S3 request.
  Engine wrong;
  Ready(wrong);
  wrong.SetAccessKey("AKIDLONGTERM");
  wrong.SetSecretKey("not the secret");
  ASSERT_EQ(wrong.Set("AssumeRoleARN=arn:aws:iam::123456789012:role/demo"), 0);
  ASSERT_EQ(wrong.Set("AssumeRoleSessionName=s"), 0);
  EXPECT_NE(ListBuckets(wrong), 0);

  // Not attempted without a session name or for another provider.
  struct {
    const char* name;
    const char* sessionName;
    int32_t provider;
  } skipped[] = {{"no session name", "", kS3Amazon}, {"Wasabi", "s", kS3Wasabi}};
  for (const auto& c : skipped) {
    SCOPED_TRACE(c.name);
    Engine e;
    Ready(e);
    e.SetServiceProvider(c.provider);
    ASSERT_EQ(e.Set("URL=" + s3.Url()), 0);
    e.SetAccessKey("AKIDLOCAL");
    e.SetSecretKey("local/secret+key");
    ASSERT_EQ(e.Set("AssumeRoleARN=arn:aws:iam::123456789012:role/demo"), 0);
    ASSERT_EQ(e.Set(std::string("AssumeRoleSessionName=") + c.sessionName), 0);
    const size_t mark = sts.Requests().size();
    e.ListBuckets();
    EXPECT_EQ(CountRequests(StsSince(mark)), 0);
  }
}

TEST_F(TemporaryCredentials, AssumeRoleWithSaml) {
  struct {
    const char* name;
    const char* assertion;  // AssumeRoleSAMLAssertion; empty: from ADFS
    const char* adfsPath;
    int code;
  } cases[] = {
      {"given assertion", kAssertion, "", 0},
      {"from ADFS", "", "/adfs", 0},
      {"ADFS page without it", "", "/adfs-empty", 163},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    Ready(e);
    ASSERT_EQ(e.Set("AssumeRoleARN=arn:aws:iam::123456789012:role/saml"), 0);
    ASSERT_EQ(e.Set("AssumeRolePrincipalARN=arn:aws:iam::123456789012:saml-provider/adfs"), 0);
    ASSERT_EQ(e.Set(std::string("AssumeRoleSAMLAssertion=") + c.assertion), 0);
    ASSERT_EQ(e.Set("ADFSSTSEndpoint=" + sts.Url() + c.adfsPath), 0);
    ASSERT_EQ(e.Set("ADFSRelyingParty=urn:amazon:webservices"), 0);
    ASSERT_EQ(e.Set("ADFSAuthScheme=0"), 0);
    ASSERT_EQ(e.Set("ADFSUser=adfs"), 0);
    ASSERT_EQ(e.Set("ADFSPassword=adfs pw"), 0);
    const size_t mark = sts.Requests().size();
    const int rc = ListBuckets(e);
    ASSERT_EQ(rc, c.code) << e.Error();
    const std::vector<std::string> lines = StsSince(mark);
    EXPECT_FALSE(e.Logged(kAssertion));
    EXPECT_FALSE(e.Logged("adfs pw"));
    if (c.code != 0) {
      EXPECT_EQ(e.Error(), "SAMLResponse is not founded in the response");
      continue;
    }
    std::string saml;
    for (const std::string& line : lines) {
      if (line.rfind("GET /?Action=AssumeRoleWithSAML", 0) == 0) saml = line;
    }
    EXPECT_EQ(saml,
              "GET /?Action=AssumeRoleWithSAML&Version=2011-06-15&PrincipalArn=arn%3Aaws%3Aiam%3A%3A123456789012%3A"
              "saml-provider%2Fadfs&RoleArn=arn%3Aaws%3Aiam%3A%3A123456789012%3Arole%2Fsaml&SAMLAssertion="
              "PHNhbWw%2BZmFrZTwvc2FtbD4%3D");
    EXPECT_EQ(std::string(e.SessionToken.CStr()), kIssuedToken);
    EXPECT_TRUE(e.Logged("AssumeRoleWithSAML: receive response \n"));
    EXPECT_FALSE(e.Logged(kIssuedToken));
    if (*c.assertion == 0) {
      EXPECT_TRUE(e.Logged("Get SAMLResponse from the ADFS server endpoint: " + sts.Url() +
                           "/adfs?loginToRp=urn:amazon:webservices"));
      EXPECT_TRUE(e.Logged("ADFSPasswordLength=7"));
      EXPECT_TRUE(e.Logged("SAMLResponse: ******"));
      // The ADFS page is asked for as a browser would.
      bool browser = false;
      for (const std::string& line : lines) {
        browser = browser || line.find("user-agent: Mozilla/5.0 (compatible; MSIE 10.0;") != std::string::npos;
      }
      EXPECT_TRUE(browser);
    }
  }
}

}  // namespace
}  // namespace velquor
