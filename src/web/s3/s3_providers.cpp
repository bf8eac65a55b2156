// The provider table and the addressing of S3ClientEngine: endpoints,
// resource URLs, regions and signing regions, the custom URL, the
// value-less sub-resources, refused operations and bucket-name checks.
#include <array>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {

namespace {

// Host names are put together as prefix, region and suffix. BuildEndpointUrl does that from the
// copies in S3ProviderHosts, while HasProviderHostForm compares with the suffixes of this table.
struct ProviderRow {
  const char* name;
  const char* prefix;
  const char* suffix;
  const char* region;
  bool regionInHost;
  bool httpsOnly;
  bool legacyListing;
  bool literalSlash;
  // Extra value-less sub-resources, "|"-separated.
  const char* subresources;
};

// The provider id is the index, so the rows must stay in the order of the id constants. "s3." +
// "us-east-1" + ".amazonaws.com" shows a usual row. Where the suffix is the whole host name,
// BuildEndpointUrl leaves the region out. The Oracle and Cloudflare prefixes start with a dot
// because an account-specific name goes in front of them.
const ProviderRow kProviders[kS3ProviderSlots] = {
    {"AmazonS3", "s3.", ".amazonaws.com", "us-east-1", true, false, false, false, ""},
    {"DigitalOcean", "", ".digitaloceanspaces.com", "nyc3", true, true, true, true, ""},
    {"GoogleStorage", "", "storage.googleapis.com", "us", false, false, true, false, ""},
    {"AmazonS3", "s3.", ".wasabisys.com", "us-east-1", true, false, false, false, "append|compliance|compose"},
    {"BackblazeB2", "s3.", ".backblazeb2.com", "us-west-000", true, true, false, false, ""},
    {"Huawei", "obs.", ".myhuaweicloud.com", "cn-north-1", true, false, true, true, "location"},
    {"Alibaba", "", ".aliyuncs.com", "oss-cn-beijing", true, false, true, false, "location"},
    {"IBM", "s3.", ".cloud-object-storage.appdomain.cloud", "us", true, false, false, false, "extended"},
    {"Oracle", ".compat.objectstorage.", ".oraclecloud.com", "us-ashburn-1", true, true, false, false,
     "delete|location|restore|tagging|uploads"},
    {"Linode", "", ".linodeobjects.com", "us-east-1", true, false, false, false, ""},
    {"CloudflareR2", ".r2", ".cloudflarestorage.com", "auto", false, true, false, false, ""},
    {"SeagateLyveCloud", "s3.", ".lyvecloud.seagate.com", "us-east-1", true, true, false, false, ""},
    {"OortDSS", "", "s3.oortech.com", "us-east-1", false, true, false, false, ""},
    {"Tencent", "cos.", ".myqcloud.com", "ap-beijing", true, false, true, true, "location"},
};

// An id outside the table, kS3Custom among them, gives null. Callers have to test for that before
// they read a field.
const ProviderRow* Row(int32_t id) { return id >= 0 && id < kS3ProviderSlots ? &kProviders[id] : nullptr; }

// Bytes kept literal in object names and bucket names of paths: "*", "-",
// ".", "0"-"9", "A"-"Z", "_", "a"-"z" and "~" (bit 0 per byte from 0x20).
// Built at compile time: one table for every object and thread.
constexpr std::array<unsigned char, 96> kUnreservedTable = [] {
  // Entries start at byte 0x20, so "A" (0x41) is entry 33. "/" is not kept: it becomes "%2F",
  // which BuildResourceUrl can turn back afterwards.
  std::array<unsigned char, 96> table{};
  for (int c = 0x20; c < 0x80; ++c) {
    const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    table[c - 0x20] = keep ? 1 : 0;
  }
  return table;
}();
const unsigned char* UnreservedTable() { return kUnreservedTable.data(); }

// Any failure becomes kOutOfMemory, so raw codes may be joined with |= first and folded once at
// the end.
int Oom(int rc) { return rc == kOk ? 0 : kOutOfMemory; }

// Whether the host name of a lower-case URL without its scheme (up to its
// port or path) ends with the host suffix of a provider.
bool HasProviderHostForm(const char* host) {
  size_t length = std::strcspn(host, "/?#");
  if (length > 0 && host[0] == '[') return false;  // an IPv6 address
  const char* colon = static_cast<const char*>(std::memchr(host, ':', length));
  if (colon != nullptr) length = static_cast<size_t>(colon - host);
  for (const ProviderRow& row : kProviders) {
    const size_t n = std::strlen(row.suffix);
    if (n > 0 && length >= n && std::memcmp(host + length - n, row.suffix, n) == 0) return true;
  }
  return false;
}

// Removes leading and trailing spaces, then one trailing "/".
int TidyEndpoint(ByteString& out) {
  // The spaces go first, so that a "/" followed by spaces is at the very end when it is looked
  // for.
  if (out.TrimChar(' ') != kOk) return kOutOfMemory;
  if (out.Length() > 0 && out[out.Length() - 1] == '/') return Oom(out.Resize(out.Length() - 1));
  return 0;
}

// The text after the first "://", or the whole text.
const char* AfterScheme(const char* url) {
  // The result points into url. Callers use the distance between the two as the length of the
  // scheme part, and equal pointers tell them that there is no scheme.
  const char* at = std::strstr(url, "://");
  return at != nullptr ? at + 3 : url;
}

// Takes one to three digits and does not look at their value, so "999" passes as a group.
bool IsDigits(const char* from, const char* to) {
  if (to - from < 1 || to - from > 3) return false;
  for (const char* p = from; p < to; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

bool LooksLikeIpAddress(const char* name) {
  const char* at = name;
  for (int group = 0; group < 4; ++group) {
    const char* end = at;
    while (*end != 0 && *end != '.') ++end;
    if (!IsDigits(at, end)) return false;
    if (group < 3) {
      if (*end != '.') return false;
      at = end + 1;
    } else if (*end != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Loads the object's own copies of the host names. The endpoint code reads these copies, so
// changing one redirects that engine without touching the shared table. Failures are gathered over
// the whole run and reported once.
int S3ProviderHosts::Restore() {
  int rc = 0;
  for (int id = 0; id < kS3ProviderSlots; ++id) {
    rc |= prefix[id].Assign(kProviders[id].prefix);
    rc |= suffix[id].Assign(kProviders[id].suffix);
  }
  rc |= accelerateHost.Assign("s3-accelerate.amazonaws.com");
  rc |= amazonGlobalHost.Assign("s3.amazonaws.com");
  rc |= wasabiGlobalHost.Assign("s3.wasabisys.com");
  rc |= tencentServiceHost.Assign("service.cos.myqcloud.com");
  rc |= instanceMetadataEndpoint.Assign("http://169.254.169.254");
  rc |= stsEndpoint.Assign("https://sts.amazonaws.com");
  return Oom(rc);
}

// A custom provider has no row and is named here; an unknown id gives an empty name rather than
// null.
const char* S3ClientEngine::ProviderName(int32_t id) {
  const ProviderRow* row = Row(id);
  if (row != nullptr) return row->name;
  return id == kS3Custom ? "Custom" : "";
}

const char* S3ClientEngine::DefaultRegionOf(int32_t id) {
  const ProviderRow* row = Row(id);
  return row != nullptr ? row->region : "";
}

// Reads this object's copy, not the table. An id without a row gives "", which makes the prefix
// drop out of the host name.
const char* S3ClientEngine::ProviderHostPrefix() const {
  return Row(ServiceProvider) != nullptr ? hosts.prefix[ServiceProvider].CStr() : "";
}

const char* S3ClientEngine::ProviderHostSuffix(int32_t id) const {
  return Row(id) != nullptr ? hosts.suffix[id].CStr() : "";
}

bool S3ClientEngine::IsHttpsOnly(int32_t id) {
  const ProviderRow* row = Row(id);
  return row != nullptr && row->httpsOnly;
}

bool S3ClientEngine::UsesLegacyListing(int32_t id) {
  const ProviderRow* row = Row(id);
  return row != nullptr && row->legacyListing;
}

// Rebuilds the list for the current provider, so ServiceProvider must be set beforehand. The three
// common names come first, followed by the extras of the row.
int S3ClientEngine::ResetValuelessSubresources() {
  ValuelessSubresources.Clear();
  int rc = ValuelessSubresources.AppendText("acl");
  rc |= ValuelessSubresources.AppendText("versions");
  rc |= ValuelessSubresources.AppendText("versioning");
  const ProviderRow* row = Row(ServiceProvider);
  if (row != nullptr && *row->subresources != 0) {
    const char* at = row->subresources;
    // Splits the text at "|": "append|compliance|compose" gives three entries. The last one has no
    // bar behind it, so it is measured with strlen and ends the loop.
    for (;;) {
      const char* end = std::strchr(at, '|');
      const int n = end != nullptr ? static_cast<int>(end - at) : static_cast<int>(std::strlen(at));
      rc |= ValuelessSubresources.AppendBytes(at, n);
      if (end == nullptr) break;
      at = end + 1;
    }
  }
  return Oom(rc);
}

// Choosing the current provider again changes nothing, so markers and region survive. A real
// change drops upload ids, listing markers and the storage class, since they mean nothing to
// another service, and returns SSL and region to their defaults.
int S3ClientEngine::SetServiceProvider(int32_t id) {
  if (id == ServiceProvider) return 0;
  if (Row(id) == nullptr && id != kS3Custom) return SetError(kCloudInvalidValue, "Invalid service provider.");
  // Set before the calls below, because ResetValuelessSubresources and SetRegion both read it.
  ServiceProvider = id;
  ResumableUploadId.Clear();
  ResumablePartCount = 0;
  StartByte = 0;
  ObjectMarker.Clear();
  BucketMarker.Clear();
  PartMarker.Clear();
  StorageClass.Clear();
  VersionMarker.Clear();
  UseLegacyListObjectsAPI = UsesLegacyListing(id) ? 1 : 0;
  if (const int rc = ResetValuelessSubresources(); rc != 0) return rc;
  UseSSL = 1;
  return SetRegion("");
}

// Regions are kept in lower case. Empty text selects the provider's default, and for Amazon the
// old name "EU" becomes "eu-west-1".
int S3ClientEngine::SetRegion(const char* text) {
  if (Region.Assign(text) != kOk || Region.ToLowerAscii() != kOk) return kOutOfMemory;
  if (Region.Length() == 0) return Oom(Region.Assign(DefaultRegion()));
  if (ServiceProvider == kS3Amazon && std::strcmp(Region.CStr(), "eu") == 0) return Oom(Region.Assign("eu-west-1"));
  return 0;
}

// Stores the URL in a uniform shape: no outer spaces, no trailing slashes, the region placeholder
// in lower case and no redundant default port. BuildEndpointUrl relies on that shape when it fills
// the region in.
int S3ClientEngine::SetServiceUrl(const char* text) {
  ByteString& url = ServiceUrl;
  if (url.Assign(text) != kOk || url.TrimChar(' ') != kOk) return kOutOfMemory;
  while (url.Length() > 0 && url[url.Length() - 1] == '/') {
    if (url.Resize(url.Length() - 1) != kOk) return kOutOfMemory;
  }
  if (url.Length() >= 8) {
    for (int i = 0; i + 8 <= url.Length(); ++i) {
      if (CompareNoCaseN(url.CStr() + i, "%region%", 8) == 0) {
        // The placeholder is recognized in any case but looked up later in lower case, so it is
        // rewritten in place; its eight characters keep the length unchanged. The first one found
        // is handled.
        std::memcpy(url.MutableData() + i, "%region%", 8);
        break;
      }
    }
  }
  // Only the authority's default port goes: ":443" of an https URL and
  // ":80" of an http URL, when it ends the authority. Ports elsewhere (in
  // the path, or 4430 and 8080) stay, and so does a port of a URL without
  // a scheme, whose scheme UseSSL decides later.
  const int schemeEnd = url.IndexOf("://");
  if (schemeEnd > 0) {
    const int hostStart = schemeEnd + 3;
    int hostEnd = url.IndexOf("/", hostStart);
    if (hostEnd < 0) hostEnd = url.Length();
    const char* port = nullptr;
    if (CompareNoCaseN(url.CStr(), "https://", 8) == 0) port = ":443";
    if (CompareNoCaseN(url.CStr(), "http://", 7) == 0) port = ":80";
    if (port != nullptr) {
      const int n = static_cast<int>(std::strlen(port));
      // Something must stand before the port, or nothing of the host would remain. A colon in
      // front of it means the text is the tail of an IPv6 address such as "::443", and it is left
      // alone.
      if (hostEnd - hostStart > n && std::memcmp(url.CStr() + hostEnd - n, port, static_cast<size_t>(n)) == 0 &&
          url[hostEnd - n - 1] != ':') {
        if (url.RemoveAt(hostEnd - n, n) != kOk) return kOutOfMemory;
      }
    }
  }
  return 0;
}

// For a custom provider this gives the URL as it was set, with "%region%" still in it; for the
// others it gives the endpoint with the region filled in.
int S3ClientEngine::GetServiceUrl(ByteString& out) {
  if (ServiceProvider == kS3Custom) return Oom(out.CopyFrom(ServiceUrl));
  return BuildEndpointUrl(out);
}

// The setting must be on; then either the control endpoint or a bucket name ending in "--x-s3"
// makes it such a request.
bool S3ClientEngine::IsDirectoryBucketRequest() const {
  if (UseDirectoryBuckets == 0) return false;
  return UseControlEndpoint != 0 || (Bucket.Length() >= 6 && Bucket.EndsWith("--x-s3"));
}

// The zone lies between the first "--" and "--x-s3": "data--use1-az4--x-s3" gives "use1-az4". In
// "data--x-s3" both searches meet at the same place, nothing lies between, and out stays empty
// without an error.
int S3ClientEngine::DirectoryBucketZone(const char* bucket, ByteString& out) {
  out.Clear();
  if (bucket == nullptr) return 0;
  const char* pair = std::strstr(bucket, "--");
  const char* start = pair != nullptr ? pair + 2 : bucket + (*bucket != 0 ? 1 : 0);
  const char* end = std::strstr(bucket, "--x-s3");
  if (end == nullptr || end <= start) return 0;
  return Oom(out.Assign(start, static_cast<int>(end - start)));
}

// Gives scheme and host without a trailing slash. A ServiceUrl wins over the table for every
// provider; otherwise the host is assembled from its pieces. BuildResourceUrl adds bucket and
// object to the result.
int S3ClientEngine::BuildEndpointUrl(ByteString& out) {
  out.Clear();
  if (ServiceUrl.Length() > 0) {
    // The URL's own scheme stays; UseSSL decides only for a URL without one.
    const char* rest = AfterScheme(ServiceUrl.CStr());
    int rc = 0;
    if (rest == ServiceUrl.CStr()) {
      rc |= out.AppendText(UseSSL != 0 ? "https://" : "http://");
    } else {
      rc |= out.AppendBytes(ServiceUrl.CStr(), static_cast<int>(rest - ServiceUrl.CStr()));
    }
    rc |= out.AppendText(rest);
    rc |= out.ReplaceAll("%region%", Region.CStr());
    if (rc != 0) return kOutOfMemory;
    return TidyEndpoint(out);
  }
  const int32_t id = ServiceProvider;
  const char* region = Region.Length() > 0 ? Region.CStr() : DefaultRegion();
  // These three have a host name without a region. Region itself keeps its value and can still be
  // used for signing.
  if (id == kS3Google || id == kS3Cloudflare || id == kS3Oort) region = "";
  ByteString prefix;
  if (prefix.Assign(ProviderHostPrefix()) != kOk) return kOutOfMemory;
  if (IsDirectoryBucketRequest()) {
    // Directory buckets live on hosts of their own: the control endpoint has a fixed prefix, a
    // bucket one that includes its zone. Both replace the usual "s3.", while region and suffix
    // stay.
    if (UseControlEndpoint != 0) {
      if (prefix.Assign("s3express-control.") != kOk) return kOutOfMemory;
    } else if (Bucket.EndsWith("--x-s3")) {
      ByteString zone;
      if (DirectoryBucketZone(Bucket.CStr(), zone) != 0) return kOutOfMemory;
      prefix.Clear();
      if (prefix.AppendFormat("s3express-%s.", zone.CStr()) != kOk) return kOutOfMemory;
    }
  }
  // The pieces follow in the order scheme, account-specific name, prefix, region, suffix. The
  // Oracle namespace and the Cloudflare account are empty for other providers, so those places
  // vanish.
  int rc = out.AppendFormat("http%s://%s%s%s%s%s", UseSSL != 0 ? "s" : "", id == kS3Oracle ? OracleNamespace.CStr() : "",
                            id == kS3Cloudflare ? CloudflareAccountID.CStr() : "", prefix.CStr(), region,
                            ProviderHostSuffix(id));
  // The Chinese regions use the same host with ".cn" behind it, so the suffix becomes
  // ".amazonaws.com.cn".
  if (id == kS3Amazon && Region.StartsWith("cn-")) rc |= out.AppendText(".cn");
  if (rc != 0) return kOutOfMemory;
  return TidyEndpoint(out);
}

// Decides whether the bucket goes into the host name or the path. The control endpoint takes it in
// the path whatever the setting; Oracle and Oort do so as well. Alibaba gets it in the host name
// even with UseVirtualHosting off.
bool S3ClientEngine::VirtualHostedStyle() const {
  if (UseControlEndpoint != 0) return false;
  if (UseVirtualHosting != 0) return ServiceProvider != kS3Oracle && ServiceProvider != kS3Oort;
  return ServiceProvider == kS3Alibaba;
}

int S3ClientEngine::BuildResourceUrl(const char* bucket, const char* objectName, bool accelerate, ByteString& out) {
  out.Clear();
  if (ServiceProvider == kS3Oracle && OracleNamespace.Length() == 0) {
    return SetError(kCloudInvalidValue,
                    "The OracleNamespace configuration setting must be set before any requests can be made.");
  }
  if (ServiceProvider == kS3Cloudflare && CloudflareAccountID.Length() == 0) {
    return SetError(kCloudInvalidValue,
                    "The CloudflareAccountID configuration setting must be set before any requests can be made.");
  }
  if (ServiceProvider == kS3Custom && ServiceUrl.Length() == 0) {
    return SetError(kCloudInvalidValue,
                    "The URL configuration setting must be set when the custom service provider is selected.");
  }
  ByteString endpoint;
  if (const int rc = BuildEndpointUrl(endpoint); rc != 0) return rc;
  // Without a bucket the address is that of the service itself and objectName plays no part.
  // Tencent answers such requests on a separate host.
  if (bucket == nullptr || *bucket == 0) {
    if (ServiceProvider == kS3Tencent) {
      return Oom(out.AppendFormat("http%s://%s", UseSSL != 0 ? "s" : "", hosts.tencentServiceHost.CStr()));
    }
    return Oom(out.CopyFrom(endpoint));
  }
  int rc = 0;
  if (VirtualHostedStyle()) {
    const char* rest = AfterScheme(endpoint.CStr());
    rc |= out.AppendBytes(endpoint.CStr(), static_cast<int>(rest - endpoint.CStr()));
    // Acceleration is used only for the bucket the engine is set to. A copy into some other bucket
    // goes to that bucket's ordinary host.
    if (accelerate && ServiceProvider == kS3Amazon && std::strcmp(bucket, Bucket.CStr()) == 0) {
      ByteString lower;
      rc |= lower.Assign(bucket);
      rc |= lower.ToLowerAscii();
      rc |= out.AppendString(lower);
      rc |= out.AppendChar('.');
      rc |= out.AppendString(hosts.accelerateHost);
    } else {
      rc |= out.AppendText(bucket);
      rc |= out.AppendChar('.');
      rc |= out.AppendText(rest);
    }
  } else {
    rc |= out.CopyFrom(endpoint);
    if (out.Length() == 0 || out[out.Length() - 1] != '/') rc |= out.AppendChar('/');
    rc |= out.AppendPercentEncoded(bucket, UnreservedTable());
  }
  // The slash follows the bucket even when no object is named, so a bucket address ends in "/".
  if (out.Length() == 0 || out[out.Length() - 1] != '/') rc |= out.AppendChar('/');
  if (objectName != nullptr && *objectName != 0) {
    ByteString encoded;
    rc |= encoded.AppendPercentEncoded(objectName, UnreservedTable());
    // The row test comes before the table is indexed, because a custom provider's id has no entry
    // there.
    const bool literalSlash = Row(ServiceProvider) != nullptr && kProviders[ServiceProvider].literalSlash;
    // The name is encoded whole and its slashes are then restored: "a/b c" becomes "a%2Fb%20c" and
    // then "a/b%20c". A provider with literalSlash gets this even if EncodeSlashInObjectName is
    // set.
    if (EncodeSlashInObjectName == 0 || literalSlash) rc |= encoded.ReplaceAll("%2F", "/");
    rc |= out.AppendString(encoded);
  }
  return Oom(rc);
}

// Judges by the bucket name alone; UseDirectoryBuckets has no say here.
int S3ClientEngine::RefuseDirectoryBucket() {
  if (Bucket.EndsWith("--x-s3")) return SetError(kCloudRefused, "This method is not supported by directory buckets");
  return 0;
}

// Returns 0 unless the current provider is the one given, so a method calls it once for each
// provider that lacks the operation.
int S3ClientEngine::RefuseForProvider(int32_t id) {
  if (ServiceProvider != id) return 0;
  ByteString text;
  if (text.AppendFormat("This method is not supported by the %s provider.", ProviderName(id)) != kOk) {
    return kOutOfMemory;
  }
  return SetError(kCloudRefused, text.CStr());
}

// Finds the region that goes into the signature. Fixed answers come first, then the region is read
// from the host by cutting away everything around it. If that leaves nothing, Region or the
// provider's default is used.
int S3ClientEngine::DetermineSigningRegion(const char* url, ByteString& out) {
  out.Clear();
  const int32_t id = ServiceProvider;
  const char* fallback = Region.Length() > 0 ? Region.CStr() : DefaultRegion();
  if (id == kS3Cloudflare) return Oom(out.Assign("auto"));
  // With detection off an explicit Region is final, and the host is not looked at.
  if (AutoDetectSigningRegion == 0 && Region.Length() > 0) return Oom(out.CopyFrom(Region));
  if (id == kS3Google) return Oom(out.CopyFrom(Region));
  if (id == kS3Custom && ServiceUrl.Contains("%region%")) return Oom(out.CopyFrom(Region));
  ByteString host;
  if (host.Assign(AfterScheme(url != nullptr ? url : "")) != kOk || host.ToLowerAscii() != kOk) return kOutOfMemory;
  // A region is read from the host only where the host has a provider's
  // form: an address or another name (a custom endpoint such as
  // 127.0.0.1:9000) says nothing of the region, which is then Region.
  if (!HasProviderHostForm(host.CStr())) return Oom(out.Assign(fallback));
  // Drops the first at + n characters of host. Each cut works on what the one before left, so the
  // order of the steps below matters.
  auto after = [&](int at, int n) { return host.Substring(at + n) == kOk; };
  auto answer = [&](const ByteString& text) -> int {
    if (out.CopyFrom(text) != kOk) return kOutOfMemory;
    if (out.Length() == 0 && out.Assign(fallback) != kOk) return kOutOfMemory;
    return 0;
  };
  if (host.Contains(hosts.accelerateHost.CStr())) return Oom(out.Assign(Region.Length() > 0 ? Region.CStr() : "us-east-1"));
  // These hosts serve without a region in their name, so there is none to read and the provider's
  // default is taken, not Region. The length tests keep an emptied host setting out of the
  // comparison.
  if ((hosts.amazonGlobalHost.Length() > 0 && host.Contains(hosts.amazonGlobalHost.CStr())) ||
      (hosts.wasabiGlobalHost.Length() > 0 && host.Contains(hosts.wasabiGlobalHost.CStr()))) {
    return Oom(out.Assign(DefaultRegion()));
  }
  // The bucket is removed before the labels are searched for. A bucket called "s3-logs" would
  // otherwise match "s3-" and have part of its name read as the region.
  if (UseControlEndpoint == 0 && VirtualHostedStyle() && Bucket.Length() > 0) {
    ByteString lead;
    if (lead.Assign(Bucket.CStr()) != kOk || lead.ToLowerAscii() != kOk || lead.AppendChar('.') != kOk) {
      return kOutOfMemory;
    }
    if (host.StartsWith(lead.CStr()) && !after(0, lead.Length())) return kOutOfMemory;
  }
  if (id == kS3Amazon) {
    int slash = host.IndexOf("/");
    if (slash < 0) slash = host.Length();
    // The longer labels come before the bare "s3-". Were that tried first, "s3-fips-us-east-1"
    // would leave "fips-us-east-1" instead of the region.
    static const char* const kLabels[] = {"s3.dualstack.", "s3-accesspoint.", "s3-website-", "s3-website.",
                                          "s3-fips-",      "s3-fips.",        "s3-"};
    bool found = false;
    for (const char* label : kLabels) {
      const int at = host.IndexOf(label);
      // A match behind the first slash belongs to the path, not the host, and is ignored.
      if (at >= 0 && at < slash) {
        if (!after(at, static_cast<int>(std::strlen(label)))) return kOutOfMemory;
        found = true;
        break;
      }
    }
    if (!found) {
      const int at = host.IndexOf("s3express-");
      if (at >= 0 && at < slash) {
        // The zone stands in the first label here, so the cut goes behind the next dot:
        // "s3express-use1-az4.us-east-1" leaves "us-east-1".
        const int dot = host.IndexOf(".", at);
        if (dot >= 0 && !after(dot, 1)) return kOutOfMemory;
      }
    }
  }
  const char* prefix = ProviderHostPrefix();
  if (*prefix != 0) {
    const int at = host.IndexOf(prefix);
    if (at >= 0 && !after(at, static_cast<int>(std::strlen(prefix)))) return kOutOfMemory;
  }
  const char* suffix = ProviderHostSuffix(id);
  if (*suffix != 0) {
    const int at = host.IndexOf(suffix);
    if (at > 0) {
      // What stands before the suffix is the region: "eu-west-1.amazonaws.com/..." is cut to
      // "eu-west-1".
      if (host.Resize(at) != kOk) return kOutOfMemory;
      // The label search has turned the old host label "s3-external-1" into "external-1", which is
      // a name for us-east-1.
      if (id == kS3Amazon && std::strcmp(host.CStr(), "external-1") == 0 && host.Assign("us-east-1") != kOk) {
        return kOutOfMemory;
      }
      return answer(host);
    }
  }
  // Reached when the current provider's suffix was not found, for instance with a custom provider
  // on a known host. What follows "s3." up to the next dot is taken as the region, provided a
  // second dot follows; a plain "name.com" holds none.
  const int s3 = host.IndexOf("s3.");
  if (s3 >= 0 && !after(s3, 3)) return kOutOfMemory;
  const int firstDot = host.IndexOf(".");
  if (firstDot >= 0 && host.IndexOf(".", firstDot + 1) >= 0) {
    if (host.Resize(firstDot) != kOk) return kOutOfMemory;
    return answer(host);
  }
  out.Clear();
  return Oom(out.Assign(fallback));
}

// Bucket is assigned only after every check has passed, so a refused name leaves the former one in
// place. Empty text clears it without checks, and with EnforceBucketNameRestrictions off any name
// is taken.
int S3ClientEngine::SetBucket(const char* text) {
  if (text == nullptr || *text == 0) return Oom(Bucket.Assign(""));
  if (EnforceBucketNameRestrictions == 0) return Oom(Bucket.Assign(text));
  const size_t length = std::strlen(text);
  auto fail = [&](const char* message) { return SetError(kCloudMissingSetting, message); };
  if (std::strstr(text, ".-") != nullptr || std::strstr(text, "-.") != nullptr) {
    return fail("Bucket names cannot contain dashes next to periods.");
  }
  if (text[length - 1] == '-') return fail("Bucket names should not end with a dash.");
  if (length < 3 || length > 63) return fail("Bucket names should be between 3 and 63 characters long.");
  // An underscore is reported through the event alone and the checks go on, so a name such as
  // "my_bucket" is still accepted. One at the very start is refused further down.
  if (std::strchr(text, '_') != nullptr) FireS3Error(kCloudMissingSetting, "Bucket names should not contain underscores.");
  if (std::strstr(text, "..") != nullptr) return fail("Bucket names should not contain two adjacent periods.");
  if (std::strchr(text, ' ') != nullptr) return fail("Bucket names should not contain spaces.");
  for (const char* p = text; *p != 0; ++p) {
    // Read as unsigned so that bytes from 0x80 up compare as such; as plain char they could be
    // negative. Those bytes are let through by the test below.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 'A' && c <= 'Z') return fail("Bucket names should not contain upper-case characters.");
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c >= 0x80;
    if (!allowed) {
      return fail("Bucket names may contain only lower-case characters, numbers, periods, underscores, and dashes.");
    }
  }
  if (text[0] == '-' || text[0] == '.' || text[0] == '_') return fail("Bucket names must start with a letter or number.");
  if (LooksLikeIpAddress(text)) return fail("Bucket names must not be formatted as an IP address (eg: 192.168.5.4).");
  // These two rules are Google's own and do not apply to the other providers.
  if (ServiceProvider == kS3Google) {
    if (std::strncmp(text, "goog", 4) == 0) return fail("Bucket names must not begin with the \"goog\" prefix.");
    if (std::strstr(text, "google") != nullptr) {
      return fail("Bucket names must not contain \"google\" or close misspellings (eg: \"g00gle\").");
    }
  }
  return Oom(Bucket.Assign(text));
}

}  // namespace velquor
