// The S3 engine as the request tests drive it: settings by text, and pointed
// at the S3 fake (path style, its keys) for a provider.
#pragma once

#include <string>

#include "foundation/frame/config_setting.h"
#include "web/s3/s3_client_engine.h"
#include "web/s3/s3_fake_server.h"

namespace velquor::s3_test {

// The keys the signature-checking fake is started with.
constexpr const char* kFakeKeys = "AKIDLOCAL:local/secret+key";

class TestEngine : public S3ClientEngine {
 public:
  TestEngine() { Reset(kS3Amazon); }
  int Set(const std::string& text) {
    const char* result = nullptr;
    return ConfigureFromText(*this, text.c_str(), result);
  }
  std::string Query(const std::string& name) {
    const char* result = nullptr;
    ConfigureFromText(*this, name.c_str(), result);
    return result != nullptr ? result : "";
  }
  void Use(const S3FakeServer& server, int32_t provider = kS3Amazon) {
    SetServiceProvider(provider);
    SetServiceUrl(server.Url().c_str());
    UseVirtualHosting = 0;
    SetAccessKey("AKIDLOCAL");
    SetSecretKey("local/secret+key");
    if (provider == kS3Cloudflare) Set("CloudflareAccountID=acct");
  }
  void Data(const std::string& bytes) { ObjectData.Assign(bytes.data(), static_cast<int>(bytes.size())); }
  std::string Got() const { return std::string(ObjectData.Data(), static_cast<size_t>(ObjectData.Length())); }
  std::string Error() const { return lastErrorText.CStr(); }
};

}  // namespace velquor::s3_test
