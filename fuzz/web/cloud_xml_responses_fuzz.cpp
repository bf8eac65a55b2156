// What an S3-compatible storage service answers: the XML body of a listing
// or an error, parsed by the XML response level of the storage engines
// (with whitespace kept or not), then read the way the listings read it:
// each entry of a listing by its indexed path, its
// texts into the list records (sizes and counts as numbers), the records
// cloned; the XML settings of the level (XPath, XText, XChildCount,
// XChildName, XSubTree, ...) on what was parsed; and the metadata names of
// the response headers. The first byte chooses the modes; every read must
// stay inside the body and the numbers must not overflow.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/frame/config_setting.h"
#include "web/s3/s3_client_engine.h"

namespace {

using namespace velquor;

// The listings: the element whose children are the entries (buckets,
// objects, versions and delete markers, uploads, parts), what is read from
// each entry as text, and what as a number.
struct Listing {
  const char* parent;
  const char* texts[4];
  const char* number;
};
constexpr Listing kListings[] = {
    {"/ListAllMyBucketsResult/Buckets", {"/Name", "/CreationDate", "/BucketRegion", nullptr}, nullptr},
    {"/ListBucketResult", {"/Key", "/ETag", "/LastModified", "/StorageClass"}, "/Size"},
    {"/ListVersionsResult", {"/Key", "/VersionId", "/IsLatest", "/Owner/ID"}, "/Size"},
    {"/ListMultipartUploadsResult", {"/Key", "/UploadId", "/Initiated", "/Owner/DisplayName"}, nullptr},
    {"/ListPartsResult", {"/ETag", "/LastModified", nullptr, nullptr}, "/PartNumber"},
};

std::string Query(S3ClientEngine& engine, const std::string& text) {
  const char* result = nullptr;
  ConfigureFromText(engine, text.c_str(), result);
  return result != nullptr ? result : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t modes = data[0];
  S3ClientEngine engine;
  if (engine.Reset(kS3Amazon) != 1) return 0;
  engine.XMLPreserveWhitespace = (modes & 1) != 0 ? 1 : 0;
  ByteString body;
  if (body.Assign(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)) != 0) return 0;
  // An error document always ends in 600; what it parsed is read as well.
  const int parsed = (modes & 2) != 0 ? engine.ParseErrorResponse(body) : engine.ParseResponse(body);
  if (parsed != 0 && (modes & 2) == 0) return 0;
  ByteString text;
  engine.GetTextAt("/ListBucketResult/IsTruncated", text);
  engine.GetTextAt("/ListBucketResult/NextContinuationToken", text);
  engine.GetTextAt("/Error/Code", text);
  for (const Listing& listing : kListings) {
    if (engine.XPathExists(listing.parent, "") != 1) continue;
    for (int index = 1; index <= 64; ++index) {
      if (engine.SetIndexedXPath(listing.parent, index, "") != 0) break;
      S3ObjectRecord object;
      S3PartRecord part;
      S3RecordText* into[] = {&object.Name, &object.ETag, &object.LastModified, &object.StorageClass};
      for (int i = 0; i < 4 && listing.texts[i] != nullptr; ++i) {
        if (engine.SetIndexedXPath(listing.parent, index, listing.texts[i]) == 0) {
          into[i]->Assign(engine.CurrentText());
          engine.CurrentTextIsTrue();
        }
      }
      if (listing.number != nullptr && engine.SetIndexedXPath(listing.parent, index, listing.number) == 0) {
        object.Size = engine.CurrentTextAsInt64();
        part.PartNumber = engine.CurrentTextAsInt();
        part.Size = object.Size;
      }
      std::unique_ptr<S3ObjectRecord> objectCopy(object.Clone());
      std::unique_ptr<S3PartRecord> partCopy(part.Clone());
      object.Clear();
    }
  }
  // The settings, where the last path left the position, and after a path
  // of the body's own first element.
  for (const char* name : {"XPath", "XText", "XElement", "XParent", "XChildCount", "XSubTree", "XChildName[0]",
                           "XChildXText[1]", "XChildName[-1]"}) {
    Query(engine, name);
  }
  const std::string element = Query(engine, "XChildName[0]");
  Query(engine, "XPath=/" + element);
  Query(engine, "XSubTree");
  // The names of metadata headers come from the same server.
  S3MetadataRecord metadata;
  metadata.SetName(body.CStr());
  std::unique_ptr<S3MetadataRecord> metadataCopy(metadata.Clone());
  return 0;
}
