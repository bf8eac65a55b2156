// The TLS 1.3 HKDF-Expand-Label of the key schedule (RFC 8446, 7.1).
#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "tls/suites/cipher_suite.h"

namespace velquor {

// Appends the HkdfLabel structure to out: two length bytes, then the prefixed label and the
// context, each behind a one-byte count. With prefix "tls13 ", label "key", length 16 and an empty
// context that is 00 10, 09, the nine characters "tls13 key", 00: 13 bytes.
int CipherSuite::EncodeHkdfLabel(const char* label, int length, const ByteString& context, const char* prefix,
                                 ByteString& out) {
  if (label == nullptr || prefix == nullptr) return kFailed;
  const int prefixLength = static_cast<int>(std::strlen(prefix));
  const int labelLength = static_cast<int>(std::strlen(label));
  // Both lengths travel in one byte; a longer field would not be what the
  // peer reads.
  if (prefixLength + labelLength > 255 || context.Length() > 255 || length < 0 || length > 0xFFFF) {
    return kNumberOutOfRange;
  }
  const char head[3] = {static_cast<char>(length >> 8), static_cast<char>(length),
                        static_cast<char>(prefixLength + labelLength)};
  // Bytes already in out belong to the caller, so a failed append cuts back to this length and
  // leaves no partial label behind.
  const int start = out.Length();
  const char contextLength = static_cast<char>(context.Length());
  int rc = out.AppendBytes(head, 3);
  if (rc == kOk) rc = out.AppendBytes(prefix, prefixLength);
  if (rc == kOk) rc = out.AppendBytes(label, labelLength);
  if (rc == kOk) rc = out.AppendBytes(&contextLength, 1);
  if (rc == kOk) rc = out.AppendBytes(context.Data(), context.Length());
  if (rc != kOk) out.Resize(start);
  return rc;
}

int CipherSuite::HkdfExpandLabel(int hmacId, const ByteString& secret, const char* label, const ByteString& context,
                                 int length, const char* prefix, ByteString& out) {
  ByteString info;
  // The same length goes into the label and into the expansion, so outputs of different lengths
  // come from different info and are unrelated, not prefixes of each other.
  const int rc = EncodeHkdfLabel(label, length, context, prefix, info);
  if (rc != kOk) return rc;
  return CryptoProvider::HkdfExpand(hmacId, secret, info, length, out);
}

}  // namespace velquor
