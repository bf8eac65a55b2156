// The S3 engine's URL normalisation and addressing on arbitrary text: the
// custom URL setting, the endpoint and resource URLs built from it and from
// the provider table, the signing region read back from a URL, and the
// bucket-name checks. The first byte picks the provider and the switches.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/s3/s3_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static velquor::S3ClientEngine* engine = [] {
    auto* e = new velquor::S3ClientEngine;
    e->Reset(0);
    return e;
  }();
  const uint8_t mode = data[0];
  const uint8_t providerByte = data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  // Up to the first NUL: the URL; the rest: bucket, object name and region.
  const std::string url = text.substr(0, text.find('\0'));
  std::string rest = url.size() < text.size() ? text.substr(url.size() + 1) : "";
  auto next = [&rest]() {
    const size_t cut = rest.find('\0');
    std::string piece = rest.substr(0, cut);
    rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    return piece;
  };
  const std::string bucket = next();
  const std::string object = next();
  const std::string region = next();
  const int32_t provider = providerByte % 15 == 14 ? 255 : providerByte % 15;
  engine->ResetComponent();
  engine->SetServiceProvider(provider);
  engine->SetUseSSL(mode & 1);
  engine->UseVirtualHosting = (mode >> 1) & 1;
  engine->UseDirectoryBuckets = (mode >> 2) & 1;
  engine->UseControlEndpoint = (mode >> 3) & 1;
  engine->EncodeSlashInObjectName = (mode >> 4) & 1;
  engine->EnforceBucketNameRestrictions = (mode >> 5) & 1;
  engine->AutoDetectSigningRegion = (mode >> 6) & 1;
  engine->OracleNamespace.Assign("ns");
  engine->CloudflareAccountID.Assign("acct");
  engine->SetRegion(region.c_str());
  engine->SetServiceUrl(url.c_str());
  engine->SetBucket(bucket.c_str());
  velquor::ByteString out;
  engine->GetServiceUrl(out);
  engine->BuildEndpointUrl(out);
  if (engine->BuildResourceUrl(bucket.c_str(), object.c_str(), (mode >> 7) & 1, out) == 0) {
    velquor::ByteString signing;
    engine->DetermineSigningRegion(out.CStr(), signing);
  }
  velquor::ByteString signing;
  engine->DetermineSigningRegion(url.c_str(), signing);
  velquor::ByteString zone;
  velquor::S3ClientEngine::DirectoryBucketZone(bucket.c_str(), zone);
  return 0;
}
