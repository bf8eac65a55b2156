// Addressing of the S3 engine: one table of provider, region, UseSSL,
// path or virtual style, directory bucket and acceleration giving the
// endpoint, the resource URL and the signing region; the custom URL's
// normalisation; regions and provider changes; refusals; bucket names; and
// requests through provider host names pointed at the S3 fake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "web/s3/s3_client_engine.h"
#include "web/s3/s3_fake_server.h"

namespace velquor {
namespace {

// Checks how the S3 engine turns its settings into addresses, comparing exact strings that are
// almost all built without any network traffic. This subclass starts on Amazon, passes
// "Name=value" text and bare names to the engine's configuration, and keeps raised errors for
// later assertions. The tables create a fresh engine per row, so no setting leaks between cases.
// Within a row the provider is selected first, because changing it resets other settings; then
// come region, style and bucket, and last the endpoint, the resource URL and the signing region
// read from that URL. The final test sends real requests to a local fake server.
class Engine : public S3ClientEngine {
 public:
  Engine() { Reset(kS3Amazon); }
  // Joins code and text into one string, so an underscore in a bucket name is recorded as "604
  // Bucket names should not contain underscores."
  int FireS3Error(int32_t code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  // Takes one "Name=value" text and returns the engine's code, 0 on success. The answer pointer is
  // dropped; reading a setting goes through Query.
  int Set(const std::string& text) {
    const char* result = nullptr;
    return ConfigureFromText(*this, text.c_str(), result);
  }
  // A name without "=" reads the setting. The return code is ignored and a null answer becomes "",
  // since building a std::string from null is undefined; a failed query therefore looks the same
  // as an empty setting.
  std::string Query(const std::string& name) {
    const char* result = nullptr;
    ConfigureFromText(*this, name.c_str(), result);
    return result != nullptr ? result : "";
  }
  std::vector<std::string> errors;
};

// Uses EXPECT because the fatal ASSERT macros compile only in functions returning void. On failure
// the test is marked failed and the caller still gets a string to compare.
std::string Endpoint(Engine& e) {
  ByteString out;
  EXPECT_EQ(e.BuildEndpointUrl(out), 0);
  return out.CStr();
}

TEST(S3Addressing, ProviderRegionSslStyleDirectoryAccelerate) {
  enum Style { kPath, kVirtual };
  const struct {
    int32_t provider;
    const char* region;  // null: the provider's default
    bool ssl;
    Style style;
    // An empty name stands for a request without a bucket, such as listing buckets.
    const char* bucket;
    // With this on, the zone is cut out of the bucket name: "mybucket--usw2-az1--x-s3" gives the
    // host part "s3express-usw2-az1".
    bool directory;
    // Replaces the zonal host by s3express-control and moves the bucket into the path, even though
    // that row asks for virtual hosting.
    bool control;
    // Affects the resource URL but not the endpoint: the "MyBucket" row keeps s3.us-west-2 as its
    // endpoint while its resource host becomes mybucket.s3-accelerate, with the bucket
    // lower-cased.
    bool accelerate;
    // Spaces around a value are dropped: "OracleNamespace= ns1 " ends up as the host prefix "ns1".
    const char* setting;  // one more setting, or ""
    const char* endpoint;
    // Built with a null object name, so it ends in "/" after the bucket; with no bucket there is
    // no trailing slash.
    const char* resource;
    // Need not appear in the host: Cloudflare's default signs as "auto" and Google's as "us",
    // while the accelerated host names no region and the Region setting us-west-2 is used.
    const char* signing;
  } cases[] = {
      {0, nullptr, true, kVirtual, "mybucket", false, false, false, "", "https://s3.us-east-1.amazonaws.com",
       "https://mybucket.s3.us-east-1.amazonaws.com/", "us-east-1"},
      {0, "eu-central-1", false, kPath, "mybucket", false, false, false, "", "http://s3.eu-central-1.amazonaws.com",
       "http://s3.eu-central-1.amazonaws.com/mybucket/", "eu-central-1"},
      {0, "cn-north-1", true, kVirtual, "mybucket", false, false, false, "", "https://s3.cn-north-1.amazonaws.com.cn",
       "https://mybucket.s3.cn-north-1.amazonaws.com.cn/", "cn-north-1"},
      {0, "us-west-2", true, kVirtual, "MyBucket", false, false, true, "", "https://s3.us-west-2.amazonaws.com",
       "https://mybucket.s3-accelerate.amazonaws.com/", "us-west-2"},
      // Acceleration only on the virtual-hosted form of AmazonS3.
      {0, "us-west-2", true, kPath, "mybucket", false, false, true, "", "https://s3.us-west-2.amazonaws.com",
       "https://s3.us-west-2.amazonaws.com/mybucket/", "us-west-2"},
      {3, nullptr, true, kVirtual, "mybucket", false, false, true, "", "https://s3.us-east-1.wasabisys.com",
       "https://mybucket.s3.us-east-1.wasabisys.com/", "us-east-1"},
      {0, "us-west-2", true, kVirtual, "mybucket--usw2-az1--x-s3", true, false, false, "",
       "https://s3express-usw2-az1.us-west-2.amazonaws.com",
       "https://mybucket--usw2-az1--x-s3.s3express-usw2-az1.us-west-2.amazonaws.com/", "us-west-2"},
      {0, "us-west-2", true, kVirtual, "mybucket--usw2-az1--x-s3", true, true, false, "",
       "https://s3express-control.us-west-2.amazonaws.com",
       "https://s3express-control.us-west-2.amazonaws.com/mybucket--usw2-az1--x-s3/", "us-west-2"},
      // Without UseDirectoryBuckets the name is an ordinary bucket.
      {0, "us-west-2", true, kVirtual, "mybucket--usw2-az1--x-s3", false, false, false, "",
       "https://s3.us-west-2.amazonaws.com", "https://mybucket--usw2-az1--x-s3.s3.us-west-2.amazonaws.com/",
       "us-west-2"},
      // HTTPS only: UseSSL off is ignored.
      {1, nullptr, false, kVirtual, "mybucket", false, false, false, "", "https://nyc3.digitaloceanspaces.com",
       "https://mybucket.nyc3.digitaloceanspaces.com/", "nyc3"},
      {2, nullptr, true, kVirtual, "mybucket", false, false, false, "", "https://storage.googleapis.com",
       "https://mybucket.storage.googleapis.com/", "us"},
      {3, "eu-central-1", true, kPath, "mybucket", false, false, false, "", "https://s3.eu-central-1.wasabisys.com",
       "https://s3.eu-central-1.wasabisys.com/mybucket/", "eu-central-1"},
      {4, nullptr, false, kVirtual, "mybucket", false, false, false, "", "https://s3.us-west-000.backblazeb2.com",
       "https://mybucket.s3.us-west-000.backblazeb2.com/", "us-west-000"},
      {5, nullptr, true, kVirtual, "mybucket", false, false, false, "", "https://obs.cn-north-1.myhuaweicloud.com",
       "https://mybucket.obs.cn-north-1.myhuaweicloud.com/", "cn-north-1"},
      // Alibaba is virtual-hosted even with UseVirtualHosting off.
      {6, nullptr, false, kPath, "mybucket", false, false, false, "", "http://oss-cn-beijing.aliyuncs.com",
       "http://mybucket.oss-cn-beijing.aliyuncs.com/", "oss-cn-beijing"},
      {7, nullptr, true, kPath, "mybucket", false, false, false, "",
       "https://s3.us.cloud-object-storage.appdomain.cloud",
       "https://s3.us.cloud-object-storage.appdomain.cloud/mybucket/", "us"},
      // Oracle and Oort are path style even with UseVirtualHosting on.
      {8, nullptr, true, kVirtual, "mybucket", false, false, false, "OracleNamespace= ns1 ",
       "https://ns1.compat.objectstorage.us-ashburn-1.oraclecloud.com",
       "https://ns1.compat.objectstorage.us-ashburn-1.oraclecloud.com/mybucket/", "us-ashburn-1"},
      {9, "us-southeast-1", false, kVirtual, "mybucket", false, false, false, "",
       "http://us-southeast-1.linodeobjects.com", "http://mybucket.us-southeast-1.linodeobjects.com/",
       "us-southeast-1"},
      {10, nullptr, true, kVirtual, "mybucket", false, false, false, "CloudflareAccountID=acct",
       "https://acct.r2.cloudflarestorage.com", "https://mybucket.acct.r2.cloudflarestorage.com/", "auto"},
      {11, nullptr, true, kVirtual, "mybucket", false, false, false, "", "https://s3.us-east-1.lyvecloud.seagate.com",
       "https://mybucket.s3.us-east-1.lyvecloud.seagate.com/", "us-east-1"},
      {12, nullptr, true, kVirtual, "mybucket", false, false, false, "", "https://s3.oortech.com",
       "https://s3.oortech.com/mybucket/", "us-east-1"},
      {13, nullptr, true, kVirtual, "mybucket", false, false, false, "", "https://cos.ap-beijing.myqcloud.com",
       "https://mybucket.cos.ap-beijing.myqcloud.com/", "ap-beijing"},
      // Requests without a bucket go to the endpoint; Tencent's to its service host.
      {13, nullptr, true, kVirtual, "", false, false, false, "", "https://cos.ap-beijing.myqcloud.com",
       "https://service.cos.myqcloud.com", "ap-beijing"},
      {0, "ap-south-1", true, kVirtual, "", false, false, false, "", "https://s3.ap-south-1.amazonaws.com",
       "https://s3.ap-south-1.amazonaws.com", "ap-south-1"},
      // Custom endpoints: the region placeholder, the URL's own scheme.
      {255, "eu-west-3", true, kVirtual, "mybucket", false, false, false, "URL=https://store.example.test/%REGION%/",
       "https://store.example.test/eu-west-3", "https://mybucket.store.example.test/eu-west-3/", "eu-west-3"},
      {255, "eu-west-3", false, kPath, "mybucket", false, false, false, "URL=https://s3.example.test:443/",
       "https://s3.example.test", "https://s3.example.test/mybucket/", "eu-west-3"},
      {255, "eu-west-3", false, kPath, "mybucket", false, false, false, "URL=s3.example.test:9000",
       "http://s3.example.test:9000", "http://s3.example.test:9000/mybucket/", "eu-west-3"},
      {255, "eu-west-3", true, kPath, "mybucket", false, false, false, "URL=store.region-7.example.test",
       "https://store.region-7.example.test", "https://store.region-7.example.test/mybucket/", "eu-west-3"},
  };
  for (const auto& c : cases) {
    // A null region is printed as "-", because it can't be converted to std::string.
    SCOPED_TRACE(std::to_string(c.provider) + " " + (c.region != nullptr ? c.region : "-") + " " + c.bucket + " " +
                 c.setting);
    Engine e;
    // Must come before the other settings: a provider change restores the default region and
    // UseSSL and would undo the row's values.
    ASSERT_EQ(e.SetServiceProvider(c.provider), 0);
    if (c.region != nullptr) e.SetRegion(c.region);
    // The result isn't asserted here; HTTPS-only providers keep https, which the expected URLs
    // show.
    e.SetUseSSL(c.ssl ? 1 : 0);
    e.UseVirtualHosting = c.style == kVirtual ? 1 : 0;
    e.UseDirectoryBuckets = c.directory ? 1 : 0;
    e.UseControlEndpoint = c.control ? 1 : 0;
    e.UseTransferAcceleration = c.accelerate ? 1 : 0;
    // Endpoint() passes no bucket, so the zone in a directory bucket's endpoint has to come from
    // the name stored here. Name checks are off, which lets "MyBucket" and the empty name through.
    ASSERT_EQ(e.SetBucket(c.bucket), 0);
    if (*c.setting != 0) {
      ASSERT_EQ(e.Set(c.setting), 0);
    }
    EXPECT_EQ(Endpoint(e), c.endpoint);
    ByteString resource;
    // Fatal on failure, since the signing region below is worked out from this URL.
    ASSERT_EQ(e.BuildResourceUrl(c.bucket, nullptr, c.accelerate, resource), 0) << e.lastErrorText.CStr();
    EXPECT_STREQ(resource.CStr(), c.resource);
    ByteString signing;
    ASSERT_EQ(e.DetermineSigningRegion(resource.CStr(), signing), 0);
    EXPECT_STREQ(signing.CStr(), c.signing);
  }
}

// Feeds finished URLs straight to the region detection, covering host forms that the builder table
// does not produce: dual-stack, access point, website, FIPS and the older hosts without a region.
TEST(S3Addressing, SigningRegionFromHostsOfOtherForms) {
  const struct {
    int32_t provider;
    // Set apart from the host's region where the source matters: the first row sets us-east-1 and
    // expects eu-north-1, which can only have come from the URL.
    const char* region;
    const char* url;
    // The same dual-stack URL appears with both values: on, it signs for eu-north-1 from the host;
    // off, for eu-west-2 from the Region setting.
    bool autodetect;
    // A bare s3.amazonaws.com means us-east-1 even when Region is eu-west-2. Google's host carries
    // no region at all, so the setting is used, lower-cased from "EU" to "eu".
    const char* signing;
  } cases[] = {
      {0, "us-east-1", "https://s3.dualstack.eu-north-1.amazonaws.com/b/", true, "eu-north-1"},
      {0, "us-east-1", "https://ap-1.s3-accesspoint.ap-east-1.amazonaws.com/", true, "ap-east-1"},
      {0, "us-east-1", "http://b.s3-website-sa-east-1.amazonaws.com/", true, "sa-east-1"},
      {0, "us-east-1", "https://s3-fips.us-gov-west-1.amazonaws.com/", true, "us-gov-west-1"},
      {0, "us-east-1", "https://s3-external-1.amazonaws.com/b/", true, "us-east-1"},
      {0, "eu-west-2", "https://s3.amazonaws.com/b/", true, "us-east-1"},
      {3, "eu-west-2", "https://s3.wasabisys.com/b/", true, "us-east-1"},
      {0, "eu-west-2", "https://s3.dualstack.eu-north-1.amazonaws.com/b/", false, "eu-west-2"},
      {2, "EU", "https://storage.googleapis.com/b/", true, "eu"},
      {0, "", "https://s3-accelerate.amazonaws.com/", true, "us-east-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Engine e;
    e.SetServiceProvider(c.provider);
    e.SetRegion(c.region);
    e.UseVirtualHosting = 0;
    e.AutoDetectSigningRegion = c.autodetect ? 1 : 0;
    ByteString signing;
    ASSERT_EQ(e.DetermineSigningRegion(c.url, signing), 0);
    EXPECT_STREQ(signing.CStr(), c.signing);
  }
}

TEST(S3Addressing, ObjectNamesAndMissingSettings) {
  const struct {
    int32_t provider;
    // A request, not a guarantee: providers 0 and 9 turn "dir/a" into "dir%2Fa", while 1 and 5
    // keep the slash although it is on. Space becomes %20 in each row; "~" and "*" stay as they
    // are.
    bool encodeSlash;
    const char* resource;
  } names[] = {
      {0, true, "https://b1.s3.us-east-1.amazonaws.com/dir%2Fa%20b~*.txt"},
      {0, false, "https://b1.s3.us-east-1.amazonaws.com/dir/a%20b~*.txt"},
      {1, true, "https://b1.nyc3.digitaloceanspaces.com/dir/a%20b~*.txt"},
      {5, true, "https://b1.obs.cn-north-1.myhuaweicloud.com/dir/a%20b~*.txt"},
      {9, true, "https://b1.us-east-1.linodeobjects.com/dir%2Fa%20b~*.txt"},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.provider);
    Engine e;
    e.SetServiceProvider(c.provider);
    e.EncodeSlashInObjectName = c.encodeSlash ? 1 : 0;
    ByteString out;
    ASSERT_EQ(e.BuildResourceUrl("b1", "dir/a b~*.txt", false, out), 0);
    EXPECT_STREQ(out.CStr(), c.resource);
  }
  // A path-style bucket is percent-encoded too.
  Engine path;
  // Path style puts the bucket in the URL's path, where "b 1" can be written as "b%201".
  path.UseVirtualHosting = 0;
  ByteString out;
  ASSERT_EQ(path.BuildResourceUrl("b 1", "k", false, out), 0);
  EXPECT_STREQ(out.CStr(), "https://s3.us-east-1.amazonaws.com/b%201/k");

  // Providers whose host can't be formed without an account, namespace or URL. Building fails with
  // 202 and a text naming the setting, before anything is sent.
  const struct {
    int32_t provider;
    const char* text;
  } missing[] = {
      {8, "The OracleNamespace configuration setting must be set before any requests can be made."},
      {10, "The CloudflareAccountID configuration setting must be set before any requests can be made."},
      {255, "The URL configuration setting must be set when the custom service provider is selected."},
  };
  // The output string still holds the URL built above, so only the code and the error text are
  // checked.
  for (const auto& c : missing) {
    Engine e;
    e.SetServiceProvider(c.provider);
    EXPECT_EQ(e.BuildResourceUrl("b1", "k", false, out), 202);
    EXPECT_STREQ(e.lastErrorText.CStr(), c.text);
  }
}

TEST(S3Addressing, ServiceUrlNormalisation) {
  const struct {
    const char* url;
    const char* stored;
  } cases[] = {
      {"  https://host.test/  ", "https://host.test"},
      {"https://host.test///", "https://host.test"},
      {"https://host.test:443", "https://host.test"},
      {"https://host.test:443/base/", "https://host.test/base"},
      {"http://host.test:80/base", "http://host.test/base"},
      // Only the authority's default port goes.
      {"https://host.test:4430", "https://host.test:4430"},
      {"https://host.test:4430/x", "https://host.test:4430/x"},
      {"https://host.test/a:443/b", "https://host.test/a:443/b"},
      {"https://host.test:8443/p:443", "https://host.test:8443/p:443"},
      {"https://host.test:443/p:4430", "https://host.test/p:4430"},
      {"http://host.test:8080", "http://host.test:8080"},
      {"http://host.test:801/", "http://host.test:801"},
      {"http://host.test/x:80", "http://host.test/x:80"},
      {"http://host.test:443", "http://host.test:443"},
      {"https://host.test:80", "https://host.test:80"},
      {"host.test:443", "host.test:443"},
      {"http://[::1]:80/", "http://[::1]"},
      {"https://S3.%Region%.host.test", "https://S3.%region%.host.test"},
      {"%REGION%", "%region%"},
      {"%REGIO", "%REGIO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Engine e;
    // With the custom provider selected the query returns the stored template, placeholder
    // included, rather than a finished endpoint.
    e.SetServiceProvider(kS3Custom);
    ASSERT_EQ(e.Set(std::string("URL=") + c.url), 0);
    EXPECT_EQ(e.Query("URL"), c.stored);
    // Both names read the same value.
    EXPECT_EQ(e.Query("ServiceProviderURL"), c.stored);
  }
  // Other providers answer the endpoint in use.
  Engine e;
  EXPECT_EQ(e.Query("URL"), "https://s3.us-east-1.amazonaws.com");
  // No custom provider was selected by number here, and the answer is the finished endpoint. The
  // region is set after the URL, so the placeholder must be filled in when the address is asked
  // for, not when it is stored.
  e.Set("URL=https://S3.%REGION%.host.test:443/");
  e.SetRegion("ap-2");
  EXPECT_EQ(e.Query("URL"), "https://S3.ap-2.host.test");
  // The URL's scheme stays whatever UseSSL says.
  e.SetUseSSL(0);
  EXPECT_EQ(e.Query("URL"), "https://S3.ap-2.host.test");
  e.Set("URL=http://plain.test");
  e.SetUseSSL(1);
  EXPECT_EQ(e.Query("URL"), "http://plain.test");
}

TEST(S3Addressing, RegionsProviderChangesAndRefusals) {
  const struct {
    int32_t provider;
    const char* given;
    // "EU" is an alias for eu-west-1 on Amazon alone, and just as a whole name: "eus" is kept, and
    // provider 3 stores "eu". Empty or null falls back to the provider's default, which the custom
    // provider lacks.
    const char* stored;
  } regions[] = {
      {0, "EU", "eu-west-1"},         {0, "eu", "eu-west-1"},       {0, "EU-Central-1", "eu-central-1"},
      {0, "eus", "eus"},              {3, "EU", "eu"},              {0, "", "us-east-1"},
      {0, nullptr, "us-east-1"},      {6, "", "oss-cn-beijing"},    {255, "", ""},
  };
  for (const auto& c : regions) {
    SCOPED_TRACE(c.given != nullptr ? c.given : "null");
    Engine e;
    e.SetServiceProvider(c.provider);
    EXPECT_EQ(e.SetRegion(c.given), 0);
    EXPECT_STREQ(e.Region.CStr(), c.stored);
  }
  Engine e;
  // One past 13, the highest number used in the tables apart from 255 for custom. The refusal
  // leaves the current provider in place.
  EXPECT_EQ(e.SetServiceProvider(14), 202);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid service provider.");
  EXPECT_EQ(e.ServiceProvider, 0);
  // The same provider changes nothing.
  e.ObjectMarker.Assign("m");
  // Differs from the default us-east-1, so an unwanted reset would show.
  e.SetRegion("eu-north-1");
  EXPECT_EQ(e.SetServiceProvider(0), 0);
  EXPECT_STREQ(e.ObjectMarker.CStr(), "m");
  EXPECT_STREQ(e.Region.CStr(), "eu-north-1");
  // Another one resets the markers, the resume state and UseSSL, and takes
  // its default region and listing form.
  e.SetUseSSL(0);
  // Values that differ from the defaults, so that each check after the change proves a reset.
  // ObjectMarker still holds "m" from above.
  e.StartByte = 99;
  e.Set("StorageClass=standard");
  e.VersionMarker.Assign("v");
  ASSERT_EQ(e.SetServiceProvider(kS3DigitalOcean), 0);
  EXPECT_TRUE(e.ObjectMarker.IsEmpty());
  EXPECT_TRUE(e.VersionMarker.IsEmpty());
  EXPECT_TRUE(e.StorageClass.IsEmpty());
  EXPECT_EQ(e.StartByte, 0);
  EXPECT_EQ(e.UseSSL, 1);
  EXPECT_STREQ(e.Region.CStr(), "nyc3");
  EXPECT_EQ(e.Query("UseLegacyListObjectsAPI"), "True");
  // Turning SSL off is not an error for an HTTPS-only provider: the call returns 0 and the value
  // stays 1.
  EXPECT_EQ(e.SetUseSSL(0), 0);
  EXPECT_EQ(e.UseSSL, 1);

  // The value-less sub-resources follow the provider.
  const struct {
    int32_t provider;
    // Compared as a vector, so the order counts as well as the names.
    std::vector<std::string> names;
  } subresources[] = {
      {0, {"acl", "versions", "versioning"}},
      {3, {"acl", "versions", "versioning", "append", "compliance", "compose"}},
      {7, {"acl", "versions", "versioning", "extended"}},
      {8, {"acl", "versions", "versioning", "delete", "location", "restore", "tagging", "uploads"}},
      {13, {"acl", "versions", "versioning", "location"}},
  };
  for (const auto& c : subresources) {
    Engine s;
    s.SetServiceProvider(c.provider);
    std::vector<std::string> names;
    for (int i = 0; i < s.ValuelessSubresources.Count(); ++i) names.emplace_back(s.ValuelessSubresources.GetItem(i));
    EXPECT_EQ(names, c.names) << c.provider;
  }

  Engine oort;
  oort.SetServiceProvider(kS3Oort);
  // Refuses with 601 when the argument is the provider in use; for a different one it returns 0
  // and the call may go on.
  EXPECT_EQ(oort.RefuseForProvider(kS3Oort), 601);
  EXPECT_STREQ(oort.lastErrorText.CStr(), "This method is not supported by the OortDSS provider.");
  EXPECT_EQ(oort.RefuseForProvider(kS3Google), 0);
  Engine directory;
  // The name's ending alone decides; UseDirectoryBuckets is never switched on for this engine.
  directory.SetBucket("b--use1-az4--x-s3");
  EXPECT_EQ(directory.RefuseDirectoryBucket(), 601);
  EXPECT_STREQ(directory.lastErrorText.CStr(), "This method is not supported by directory buckets");
  directory.SetBucket("b--use1-az4");
  EXPECT_EQ(directory.RefuseDirectoryBucket(), 0);

  const struct {
    const char* bucket;
    // The zone is the part between the last two "--" marks, with "--x-s3" as the ending.
    // "bx--x-s3" has the ending but no earlier mark, so its zone is empty, just as for a plain
    // name.
    const char* zone;
  } zones[] = {{"b--use1-az4--x-s3", "use1-az4"}, {"bx--x-s3", ""}, {"--x-s3", ""}, {"plain", ""}};
  for (const auto& z : zones) {
    ByteString zone;
    S3ClientEngine::DirectoryBucketZone(z.bucket, zone);
    EXPECT_STREQ(zone.CStr(), z.zone) << z.bucket;
  }
}

TEST(S3Addressing, BucketNameChecks) {
  // One character over the limit of 63. It has to outlive the table, which keeps a pointer into
  // it.
  const std::string tooLong(64, 'a');
  const struct {
    int32_t provider;
    const char* name;
    int code;
    // The first offending character picks the message: "a/bC" reports the slash, "abC/" the
    // capital. "1921.168.5.4" and "1.2.3" pass because neither has the shape of an IPv4 address,
    // and bytes outside ASCII are accepted. The "goog" rules apply to provider 2, so the same name
    // passes on 0.
    const char* text;
  } cases[] = {
      {0, "my-bucket.logs", 0, ""},
      {0, "a.-b", 604, "Bucket names cannot contain dashes next to periods."},
      {0, "a-.b", 604, "Bucket names cannot contain dashes next to periods."},
      {0, "bucket-", 604, "Bucket names should not end with a dash."},
      {0, "ab", 604, "Bucket names should be between 3 and 63 characters long."},
      {0, tooLong.c_str(), 604, "Bucket names should be between 3 and 63 characters long."},
      {0, "a..b", 604, "Bucket names should not contain two adjacent periods."},
      {0, "a b", 604, "Bucket names should not contain spaces."},
      {0, "Bucket", 604, "Bucket names should not contain upper-case characters."},
      {0, "a/bC", 604, "Bucket names may contain only lower-case characters, numbers, periods, underscores, and "
                       "dashes."},
      {0, "ab/C", 604, "Bucket names may contain only lower-case characters, numbers, periods, underscores, and "
                       "dashes."},
      {0, "abC/", 604, "Bucket names should not contain upper-case characters."},
      {0, ".abc", 604, "Bucket names must start with a letter or number."},
      {0, "-abc", 604, "Bucket names must start with a letter or number."},
      {0, "192.168.5.4", 604, "Bucket names must not be formatted as an IP address (eg: 192.168.5.4)."},
      {0, "1921.168.5.4", 0, ""},
      {0, "1.2.3", 0, ""},
      {0, "caf\xc3\xa9s", 0, ""},
      {2, "goog-bucket", 604, "Bucket names must not begin with the \"goog\" prefix."},
      {2, "my-google-bucket", 604, "Bucket names must not contain \"google\" or close misspellings (eg: \"g00gle\")."},
      {0, "goog-bucket", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.SetServiceProvider(c.provider);
    // A known name to find again after a refusal, stored before the checks are switched on.
    e.SetBucket("before");
    ASSERT_EQ(e.Set("EnforceBucketNameRestrictions=true"), 0);
    EXPECT_EQ(e.SetBucket(c.name), c.code);
    if (c.code != 0) {
      EXPECT_STREQ(e.lastErrorText.CStr(), c.text);
      // A refused name must not replace the bucket already set.
      EXPECT_STREQ(e.Bucket.CStr(), "before");
    } else {
      EXPECT_STREQ(e.Bucket.CStr(), c.name);
    }
  }
  // An underscore raises the Error event and the name is still stored.
  Engine e;
  e.Set("EnforceBucketNameRestrictions=1");
  EXPECT_EQ(e.SetBucket("my_bucket"), 0);
  EXPECT_STREQ(e.Bucket.CStr(), "my_bucket");
  // The whole list is compared, so a second event would fail the test. Unlike the other rules this
  // one reports 604 through the event while SetBucket returns 0.
  EXPECT_EQ(e.errors, (std::vector<std::string>{"604 Bucket names should not contain underscores."}));
  // Without the checks anything is stored.
  Engine free;
  // Breaks three rules at once: upper case, a space and adjacent periods.
  EXPECT_EQ(free.SetBucket("Any Name.."), 0);
  EXPECT_STREQ(free.Bucket.CStr(), "Any Name..");
}

TEST(S3AddressingPeer, ProviderHostsPointedAtTheFake) {
  s3_test::S3FakeServer server;
  const std::string why = server.Start();
  // An empty string means the fake is running; otherwise it gives the reason, and the skip leaves
  // the test at once.
  if (!why.empty()) GTEST_SKIP() << why;
  // GoogleStorage's fixed host replaced by the fake, path style, plain HTTP.
  Engine e;
  ASSERT_EQ(e.SetServiceProvider(kS3Google), 0);
  // Without an index the setting applies to the provider in use, so Google must be selected first.
  // The two queries show that entry 2 changed and Amazon's entry 0 did not.
  ASSERT_EQ(e.Set("ProviderHostSuffix=" + server.Host()), 0);
  EXPECT_EQ(e.Query("ProviderHostSuffix[2]"), server.Host());
  EXPECT_EQ(e.Query("ProviderHostSuffix[0]"), ".amazonaws.com");
  e.SetUseSSL(0);
  // Virtual hosting would put "alpha" in front of the fake's host name instead of into the path.
  e.UseVirtualHosting = 0;
  ByteString url;
  ASSERT_EQ(e.BuildResourceUrl("alpha", nullptr, false, url), 0);
  EXPECT_EQ(std::string(url.CStr()), server.Url() + "/alpha/");
  e.SetUrl(url.CStr(), 0);
  ASSERT_EQ(e.RunStorageRequest(kHttpGet, true), 0) << e.lastErrorText.CStr();
  ByteString name;
  // Returns 1 when the element is found, unlike the calls above, where 0 means success. The name
  // in the answer shows that the fake read the bucket from the path.
  ASSERT_EQ(e.GetTextAt("/ListBucketResult/Name", name), 1);
  EXPECT_STREQ(name.CStr(), "alpha");
  // A custom URL with the region placeholder in its path.
  Engine custom;
  custom.SetServiceProvider(kS3Custom);
  custom.UseVirtualHosting = 0;
  ASSERT_EQ(custom.Set("URL=" + server.Url() + "/"), 0);
  ASSERT_EQ(custom.BuildResourceUrl("beta", "k.txt", false, url), 0);
  EXPECT_EQ(std::string(url.CStr()), server.Url() + "/beta/k.txt");
  custom.SetUrl(url.CStr(), 0);
  // An HTTP failure comes back as 600, with the status kept in StatusCode and the error text made
  // from the code and message of the server's answer.
  EXPECT_EQ(custom.RunStorageRequest(kHttpGet, true), 600);
  EXPECT_EQ(custom.StatusCode, 404);
  EXPECT_STREQ(custom.lastErrorText.CStr(), "NoSuchKey: The specified key does not exist.");
  // Confirms that the 404 came from the fake for exactly this path; "range=" is empty because no
  // byte range was requested.
  EXPECT_EQ(server.Requests().back(), "GET /beta/k.txt range=");
}

}  // namespace
}  // namespace velquor
