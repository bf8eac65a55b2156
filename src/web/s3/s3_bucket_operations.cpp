// The operations of S3ClientEngine on the bucket named by Bucket: create,
// delete, existence, location, versioning, transfer acceleration and the
// bucket ACL, with the differences between the providers.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {

namespace {

constexpr const char* kS3Namespace = "http://s3.amazonaws.com/doc/2006-03-01/";
constexpr const char* kNoSuchBucket = "NoSuchBucket: The specified bucket does not exist.";

// Turns any non-zero string result into the engine's out-of-memory code, so callers can return it
// directly.
int Oom(int rc) { return rc == 0 ? 0 : kOutOfMemory; }


// Bucket check and the bucket's URL with one sub-resource (none when empty).
int BucketUrl(S3ClientEngine& e, bool accelerate, const char* subresource, ByteString& url) {
  // Operations that change engine flags before calling this test Bucket themselves first, so that
  // a missing name leaves those flags alone.
  if (e.Bucket.Length() == 0) return e.SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (const int rc = e.BuildResourceUrl(e.Bucket.CStr(), "", accelerate, url); rc != 0) return rc;
  // The sub-resource, such as "versioning", goes into QueryParams as a name with an empty value
  // rather than into the URL text.
  if (subresource != nullptr && *subresource != 0) return e.AddParam(e.QueryParams, subresource, "", false);
  return 0;
}

// "<Element xmlns=\"...\">" + inner + "</Element>".
int NamespacedBody(const char* element, const char* inner, ByteString& out) {
  // inner is inserted as finished XML without escaping, so callers pass elements, not raw text.
  return Oom(out.Format("<%s xmlns=\"%s\">%s</%s>", element, kS3Namespace, inner, element));
}

}  // namespace

// Chooses at most one request body: a location built from region and storage class (IBM), the
// plain region, or a directory-bucket description. When none applies, the PUT goes out empty.
int S3ClientEngine::CreateBucket() {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  // Assigned, not just raised, so a call with directory buckets off also clears a 1 left by an
  // earlier call.
  UseControlEndpoint = UseDirectoryBuckets;
  ByteString url, body;
  if (const int rc = BucketUrl(*this, false, nullptr, url); rc != 0) return rc;
  // Cloudflare gets no canned ACL header but does get the region as its location.
  bool locationFromRegion = ServiceProvider == kS3Cloudflare;
  if (ServiceProvider != kS3Cloudflare) {
    if (const int rc = AddCannedAclHeader(); rc != 0) return rc;
    if (ServiceProvider == kS3Ibm) {
      if (StorageClass.Length() > 0) {
        // Region without everything up to its last dot, "-", storage class.
        ByteString location;
        const int dot = Region.LastIndexOf(".");
        // With Region "a.us-south" and storage class "cold" the location is "us-south-cold".
        // Without a dot LastIndexOf is negative and the whole region is used.
        int rc = location.Assign(Region.CStr() + (dot >= 0 ? dot + 1 : 0));
        rc |= location.AppendChar('-');
        rc |= location.AppendString(StorageClass);
        rc |= body.Format("<CreateBucketConfiguration><LocationConstraint>%s</LocationConstraint>"
                          "</CreateBucketConfiguration>",
                          location.CStr());
        if (rc != 0) return kOutOfMemory;
      }
    } else if (ServiceProvider != kS3DigitalOcean) {
      // IBM and DigitalOcean do not get here: IBM has its own body above, and DigitalOcean gets no
      // location from the region.
      locationFromRegion = true;
    }
  }
  // The provider's default region is left out of the body, as is an empty one; creating the bucket
  // without a location then leaves the choice to the service.
  if (locationFromRegion && Region.Length() > 0 && std::strcmp(Region.CStr(), DefaultRegion()) != 0) {
    if (body.Format("<CreateBucketConfiguration><LocationConstraint>%s</LocationConstraint>"
                    "</CreateBucketConfiguration>",
                    Region.CStr()) != kOk) {
      return kOutOfMemory;
    }
  } else if (ServiceProvider != kS3Ibm && body.Length() == 0 && IsDirectoryBucketRequest()) {
    ByteString zone, inner;
    // The zone is derived from the bucket's name; a name that yields none ends the call before
    // anything is sent.
    if (const int rc = DirectoryBucketZone(Bucket.CStr(), zone); rc != 0) return rc;
    if (inner.Format("<Bucket><DataRedundancy>SingleAvailabilityZone</DataRedundancy><Type>Directory</Type></Bucket>"
                     "<Location><Name>%s</Name><Type>AvailabilityZone</Type></Location>",
                     zone.CStr()) != kOk ||
        NamespacedBody("CreateBucketConfiguration", inner.CStr(), body) != 0) {
      return kOutOfMemory;
    }
  }
  // Set after the last early return, so a call that fails earlier does not leave the flag on for
  // another request.
  HashPayloadForThisRequest = 1;
  return SendRequest(url.CStr(), kHttpPut, body.Data(), body.Length(), 0);
}

int S3ClientEngine::DeleteBucket() {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  UseControlEndpoint = UseDirectoryBuckets;
  ByteString url;
  if (const int rc = BucketUrl(*this, false, nullptr, url); rc != 0) return rc;
  // Both conditions are needed: the parameter is Wasabi's, and the setting is off after a reset.
  // For other providers the setting changes nothing here.
  if (ServiceProvider == kS3Wasabi && ForceDeleteNonEmptyBuckets != 0) {
    if (const int rc = AddParam(QueryParams, "force_delete", "true", false); rc != 0) return rc;
  }
  return SendRequest(url.CStr(), kHttpDelete, nullptr, 0, 0);
}

// The answer is in exists and the return value is only for failures. With 403, for instance, a
// non-zero result is passed on and exists stays 0, which then means unknown rather than absent.
int S3ClientEngine::BucketExists(int32_t& exists) {
  exists = 0;
  ByteString url;
  if (const int rc = BucketUrl(*this, false, nullptr, url); rc != 0) return rc;
  const int rc = SendRequest(url.CStr(), kHttpHead, nullptr, 0, 0);
  if (StatusCode == 200) {
    exists = 1;
    return rc;
  }
  // A request that succeeded with a status other than 200 also counts as "not there". The error
  // text of a 404 is cleared so that it does not outlive a successful call.
  if (rc == 0 || StatusCode == 404) {
    // A missing bucket is an answer, not an error.
    ClearLastError();
    return 0;
  }
  return rc;
}

int S3ClientEngine::GetBucketLocation(ByteString& location) {
  location.Clear();
  // Cloudflare is answered without a request, and even without a bucket name.
  if (ServiceProvider == kS3Cloudflare) return Oom(location.Assign("auto"));
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  ByteString url;
  if (ServiceProvider == kS3Ibm) {
    // IBM's location is found through the list of all buckets, so the URL names none; "extended"
    // asks for the location of each entry. ReadIbmLocation then looks for Bucket in the parsed
    // list.
    if (const int rc = BuildResourceUrl("", "", UseTransferAcceleration != 0, url); rc != 0) return rc;
    if (const int rc = AddParam(QueryParams, "extended", "", false); rc != 0) return rc;
    if (const int rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse); rc != 0) return rc;
    return ReadIbmLocation(location);
  }
  if (const int rc = BucketUrl(*this, UseTransferAcceleration != 0, "location", url); rc != 0) return rc;
  if (const int rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse); rc != 0) return rc;
  return ReadLocation(location);
}

int S3ClientEngine::ReadIbmLocation(ByteString& location) {
  location.Clear();
  XmlCompactDom& document = responseXml.reader.parser.Document();
  if (MoveToXPath("/ListAllMyBucketsResult/Buckets", "") == 0) return SetError(kCloudServerError, kNoSuchBucket);
  // The count is taken while the document still stands on the Buckets element; the lookups in the
  // loop go by absolute path. XPath positions start at 1, hence the loop bounds.
  const int count = static_cast<int>(document.GetChildCount());
  ByteString name, constraint, path;
  for (int i = 1; i <= count; ++i) {
    if (path.Format("/ListAllMyBucketsResult/Buckets/[%d]/Name", i) != kOk) return kOutOfMemory;
    if (GetTextAt(path.CStr(), name) != 1 || !name.Equals(Bucket)) continue;
    if (path.Format("/ListAllMyBucketsResult/Buckets/[%d]/LocationConstraint", i) != kOk) return kOutOfMemory;
    GetTextAt(path.CStr(), constraint);
    // The storage class after the last hyphen goes.
    const int hyphen = constraint.LastIndexOf("-");
    // The hyphen's index is also the length to keep: "us-south-cold" has it at 8, leaving
    // "us-south". This undoes the joining in CreateBucket. A constraint without a hyphen, or
    // starting with one, has no region part and ends in an error.
    if (hyphen <= 0) return kArrayIndexOutOfRange;
    return Oom(location.Assign(constraint.Data(), hyphen));
  }
  return SetError(kCloudServerError, kNoSuchBucket);
}

int S3ClientEngine::ReadLocation(ByteString& location) {
  location.Clear();
  // Huawei wraps the location in the same element that CreateBucket sends; the others have it as
  // the document's root.
  const char* path = ServiceProvider == kS3Huawei ? "/CreateBucketConfiguration/LocationConstraint" : "/LocationConstraint";
  GetTextAt(path, location);
  if (location.ToLowerAscii() != kOk) return kOutOfMemory;
  // Amazon returns an empty constraint for buckets in us-east-1, so empty is a valid answer there
  // and is given its name.
  if (ServiceProvider == kS3Amazon && location.Length() == 0) return Oom(location.Assign("us-east-1"));
  // For Linode the response only proves that the bucket exists; the location reported is the
  // engine's own Region.
  if (ServiceProvider == kS3Linode) {
    if (location.Length() == 0) return SetError(kCloudServerError, kNoSuchBucket);
    return Oom(location.CopyFrom(Region));
  }
  return 0;
}

int S3ClientEngine::ReadStatusEnabled(const char* path) {
  ByteString status;
  // A missing element and any other text, such as "Suspended", both give 0.
  return GetTextAt(path, status) == 1 && status.Equals(ByteString("Enabled")) ? 1 : 0;
}

// The yes/no answer shares the return value with error codes, so a caller must compare with 1
// rather than test for non-zero. No bucket name gives 0, without an error.
int S3ClientEngine::CheckVersioningEnabled() {
  if (Bucket.Length() == 0) return 0;
  // Backblaze is answered as enabled without a request.
  if (ServiceProvider == kS3Backblaze) return 1;
  if (const int rc = RefuseForProvider(kS3Oort); rc != 0) return rc;
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  ByteString url;
  if (const int rc = BucketUrl(*this, false, "versioning", url); rc != 0) return rc;
  // A failed request is reported as the failure, not as "not enabled".
  if (const int rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse); rc != 0) return rc;
  return ReadStatusEnabled("/VersioningConfiguration/Status");
}

int S3ClientEngine::SetVersioning(bool enable) {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (const int rc = RefuseForProvider(kS3Oort); rc != 0) return rc;
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  ByteString url, body, inner;
  if (const int rc = BucketUrl(*this, false, "versioning", url); rc != 0) return rc;
  // S3 has no way back to a bucket that never had versioning, so turning it off means "Suspended",
  // which keeps the versions already stored.
  if (inner.Format("<Status>%s</Status>", enable ? "Enabled" : "Suspended") != kOk ||
      NamespacedBody("VersioningConfiguration", inner.CStr(), body) != 0) {
    return kOutOfMemory;
  }
  HashPayloadForThisRequest = 1;
  return SendRequest(url.CStr(), kHttpPut, body.Data(), body.Length(), 0);
}

int S3ClientEngine::GetTransferAcceleration(int32_t& enabled) {
  enabled = 0;
  if (ServiceProvider != kS3Amazon) return 0;
  // Cleared before the request, so if the query fails the engine is left with acceleration off.
  // The URL is built without the accelerate host for the same query.
  UseTransferAcceleration = 0;
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  ByteString url;
  if (const int rc = BucketUrl(*this, false, "accelerate", url); rc != 0) return rc;
  if (const int rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse); rc != 0) return rc;
  // Reading the state also adopts it: later requests use the accelerated host when the bucket
  // allows it. That host carries the bucket in its name, so virtual hosting is switched on with
  // it.
  if (ReadStatusEnabled("/AccelerateConfiguration/Status") == 1) {
    UseTransferAcceleration = 1;
    UseVirtualHosting = 1;
    enabled = 1;
  }
  return 0;
}

int S3ClientEngine::SetTransferAcceleration(bool enable) {
  if (ServiceProvider != kS3Amazon) return 0;
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  ByteString url, body, inner;
  if (const int rc = BucketUrl(*this, false, "accelerate", url); rc != 0) return rc;
  if (inner.Format("<Status>%s</Status>", enable ? "Enabled" : "Suspended") != kOk ||
      NamespacedBody("AccelerateConfiguration", inner.CStr(), body) != 0) {
    return kOutOfMemory;
  }
  HashPayloadForThisRequest = 1;
  if (const int rc = SendRequest(url.CStr(), kHttpPut, body.Data(), body.Length(), 0); rc != 0) return rc;
  // The engine's flags follow only after the service has accepted the change. Turning acceleration
  // off leaves UseVirtualHosting as it is.
  UseTransferAcceleration = enable ? 1 : 0;
  if (enable) UseVirtualHosting = 1;
  return 0;
}

int S3ClientEngine::UpdateBucketACL() {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (const int rc = RefuseForProvider(kS3Seagate); rc != 0) return rc;
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  ByteString url;
  if (const int rc = BucketUrl(*this, UseTransferAcceleration != 0, "acl", url); rc != 0) return rc;
  // The ACL travels either as the policy document in the body or as the canned header, not both;
  // S3 refuses a request that has the two together.
  if (AccessPolicyBody.Length() == 0) {
    if (const int rc = AddCannedAclHeader(); rc != 0) return rc;
  }
  HashPayloadForThisRequest = 1;
  return SendRequest(url.CStr(), kHttpPut, AccessPolicyBody.Data(), AccessPolicyBody.Length(), 0);
}

}  // namespace velquor
