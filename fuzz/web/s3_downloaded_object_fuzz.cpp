// What a storage service sends back as a client-side encrypted or
// compressed object, decrypted and inflated as a download is, under every
// algorithm and compression method (the first byte chooses them, the key is
// derived from a fixed password); and the same bytes as an answer of the
// security token service, read as AssumeRole and AssumeRoleWithSAML read it.
// An envelope header's PBKDF2 count is taken modulo a small bound: the
// library accepts up to a million, which costs seconds an input and would
// leave the fuzzer timing out on a cost the library bounds on purpose.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/file_handle.h"
#include "web/cloud/cloud_encryption_envelope.h"
#include "web/s3/s3_client_engine.h"

namespace {
constexpr uint32_t kFuzzMaxIterations = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size < 1 || size > 262144) return 0;
  static const std::string file = "/tmp/velquor_s3_download_fuzz." + std::to_string(getpid());
  S3ClientEngine engine;
  if (engine.Reset(kS3Amazon) != 1) return 0;
  engine.EncryptionAlgorithm = data[0] % 13;
  engine.CompressionMethod = (data[0] / 13) % 4;
  if ((data[0] / 52) % 2 == 0) engine.SetEncryptionPassword("fuzz");
  std::vector<uint8_t> object(data + 1, data + size);
  if (object.size() >= 12 && std::memcmp(object.data(), "VQCSE", 6) == 0) {
    const uint32_t count =
        (uint32_t{object[8]} << 24) | (uint32_t{object[9]} << 16) | (uint32_t{object[10]} << 8) | object[11];
    if (count <= kEnvelopeMaxIterations) {
      const uint32_t kept = count % kFuzzMaxIterations;
      for (int i = 0; i < 4; ++i) object[8 + i] = static_cast<uint8_t>(kept >> (24 - 8 * i));
    }
  }
  if (FileHandle::WriteWholeFile(file.c_str(), object.data(), static_cast<int>(object.size())) != 0) return 0;
  ByteString out;
  engine.TransformBody(file.c_str(), false, &out, nullptr, 0, nullptr);
  unlink(file.c_str());
  ByteString body;
  if (body.Assign(data + 1, static_cast<int>(size - 1)) != 0) return 0;
  engine.ReadAssumedCredentials("/AssumeRoleResponse/AssumeRoleResult", body);
  engine.ReadAssumedCredentials("/AssumeRoleWithSAMLResponse/AssumeRoleWithSAMLResult", body);
  return 0;
}
