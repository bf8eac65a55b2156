// The listings of S3ClientEngine: buckets (and directory buckets), objects
// (list-type 2 or the legacy form), multipart uploads and versions, with
// their continuation markers, one event per entry and the interrupt check.
// Responses are read in one walk over the entries by sibling steps, so that
// a long page costs time in proportion to its length.
#include <cstdlib>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {

namespace {

constexpr const char* kSeparator = "<#[|]#>";

// Turns any failure into the one code kOutOfMemory. Results can then be joined with |, since that
// code ORed with itself or with 0 stays the same.
int Oom(int rc) { return rc == 0 ? 0 : kOutOfMemory; }

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const char* TextOf(XmlCompactDom& dom) {
  const char* text = dom.GetText();
  return text != nullptr ? text : "";
}

// Calls visit() with the document on each child element of the current
// one; the position is back on the element afterwards. Stops at the first
// non-zero result, which it returns.
template <class Visit>
int ForEachChild(XmlCompactDom& dom, Visit visit) {
  // Both the parent and the child being visited are remembered by position, which is what lets
  // visitors nest further walks over the same document.
  const uint32_t parent = dom.Current();
  int rc = 0;
  if (dom.MoveToChild(1, true) == 0) {
    do {
      const uint32_t at = dom.Current();
      rc = visit();
      // visit() may have moved the position, and the sibling step starts from the current element,
      // so the child is made current again first.
      dom.SetCurrent(at);
    } while (rc == 0 && dom.MoveToNextSibling(true) == 0);
  }
  dom.SetCurrent(parent);
  return rc;
}

// Splits a compound marker "key<#[|]#>id".
void SplitMarker(const ByteString& marker, ByteString& key, ByteString& id) {
  // For "photos/a.jpg<#[|]#>v12" at is 12, the key is the first 12 bytes and the id starts at 12 +
  // 7 = 19, giving "v12". The 7 is the length of kSeparator and must change with it. A marker
  // without the separator is all key.
  const int at = marker.IndexOf(kSeparator);
  if (at < 0) {
    key.CopyFrom(marker);
    id.Clear();
    return;
  }
  key.Assign(marker.Data(), at);
  id.Assign(marker.CStr() + at + 7);
}

}  // namespace

int S3ClientEngine::CheckInterrupt() {
  if (storageInterrupted == 0) return 0;
  // The request is used up here: it stops one listing, and the next one starts with the flag down.
  storageInterrupted = 0;
  return SetError(kCloudInterrupted, "Interrupted.");
}

// Appends to Buckets without clearing it, so the caller decides whether earlier entries stay. The
// owner stands once in the response and is copied into each record; without withOwner those texts
// stay empty.
int S3ClientEngine::ParseBucketEntries(const char* root, bool withOwner) {
  ByteString ownerId, ownerName, rootPath;
  if (withOwner) {
    GetTextAt("/ListAllMyBucketsResult/Owner/ID", ownerId);
    GetTextAt("/ListAllMyBucketsResult/Owner/DisplayName", ownerName);
  }
  if (rootPath.Format("%s/Buckets", root) != kOk) return kOutOfMemory;
  // Here 0 means that the path was not found, the reverse of the document's MoveToChild and
  // MoveToNextSibling, where 0 is success.
  if (MoveToXPath(rootPath.CStr(), "") == 0) return SetError(kCloudServerError, "The response holds no bucket list.");
  XmlCompactDom& dom = responseXml.reader.parser.Document();
  return ForEachChild(dom, [&] {
    S3BucketRecord* record = Buckets.AppendNew();
    // The cast gives all returns of the lambda the type int, which its deduced return type
    // requires.
    if (record == nullptr) return static_cast<int>(kOutOfMemory);
    int rc = Oom(record->OwnerId.CopyFrom(ownerId)) | Oom(record->OwnerDisplayName.CopyFrom(ownerName));
    rc |= ForEachChild(dom, [&] {
      const char* name = dom.GetLocalName();
      if (Is(name, "Name")) return Oom(record->Name.Assign(TextOf(dom)));
      if (Is(name, "CreationDate")) return Oom(record->CreationDate.Assign(TextOf(dom)));
      if (Is(name, "BucketRegion")) return Oom(record->BucketRegion.Assign(TextOf(dom)));
      return 0;
    });
    if (rc != 0) return rc;
    // Fired only after all children are read, so the order of the elements inside an entry does
    // not matter.
    FireBucketList(record->Name.CStr(), record->CreationDate.CStr(), record->OwnerId.CStr(),
                   record->OwnerDisplayName.CStr());
    // An interrupt requested while the event runs stops the walk before the next entry; this one
    // is already in Buckets.
    return CheckInterrupt();
  });
}

int S3ClientEngine::ListBuckets() {
  ByteString url;
  // The setting is switched off for the first request, which lists the ordinary buckets, and put
  // back on the failure exit as well as after the parse. The saved value then decides whether a
  // second request for directory buckets follows.
  const int32_t directory = UseDirectoryBuckets;
  UseDirectoryBuckets = 0;
  int rc = 0;
  const int32_t p = ServiceProvider;
  // Page size and continuation token are sent to these providers only.
  if (p == kS3Amazon || p == kS3DigitalOcean || p == kS3Wasabi || p == kS3Cloudflare || p == kS3Seagate) {
    if (MaxBuckets > 0) rc = AddQueryParamInt("max-buckets", MaxBuckets);
    if (rc == 0 && BucketMarker.Length() > 0) rc = AddParam(QueryParams, "continuation-token", BucketMarker.CStr(), false);
  }
  if (rc == 0) rc = BuildResourceUrl("", "", UseTransferAcceleration != 0, url);
  if (rc != 0) {
    EndRequest();
    UseDirectoryBuckets = directory;
    return rc;
  }
  rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse);
  // BucketMarker still holds the token this request was sent with, so this test must come before
  // the marker is replaced below. A failed request leaves the earlier buckets in place.
  if (rc == 0 && !(AccumulatePages != 0 && BucketMarker.Length() > 0)) Buckets.Clear();
  if (rc == 0) rc = ParseBucketEntries("/ListAllMyBucketsResult", true);
  // No token in the response means the last page, and the empty marker makes the next call start
  // from the beginning. After a failed or interrupted parse the marker keeps its old value, so the
  // same page can be asked for again.
  if (rc == 0 && GetTextAt("/ListAllMyBucketsResult/ContinuationToken", BucketMarker) != 1) BucketMarker.Clear();
  UseDirectoryBuckets = directory;
  if (rc != 0 || directory == 0) return rc;
  UseControlEndpoint = 1;
  if ((rc = BuildResourceUrl("", "", UseTransferAcceleration != 0, url)) == 0) {
    rc = AddQueryParamInt("max-directory-buckets", 1000);
  }
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  if ((rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse)) != 0) return rc;
  // Buckets is not cleared in between, so the directory buckets follow the ordinary ones in the
  // same list.
  return ParseBucketEntries("/ListAllMyDirectoryBucketsResult", false);
}

int S3ClientEngine::ListObjects() {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  // Only the legacy form is refused for a directory bucket; the list-type 2 request goes ahead.
  if (UseLegacyListObjectsAPI != 0) {
    if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  }
  return ListBucketContents(0);
}

int S3ClientEngine::ListMultipartUploads() {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  return ListBucketContents(1);
}

int S3ClientEngine::ListVersions() {
  if (Bucket.Length() == 0) return SetError(kCloudMissingSetting, "Bucket must be set before attempting this action.");
  if (const int rc = RefuseDirectoryBucket(); rc != 0) return rc;
  return ListBucketContents(2);
}

// Shared by the three listings: kind 0 is objects, 1 multipart uploads and 2 versions. It builds
// the query, sends it, parses the entries into Objects and stores the marker for the next page.
int S3ClientEngine::ListBucketContents(int32_t kind) {
  const bool google = ServiceProvider == kS3Google;
  // Kinds 0 and 1 share ObjectMarker but write it in different forms, a plain token or key against
  // a compound of key and upload id. A marker is therefore used only when the last completed
  // listing was of the same kind.
  bool useMarker = LastListingKind == kind && (kind == 2 ? VersionMarker.Length() > 0 : ObjectMarker.Length() > 0);
  ByteString url, key, id;
  int rc = BuildResourceUrl(Bucket.CStr(), "", UseTransferAcceleration != 0, url);
  if (rc == 0 && ObjectDelimiter.Length() > 0) rc = AddParam(QueryParams, "delimiter", ObjectDelimiter.CStr(), false);
  if (rc == 0 && ObjectPrefix.Length() > 0) rc = AddParam(QueryParams, "prefix", ObjectPrefix.CStr(), false);
  if (rc == 0 && kind == 2) {
    if (useMarker) {
      SplitMarker(VersionMarker, key, id);
      rc = AddParam(QueryParams, google ? "marker" : "key-marker", key.CStr(), false);
      // The id is left out when empty, so a marker that is only a key resumes by key alone.
      if (rc == 0 && id.Length() > 0) {
        rc = AddParam(QueryParams, google ? "generation-marker" : "version-id-marker", id.CStr(), false);
      }
    }
    if (rc == 0 && MaxObjects > 0) rc = AddQueryParamInt("max-keys", MaxObjects);
    // The parameter has no value; its presence is what asks for versions instead of objects.
    if (rc == 0) rc = AddParam(QueryParams, "versions", "", false);
  } else if (rc == 0 && kind == 1) {
    if (useMarker) {
      SplitMarker(ObjectMarker, key, id);
      rc = AddParam(QueryParams, "key-marker", key.CStr(), false);
      if (rc == 0 && id.Length() > 0) rc = AddParam(QueryParams, "upload-id-marker", id.CStr(), false);
    }
    if (rc == 0 && MaxObjects > 0) rc = AddQueryParamInt("max-uploads", MaxObjects);
    if (rc == 0) rc = AddParam(QueryParams, "uploads", "", false);
  } else if (rc == 0) {
    if (useMarker) {
      // The same field carries a key for the legacy form and an opaque token for list-type 2.
      rc = AddParam(QueryParams, UseLegacyListObjectsAPI != 0 ? "marker" : "continuation-token", ObjectMarker.CStr(),
                    false);
    }
    if (rc == 0 && UseLegacyListObjectsAPI == 0) {
      // The list-type 2 form of S3 leaves the owner out of its entries unless it is asked for.
      rc = AddParam(QueryParams, "fetch-owner", "true", false);
      if (rc == 0) rc = AddQueryParamInt("list-type", 2);
    }
    if (rc == 0 && MaxObjects >= 1) rc = AddQueryParamInt("max-keys", MaxObjects);
  }
  if (rc != 0) {
    EndRequest();
    return rc;
  }
  if ((rc = SendRequest(url.CStr(), kHttpGet, nullptr, 0, kParseResponse)) != 0) return rc;
  // Must run before ParseListEntries, which looks up the version header in responseHeaders.
  ReadResponseHeaders();
  // Entries are kept only when pages accumulate and this request continued an earlier one; a fresh
  // listing starts with an empty list.
  if (!(AccumulatePages != 0 && useMarker && LastListingKind == kind)) Objects.Clear();
  ByteString truncated, marker, second;
  // A missing element counts as not truncated, which leads to the marker being cleared.
  auto isTruncated = [&](const char* path) { return GetTextAt(path, truncated) == 1 && truncated.EqualsIgnoreCase("true"); };
  if (kind == 2) {
    const char* root = google ? "/ListBucketResult" : "/ListVersionsResult";
    if ((rc = ParseListEntries(root, true)) != 0) return rc;
    ByteString truncatedPath;
    truncatedPath.Format("%s/IsTruncated", root);
    if (isTruncated(truncatedPath.CStr())) {
      GetTextAt(google ? "/ListBucketResult/NextMarker" : "/ListVersionsResult/NextKeyMarker", marker);
      GetTextAt(google ? "/ListBucketResult/NextGenerationMarker" : "/ListVersionsResult/NextVersionIdMarker", second);
      // The separator is written even when the second part is empty: "key<#[|]#>" splits back into
      // "key" and an empty id, which is then not sent.
      rc = Oom(VersionMarker.CopyFrom(marker)) | Oom(VersionMarker.AppendText(kSeparator)) |
           Oom(VersionMarker.AppendString(second));
    } else {
      VersionMarker.Clear();
    }
  } else if (kind == 1) {
    if ((rc = ParseListEntries("/ListMultipartUploadsResult", false)) != 0) return rc;
    if (isTruncated("/ListMultipartUploadsResult/IsTruncated")) {
      GetTextAt("/ListMultipartUploadsResult/NextKeyMarker", marker);
      GetTextAt("/ListMultipartUploadsResult/NextUploadIdMarker", second);
      rc = Oom(ObjectMarker.CopyFrom(marker)) | Oom(ObjectMarker.AppendText(kSeparator)) |
           Oom(ObjectMarker.AppendString(second));
    } else {
      ObjectMarker.Clear();
    }
  } else {
    // Cleared before the parse because ParseListEntries appends to it.
    if (StorePrefixList != 0) PrefixList.Clear();
    if ((rc = ParseListEntries("/ListBucketResult", true)) != 0) return rc;
    if (isTruncated("/ListBucketResult/IsTruncated")) {
      if (UseLegacyListObjectsAPI == 0) {
        // The regular token is preferred; NextMarker is accepted in its place for a custom
        // provider only.
        if (GetTextAt("/ListBucketResult/NextContinuationToken", marker) == 1) {
          rc = Oom(ObjectMarker.CopyFrom(marker));
        } else if (ServiceProvider == kS3Custom && GetTextAt("/ListBucketResult/NextMarker", marker) == 1) {
          rc = Oom(ObjectMarker.CopyFrom(marker));
        }
      } else if (GetTextAt("/ListBucketResult/NextMarker", marker) == 1) {
        rc = Oom(ObjectMarker.CopyFrom(marker));
      } else if (Objects.Count() > 0) {
        // No NextMarker: the listing goes on after the last key read.
        rc = Oom(ObjectMarker.Assign(Objects.At(Objects.Count() - 1)->Name.CStr()));
      } else {
        ObjectMarker.Clear();
      }
    } else {
      ObjectMarker.Clear();
    }
  }
  // Set last and only on success, since the next call relies on it to decide whether the stored
  // marker fits.
  if (rc == 0) LastListingKind = kind;
  return rc;
}

int S3ClientEngine::ParseListEntries(const char* root, bool withPrefixes) {
  if (MoveToXPath(root, "") == 0) return SetError(kCloudServerError, "The response is not the expected listing.");
  XmlCompactDom& dom = responseXml.reader.parser.Document();
  const char* versionHeader = responseHeaders.GetHeader("x-amz-version-id");
  return ForEachChild(dom, [&] {
    const char* element = dom.GetLocalName();
    bool hasKey = false;
    // A first pass that only finds out whether the child is an entry. The visitor returns 1 to
    // stop at the first Key, so the result of this walk is not an error and is dropped.
    ForEachChild(dom, [&] {
      hasKey = hasKey || Is(dom.GetLocalName(), "Key");
      return hasKey ? 1 : 0;
    });
    if (!hasKey) {
      // Children without a Key, such as IsTruncated, are passed over with 0 so that the walk goes
      // on.
      if (!withPrefixes || !Is(element, "CommonPrefixes")) return 0;
      return ForEachChild(dom, [&] {
        const char* prefix = TextOf(dom);
        // The event is fired whether or not the prefixes are also stored.
        FirePrefixList(Bucket.CStr(), prefix);
        if (StorePrefixList != 0 && PrefixList.AppendText(prefix) != kOk) return static_cast<int>(kOutOfMemory);
        return 0;
      });
    }
    S3ObjectRecord* record = Objects.AppendNew();
    if (record == nullptr) return static_cast<int>(kOutOfMemory);
    // An empty header is passed as null, because ReadListEntry chooses its case by testing for
    // null.
    if (const int rc = ReadListEntry(element, *versionHeader != 0 ? versionHeader : nullptr, *record); rc != 0) {
      return rc;
    }
    FireObjectList(Bucket.CStr(), *record);
    return CheckInterrupt();
  });
}

// Fills a newly made record, relying on its defaults of Deleted 0 and LatestVersion 1 for whatever
// the entry does not state.
int S3ClientEngine::ReadListEntry(const char* element, const char* versionHeader, S3ObjectRecord& record) {
  XmlCompactDom& dom = responseXml.reader.parser.Document();
  bool versioned = true;
  const char* fallback = "";
  // The first match wins. A Version counts as not the latest until its IsLatest says otherwise;
  // any other element takes the response's version header, if there is one, as its fallback id. A
  // plain entry without that header is not versioned, and its version elements are ignored below.
  if (Is(element, "Version")) {
    record.LatestVersion = 0;
  } else if (versionHeader != nullptr) {
    fallback = versionHeader;
  } else if (Is(element, "DeleteMarker")) {
    record.Deleted = 1;
    record.LatestVersion = 0;
  } else {
    versioned = false;
  }
  int rc = 0;
  const bool google = ServiceProvider == kS3Google;
  // The visitor returns 0 even after a failed copy; failures collect in rc, which is why the
  // result of the walk is not used.
  ForEachChild(dom, [&] {
    const char* name = dom.GetLocalName();
    const char* text = TextOf(dom);
    if (Is(name, "ETag")) rc |= Oom(record.ETag.Assign(text));
    else if (Is(name, "LastModified")) rc |= Oom(record.LastModified.Assign(text));
    else if (Is(name, "Key")) rc |= Oom(record.Name.Assign(text));
    else if (Is(name, "Size")) record.Size = std::strtoll(text, nullptr, 10);
    else if (Is(name, "StorageClass")) rc |= Oom(record.SetStorageClass(text));
    else if (Is(name, "UploadId")) rc |= Oom(record.SetUploadId(text));
    else if (Is(name, "Owner")) {
      ForEachChild(dom, [&] {
        if (Is(dom.GetLocalName(), "ID")) rc |= Oom(record.OwnerId.Assign(TextOf(dom)));
        if (Is(dom.GetLocalName(), "DisplayName")) rc |= Oom(record.OwnerDisplayName.Assign(TextOf(dom)));
        return 0;
      });
    } else if (versioned && Is(name, "DeletedTime") && *text != 0) {
      record.Deleted = 1;
    } else if (versioned && Is(name, "IsLatest")) {
      // Any text other than these three spellings means not the latest.
      record.LatestVersion = (std::strcmp(text, "true") == 0 || std::strcmp(text, "True") == 0 || Is(text, "1")) ? 1 : 0;
    } else if (versioned && Is(name, google ? "Generation" : "VersionId")) {
      rc |= Oom(record.SetVersionId(text));
    }
    return 0;
  });
  // Done after the walk, when it is known that the entry itself gave no version id.
  if (versioned && record.VersionId.Length() == 0) rc |= Oom(record.SetVersionId(fallback));
  return rc;
}

}  // namespace velquor
