// The single-object operations of S3ClientEngine: upload (one PUT, or in
// parts above SimpleUploadLimit), download, metadata query, delete, copies,
// presigned links, the object ACL, user metadata and custom requests.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/forwarding_data_stream.h"
#include "foundation/io/temp_file.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {

namespace {

// UploadBody passes these ids to HashUploadBodies to pick its digests; it puts 0 in the second
// slot when no MD5 is wanted.
constexpr int kMd5Id = 24;
constexpr int kSha256Id = 25;
constexpr const char* kNeedBucket = "Bucket must be set before attempting this action.";
constexpr const char* kNeedObject = "ObjectName must be specified when calling this method";

// Folds a failure code into kOutOfMemory. Folded results can therefore be joined with |=: two
// failures still give exactly kOutOfMemory, where raw codes would mix into a third number.
int Oom(int rc) { return rc == 0 ? 0 : kOutOfMemory; }

bool Empty(const char* text) { return text == nullptr || *text == 0; }

// "/" + bucket + "/" + object, both encoded: A-Z a-z 0-9 * - . _ ~ stay,
// every other byte (the "/" of an object name included) is escaped.
int CopySource(const char* bucket, const char* object, ByteString& out) {
  // Assign starts out afresh and the later steps append to it. With bucket "b1" the text begins
  // "/b1/", and a null object leaves it at that. The separators are appended unencoded here, so
  // they stay apart from the escaped slashes of the object name.
  int rc = Oom(out.Assign("/"));
  rc |= S3ClientEngine::AppendQueryEncoded(bucket, out);
  rc |= Oom(out.AppendChar('/'));
  rc |= S3ClientEngine::AppendQueryEncoded(object != nullptr ? object : "", out);
  return rc;
}

}  // namespace

// The bucket is tested first, so when both are missing the error names the bucket. Callers run
// this before they add a parameter or header, which is why they can return its result at once
// without ending the request.
int S3ClientEngine::CheckBucketAndObject(const char* objectName) {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, kNeedBucket);
  if (Empty(objectName)) return SetError(kCloudMissingSetting, kNeedObject);
  return 0;
}

// The version goes into QueryParams, not into url, so the two have to be used together in the same
// request. On failure the request is ended here; GetObjectInfo and DeleteObject count on that and
// just return the code.
int S3ClientEngine::ObjectUrl(const char* objectName, ByteString& url) {
  int rc = BuildResourceUrl(Bucket.CStr(), objectName, UseTransferAcceleration != 0, url);
  if (rc == 0) rc = AddVersionSelector();
  if (rc != 0) EndRequest();
  return rc;
}

// An empty VersionId adds nothing, and the request then names the object without a version. Google
// takes the same value under "generation" instead of "versionId".
int S3ClientEngine::AddVersionSelector() {
  if (VersionId.Length() == 0) return 0;
  return AddParam(QueryParams, ServiceProvider == kS3Google ? "generation" : "versionId", VersionId.CStr(), false);
}

// Reparses the raw TransferredHeaders text. It has to run after SendRequest and before
// ReadEtagAndRange, ReadObjectHeaders or ReadMetadataHeaders, which look at responseHeaders alone.
// The clear keeps fields of an earlier response from being taken for new ones.
int S3ClientEngine::ReadResponseHeaders() {
  responseHeaders.Clear();
  return Oom(responseHeaders.ParseHeaders(TransferredHeaders.CStr()));
}

// Stores the name as given, without a prefix of its own; AddMetadataHeaders puts "x-amz-meta-" in
// front when sending. A null or empty name is refused before a record is appended.
int S3ClientEngine::AddMetadata(const char* name, const char* value) {
  if (Empty(name)) return SetError(kCloudInvalidValue, "Name must be specified when calling this method.");
  S3MetadataRecord* record = Metadata.AppendNew();
  if (record == nullptr || record->SetName(name) != kOk || record->SetValue(value) != kOk) return kOutOfMemory;
  return 0;
}

// Turns each record into one request header: a record named "color" goes out as
// "x-amz-meta-color". The same prefix is used whatever the provider. A failure stops the loop with
// earlier headers already added, so the callers end the request on a nonzero result.
int S3ClientEngine::AddMetadataHeaders() {
  for (int i = 0; i < Metadata.Count(); ++i) {
    const S3MetadataRecord* record = Metadata.Peek(i);
    if (record == nullptr) continue;
    ByteString name;
    if (name.Assign("x-amz-meta-") != kOk || name.AppendString(record->name) != kOk) return kOutOfMemory;
    if (const int rc = AddParam(RequestHeaders, name.CStr(), record->value.CStr(), true); rc != 0) return rc;
  }
  return 0;
}

int S3ClientEngine::AddContentHeaders() {
  if (ContentDisposition.Length() > 0) {
    if (const int rc = AddParam(RequestHeaders, "Content-Disposition", ContentDisposition.CStr(), true); rc != 0) {
      return rc;
    }
  }
  if (const int rc = AddMetadataHeaders(); rc != 0) return rc;
  // The encryption setting takes effect for Amazon alone; with another provider it is passed over
  // without an error.
  if (UseServerSideEncryption != 0 && ServiceProvider == kS3Amazon) {
    return AddParam(RequestHeaders, "x-amz-server-side-encryption", "AES256", true);
  }
  return 0;
}

// Lends a pointer and copies nothing. With StoreObjectData off and a reference set, it is the
// caller's buffer, otherwise ObjectData. The pointer holds only while that buffer stays put, so
// ObjectData must not be changed between this call and the send.
const char* S3ClientEngine::UploadData(int32_t& length) const {
  if (StoreObjectData == 0 && objectDataRef != nullptr) {
    length = objectDataRefLength;
    return objectDataRef;
  }
  length = ObjectData.Length();
  return ObjectData.Data();
}

// Uses the same precedence as the upload: stream, then local file, then object data. A stream
// counts from its current position, so 1000 bytes with 300 already read give 700. A stream that
// can't tell its length or position gives 0, which callers can't tell apart from an empty one.
int64_t S3ClientEngine::ObjectUploadSize() {
  if (UploadStreamSource != nullptr) {
    const int64_t total = UploadStreamSource->GetLength();
    // A seek by 0 from the current position asks where the stream stands without moving it.
    const int64_t at = UploadStreamSource->Seek(0, SEEK_CUR);
    return total >= 0 && at >= 0 && total >= at ? total - at : 0;
  }
  if (LocalFileSet()) return GetLocalFileSize(LocalFile.fileName.CStr());
  int32_t length = 0;
  UploadData(length);
  return length;
}

// Sends one body with the headers the caller has already added. The source is transformed if need
// be, then hashed, and the digests are stored before SendRequest runs, since Content-MD5 travels
// ahead of the body. On success responseHeaders hold the answer, from which CreateObject takes the
// ETag.
int S3ClientEngine::UploadBody(const char* url, int32_t verb, bool withMd5) {
  if (UploadStreamSource == nullptr && LocalFileSet()) {
    if (const int rc = CheckLocalFileReadable(); rc != 0) return rc;
  }
  int32_t length = 0;
  const char* data = UploadData(length);
  // A source to compress or encrypt becomes a temporary file, which is
  // sent in its place and removed afterwards.
  ByteString transformed;
  int rc = 0;
  // The second test is for streams of unknown length, which ObjectUploadSize reports as 0: they
  // are transformed all the same. An empty file or empty object data skips the transform and goes
  // out as it is.
  if ((ObjectUploadSize() >= 1 || UploadStreamSource != nullptr) && TransformInForce()) {
    rc = MakeDownloadTempFile(transformed);
    if (rc == 0) rc = TransformBody(transformed.CStr(), true, nullptr, data, length, UploadStreamSource);
    if (rc != 0) {
      // The temporary file may exist although TransformBody failed, so it is removed here; the
      // unlink further down is not reached on this path.
      if (transformed.Length() > 0) unlink(transformed.CStr());
      EndRequest();
      return rc;
    }
  }
  // Points into the memory of transformed, which therefore has to live unchanged until the last
  // unlink below.
  const char* bodyFile = transformed.Length() > 0 ? transformed.CStr() : nullptr;
  // True when the bytes come from a file or stream. In that case the memory buffer is left out of
  // both the hashing and the send.
  const bool fromSource = bodyFile != nullptr || UploadStreamSource != nullptr || LocalFileSet();
  // The digests of the body that goes out: the transformed file, else the
  // stream from its position, else the file, else the object data. The
  // payload hash and Content-MD5 are computed side by side.
  const char* hashData = fromSource ? nullptr : (data != nullptr ? data : "");
  const int32_t hashLength = fromSource ? 0 : length;
  // Digests come back by position: slot 0 is SHA-256 and slot 1 is MD5, or unused when its id is
  // 0.
  const int32_t ids[2] = {kSha256Id, withMd5 ? kMd5Id : 0};
  ByteString digests[2];
  rc = HashUploadBodies(ids, hashData, hashLength, bodyFile, digests);
  if (rc == 0 && withMd5) {
    ByteString text;
    // Content-MD5 is the Base64 of the raw digest, not of its hex form: 16 bytes become 24
    // characters.
    if (text.AppendBase64(digests[1].Data(), digests[1].Length(), 0, 0, 0) != kOk) rc = kOutOfMemory;
    if (rc == 0) rc = AddParam(RequestHeaders, "Content-MD5", text.CStr(), true);
  }
  if (rc == 0) {
    PayloadHash.Clear();
    // The payload hash is written in hex, 32 bytes as 64 characters. If no digest came back,
    // PayloadHash is left empty and the upload goes on.
    if (digests[0].Length() > 0 && PayloadHash.AppendHex(digests[0].Data(), digests[0].Length()) != kOk) {
      rc = kOutOfMemory;
    }
    // The hash of this body is now in PayloadHash, so the flag that SendCustomRequest sets for its
    // own body is switched off.
    HashPayloadForThisRequest = 0;
  }
  if (rc != 0) {
    EndRequest();
  } else if (fromSource) {
    // A null bodyFile means there is no transformed copy and the stream or local file itself is
    // the source. SendRequest then gets no buffer, as the body does not come from memory.
    SetUploadSource(bodyFile);
    rc = SendRequest(url, verb, nullptr, 0, 0);
  } else {
    rc = SendRequest(url, verb, data, length, 0);
  }
  // Runs after SendRequest has returned and also when the digests failed, so the temporary copy is
  // gone in both cases.
  if (bodyFile != nullptr) unlink(bodyFile);
  if (rc != 0 && bodyFile != nullptr) return rc;
  ReadResponseHeaders();
  return rc;
}

// Chooses between one PUT and an upload in parts, then sets the headers for the single PUT. The
// choice comes before the URL and headers are built, because UploadObjectInParts starts requests
// of its own.
int S3ClientEngine::CreateObject(const char* objectName) {
  if (const int rc = CheckBucketAndObject(objectName); rc != 0) return rc;
  // A limit of -1 switches uploads in parts off, whatever the size.
  if (SimpleUploadLimit != -1) {
    if (UploadStreamSource == nullptr && LocalFileSet()) {
      if (const int rc = CheckLocalFileReadable(); rc != 0) return rc;
    }
    const int64_t size = ObjectUploadSize();
    // The comparison is strict: with a limit of 1000, an object of 1000 bytes goes in one PUT and
    // one of 1001 in parts. A stream of unknown length counts as 0 and so stays with the single
    // PUT unless the limit is negative.
    if (size > SimpleUploadLimit) return UploadObjectInParts(objectName, size);
  }
  ByteString url;
  if (const int rc = BuildResourceUrl(Bucket.CStr(), objectName, UseTransferAcceleration != 0, url); rc != 0) return rc;
  if (SetContentType(ObjectContentType.CStr()) != kOk) return kOutOfMemory;
  int rc = AddContentHeaders();
  // The canned ACL header is left out for Backblaze and Cloudflare even when SendObjectACLs is
  // set; CopyObject follows the same rule.
  if (rc == 0 && SendObjectACLs != 0 && ServiceProvider != kS3Backblaze && ServiceProvider != kS3Cloudflare) {
    rc = AddCannedAclHeader();
  }
  if (rc == 0 && StorageClass.Length() > 0 && ServiceProvider != kS3Ibm) {
    rc = AddParam(RequestHeaders, "x-amz-storage-class", StorageClass.CStr(), true);
  }
  // "If-None-Match: *" makes the server refuse the PUT when the object already exists, so the
  // check and the write are one step and no separate lookup is needed.
  if (rc == 0 && OverwriteRemote == 0 && ServiceProvider == kS3Amazon) {
    rc = AddParam(RequestHeaders, "If-None-Match", "*", true);
  }
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  rc = UploadBody(url.CStr(), kHttpPut, IncludeObjectMD5 != 0);
  // ETag changes only after a successful upload; after a failed one it keeps its former value.
  if (rc == 0 && ETag.Assign(responseHeaders.GetHeader("ETag")) != kOk) rc = kOutOfMemory;
  return rc;
}

// Runs or resumes a multipart upload. ResumableUploadId, ResumablePartCount, StartByte, PartInfo
// and the kept envelope carry the state from one call to the next. A failure leaves the upload id
// in place, so another call for the same object goes on with it; success clears it.
int S3ClientEngine::UploadObjectInParts(const char* objectName, int64_t size) {
  int rc = 0;
  // An empty id marks a new upload. With an id already set, no upload is started and the parts
  // recorded in PartInfo are kept, since completing the upload needs them.
  if (ResumableUploadId.Length() == 0) {
    // A new upload seals its source in an envelope of its own; its
    // resumptions in this object use the same one again.
    ForgetKeptEnvelope();
    ByteString id;
    rc = StartMultipartUpload(objectName, id);
    if (rc == 0 && ResumableUploadId.CopyFrom(id) != kOk) rc = kOutOfMemory;
    ResumablePartCount = 1;
    PartInfo.Clear();
  }
  // Part numbers start at 1 in the S3 protocol, so a resumption with no usable count is raised to
  // 1.
  if (rc == 0 && ResumablePartCount < 1) ResumablePartCount = 1;
  ByteString transformed;
  if (rc == 0 && StartByte < size) {
    if (uploadObjectName.Assign(objectName) != kOk) rc = kOutOfMemory;
    int32_t length = 0;
    const char* data = UploadData(length);
    // The whole source is transformed again on every resumption, with the
    // envelope kept from the first time, so the bytes are the same.
    if (rc == 0 && TransformInForce()) {
      rc = MakeDownloadTempFile(transformed);
      // The envelope is kept for this one transform only. Without it a resumption could yield
      // different bytes, and the parts already on the server would not fit those still to come.
      KeepEnvelope(true);
      if (rc == 0) rc = TransformBody(transformed.CStr(), true, nullptr, data, length, UploadStreamSource);
      KeepEnvelope(false);
      // The fragments are cut from the transformed file, so its length replaces the source's: 1000
      // bytes that shrink to 400 are sent as 400. StartByte is compared again below because size
      // may have changed.
      if (rc == 0) size = GetLocalFileSize(transformed.CStr());
    }
    if (rc == 0 && StartByte < size) {
      rc = UploadInFragments(size, data != nullptr ? data : "",
                             transformed.Length() > 0 ? transformed.CStr() : nullptr);
    }
  }
  // Removed after success and failure alike; a resumption writes the file again rather than
  // relying on the old one.
  if (transformed.Length() > 0) unlink(transformed.CStr());
  if (rc == 0) rc = CompleteMultipartUpload(objectName, ResumableUploadId.CStr());
  // Only a completed upload resets the resumption state. Clearing it earlier would lose the id of
  // the parts already on the server.
  if (rc == 0) {
    StartByte = 0;
    ResumableUploadId.Clear();
    ResumablePartCount = 0;
    ForgetKeptEnvelope();
  }
  // From here on the cleanup is the same for both outcomes, and rc is returned unchanged.
  uploadObjectName.Clear();
  EndRequest();
  PostData.Clear();
  return rc;
}

// Downloads into ObjectData or the destination that PrepareDownload set up. The order matters:
// headers and the download target come before the send, the response headers are parsed before
// FinishDownload, and EndDownload follows even a failed send, so that each prepared download is
// closed.
int S3ClientEngine::GetObject(const char* objectName) {
  if (const int rc = CheckBucketAndObject(objectName); rc != 0) return rc;
  ByteString url, range;
  int rc = ObjectUrl(objectName, url);
  if (rc == 0 && IfMatch.Length() > 0) {
    // An entity tag is quoted on the wire; a bare value gets its quotes.
    if (!IfMatch.Equals(ByteString("*")) && !IfMatch.StartsWith("\"") && !IfMatch.EndsWith("\"")) {
      // The quoted form is written back to IfMatch: abc becomes "abc", and a second call finds the
      // quotes and leaves it alone. "*" and a weak tag such as W/"abc", which already ends in a
      // quote, are passed through.
      ByteString quoted;
      if (quoted.AppendChar('"') != kOk || quoted.AppendString(IfMatch) != kOk || quoted.AppendChar('"') != kOk ||
          IfMatch.CopyFrom(quoted) != kOk) {
        rc = kOutOfMemory;
      }
    }
    if (rc == 0) rc = AddParam(RequestHeaders, "If-Match", IfMatch.CStr(), true);
  }
  if (rc == 0) rc = BuildRangeHeader(range);
  // An empty range text means the whole object is wanted, and no Range header is sent.
  if (rc == 0 && range.Length() > 0) rc = AddParam(RequestHeaders, "Range", range.CStr(), true);
  if (rc == 0) rc = PrepareDownload(true, -1, true);
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, 0);
  ReadResponseHeaders();
  if (rc == 0) rc = FinishDownload(ObjectData, true);
  EndDownload();
  if (rc == 0) rc = ReadEtagAndRange();
  return rc;
}

// Publishes the ETag and the range of the last response. "bytes 0-99/500" is stored as "0-99/500",
// by skipping the six characters of "bytes "; a value without that word is stored whole.
int S3ClientEngine::ReadEtagAndRange() {
  if (ETag.Assign(responseHeaders.GetHeader("ETag")) != kOk) return kOutOfMemory;
  ContentRange.Clear();
  const char* range = responseHeaders.GetHeader("Content-Range");
  const char* bytes = std::strstr(range, "bytes ");
  return Oom(ContentRange.Assign(bytes != nullptr ? bytes + 6 : range));
}

// Fills record from the headers of the last response, so ReadResponseHeaders has to come first.
// The results are joined with |=, which lets every field be attempted and reports a failure once
// at the end.
int S3ClientEngine::ReadObjectHeaders(const char* objectName, const char* versionId, S3ObjectRecord& record) {
  int rc = record.Clear();
  rc |= Oom(record.ETag.Assign(responseHeaders.GetHeader("ETag")));
  rc |= Oom(record.LastModified.Assign(responseHeaders.GetHeader("Last-Modified")));
  rc |= Oom(record.Name.Assign(objectName));
  ByteString marker;
  rc |= Oom(marker.Assign(responseHeaders.GetHeader("x-amz-delete-marker")));
  record.Deleted = marker.EqualsIgnoreCase("true") ? 1 : 0;
  // strtoll yields 0 for an empty or non-numeric value, so an absent length reads as size 0. The
  // 64-bit result leaves room for objects above 4 GiB.
  record.Size = std::strtoll(responseHeaders.GetHeader("Content-Length"), nullptr, 10);
  const char* storage =
      responseHeaders.GetHeader(ServiceProvider == kS3Google ? "x-goog-storage-class" : "x-amz-storage-class");
  // S3 leaves the storage class header out for standard objects, so an empty value is filled in as
  // "STANDARD".
  rc |= Oom(record.SetStorageClass(*storage != 0 ? storage : "STANDARD"));
  // The version the caller asked for wins; the response header is used when none was given.
  rc |= Oom(record.SetVersionId(!Empty(versionId) ? versionId : responseHeaders.GetHeader("x-amz-version-id")));
  return rc;
}

// Appends to Metadata without clearing it, so GetObjectInfo empties the list first. Names are
// lower-cased before the test because header names carry no case: "X-Amz-Meta-Color" is stored as
// "x-amz-meta-color", prefix included.
int S3ClientEngine::ReadMetadataHeaders() {
  for (int i = 0; i < responseHeaders.HeaderCount(); ++i) {
    const char* name = responseHeaders.HeaderName(i);
    ByteString lower;
    if (lower.Assign(name) != kOk || lower.ToLowerAscii() != kOk) return kOutOfMemory;
    if (!lower.StartsWith("x-amz-meta-") && !lower.StartsWith("x-goog-meta-")) continue;
    if (const int rc = AddMetadata(lower.CStr(), responseHeaders.HeaderValue(i)); rc != 0) return rc;
  }
  return 0;
}

// Asks with HEAD, so the answer is headers without a body. Objects and Metadata are replaced
// before the events fire, which lets a handler read the finished lists. AppendObject calls this
// first and relies on Objects for the size and on StatusCode for a missing object.
int S3ClientEngine::GetObjectInfo(const char* objectName) {
  if (const int rc = CheckBucketAndObject(objectName); rc != 0) return rc;
  S3ObjectRecord record;
  ByteString url;
  int rc = ObjectUrl(objectName, url);
  if (rc != 0) return rc;
  rc = SendRequest(url.CStr(), kHttpHead, nullptr, 0, 0);
  ReadResponseHeaders();
  if (rc != 0) return rc;
  if ((rc = ReadObjectHeaders(objectName, VersionId.CStr(), record)) != 0) return rc;
  // ContentType reads the object's type from now on (s3.h).
  if (ObjectContentType.Assign(responseHeaders.GetHeader("Content-Type")) != kOk) return kOutOfMemory;
  // The old list is dropped only once the new record is complete, so a failed request leaves
  // Objects as it was.
  Objects.Clear();
  if (Objects.AppendCopy(record) != kOk) return kOutOfMemory;
  Metadata.Clear();
  if ((rc = ReadMetadataHeaders()) != 0) return rc;
  FireObjectList(Bucket.CStr(), record);
  for (int i = 0; i < Metadata.Count(); ++i) FireMetadataList(Metadata.At(i)->name.CStr(), Metadata.At(i)->value.CStr());
  return 0;
}

// With VersionId set, the query names that version and the delete concerns it alone; without it
// the object is addressed by name.
int S3ClientEngine::DeleteObject(const char* objectName) {
  if (const int rc = CheckBucketAndObject(objectName); rc != 0) return rc;
  ByteString url;
  int rc = ObjectUrl(objectName, url);
  if (rc != 0) return rc;
  return SendRequest(url.CStr(), kHttpDelete, nullptr, 0, 0);
}

// Looks in the parsed response, so the request before it has to be sent with kParseResponse. No
// /Error/Code element means success.
int S3ClientEngine::CheckErrorDocument() {
  if (XPathExists("/Error/Code", "") == 0) return 0;
  return ErrorDocumentFailure();
}

// Copies on the server from Bucket to destBucket, without passing the content through this
// process. The source is named in a header while the URL names the destination, so VersionId here
// selects the version of the source, not of the target.
int S3ClientEngine::CopyObject(const char* source, const char* destBucket, const char* destObject) {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, kNeedBucket);
  if (Empty(destObject)) {
    return SetError(kCloudMissingSetting, "DestObjectName must be specified when calling this method.");
  }
  // An empty destination bucket means a copy within Bucket.
  if (Empty(destBucket)) destBucket = Bucket.CStr();
  ByteString url, copySource;
  int rc = BuildResourceUrl(destBucket, destObject, UseTransferAcceleration != 0, url);
  if (rc == 0) rc = CopySource(Bucket.CStr(), source, copySource);
  if (rc == 0 && VersionId.Length() > 0) {
    if (ServiceProvider == kS3Google) {
      rc = AddParam(RequestHeaders, "x-goog-copy-source-generation", VersionId.CStr(), true);
    } else {
      // The version is appended after the path was encoded, so that "?" stays a separator:
      // "/b1/x?versionId=7". Google takes the generation in a header of its own instead.
      rc = Oom(copySource.AppendText("?versionId="));
      rc |= AppendQueryEncoded(VersionId.CStr(), copySource);
    }
  }
  if (rc == 0 && SendObjectACLs != 0 && ServiceProvider != kS3Backblaze && ServiceProvider != kS3Cloudflare) {
    rc = AddCannedAclHeader();
  }
  if (rc == 0) rc = AddParam(RequestHeaders, "x-amz-copy-source", copySource.CStr(), true);
  if (rc == 0 && StorageClass.Length() > 0 && ServiceProvider != kS3Ibm) {
    rc = AddParam(RequestHeaders, "x-amz-storage-class", StorageClass.CStr(), true);
  }
  // S3 carries the source's metadata over by default. REPLACE makes it take the headers of this
  // request instead, so it is sent only when there is new metadata to set.
  if (rc == 0 && Metadata.Count() > 0) {
    rc = AddParam(RequestHeaders, "x-amz-metadata-directive", "REPLACE", true);
    if (rc == 0) rc = AddMetadataHeaders();
  }
  if (rc == 0 && UseServerSideEncryption != 0 && ServiceProvider == kS3Amazon) {
    rc = AddParam(RequestHeaders, "x-amz-server-side-encryption", "AES256", true);
  }
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  // A copy can fail after its 200 status: the error is then the body.
  if ((rc = SendRequest(url.CStr(), kHttpPut, nullptr, 0, kParseResponse)) != 0) return rc;
  // The code of the HTTP status is not enough here; the parsed body decides whether the copy took
  // place.
  return CheckErrorDocument();
}

// Makes an object of Bucket, or a range of it, one part of an upload already started under
// uploadId. Unlike CopyObject, the destination bucket must be given. Once the server has answered,
// RecordPart stores the part's number and tag, which completing the upload needs. AppendObject
// uses this for part 1.
int S3ClientEngine::CopyPart(const char* source, const char* destBucket, const char* destObject, int32_t partNumber,
                             const char* uploadId) {
  if (const int rc = RefuseForProvider(kS3Google); rc != 0) return rc;
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, kNeedBucket);
  if (Empty(source)) return SetError(kCloudMissingSetting, "SrcObjectName must be specified when calling this method.");
  if (Empty(destBucket)) return SetError(kCloudMissingSetting, "DestBucket must be specified when calling this method.");
  if (Empty(destObject)) {
    return SetError(kCloudMissingSetting, "DestObjectName must be specified when calling this method.");
  }
  if (Empty(uploadId)) return SetError(kCloudInvalidValue, "DestUploadId must be specified when calling this method.");
  ByteString url, copySource, range;
  int rc = BuildResourceUrl(destBucket, destObject, UseTransferAcceleration != 0, url);
  if (rc == 0) rc = AddQueryParamInt("partNumber", partNumber);
  if (rc == 0) rc = AddParam(QueryParams, "uploadId", uploadId, false);
  if (rc == 0) rc = CopySource(Bucket.CStr(), source, copySource);
  if (rc == 0) rc = AddParam(RequestHeaders, "x-amz-copy-source", copySource.CStr(), true);
  // Without CopyPartRange no range header is sent and the whole source object becomes the part.
  if (rc == 0 && CopyPartRange.Length() > 0) {
    rc = Oom(range.AppendText("bytes=")) | Oom(range.AppendString(CopyPartRange));
    if (rc == 0) rc = AddParam(RequestHeaders, "x-amz-copy-source-range", range.CStr(), true);
  }
  if (rc == 0 && Metadata.Count() > 0) rc = AddParam(RequestHeaders, "x-amz-metadata-directive", "REPLACE", true);
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  if ((rc = SendRequest(url.CStr(), kHttpPut, nullptr, 0, kParseResponse)) != 0) return rc;
  if ((rc = CheckErrorDocument()) != 0) return rc;
  ByteString etag;
  // A part without its tag can't be listed when the upload is completed, so a response lacking it
  // counts as a server error even though the status was a success.
  if (GetTextAt("/CopyPartResult/ETag", etag) != 1) {
    return SetError(kCloudServerError, "The copy response holds no /CopyPartResult/ETag.");
  }
  return RecordPart(partNumber, etag.CStr());
}

// Strips the quotes from the tag and joins it to the number: part 2 with tag "abc" gives "2;abc".
// LastPartInfo holds the latest part only; for Cloudflare and Oort the text is also added to
// PartInfo, which gathers the parts of the upload.
int S3ClientEngine::RecordPart(int32_t partNumber, const char* etag) {
  ByteString trimmed;
  if (trimmed.Assign(etag) != kOk || trimmed.TrimChar('"') != kOk) return kOutOfMemory;
  LastPartInfo.Clear();
  if (LastPartInfo.AppendFormat("%d;%s", partNumber, trimmed.CStr()) != kOk) return kOutOfMemory;
  if (ServiceProvider == kS3Cloudflare || ServiceProvider == kS3Oort) {
    if (PartInfo.AppendText(LastPartInfo.CStr()) != kOk) return kOutOfMemory;
  }
  return 0;
}

// Signs a GET locally and returns it as a link, with no request sent. The signature covers the
// query string, so the version, the response overrides and the user's parameters must all be in
// QueryParams before SignV4 runs. The busy check precedes link.Clear, so a refused call leaves
// link untouched.
int S3ClientEngine::GetLink(const char* objectName, int32_t expirationTime, ByteString& link) {
  if (const int busy = RefuseWhileInFlight(); busy != 0) return busy;
  link.Clear();
  if (const int rc = RefuseForProvider(kS3Google); rc != 0) return rc;
  if (const int rc = RefuseForProvider(kS3Oracle); rc != 0) return rc;
  if (const int rc = CheckBucketAndObject(objectName); rc != 0) return rc;
  ByteString url, region, signature;
  int rc = ObjectUrl(objectName, url);
  // Each entry refers to the property itself rather than a copy. A set one becomes a query
  // parameter that tells the server which response header to send with the object.
  const struct {
    const char* name;
    const ByteString& value;
  } overrides[] = {{"response-cache-control", ResponseCacheControl},
                   {"response-content-disposition", ResponseContentDisposition},
                   {"response-content-encoding", ResponseContentEncoding},
                   {"response-content-language", ResponseContentLanguage},
                   {"response-content-type", ResponseContentType},
                   {"response-expires", ResponseExpires}};
  for (const auto& o : overrides) {
    if (rc == 0 && o.value.Length() > 0) rc = AddParam(QueryParams, o.name, o.value.CStr(), false);
  }
  if (rc == 0) rc = AddQueryParams(false);
  if (rc == 0) rc = DetermineSigningRegion(url.CStr(), region);
  if (rc == 0) rc = PrepareSigner();
  if (rc == 0) {
    signer.Expires = expirationTime;
    // The body is declared unsigned, as is usual for presigned links. The URL is put together
    // after this call because such a link carries its signature in the query.
    rc = signer.SignV4(1, "GET", region.CStr(), url.CStr(), QueryParams, RequestHeaders, "UNSIGNED-PAYLOAD",
                       signature);
  }
  if (rc == 0) {
    LastCanonicalRequest.CopyFrom(signer.CanonicalRequest);
    LastStringToSign.CopyFrom(signer.StringToSign);
    rc = BuildRequestUrl(url.CStr(), link);
  }
  // Nothing was sent, so the parameters collected for signing are ended here on success too. A
  // failure also empties link, so a half-built one is not handed out.
  EndRequest();
  if (rc != 0) link.Clear();
  return rc;
}

// The ACL comes either from AccessPolicyBody, sent as the body, or from the canned header; the
// header is left out as soon as a body is set, so a request does not carry both.
int S3ClientEngine::UpdateObjectACL(const char* objectName) {
  if (const int rc = CheckBucketAndObject(objectName); rc != 0) return rc;
  if (const int rc = RefuseForProvider(kS3Seagate); rc != 0) return rc;
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  ByteString url;
  int rc = ObjectUrl(objectName, url);
  if (rc == 0) rc = AddParam(QueryParams, "acl", "", false);
  if (rc == 0 && AccessPolicyBody.Length() == 0) rc = AddCannedAclHeader();
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  return SendRequest(url.CStr(), kHttpPut, AccessPolicyBody.Data(), AccessPolicyBody.Length(), 0);
}

// Sends a request of the caller's making against the bucket or one object. With SignCustomRequest
// off it goes out unsigned by a temporary switch to anonymous access. The response lands in
// ObjectData and, if it is XML, is also loaded for queries.
int S3ClientEngine::SendCustomRequest(const char* httpMethod, const char* objectName, const char* requestBody) {
  if (Bucket.Length() == 0 && !Empty(objectName)) {
    return SetError(kCloudInvalidValue, "The Bucket property must be set if ObjectName is non-empty.");
  }
  if (httpMethod == nullptr) httpMethod = "";
  // GET is the starting value, so a null or empty method stays a GET. The names are compared
  // exactly, upper case included.
  int32_t verb = kHttpGet;
  if (std::strcmp(httpMethod, "PATCH") == 0 || std::strcmp(httpMethod, "MOVE") == 0) {
    return SetError(kCloudInvalidValue, "HttpMethod must be GET, HEAD, POST, PUT, or DELETE.");
  }
  if (std::strcmp(httpMethod, "POST") == 0) verb = kHttpPost;
  if (std::strcmp(httpMethod, "HEAD") == 0) verb = kHttpHead;
  if (std::strcmp(httpMethod, "PUT") == 0) verb = kHttpPut;
  if (std::strcmp(httpMethod, "DELETE") == 0) verb = kHttpDelete;
  ByteString url;
  int rc = BuildResourceUrl(Bucket.CStr(), objectName != nullptr ? objectName : "", UseTransferAcceleration != 0, url);
  // A version belongs to an object, so it is left out of requests to the bucket or the service.
  if (rc == 0 && !Empty(objectName)) rc = AddVersionSelector();
  if (rc == 0 && ContentDisposition.Length() > 0) {
    rc = AddParam(RequestHeaders, "Content-Disposition", ContentDisposition.CStr(), true);
  }
  if (rc == 0 && SetContentType(ObjectContentType.CStr()) != kOk) rc = kOutOfMemory;
  if (rc == 0 && SignCustomRequest != 0 && IncludeContentMD5 != 0) AddContentMD5ForThisRequest = 1;
  if (rc == 0) rc = PrepareDownload(false, -1, true);
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  // The caller's setting is saved, changed for this one send and put back right after it, before
  // any later step can return.
  const int32_t anonymous = UseAnonymousAuthentication;
  if (SignCustomRequest == 0) UseAnonymousAuthentication = 1;
  // The body is treated as a C string, so its length ends at the first zero byte.
  const int32_t length = requestBody != nullptr ? static_cast<int32_t>(std::strlen(requestBody)) : 0;
  HashPayloadForThisRequest = 1;
  rc = SendRequest(url.CStr(), verb, requestBody, length, 0);
  UseAnonymousAuthentication = anonymous;
  ReadResponseHeaders();
  if (rc == 0) rc = FinishDownload(ObjectData, false);
  EndDownload();
  if (rc == 0) rc = ReadEtagAndRange();
  // The answer's own type (the HTTP level's), not the response override.
  if (rc == 0 && HttpClientEngine::ResponseContentType.Contains("application/xml")) rc = LoadXmlResponse(ObjectData);
  return rc;
}

// The busy check comes first because the lists cleared here may belong to a request that is still
// running.
int S3ClientEngine::ResetHeaders() {
  if (const int busy = RefuseWhileInFlight(); busy != 0) return busy;
  ClearRequestParams();
  Metadata.Clear();
  UserQueryParams.Clear();
  S3OtherHeaders.Clear();
  return HttpClientEngine::ResetRequest();
}

}  // namespace velquor

namespace velquor {

namespace {

// 5 * 1024 * 1024 bytes, the smallest size S3 accepts for a part that is not the last one.
constexpr int32_t kMinPartSize = 5242880;

// Up to count bytes (fewer only at the end) appended to out; read(buffer,
// count) gives the bytes it read, 0 at the end, or a negative failure.
template <class Read>
int ReadUpTo(int32_t count, ByteString& out, Read read) {
  // New bytes go behind what out already holds. With 10 bytes present, count 100 and 30 bytes
  // read, out grows to 110 and is cut back to 40 at the end.
  const int start = out.Length();
  if (count <= 0) return 0;
  if (out.Resize(start + count) != kOk) return kOutOfMemory;
  int32_t have = 0;
  while (have < count) {
    // A read may return less than asked before the end is reached, so the loop goes on until count
    // is met or a read gives 0.
    const int got = read(out.MutableData() + start + have, count - have);
    if (got < 0) return kCloudFileError;
    if (got == 0) break;
    have += got;
  }
  return out.Resize(start + have) == kOk ? 0 : kOutOfMemory;
}

// Adapts ReadSome, which reports its count through a parameter, to the single result the template
// expects: the count, or -1 for a failure.
int ReadUpTo(FileHandle& file, int32_t count, ByteString& out) {
  return ReadUpTo(count, out, [&file](char* at, int n) {
    int got = 0;
    return file.ReadSome(at, n, got) == 0 ? got : -1;
  });
}

int ReadUpTo(DataStream& stream, int32_t count, ByteString& out) {
  const int rc = ReadUpTo(count, out, [&stream](char* at, int n) { return stream.Read(at, n); });
  // The template reports each failed read as a file error; for a stream the code is changed to the
  // stream error.
  return rc == kCloudFileError ? kCloudStreamError : rc;
}

}  // namespace

// Appends by rewriting the object, by one of three routes. A missing object is simply created. One
// of at least 5 MiB is copied on the server as part 1 with the new data as part 2. A smaller one
// can't be a first part, so it is downloaded and joined with the new data in memory until part 1
// is large enough.
int S3ClientEngine::AppendObject(const char* objectName) {
  if (const int rc = RefuseForProvider(kS3Oort); rc != 0) return rc;
  int rc = GetObjectInfo(objectName);
  if (rc != 0) {
    // A 404 is the one failure taken to mean that there is no object yet. The error it left is
    // cleared so that the result is that of CreateObject.
    if (StatusCode != 404) return rc;
    ClearLastError();
    return CreateObject(objectName);
  }
  const int64_t existing = Objects.Count() > 0 ? Objects.At(0)->Size : 0;
  ByteString uploadId, tempName;
  FileHandle source, temp;
  DataStream* heldStream = nullptr;
  ForwardingDataStream rest;
  if (existing >= kMinPartSize) {
    // The old object becomes part 1 on the server; the new data part 2.
    PartInfo.Clear();
    rc = StartMultipartUpload(objectName, uploadId);
    if (rc == 0) rc = CopyPart(objectName, Bucket.CStr(), objectName, 1, uploadId.CStr());
    if (rc == 0) rc = UploadPart(objectName, 2, uploadId.CStr());
    if (rc == 0) rc = CompleteMultipartUpload(objectName, uploadId.CStr());
  } else {
    // The new data is set aside before the download: GetObject writes the old content to
    // ObjectData, and a local file or stream still in place would take precedence over ObjectData
    // in the uploads that follow.
    ByteString heldData, heldFile;
    if (StoreObjectData != 0 && ObjectData.Length() > 0) {
      heldData.CopyFrom(ObjectData);
      ObjectData.Clear();
    }
    if (LocalFileSet()) {
      heldFile.CopyFrom(LocalFile.fileName);
      LocalFile.SetFileName("");
    }
    heldStream = UploadStreamSource;
    UploadStreamSource = nullptr;
    // The old content comes into memory, not into the caller's stream.
    DataStream* download = DownloadStream;
    DownloadStream = nullptr;
    rc = GetObject(objectName);
    DownloadStream = download;
    if (rc == 0 && heldData.Length() > 0) {
      // ObjectData now holds the old content followed by the new, and goes up as one object in
      // place of the old.
      rc = ObjectData.AppendString(heldData) == kOk ? CreateObject(objectName) : kOutOfMemory;
    }
    if (rc == 0 && heldFile.Length() > 0) {
      // Old size plus file size decides the route. 1000000 old bytes and a 3000000-byte file fit
      // one upload. With a 6000000-byte file, part 1 takes the old bytes plus 4242880 from the
      // file, and part 2 the remaining 1757120.
      const int64_t total = ObjectData.Length() + GetLocalFileSize(heldFile.CStr());
      if (source.OpenForRead(heldFile.CStr(), 0) != 0) {
        rc = SetError(kCloudFileError, "Can't open local file for reading.");
      } else if (total <= kMinPartSize) {
        rc = ReadUpTo(source, kMinPartSize, ObjectData);
        if (rc == 0) rc = CreateObject(objectName);
      } else {
        // Fills part 1 up to exactly kMinPartSize. The file position then stands at the first byte
        // of part 2, which the copy loop below depends on.
        rc = ReadUpTo(source, kMinPartSize - ObjectData.Length(), ObjectData);
        PartInfo.Clear();
        if (rc == 0) rc = StartMultipartUpload(objectName, uploadId);
        if (rc == 0) rc = UploadPart(objectName, 1, uploadId.CStr());
        ObjectData.Clear();
        // The rest of the file goes through a private temporary file,
        // created exclusively with mode 0600.
        if (rc == 0 && CreateTempFile(temp, tempName, "s3append", TempPath.Length() > 0 ? TempPath.CStr() : nullptr) != 0) {
          rc = SetError(kCloudFileError, "Cannot create a temporary file.");
        }
        ByteString chunk;
        // Copies the rest in pieces of at most 5 MiB, so memory use does not grow with the file.
        // An empty piece marks the end.
        while (rc == 0) {
          chunk.Clear();
          if ((rc = ReadUpTo(source, kMinPartSize, chunk)) != 0 || chunk.Length() == 0) break;
          if (temp.Write(chunk.Data(), chunk.Length()) != 0) rc = SetError(kCloudFileError, "Cannot write a temporary file.");
        }
        // Closed before the upload, which opens the file again by its name.
        temp.Close();
        if (rc == 0) {
          LocalFile.SetFileName(tempName.CStr());
          rc = UploadPart(objectName, 2, uploadId.CStr());
          LocalFile.SetFileName("");
        }
        if (rc == 0) rc = CompleteMultipartUpload(objectName, uploadId.CStr());
      }
    }
    if (rc == 0 && heldStream != nullptr) {
      const int32_t wanted = kMinPartSize - ObjectData.Length();
      const int before = ObjectData.Length();
      rc = ReadUpTo(*heldStream, wanted, ObjectData);
      // Fewer bytes than wanted means the stream has ended, so old and new content together stay
      // below kMinPartSize and one upload is enough. Otherwise part 1 is exactly full and the rest
      // follows as part 2.
      if (rc == 0 && ObjectData.Length() - before < wanted) {
        rc = CreateObject(objectName);
      } else if (rc == 0) {
        PartInfo.Clear();
        rc = StartMultipartUpload(objectName, uploadId);
        if (rc == 0) rc = UploadPart(objectName, 1, uploadId.CStr());
        ObjectData.Clear();
        if (rc == 0) {
          // Part 2 is the rest of the caller's stream, positions counted
          // from the first byte not read yet.
          const int64_t read = heldStream->Seek(0, SEEK_CUR);
          rest.Set(heldStream, read > 0 ? read : 0);
          UploadStreamSource = &rest;
          rc = UploadPart(objectName, 2, uploadId.CStr());
          // rest is a local object, so the member must not point to it once this function has
          // returned.
          UploadStreamSource = nullptr;
        }
        if (rc == 0) rc = CompleteMultipartUpload(objectName, uploadId.CStr());
        if (rc == 0) UploadStreamSource = heldStream;
      }
    }
  }
  // An upload that was started but not completed would keep its parts on the server, so it is
  // aborted. The error is saved around the abort, which may set one of its own. An empty uploadId
  // means no multipart upload was begun here.
  if (rc != 0 && uploadId.Length() > 0) {
    // The failing step's code and text stay the result.
    const int32_t code = lastErrorCode;
    ByteString text;
    text.CopyFrom(lastErrorText);
    AbortMultipartUpload(objectName, uploadId.CStr());
    lastErrorCode = code;
    lastErrorText.CopyFrom(text);
  }
  source.Close();
  if (tempName.Length() > 0) unlink(tempName.CStr());
  return rc;
}

}  // namespace velquor
