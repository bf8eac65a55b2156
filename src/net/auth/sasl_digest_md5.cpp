// SaslAuthenticator: DIGEST-MD5 challenge reading, response and rspauth check.
#include <strings.h>

#include <cstring>

#include "crypto/ct_utils.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/random_source.h"
#include "net/auth/quoted_value.h"
#include "net/auth/sasl_authenticator.h"

namespace velquor {

namespace {
constexpr const char* kZeroDigest = ":00000000000000000000000000000000";

bool WantsIntegrityLayer(const ShortString& qop) {
  return qop.EqualsIgnoreCase("auth-int") || qop.EqualsIgnoreCase("auth-conf");
}

int DecodeChallenge(const char* challenge, ByteString& out) {
  if (out.Assign(challenge) != kOk) return kOutOfMemory;
  return out.DecodeBase64(0, 0, 0);
}
}  // namespace

int SaslAuthenticator::Clear() {
  Step = 1;
  NonceCount = 1;
  DigestUri.Clear();
  Qop.Clear();
  Algorithm.Clear();
  Realm.Clear();
  Nonce.Clear();
  Cnonce.Clear();
  ResponseAuth.Clear();
  ha1_.Clear();
  return kOk;
}

int SaslAuthenticator::SetDigestUri(const char* text) { return DigestUri.Assign(text); }

int SaslAuthenticator::GetDirective(const ByteString& text, const char* name, ByteString& out) {
  out.Clear();
  ByteString key;
  if (key.AppendText(name) != kOk || key.AppendChar('=') != kOk) return kOutOfMemory;
  const int at = text.IndexOf(key.CStr());
  if (at < 0) return kOk;
  const char* p = text.Data();
  const int n = text.Length();
  int start = at + key.Length();
  int scan = start;
  if (start < n && p[start] == '"') {
    scan = ++start;
    while (scan < n && p[scan] != '"') ++scan;
  }
  int end = scan;
  while (end < n && p[end] != ',') ++end;
  if (end > start && p[end - 1] == '"') --end;
  return out.Assign(p + start, end - start) != kOk ? kOutOfMemory : kOk;
}

int SaslAuthenticator::ParseDigestChallenge(const char* challenge) {
  if (challenge == nullptr || *challenge == '\0') return kOk;
  ByteString text;
  int rc = DecodeChallenge(challenge, text);
  if (rc != kOk) return rc;
  if (Step == 1) {
    ByteString qopList;
    ByteString value;
    if (GetDirective(text, "qop", qopList) != kOk || GetDirective(text, "algorithm", value) != kOk ||
        Algorithm.Assign(value.CStr()) != kOk || GetDirective(text, "realm", Realm) != kOk ||
        GetDirective(text, "nonce", Nonce) != kOk)
      return kOutOfMemory;
    if (Algorithm.IsEmpty()) Algorithm.Assign("MD5");
    Qop.Clear();
    for (int start = 0; start < qopList.Length() && Qop.IsEmpty();) {
      int end = start;
      while (end < qopList.Length() && qopList[end] != ',') ++end;
      ShortString entry;
      if (entry.Assign(qopList.Data() + start, end - start) != kOk) return kOutOfMemory;
      entry.TrimChar(' ');
      if (std::strcmp(entry.CStr(), "auth") == 0 || std::strcmp(entry.CStr(), "auth-int") == 0) Qop.CopyFrom(entry);
      start = end + 1;
    }
    if (Qop.IsEmpty() && (Algorithm.StartsWith("MD5") || Algorithm.StartsWith("md5"))) Qop.Assign("auth");
    if (!Qop.IsEmpty()) {
      uint8_t random[16];
      CryptoProvider::SharedRandom.Fill(random, 0, 16);
      Cnonce.Clear();
      if (Cnonce.AppendBase64(random, 16, 0, 0, 0) != kOk) return kOutOfMemory;
      NonceCount = 1;
    }
  } else if (Step == 2) {
    if (GetDirective(text, "rspauth", ResponseAuth) != kOk) return kOutOfMemory;
    ByteString expected;
    rc = ComputeResponse("", static_cast<uint32_t>(NonceCount - 1), expected);
    if (rc != kOk) return rc;
    if (expected.Length() != ResponseAuth.Length() ||
        !ct::BytesEqual(expected.Data(), ResponseAuth.Data(), static_cast<size_t>(expected.Length())))
      return kSaslResponseAuthMismatch;
  }
  ++Step;
  return kOk;
}

int SaslAuthenticator::ComputeResponse(const char* a2Prefix, uint32_t nonceCount, ByteString& out) const {
  ByteString a2;
  if (a2.AppendText(a2Prefix) != kOk || a2.AppendChar(':') != kOk || a2.AppendString(DigestUri) != kOk ||
      (WantsIntegrityLayer(Qop) && a2.AppendText(kZeroDigest) != kOk))
    return kOutOfMemory;
  ByteString text;
  if (text.AppendString(ha1_) != kOk || text.AppendChar(':') != kOk || text.AppendString(Nonce) != kOk ||
      text.AppendFormat(":%08x:", nonceCount) != kOk || text.AppendString(Cnonce) != kOk ||
      text.AppendChar(':') != kOk || text.AppendString(Qop) != kOk || text.AppendChar(':') != kOk)
    return kOutOfMemory;
  int rc = AppendMd5Hex(text, a2.Data(), a2.Length());
  if (rc != kOk) return rc;
  out.Clear();
  return AppendMd5Hex(out, text.Data(), text.Length());
}

int SaslAuthenticator::BuildDigestResponse(const char* user, const char* password, const char* authzid,
                                           ByteString& out) {
  const uint32_t nc = static_cast<uint32_t>(NonceCount);
  ++NonceCount;
  const char* u = user != nullptr ? user : "";
  const char* pw = password != nullptr ? password : "";
  const bool hasAuthzid = authzid != nullptr && *authzid != '\0';
  WipingStringBuffer a1;
  if (a1.AppendText(u) != kOk || a1.AppendChar(':') != kOk || a1.AppendString(Realm) != kOk ||
      a1.AppendChar(':') != kOk || a1.AppendText(pw) != kOk)
    return kOutOfMemory;
  int rc = kOk;
  if (Algorithm.EqualsIgnoreCase("md5-sess")) {
    WipingStringBuffer digest;
    rc = CryptoProvider::ComputeHash(24, a1.Bytes(), a1.Length(), digest);
    if (rc != kOk) return rc;
    if (digest.AppendChar(':') != kOk || digest.AppendString(Nonce) != kOk || digest.AppendChar(':') != kOk ||
        digest.AppendString(Cnonce) != kOk || (hasAuthzid && (digest.AppendChar(':') != kOk || digest.AppendText(authzid) != kOk)) ||
        a1.CopyFrom(digest) != kOk)
      return kOutOfMemory;
  }
  ha1_.Clear();
  rc = AppendMd5Hex(ha1_, a1.Data(), a1.Length());
  ByteString response;
  if (rc == kOk) rc = ComputeResponse("AUTHENTICATE", nc, response);
  if (rc != kOk) return rc;

  ByteString message;
  ByteString value;
  const auto quoted = [&](const char* name, const auto& v) -> int {
    if (message.AppendText(name) != kOk) return kOutOfMemory;
    const int r = AppendQuotedValue(message, v);
    return r == kQuotedValueRefused ? kSaslValueRefused : r;
  };
  if (value.Assign(u) != kOk) return kOutOfMemory;
  rc = quoted("username=", value);
  if (rc == kOk) rc = quoted(",realm=", Realm);
  if (rc == kOk) rc = quoted(",nonce=", Nonce);
  if (rc == kOk) rc = quoted(",cnonce=", Cnonce);
  if (rc == kOk && message.AppendFormat(",nc=%08x,qop=%s", nc, Qop.CStr()) != kOk) rc = kOutOfMemory;
  if (rc == kOk) rc = quoted(",digest-uri=", DigestUri);
  if (rc == kOk && (message.AppendText(",response=") != kOk || message.AppendString(response) != kOk)) rc = kOutOfMemory;
  // The server checks the response against the identity it authorizes, so
  // an authzid that entered A1 is sent as well.
  if (rc == kOk && hasAuthzid) rc = value.Assign(authzid) != kOk ? kOutOfMemory : quoted(",authzid=", value);
  if (rc == kOk && message.AppendText(",charset=utf-8") != kOk) rc = kOutOfMemory;
  if (rc != kOk) return rc;
  return out.AppendBase64(message.Data(), message.Length(), 0, 0, 0);
}

}  // namespace velquor
