// What a storage service answers to the bucket queries (location, the
// extended bucket listing, versioning and acceleration status), parsed and
// read as the bucket operations read them, for the providers whose answers
// differ; and the same bytes taken as a request URL by the signer's URL
// split and canonical resource and by the send step's query parsing. The
// first byte chooses the provider and the bucket name's length.
#include <cstddef>
#include <cstdint>

#include "web/s3/s3_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size < 1 || size > 65536) return 0;
  const int32_t providers[] = {kS3Amazon, kS3Huawei, kS3Ibm, kS3Linode};
  S3ClientEngine engine;
  if (engine.Reset(providers[data[0] & 3]) != 1) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const int length = static_cast<int>(size - 1);
  const int nameLength = (data[0] >> 2) < length ? (data[0] >> 2) : length;
  engine.Bucket.Assign(text, nameLength);
  ByteString body, location;
  if (body.Assign(text, length) != 0) return 0;
  if (engine.ParseResponse(body) == 0) {
    engine.ReadLocation(location);
    engine.ReadIbmLocation(location);
    engine.ReadStatusEnabled("/VersioningConfiguration/Status");
    engine.ReadStatusEnabled("/AccelerateConfiguration/Status");
  }
  engine.ParseErrorResponse(body);
  ByteString host, path, resource, url;
  engine.signer.SplitUrl(body.CStr(), host, path);
  AwsCredentialsSigner::AppendCanonicalResource(body.CStr(), resource);
  engine.BuildRequestUrl(body.CStr(), url);
  AwsCredentialsSigner::AppendCanonicalQuery(engine.QueryParams, url);
  return 0;
}
