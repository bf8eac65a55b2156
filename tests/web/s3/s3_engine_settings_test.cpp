// The S3 engine's state: every configuration name of its level with its
// default, the checked settings, the reset order, the setters that trim, and
// the masking of credentials in what is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {
namespace {

// Starts from the Amazon defaults and sends both reads and writes through ConfigureFromText:
// "name=value" sets, a bare name asks. The log event is overridden to keep the lines the engine
// raises.
class Engine : public S3ClientEngine {
 public:
  Engine() { Reset(kS3Amazon); }
  int Set(const std::string& text) {
    const char* result = nullptr;
    return ConfigureFromText(*this, text.c_str(), result);
  }
  // The return code is kept in the code field, since an empty answer alone does not tell an unset
  // setting from an unknown name. A null result becomes an empty string, because std::string must
  // not be built from a null pointer.
  std::string Query(const std::string& name) {
    const char* result = nullptr;
    code = ConfigureFromText(*this, name.c_str(), result);
    return result != nullptr ? result : "";
  }
  int FireLog(int32_t, const char* text, const char*) override {
    logged.emplace_back(text);
    return 0;
  }
  int code = 0;
  std::vector<std::string> logged;
};

// Switches answer in two forms, which callers that parse the text have to expect: most say "True"
// or "False", while ForceDeleteNonEmptyBuckets, UseDirectoryBuckets and XMLPreserveWhitespace
// answer with a number. An indexed name such as PartInfo[0] is known even while its list is empty.
TEST(S3Settings, EveryNameAnswersItsDefault) {
  const struct {
    const char* name;
    const char* answer;
  } defaults[] = {
      {"AWSProfile", ""},
      {"AWSProfileDir", ""},
      {"AutoDetectSigningRegion", "True"},
      {"CloudflareAccountID", ""},
      {"ContentDisposition", ""},
      {"ContentRange", ""},
      {"ContentType", ""},
      {"CopyPartRange", ""},
      {"CustomHTTPMethod", ""},
      {"EnforceBucketNameRestrictions", "False"},
      {"ETag", ""},
      {"ForceDeleteNonEmptyBuckets", "0"},
      {"FragmentSize", "26214400"},
      {"IfMatch", ""},
      {"OverwriteRemote", "True"},
      {"IncludeContentMD5", "False"},
      {"IncludeObjectMD5", "False"},
      {"IncludePartMD5", "False"},
      {"LastCanonicalRequest", ""},
      {"LastPartInfo", ""},
      {"LastStringToSign", ""},
      {"MaxObjects", "-1"},
      {"MaxParts", "-1"},
      {"MaxBuckets", "-1"},
      {"BucketMarker", ""},
      {"BucketRegion[0]", ""},
      {"OracleNamespace", ""},
      {"PartInfoCount", "0"},
      {"PartInfo[0]", ""},
      {"PrefixCount", "0"},
      {"Prefix[0]", ""},
      {"ProductToken", ""},
      {"ResponseCacheControl", ""},
      {"ResponseContentDisposition", ""},
      {"ResponseContentEncoding", ""},
      {"ResponseContentLanguage", ""},
      {"ResponseContentType", ""},
      {"ResponseExpires", ""},
      {"SendObjectACLs", "True"},
      {"SessionToken", ""},
      {"SignatureVersion", ""},
      {"SignCustomRequest", "True"},
      {"SigningTime", "0"},
      {"SimpleUploadLimit", "104857600"},
      {"StorageClass", ""},
      {"StoreObjectData", "True"},
      {"StorePrefixList", "False"},
      {"URL", "https://s3.us-east-1.amazonaws.com"},
      {"ServiceProviderURL", "https://s3.us-east-1.amazonaws.com"},
      {"UseEC2RoleCreds", "False"},
      {"UseEC2RoleCredentials", "False"},
      {"UseAnonymousAuthentication", "False"},
      {"IMDSVersion", "2"},
      {"IMDSv2SessionTokenDuration", "21600"},
      {"UseLegacyListObjectsAPI", "False"},
      {"UseServerSideEncryption", "False"},
      {"UserToken", ""},
      {"UseTransferAcceleration", "False"},
      {"UseVirtualHosting", "True"},
      {"EncodeSlashInObjectName", "True"},
      {"AccessPolicyBody", ""},
      {"AssumeRoleARN", ""},
      {"AssumeRoleSessionName", ""},
      {"AssumeRoleDuration", "0"},
      {"AssumeRolePrincipalARN", ""},
      {"AssumeRoleSAMLAssertion", ""},
      {"ADFSSTSEndpoint", ""},
      {"ADFSRelyingParty", ""},
      {"ADFSAuthScheme", "4"},
      {"ADFSUser", ""},
      {"ADFSPassword", ""},
      {"UseDirectoryBuckets", "0"},
      {"ResumableUploadState", ""},
      // The service hosts, settings so that a test can point them at a local server.
      {"ProviderHostPrefix", "s3."},
      {"ProviderHostSuffix", ".amazonaws.com"},
      {"ProviderHostSuffix[13]", ".myqcloud.com"},
      {"AccelerateHost", "s3-accelerate.amazonaws.com"},
      {"AmazonGlobalHost", "s3.amazonaws.com"},
      {"WasabiGlobalHost", "s3.wasabisys.com"},
      {"TencentServiceHost", "service.cos.myqcloud.com"},
      {"InstanceMetadataEndpoint", "http://169.254.169.254"},
      {"STSEndpoint", "https://sts.amazonaws.com"},
      // The XML and transfer levels below answer through the same chain.
      {"XMLPreserveWhitespace", "0"},
      {"XChildCount", "0"},
      {"ProgressStep", "1"},
      {"AccumulatePages", "True"},
  };
  Engine e;
  for (const auto& d : defaults) {
    EXPECT_EQ(e.Query(d.name), d.answer) << d.name;
    // Code 0 proves that the name is known, which the many empty defaults could not show by
    // themselves.
    EXPECT_EQ(e.code, 0) << d.name;
  }
  // Names are compared without case.
  EXPECT_EQ(e.Query("usevirtualhosting"), "True");
  // A name no level knows.
  EXPECT_EQ(e.Query("NoSuchSetting"), "");
  EXPECT_EQ(e.code, -1);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Unknown config setting.");
  // A read-only name given a value is not taken here either.
  EXPECT_EQ(e.Set("ETag=x"), -1);
  // Still empty, so the refused write left nothing behind.
  EXPECT_EQ(e.Query("ETag"), "");
}

// Conversion follows the type of the setting. Numbers accept hexadecimal, so 0x10 reads back as
// 16, and TRUE counts as 1. SigningTime holds more than 32 bits: 0x100000000 reads back as
// 4294967296. UseEC2RoleCredentials is written under one name and read under the other, as both
// reach the same value.
TEST(S3Settings, WritesReadBack) {
  const struct {
    const char* setting;
    const char* name;
    const char* answer;
  } cases[] = {
      {"AutoDetectSigningRegion=no", "AutoDetectSigningRegion", "False"},
      {"CloudflareAccountID=  acct  ", "CloudflareAccountID", "acct"},
      {"ContentType=text/plain", "ContentType", "text/plain"},
      {"ForceDeleteNonEmptyBuckets=true", "ForceDeleteNonEmptyBuckets", "1"},
      {"MaxObjects=0x10", "MaxObjects", "16"},
      {"MaxBuckets=TRUE", "MaxBuckets", "1"},
      {"SigningTime=0x100000000", "SigningTime", "4294967296"},
      {"SessionToken=tok", "SessionToken", "tok"},
      {"UseEC2RoleCredentials=yes", "UseEC2RoleCreds", "True"},
      {"IMDSv2SessionTokenDuration=60", "IMDSv2SessionTokenDuration", "60"},
      {"UseDirectoryBuckets=1", "UseDirectoryBuckets", "1"},
      {"IncludePartMD5=On", "IncludePartMD5", "False"},  // only TRUE, yes and 1 are true
      {"ADFSAuthScheme=0", "ADFSAuthScheme", "0"},
      {"ProviderHostSuffix[7]=.cos.test", "ProviderHostSuffix[7]", ".cos.test"},
      {"STSEndpoint=http://127.0.0.1:8999", "STSEndpoint", "http://127.0.0.1:8999"},
  };
  for (const auto& c : cases) {
    // A new engine for each row, so a write cannot be hidden by an earlier one.
    Engine e;
    EXPECT_EQ(e.Set(c.setting), 0) << c.setting;
    EXPECT_EQ(e.Query(c.name), c.answer) << c.setting;
  }
}

// A refused value gives 202 and must leave the stored one as it was. One engine is kept for most
// of the steps, so the queries after a refusal show the value set before it.
TEST(S3Settings, CheckedValues) {
  Engine e;
  // One below the minimum of 5 MiB, 5 * 1024 * 1024 = 5242880, which is accepted further down.
  EXPECT_EQ(e.Set("FragmentSize=5242879"), 202);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Valid values for FragmentSize are 5242880 to 2147483647, inclusive");
  // 2 to the power of 32, above the largest 32-bit signed value; the default read next shows that
  // neither refused number was stored, not even cut down.
  EXPECT_EQ(e.Set("FragmentSize=4294967296"), 202);
  EXPECT_EQ(e.Query("FragmentSize"), "26214400");
  EXPECT_EQ(e.Set("FragmentSize=5242880"), 0);
  EXPECT_EQ(e.Query("FragmentSize"), "5242880");

  // -1 is the lowest value taken; -2 is refused and -1 stays.
  EXPECT_EQ(e.Set("SimpleUploadLimit=-1"), 0);
  EXPECT_EQ(e.Query("SimpleUploadLimit"), "-1");
  EXPECT_EQ(e.Set("SimpleUploadLimit=-2"), 202);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid SimpleUploadLimit value.");
  EXPECT_EQ(e.Query("SimpleUploadLimit"), "-1");

  // Trimmed and put into upper case for Amazon, but into lower case for IBM below, so the provider
  // has to be set before the class.
  EXPECT_EQ(e.Set("StorageClass= standard_ia "), 0);
  EXPECT_EQ(e.Query("StorageClass"), "STANDARD_IA");
  // A number is not taken as an index into the class names.
  EXPECT_EQ(e.Set("StorageClass=2"), 202);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid StorageClass value, must be set to a StorageClass name");
  EXPECT_EQ(e.Query("StorageClass"), "STANDARD_IA");
  Engine ibm;
  ibm.SetServiceProvider(kS3Ibm);
  // The value is trimmed by the setting parser and by the setter alike.
  EXPECT_EQ(ibm.SetStorageClass(" Standard "), 0);
  EXPECT_EQ(ibm.Query("StorageClass"), "standard");

  EXPECT_EQ(e.Set("UseVirtualHosting=false"), 0);
  // Turning acceleration on also turns virtual hosting on, over the explicit false just set.
  // Turning it off does not undo that, nor does it switch virtual hosting on again, as the second
  // pair shows.
  EXPECT_EQ(e.Set("UseTransferAcceleration=true"), 0);
  EXPECT_EQ(e.Query("UseVirtualHosting"), "True");
  EXPECT_EQ(e.Set("UseVirtualHosting=false"), 0);
  EXPECT_EQ(e.Set("UseTransferAcceleration=false"), 0);
  EXPECT_EQ(e.Query("UseVirtualHosting"), "False");

  // The count sizes the list and an index does not. Reading PartInfo[5] of three entries gives an
  // empty text with code 0, and writing it returns 0 but leaves the count at 3. Lowering the count
  // to 1 drops entry 1 with its text.
  EXPECT_EQ(e.Set("PartInfoCount=3"), 0);
  EXPECT_EQ(e.Set("PartInfo[1]=part two"), 0);
  EXPECT_EQ(e.Query("PartInfo[1]"), "part two");
  EXPECT_EQ(e.Query("PartInfo[5]"), "");
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.Set("PartInfo[5]=x"), 0);
  EXPECT_EQ(e.Query("PartInfoCount"), "3");
  EXPECT_EQ(e.Set("PartInfoCount=1"), 0);
  EXPECT_EQ(e.Query("PartInfo[1]"), "");

  // A state is an id and a number joined by the separator <#[|]#>. Both parts are trimmed, the
  // number must be at least 1, and there must be exactly two parts.
  const struct {
    const char* state;
    int code;
    const char* answer;
  } states[] = {
      {"VXBsb2FkSWQ<#[|]#>3", 0, "VXBsb2FkSWQ<#[|]#>3"},
      {" id-1 <#[|]#> 12 ", 0, "id-1<#[|]#>12"},
      {"id-2<#[|]#>0", 202, "id-1<#[|]#>12"},
      {"id-2<#[|]#>x", 202, "id-1<#[|]#>12"},
      {"id-2", 202, "id-1<#[|]#>12"},
      {"id-2<#[|]#>2<#[|]#>3", 202, "id-1<#[|]#>12"},
  };
  // The rows depend on their order: the second stores id-1 with 12, and the refused rows after it
  // expect to read that same state back.
  for (const auto& c : states) {
    EXPECT_EQ(e.Set(std::string("ResumableUploadState=") + c.state), c.code) << c.state;
    if (c.code != 0) {
      EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid ResumableUploadState value.");
    }
    EXPECT_EQ(e.Query("ResumableUploadState"), c.answer) << c.state;
  }

  // Setting a profile or its folder drops the temporary credentials.
  e.Set("SessionToken=temporary");
  EXPECT_EQ(e.Set("AWSProfileDir=/nonexistent"), 0);
  // The token belonged to the credentials in use before; the folder itself is taken without having
  // to exist.
  EXPECT_EQ(e.Query("SessionToken"), "");
  EXPECT_EQ(e.Query("AWSProfileDir"), "/nonexistent");
}

// The setters remove blanks, tabs and line ends at both ends, so a key pasted with a line break
// still signs correctly. A null pointer is accepted and empties the value.
TEST(S3Settings, SettersTrimAndResetOrder) {
  Engine e;
  EXPECT_EQ(e.SetAccessKey("  AKIDEXAMPLE\t"), 0);
  EXPECT_STREQ(e.AccessKey.CStr(), "AKIDEXAMPLE");
  EXPECT_EQ(e.SetSecretKey("\n secret \r\n"), 0);
  EXPECT_STREQ(e.SecretKey.CStr(), "secret");
  EXPECT_EQ(e.SetAccessKey(nullptr), 0);
  EXPECT_TRUE(e.AccessKey.IsEmpty());
  e.SetObjectPrefix("logs/");
  e.SetVersionId("v1");
  e.SetRange("0-9");
  EXPECT_STREQ(e.ObjectRange.CStr(), "0-9");

  // The method reset: every setting back, the provider kept, its region
  // and listing form restored.
  ASSERT_EQ(e.SetServiceProvider(kS3DigitalOcean), 0);
  // From here to the reset, values are moved away from their defaults, so that each check after it
  // can fail. The legacy listing is switched off because this provider's default is on.
  e.SetRegion("ams3");
  e.Set("MaxParts=5");
  e.Set("UseLegacyListObjectsAPI=false");
  e.Set("StoreObjectData=false");
  e.Set("OverwriteRemote=false");
  e.Set("FragmentSize=6000000");
  e.Buckets.AppendNew();
  e.PrefixList.AppendText("p/");
  ASSERT_EQ(e.ResetComponent(), 0);
  EXPECT_EQ(e.ServiceProvider, kS3DigitalOcean);
  // The default region of the provider that was kept, neither the "ams3" set above nor Amazon's
  // us-east-1.
  EXPECT_STREQ(e.Region.CStr(), "nyc3");
  EXPECT_EQ(e.Query("UseLegacyListObjectsAPI"), "True");
  EXPECT_EQ(e.Query("MaxParts"), "-1");
  EXPECT_EQ(e.Query("StoreObjectData"), "True");
  EXPECT_EQ(e.Query("OverwriteRemote"), "True");
  EXPECT_EQ(e.Query("FragmentSize"), "26214400");
  EXPECT_EQ(e.Query("PrefixCount"), "0");
  EXPECT_EQ(e.Buckets.Count(), 0);
  EXPECT_TRUE(e.ObjectPrefix.IsEmpty());
  EXPECT_TRUE(e.VersionId.IsEmpty());
  EXPECT_TRUE(e.ObjectRange.IsEmpty());
  // Still three after the constructor's reset and this one, so repeated resets do not pile up
  // entries.
  EXPECT_EQ(e.ValuelessSubresources.Count(), 3);
  // The transfer level's defaults come back with it.
  EXPECT_EQ(e.Query("ProgressStep"), "1");
  // 1 MiB, 1024 * 1024.
  EXPECT_EQ(e.GetOutBufferSize(), 1048576);

  // The same reset with Amazon gives the opposite listing default, which shows that the values
  // come from the provider and not from a common table.
  Engine amazon;
  amazon.SetRegion("sa-east-1");
  ASSERT_EQ(amazon.ResetComponent(), 0);
  EXPECT_STREQ(amazon.Region.CStr(), "us-east-1");
  EXPECT_EQ(amazon.Query("UseLegacyListObjectsAPI"), "False");
  // Reset with another provider id.
  ASSERT_EQ(amazon.Reset(kS3Huawei), 1);
  // Reset takes over the new provider's region and listing form together; it returns 1 on success,
  // where ResetComponent returns 0.
  EXPECT_STREQ(amazon.Region.CStr(), "cn-north-1");
  EXPECT_EQ(amazon.Query("UseLegacyListObjectsAPI"), "True");
}

// MaskSensitiveText changes the text in place and replaces each credential the engine holds,
// wherever it appears, not just in known headers: the access key and secret in the first line
// stand in plain words.
TEST(S3Settings, CredentialsMaskedInLogs) {
  Engine e;
  e.SetAccessKey("AKIDEXAMPLE");
  e.SetSecretKey("wJalrXUtnFEMI");
  e.Set("SessionToken=FwoGZXIvYXdzEBYaDSESSION");
  e.OAuthAuthorization.Assign("Bearer ya29.BEARERTOKEN");
  e.ImdsToken.Assign("AQAEAIMDSTOKEN==");
  // The bearer token is listed without its scheme word, because that is the part that must not
  // appear even though OAuthAuthorization holds both.
  const std::string secrets[] = {"AKIDEXAMPLE", "wJalrXUtnFEMI", "FwoGZXIvYXdzEBYaDSESSION",
                                 "ya29.BEARERTOKEN", "AQAEAIMDSTOKEN=="};
  ByteString text;
  text.Assign(
      "key AKIDEXAMPLE secret wJalrXUtnFEMI\r\nx-amz-security-token: FwoGZXIvYXdzEBYaDSESSION\r\n"
      "Authorization: Bearer ya29.BEARERTOKEN\r\nX-aws-ec2-metadata-token: AQAEAIMDSTOKEN==\r\n");
  ASSERT_EQ(e.MaskSensitiveText(text), 0);
  for (const std::string& secret : secrets) EXPECT_EQ(std::string(text.CStr()).find(secret), std::string::npos);
  // The mask is six asterisks whatever the length of the secret, and the line end after it is
  // kept, so the header block keeps its lines.
  EXPECT_NE(std::string(text.CStr()).find("x-amz-security-token: ******\r\n"), std::string::npos) << text.CStr();

  // Tokens are masked without an access key too.
  e.SetAccessKey("");
  text.Assign("token FwoGZXIvYXdzEBYaDSESSION");
  // With an empty access key the masking still has to run for the tokens, since temporary or
  // bearer credentials can be in use without one.
  e.MaskSensitiveText(text);
  EXPECT_STREQ(text.CStr(), "token ******");

  // The engine's log lines go through it.
  e.SetLogLevel(3);
  // The label and the value arrive as separate arguments and are joined before masking, as the
  // single line "Token: ******" below shows.
  e.LogInfo("Token: ", "AQAEAIMDSTOKEN==", "Info");
  e.LogDebug("x-amz-security-token: FwoGZXIvYXdzEBYaDSESSION", "RequestHeaders");
  ASSERT_EQ(e.logged.size(), 2u);
  EXPECT_EQ(e.logged[0], "Token: ******");
  EXPECT_EQ(e.logged[1], "x-amz-security-token: ******");
  // With MaskSensitiveData off the text stays.
  e.MaskSensitiveData = false;
  text.Assign("token FwoGZXIvYXdzEBYaDSESSION");
  // The switch governs the same function, so the text comes back unchanged although the session
  // token is still set.
  e.MaskSensitiveText(text);
  EXPECT_STREQ(text.CStr(), "token FwoGZXIvYXdzEBYaDSESSION");
}

}  // namespace
}  // namespace velquor
