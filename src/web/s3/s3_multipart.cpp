// The multipart upload of S3ClientEngine: start, explicit parts and the
// automatic fragments, complete with the part list, abort, and the pages of
// the part listing.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/core/result_codes.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {

namespace {

// These ids serve both FragmentDigest and ComputeHash, so a digest read ahead and one computed
// here are interchangeable.
constexpr int kMd5Id = 24;
constexpr int kSha256Id = 25;

// One code for any failure keeps results joined with | meaningful.
int Oom(int rc) { return rc == 0 ? 0 : kOutOfMemory; }

bool Empty(const char* text) { return text == nullptr || *text == 0; }

}  // namespace

// Checks the bucket, the object name and the upload id in that order, then builds the URL. A null
// uploadId means that none is needed, as in StartMultipartUpload, while an empty one is an error;
// callers that need an id therefore turn null into "" first. objectStrict picks the error code for
// a missing name, and finalPeriod changes only the wording.
int S3ClientEngine::MultipartUrl(const char* objectName, const char* uploadId, bool objectStrict, bool finalPeriod,
                                 ByteString& url) {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (Empty(objectName)) {
    return objectStrict ? SetError(kCloudMissingSetting, "ObjectName must be specified when calling this method")
                        : SetError(kCloudInvalidValue, "ObjectName must be specified when calling this method.");
  }
  if (uploadId != nullptr && *uploadId == 0) {
    return SetError(kCloudInvalidValue, finalPeriod ? "UploadId must be specified when calling this method."
                                                    : "UploadId must be specified when calling this method");
  }
  return BuildResourceUrl(Bucket.CStr(), objectName, UseTransferAcceleration != 0, url);
}

int S3ClientEngine::StartMultipartUpload(const char* objectName, ByteString& uploadId) {
  // Cleared first, so a call that fails before the response is read does not leave an earlier id
  // with the caller.
  uploadId.Clear();
  ByteString url;
  int rc = MultipartUrl(objectName, nullptr, true, false, url);
  if (rc != 0) return rc;
  // On a POST this parameter without a value asks S3 to begin a multipart upload.
  rc = AddParam(QueryParams, "uploads", "", false);
  if (rc == 0) rc = AddContentHeaders();
  if (rc == 0 && SendObjectACLs != 0 && ServiceProvider != kS3Backblaze && ServiceProvider != kS3Cloudflare) {
    rc = AddCannedAclHeader();
  }
  if (rc == 0 && StorageClass.Length() > 0 && ServiceProvider != kS3Ibm && ServiceProvider != kS3Cloudflare) {
    rc = AddParam(RequestHeaders, "x-amz-storage-class", StorageClass.CStr(), true);
  }
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  if ((rc = SendRequest(url.CStr(), kHttpPost, nullptr, 0, kParseResponse)) != 0) return rc;
  // An id that is present but empty is refused too, since MultipartUrl would reject it in later
  // calls.
  if (GetTextAt("/InitiateMultipartUploadResult/UploadId", uploadId) != 1 || uploadId.Length() == 0) {
    return SetError(kCloudServerError, "The response holds no /InitiateMultipartUploadResult/UploadId.");
  }
  return 0;
}

// Sends one automatic fragment as part number ResumablePartCount of the upload ResumableUploadId.
// The bytes come either from buffer or from a range of the source file, and the counters move on
// only when the part is sent and recorded.
int S3ClientEngine::UploadFragment(ByteString& buffer, int64_t) {
  ByteString url;
  int rc = MultipartUrl(uploadObjectName.CStr(), ResumableUploadId.CStr(), true, false, url);
  if (rc == 0) rc = AddQueryParamInt("partNumber", ResumablePartCount);
  if (rc == 0) rc = AddParam(QueryParams, "uploadId", ResumableUploadId.CStr(), false);
  // A fragment left in the file is sent from it; without the digests read
  // ahead it is read here, and they are computed over its bytes.
  const CloudFragment* fragment = SendingFragment();
  // Without a fragment the data is taken to be in buffer.
  bool inFile = fragment != nullptr && fragment->InFile();
  if (rc == 0 && inFile &&
      (FragmentDigest(kSha256Id) == nullptr || (IncludeObjectMD5 != 0 && FragmentDigest(kMd5Id) == nullptr))) {
    FileHandle file;
    rc = file.OpenForRead(FragmentFileName(), fragment->fileOffset);
    if (rc == 0) rc = Oom(buffer.Resize(fragment->fileLength));
    if (rc == 0) rc = file.Read(buffer.MutableData(), fragment->fileLength);
    rc = ReportFragmentRead(rc);
    // From here on the bytes count as held in memory, so the digest and the send below take them
    // from buffer.
    inFile = false;
  }
  // The digests read ahead with the fragment, else computed here.
  if (rc == 0 && IncludeObjectMD5 != 0) {
    // digest is declared here because md5 may point at it until the header is added.
    ByteString digest, text;
    const ByteString* md5 = FragmentDigest(kMd5Id);
    if (md5 == nullptr) {
      rc = CryptoProvider::ComputeHash(kMd5Id, reinterpret_cast<const uint8_t*>(buffer.Data()), buffer.Length(),
                                       digest);
      md5 = &digest;
    }
    // Content-MD5 carries the base64 form of the raw digest, not its hex form.
    if (rc == 0 && text.AppendBase64(md5->Data(), md5->Length(), 0, 0, 0) != kOk) rc = kOutOfMemory;
    if (rc == 0) rc = AddParam(RequestHeaders, "Content-MD5", text.CStr(), true);
  }
  const ByteString* sha256 = FragmentDigest(kSha256Id);
  if (rc == 0 && sha256 != nullptr) {
    // A SHA-256 read ahead is stored as hex for the signature, and the flag set below then says
    // that the payload need not be hashed again. A fragment still sent from the file has this
    // digest at this point, since one without it was read into memory above.
    PayloadHash.Clear();
    rc = Oom(PayloadHash.AppendHex(sha256->Data(), sha256->Length()));
  }
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  HashPayloadForThisRequest = sha256 != nullptr ? 0 : 1;
  // Taken before the send, because buffer is moved away on the memory path and StartByte needs the
  // length afterwards.
  const int32_t length = inFile ? fragment->fileLength : buffer.Length();
  if (inFile) {
    // The part of the file is the request body (cleared with the request).
    if (SetAttachedFile(FragmentFileName()) != 0) {
      EndRequest();
      return kOutOfMemory;
    }
    // Offset and length limit the attached file to this fragment.
    RequestBody.offset = fragment->fileOffset;
    RequestBody.length = length;
    rc = SendRequest(url.CStr(), kHttpPut, nullptr, 0, 0);
  } else {
    // The fragment's storage becomes the request body and comes back after
    // the send, so that a part is not copied (its bytes are gone then).
    PostData = std::move(buffer);
    rc = SendRequest(url.CStr(), kHttpPut, PostData.Data(), length, 0);
    // Handed back before rc is looked at, so the caller regains the storage after a failed send
    // too.
    buffer = std::move(PostData);
  }
  if (rc != 0) return rc;
  ReadResponseHeaders();
  if ((rc = RecordPart(ResumablePartCount, responseHeaders.GetHeader("ETag"))) != 0) return rc;
  // With StartByte 0, part 1 and 5242880 bytes sent, the next call starts at 5242880 as part 2.
  // After any earlier return both still name the part that was not completed.
  StartByte += length;
  ++ResumablePartCount;
  return 0;
}

bool S3ClientEngine::SendsFragmentsFromFile() {
  // The HTTP/1 road sends a part of a file as it stands; HTTP/2, the
  // platform's client, a compressed or chunked body, a body held back for
  // an authentication handshake, and the logs and traces of a body sent
  // take the part from memory.
  return !HTTPVersion.EqualsIgnoreCase("2.0") && UsePlatformHTTPClient == 0 && CompressHTTPRequest == 0 &&
         UseChunkedEncoding == 0 && KeepSentRequest == 0 && DebugTrace == 0 && LogLevel < 3 && !BodyWithheld(false);
}

void S3ClientEngine::FragmentDigestIds(int32_t ids[2]) {
  // The payload hash of the signature, and Content-MD5 when it is sent.
  ids[0] = kSha256Id;
  // A 0 stands for no second digest. The condition is the one UploadFragment uses, and the two
  // should stay alike: when a digest it needs is absent, it reads the fragment into memory and
  // computes it there.
  ids[1] = IncludeObjectMD5 != 0 ? kMd5Id : 0;
}

// Uploads one part under a number the caller chooses; StartByte and ResumablePartCount are not
// touched here.
int S3ClientEngine::UploadPart(const char* objectName, int32_t partNumber, const char* uploadId) {
  ByteString url;
  if (uploadId == nullptr) uploadId = "";
  int rc = MultipartUrl(objectName, uploadId, true, false, url);
  if (rc != 0) return rc;
  // Any one of the three settings is enough to refuse. The URL is already built by now, so the
  // request is ended before the error is set.
  if (EncryptionPassword.Length() > 0 || EncryptionIV.Length() > 0 || EncryptionKey.Length() > 0) {
    EndRequest();
    return SetError(kCloudRefused, "Encryption is not supported for multipart uploads.");
  }
  if (CompressionMethod != 0) {
    EndRequest();
    return SetError(kCloudRefused, "Compress is not supported for multipart uploads.");
  }
  rc = AddQueryParamInt("partNumber", partNumber);
  if (rc == 0) rc = AddParam(QueryParams, "uploadId", uploadId, false);
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  if ((rc = UploadBody(url.CStr(), kHttpPut, IncludePartMD5 != 0)) != 0) return rc;
  return RecordPart(partNumber, responseHeaders.GetHeader("ETag"));
}

// Builds the XML part list, from PartInfo when it has entries and otherwise from the server's own
// part listing, then posts it.
int S3ClientEngine::CompleteMultipartUpload(const char* objectName, const char* uploadId) {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (Empty(objectName)) return SetError(kCloudInvalidValue, "ObjectName must be specified when calling this method.");
  if (Empty(uploadId)) return SetError(kCloudInvalidValue, "UploadId must be specified when calling this method.");
  ByteString body;
  int rc = Oom(body.Assign("<CompleteMultipartUpload>"));
  if (PartInfo.Count() > 0) {
    for (int i = 0; i < PartInfo.Count() && rc == 0; ++i) {
      const char* entry = PartInfo.GetItem(i);
      const char* semicolon = std::strchr(entry, ';');
      // An entry must hold exactly one semicolon, as in "3;abc", which gives part number 3 and
      // ETag abc. Entries with none or more than one are passed over without an error.
      if (semicolon == nullptr || std::strchr(semicolon + 1, ';') != nullptr) continue;
      ByteString number;
      rc = Oom(number.Assign(entry, static_cast<int>(semicolon - entry)));
      rc |= Oom(body.AppendFormat("<Part><PartNumber>%s</PartNumber><ETag>%s</ETag></Part>", number.CStr(),
                                  semicolon + 1));
    }
  } else {
    ByteString marker, next;
    LazyPointerArray<S3PartRecord> records;
    do {
      // Only one page of records is held at a time; the body collects the parts of all pages. The
      // -1 below leaves the page size to the server.
      records.Clear();
      if ((rc = ListPartsPage(objectName, uploadId, -1, marker.CStr(), records, next)) != 0) return rc;
      for (int i = 0; i < records.Count() && rc == 0; ++i) {
        const S3PartRecord* part = records.Peek(i);
        rc = Oom(body.AppendFormat("<Part><PartNumber>%d</PartNumber><ETag>%s</ETag></Part>", part->PartNumber,
                                   part->ETag.CStr()));
      }
      // A marker that does not move would loop for ever.
      if (next.Length() > 0 && next.Equals(marker)) break;
      // The last page leaves next empty, which empties marker and ends the loop.
      rc |= Oom(marker.CopyFrom(next));
    } while (rc == 0 && marker.Length() > 0);
  }
  rc |= Oom(body.AppendText("</CompleteMultipartUpload>"));
  ByteString url;
  // Built only now because ListPartsPage builds and sends requests of its own, which must be
  // finished before this one is prepared.
  if (rc == 0) rc = MultipartUrl(objectName, uploadId, false, true, url);
  if (rc == 0) rc = AddParam(QueryParams, "uploadId", uploadId, false);
  if (rc == 0 && OverwriteRemote == 0 && ServiceProvider == kS3Amazon) {
    // With "*" the server refuses the completion when an object of that name already exists.
    rc = AddParam(RequestHeaders, "If-None-Match", "*", true);
  }
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  HashPayloadForThisRequest = 1;
  if ((rc = SendRequest(url.CStr(), kHttpPost, body.Data(), body.Length(), kParseResponse)) != 0) return rc;
  // A completion can fail after its 200 status.
  if ((rc = CheckErrorDocument()) != 0) return rc;
  ByteString etag;
  GetTextAt("/CompleteMultipartUploadResult/ETag", etag);
  return Oom(ETag.CopyFrom(etag));
}

// A null uploadId becomes "", so that MultipartUrl reports it as missing instead of skipping the
// check.
int S3ClientEngine::AbortMultipartUpload(const char* objectName, const char* uploadId) {
  ByteString url;
  if (uploadId == nullptr) uploadId = "";
  if (const int rc = MultipartUrl(objectName, uploadId, true, true, url); rc != 0) return rc;
  if (const int rc = AddParam(QueryParams, "uploadId", uploadId, false); rc != 0) {
    EndRequest();
    return rc;
  }
  return SendRequest(url.CStr(), kHttpDelete, nullptr, 0, 0);
}

// Reads one page of the part listing and appends it to records, which the caller clears when it
// wants only this page.
int S3ClientEngine::ListPartsPage(const char* objectName, const char* uploadId, int32_t maxParts, const char* marker,
                                  LazyPointerArray<S3PartRecord>& records, ByteString& nextMarker) {
  // Cleared before marker is read, so marker must not point into nextMarker;
  // CompleteMultipartUpload keeps two strings for this reason.
  nextMarker.Clear();
  ByteString url;
  if (uploadId == nullptr) uploadId = "";
  int rc = MultipartUrl(objectName, uploadId, true, false, url);
  if (rc != 0) return rc;
  rc = AddParam(QueryParams, "uploadId", uploadId, false);
  // A negative maxParts leaves the parameter out, while 0 is sent.
  if (rc == 0 && maxParts >= 0) rc = AddQueryParamInt("max-parts", maxParts);
  if (rc == 0 && !Empty(marker)) rc = AddParam(QueryParams, "part-number-marker", marker, false);
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  if ((rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse)) != 0) return rc;
  ByteString text, key, ownerId, ownerName;
  // nextMarker is filled only when more pages follow, so an empty one tells the caller that the
  // listing is at its end.
  if (GetTextAt("/ListPartsResult/IsTruncated", text) == 1 && text.EqualsIgnoreCase("true")) {
    GetTextAt("/ListPartsResult/NextPartNumberMarker", nextMarker);
  }
  // Key and owner stand once in the response, beside the parts, and are copied into each record.
  GetTextAt("/ListPartsResult/Key", key);
  GetTextAt("/ListPartsResult/Owner/ID", ownerId);
  GetTextAt("/ListPartsResult/Owner/DisplayName", ownerName);
  // One walk over the children by sibling steps: an indexed path per entry
  // would search the children from the first each time.
  if (MoveToXPath("/ListPartsResult", "") == 0) return 0;
  XmlCompactDom& dom = responseXml.reader.parser.Document();
  const uint32_t parent = dom.Current();
  if (dom.MoveToChild(1, true) != 0) return 0;
  do {
    // In a do-while loop continue jumps to the condition, so the step to the next sibling is still
    // taken.
    if (std::strcmp(dom.GetLocalName(), "Part") != 0) continue;
    S3PartRecord* part = records.AppendNew();
    if (part == nullptr) return kOutOfMemory;
    rc = Oom(part->ObjectName.CopyFrom(key)) | Oom(part->OwnerId.CopyFrom(ownerId)) |
         Oom(part->OwnerDisplayName.CopyFrom(ownerName));
    // Remembered because the inner loop goes down into the part's children; the outer sibling step
    // must start from the Part itself.
    const uint32_t entry = dom.Current();
    if (dom.MoveToChild(1, true) == 0) {
      do {
        const char* name = dom.GetLocalName();
        const char* value = dom.GetText() != nullptr ? dom.GetText() : "";
        // Text that is not a number gives 0.
        if (std::strcmp(name, "PartNumber") == 0) part->PartNumber = static_cast<int32_t>(std::atol(value));
        if (std::strcmp(name, "ETag") == 0) rc |= Oom(part->ETag.Assign(value));
        if (std::strcmp(name, "Size") == 0) part->Size = std::strtoll(value, nullptr, 10);
        if (std::strcmp(name, "LastModified") == 0) rc |= Oom(part->LastModified.Assign(value));
      } while (dom.MoveToNextSibling(true) == 0);
    }
    dom.SetCurrent(entry);
    if (rc != 0) return rc;
  } while (dom.MoveToNextSibling(true) == 0);
  dom.SetCurrent(parent);
  return 0;
}

}  // namespace velquor
