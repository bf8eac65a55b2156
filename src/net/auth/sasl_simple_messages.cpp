// The one-message SASL mechanisms: PLAIN, XOAUTH2 and CRAM-MD5.
#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "net/auth/sasl_authenticator.h"

namespace velquor {

int SaslAuthenticator::BuildPlain(const char* user, const char* password, const char* authzid, ByteString& out) {
  WipingStringBuffer message;
  if (message.AppendText(authzid) != kOk || message.AppendChar('\0') != kOk || message.AppendText(user) != kOk ||
      message.AppendChar('\0') != kOk || message.AppendText(password) != kOk)
    return kOutOfMemory;
  out.Clear();
  return out.AppendBase64(message.Data(), message.Length(), 0, 0, 0);
}

int SaslAuthenticator::BuildXoauth2(const char* user, const char* token, ByteString& out) {
  const char* t = token != nullptr ? token : "";
  WipingStringBuffer message;
  if (message.AppendText("user=") != kOk || message.AppendText(user) != kOk || message.AppendChar('\1') != kOk ||
      message.AppendText("auth=") != kOk || (std::strstr(t, "Bearer ") == nullptr && message.AppendText("Bearer ") != kOk) ||
      message.AppendText(t) != kOk || message.AppendChar('\1') != kOk || message.AppendChar('\1') != kOk)
    return kOutOfMemory;
  out.Clear();
  return out.AppendBase64(message.Data(), message.Length(), 0, 0, 0);
}

int SaslCramMd5::Respond(const char* challenge, const char* user, const char* password) {
  constexpr int kHmacMd5 = 46;
  ByteString decoded;
  if (decoded.Assign(challenge) != kOk) return kOutOfMemory;
  int rc = decoded.DecodeBase64(0, 0, 0);
  if (rc != kOk) return rc;
  const char* pw = password != nullptr ? password : "";
  ByteString mac;
  rc = CryptoProvider::ComputeHmac(kHmacMd5, reinterpret_cast<const uint8_t*>(pw), static_cast<int>(std::strlen(pw)),
                                   decoded.Bytes(), decoded.Length(), mac);
  if (rc != kOk) return rc;
  ByteString text;
  if (text.AppendText(user) != kOk || text.AppendChar(' ') != kOk || text.AppendHex(mac.Data(), mac.Length()) != kOk)
    return kOutOfMemory;
  Clear();
  return AppendBase64(text.Data(), text.Length(), 0, 0, 0);
}

}  // namespace velquor
