// Quoted values and the hexadecimal MD5 that Digest and DIGEST-MD5 share.
#include "net/auth/quoted_value.h"

#include "crypto/provider/crypto_provider.h"

namespace velquor {

int AppendQuotedValue(ByteString& out, const char* value, int length) {
  for (int i = 0; i < length; ++i)
    if (value[i] == '\r' || value[i] == '\n') return kQuotedValueRefused;
  int rc = out.AppendChar('"');
  for (int i = 0; i < length && rc == kOk; ++i) {
    if (value[i] == '"' || value[i] == '\\') rc = out.AppendChar('\\');
    if (rc == kOk) rc = out.AppendChar(value[i]);
  }
  if (rc == kOk) rc = out.AppendChar('"');
  return rc != kOk ? kOutOfMemory : kOk;
}

int AppendMd5Hex(ByteString& out, const void* data, int length) {
  constexpr int kHashMd5 = 24;
  ByteString digest;
  const int rc = CryptoProvider::ComputeHash(kHashMd5, static_cast<const uint8_t*>(data), length, digest);
  if (rc != kOk) return rc;
  return out.AppendHex(digest.Data(), digest.Length()) != kOk ? kOutOfMemory : kOk;
}

}  // namespace velquor
