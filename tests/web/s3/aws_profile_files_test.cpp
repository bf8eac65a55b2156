// Credential profile files: the sections of "config" and "credentials",
// their line ends, the keys and values, the role's source profile, the six
// refusals, the HOME folder, and the engine taking the profile (again
// before each request, checked by the signature-checking S3 fake).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "file_test_dir.h"
#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

using Engine = s3_test::TestEngine;

class AwsProfileFiles : public FileTestDir {
 protected:
  // Loads the profile from this folder with the engine's signer.
  int Load(const std::string& profile) { return e.signer.LoadProfile(profile.c_str(), dir_.c_str()); }
  std::string Field(const ByteString& field) const { return field.CStr(); }
  Engine e;
};

TEST_F(AwsProfileFiles, SectionsLineEndsAndValues) {
  struct {
    const char* config;
    const char* credentials;
    const char* profile;
    const char* access;
    const char* secret;
    const char* region;
  } cases[] = {
      // default is [default] in both files; another profile is
      // [profile dev] in config and [dev] in credentials.
      {"[default]\nregion = eu-west-1\n", "[default]\naws_access_key_id = K\naws_secret_access_key = S\n", "default",
       "K", "S", "eu-west-1"},
      {"[profile dev]\r\nregion=ap-south-1\r\n", "[dev]\r\naws_access_key_id=K2\r\naws_secret_access_key=S2\r\n",
       "dev", "K2", "S2", "ap-south-1"},
      // [dev] in config does not select dev; a region in credentials is
      // ignored.
      {"[dev]\nregion = us-west-2\n", "[dev]\naws_access_key_id=K\naws_secret_access_key=S\nregion=x\n", "dev", "K",
       "S", ""},
      // Spaces around the header and the "=" go, spaces inside the brackets
      // do not match; "=" inside a value stays; an empty value keeps the
      // earlier one; the later of two equal keys wins; comments and other
      // keys are skipped; the prefix test takes region_name.
      {"", "  [p]  \n# aws_access_key_id = C\naws_access_key_id   =   K=1\naws_access_key_id =\n"
           "aws_secret_access_key = A\naws_secret_access_key = B\nother = x\n[q]\naws_access_key_id = Q\n",
       "p", "K=1", "B", ""},
      {"[profile p]\nregion_name = r1\n", "[ p ]\naws_access_key_id = K\n", "p", "", "", "r1"},
      // Tabs are not trimmed from a line: the header does not match.
      {"", "\t[t]\naws_access_key_id = K\n", "t", "", "", ""},
  };
  for (const auto& c : cases) {
    WriteFile("config", c.config);
    WriteFile("credentials", c.credentials);
    const int rc = Load(c.profile);
    EXPECT_EQ(Field(e.signer.ProfileAccessKey), c.access) << c.credentials;
    EXPECT_EQ(Field(e.signer.ProfileSecretKey), c.secret) << c.credentials;
    EXPECT_EQ(Field(e.signer.ProfileRegion), c.region) << c.credentials;
    if (*c.access != 0 || *c.region != 0) {
      EXPECT_EQ(rc, 0) << c.credentials;
    }
  }
}

TEST_F(AwsProfileFiles, EveryRefusalAndItsText) {
  WriteFile("config", "[profile regiononly]\nregion = eu-north-1\n");
  WriteFile("credentials",
            "[nosecret]\naws_access_key_id = K\n"
            "[noaccess]\naws_secret_access_key = S\n"
            "[tokenonly]\naws_session_token = T\n"
            "[empty]\nother = 1\n"
            "[role]\nrole_arn = arn:aws:iam::1:role/r\nsource_profile = absent\n"
            "[selfrole]\nrole_arn = arn:aws:iam::1:role/r\nsource_profile = selfrole\n");
  const std::string folder = dir_ + "/";
  struct {
    const char* profile;
    int code;
    std::string text;
  } cases[] = {
      {"missing", 202,
       "Could not find information about the profile 'missing' in the directory \"" + folder + "\"."},
      {"role", 202, "Could not find information about the source_profile 'absent'."},
      {"nosecret", 603, "The specified profile contains an access key, but is missing a secret key."},
      {"empty", 202, "The specified profile does not contain any supported elements."},
      // A role naming itself reads no further section.
      {"selfrole", 202, "The specified profile does not contain any supported elements."},
      {"noaccess", 603, "The specified profile contains a secret key, but is missing an access key."},
      {"tokenonly", 603, "The specified profile contains a session token, but is missing an access key and secret key."},
      {"regiononly", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    e.lastErrorText.Clear();
    EXPECT_EQ(Load(c.profile), c.code) << c.profile;
    EXPECT_EQ(e.Error(), c.text) << c.profile;
  }
}

TEST_F(AwsProfileFiles, SourceProfileAndTheEngineSettings) {
  WriteFile("config", "[profile admin]\r\nrole_arn = arn:aws:iam::1:role/admin\r\nsource_profile = base\r\n"
                      "region = eu-central-1\r\n");
  WriteFile("credentials", "[base]\r\naws_access_key_id = BASEKEY\r\naws_secret_access_key = BASESECRET\r\n"
                           "aws_session_token = BASETOKEN\r\n");
  ASSERT_EQ(e.Set("AWSProfileDir=" + dir_), 0);
  ASSERT_EQ(e.Set("AWSProfile=admin"), 0) << e.Error();
  EXPECT_EQ(Field(e.AccessKey), "BASEKEY");
  EXPECT_EQ(Field(e.SecretKey), "BASESECRET");
  EXPECT_EQ(Field(e.SessionToken), "BASETOKEN");
  EXPECT_EQ(Field(e.AssumeRoleARN), "arn:aws:iam::1:role/admin");
  EXPECT_NE(Field(e.AssumeRoleSessionName), "");
  EXPECT_EQ(Field(e.Region), "eu-central-1");
  EXPECT_EQ(e.ProfileCredentialsLoaded, 1);
  EXPECT_EQ(e.Query("AWSProfile"), "admin");

  // A region-only profile leaves the keys alone; a profile that does not
  // load keeps the stored name.
  WriteFile("config", "[profile r]\nregion = sa-east-1\n");
  e.SetAccessKey("MINE");
  ASSERT_EQ(e.Set("AWSProfile=r"), 0);
  EXPECT_EQ(Field(e.AccessKey), "MINE");
  EXPECT_EQ(Field(e.Region), "sa-east-1");
  EXPECT_EQ(e.ProfileCredentialsLoaded, 0);
  EXPECT_EQ(e.Set("AWSProfile=nothere"), 202);
  EXPECT_EQ(e.Query("AWSProfile"), "r");
}

TEST_F(AwsProfileFiles, HomeFolderWhenNoDirectoryIsSet) {
  const char* saved = std::getenv("HOME");
  const std::string home = saved != nullptr ? saved : "";
  ASSERT_EQ(mkdir(Path(".aws").c_str(), 0700), 0);
  WriteFile(".aws/credentials", "[default]\naws_access_key_id = HK\naws_secret_access_key = HS\n");
  setenv("HOME", dir_.c_str(), 1);
  const int rc = e.signer.LoadProfile("default", "");
  if (saved != nullptr) setenv("HOME", home.c_str(), 1); else unsetenv("HOME");
  EXPECT_EQ(rc, 0) << e.Error();
  EXPECT_EQ(Field(e.signer.ProfileAccessKey), "HK");
}

TEST_F(AwsProfileFiles, EachRequestReadsTheFilesAgain) {
  s3_test::S3FakeServer server;
  const std::string why = server.Start(s3_test::kFakeKeys);
  if (!why.empty()) GTEST_SKIP() << why;
  e.Use(server, kS3Amazon);
  e.SetBucket("alpha");
  WriteFile("credentials", "[fake]\naws_access_key_id = AKIDLOCAL\naws_secret_access_key = local/secret+key\n");
  ASSERT_EQ(e.Set("AWSProfileDir=" + dir_), 0);
  ASSERT_EQ(e.Set("AWSProfile=fake"), 0) << e.Error();
  int32_t exists = 0;
  ASSERT_EQ(e.BucketExists(exists), 0) << e.Error();
  EXPECT_EQ(exists, 1);
  // A wrong secret in the file is taken by the next request, and the fake
  // refuses its signature.
  WriteFile("credentials", "[fake]\naws_access_key_id = AKIDLOCAL\naws_secret_access_key = wrong\n");
  e.BucketExists(exists);
  EXPECT_EQ(Field(e.SecretKey), "wrong");
  EXPECT_EQ(exists, 0);
}

}  // namespace
}  // namespace velquor
