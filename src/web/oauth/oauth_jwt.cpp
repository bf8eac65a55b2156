// Signed JWT assertions (RFC 7523: the JWT bearer grant and the client
// assertion), service-account key files and the payload of a JWT access
// token.
#include <cinttypes>
#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/text_utils.h"
#include "web/oauth/oauth_client_engine.h"

namespace velquor {

namespace {

// Builds signed assertions and reads the JSON around them. BuildJwtAssertion joins the encoded
// header and claims with a dot, has SignJwt sign exactly that text with the RSA key that
// LoadJwtCertificate selects, and appends the signature. SetJwtJsonKey can fill the key, issuer
// and URL fields beforehand from a key file. DecodeAccessTokenPayload goes the other way and
// parses the middle piece of a received token into JwtPayloadParser.
constexpr char kKeyRefused[] = "The JWT signature operation failed: Importing private key failed.";
constexpr char kHashNotStarted[] = "The JWT signature operation failed: Initializing hash algorithm failed";
constexpr char kHashUpdateFailed[] = "The JWT signature operation failed: Setting input message failed.";
constexpr char kSigningFailed[] = "The JWT signature operation failed: Signing hash failed.";
constexpr char kRsaRequired[] = "The JWT signature operation failed: RSA certificate is required";

// The texts are written directly, without white space: "{", members each
// followed by a comma, and the close that drops the commas at both ends.
int JsonAppendEscaped(const char* value, ByteString& text) {
  for (const char* p = value; *p != 0; ++p) {
    const char* escape = nullptr;
    switch (*p) {
      case '\\': escape = "\\\\"; break;
      case '/': escape = "\\/"; break;
      case '"': escape = "\\\""; break;
      case '\b': escape = "\\b"; break;
      case '\t': escape = "\\t"; break;
      case '\n': escape = "\\n"; break;
      case '\f': escape = "\\f"; break;
      case '\r': escape = "\\r"; break;
      default: break;
    }
    // Each escape is two characters long, so one length serves them all; other bytes are copied
    // singly, which keeps UTF-8 sequences intact.
    const int rc = escape != nullptr ? text.AppendBytes(escape, 2) : text.AppendBytes(p, 1);
    if (rc != kOk) return kOutOfMemory;
  }
  return kOk;
}

// An empty or null value writes nothing, so an unset claim is left out and not sent as an empty
// string. The name is written unescaped and has to be a plain literal.
int JsonAppendStringMember(const char* name, const char* value, ByteString& text) {
  if (value == nullptr || *value == 0) return kOk;
  if (text.AppendChar('"') != kOk || text.AppendBytes(name, static_cast<int>(std::strlen(name))) != kOk ||
      text.AppendBytes("\":\"", 3) != kOk || JsonAppendEscaped(value, text) != kOk || text.AppendBytes("\",", 2) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

// The numbers are written as their full 64-bit value: a time past 2038
// must not wrap.
int JsonAppendIntMember(const char* name, int64_t value, ByteString& text) {
  return text.AppendFormat("\"%s\":%" PRId64 ",", name, value) == kOk ? kOk : kOutOfMemory;
}

// Closes the open text: {"typ":"JWT", loses its last comma and gains the brace, and a lone {
// becomes {}. A text that already ends in a brace gets no second one.
int JsonEndObject(ByteString& text) {
  int start = 0;
  while (start < text.Length() && text[start] == ',') ++start;
  int end = text.Length();
  while (end > start && text[end - 1] == ',') --end;
  ByteString out;
  if (out.Assign(text.CStr() + start, end - start) != kOk) return kOutOfMemory;
  if (out.Length() == 0 || out[out.Length() - 1] != '}') {
    if (out.AppendChar('}') != kOk) return kOutOfMemory;
  }
  return text.CopyFrom(out) == kOk ? kOk : kOutOfMemory;
}

// Appends without clearing, so that the pieces of a token can be joined in one buffer.
int AppendBase64Url(ByteString& out, const void* data, int length) {
  return out.AppendBase64(data, length, 0, 0, 1) == kOk ? kOk : kOutOfMemory;
}

// The URL-safe Base64 form of a JWT piece: letters, digits, "-", "_", and
// "=" only as a run at its end.
bool IsBase64UrlText(const char* text) {
  const char* p = text;
  for (; *p != 0 && *p != '='; ++p) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  for (; *p != 0; ++p) {
    if (*p != '=') return false;
  }
  return true;
}

}  // namespace

int OAuthClientEngine::SetJwtSignatureAlgorithm(const char* text) {
  const char* v = text != nullptr ? text : "";
  // One algorithm has two spellings: RSA-SHA256 is stored as the RS256 that the JWT header needs,
  // and the getter turns it back. Other names are stored as given and refused when an assertion is
  // built.
  return Store(JwtSignatureAlgorithm, CompareNoCase(v, "RSA-SHA256") == 0 ? "RS256" : v);
}

const char* OAuthClientEngine::GetJwtSignatureAlgorithm() const {
  return CompareNoCase(JwtSignatureAlgorithm.CStr(), "RS256") == 0 ? "RSA-SHA256" : JwtSignatureAlgorithm.CStr();
}

// SelectSubject works on the store described by the handle, so data, password and type have to be
// in place before it. A failure is put on the engine with the handle's text.
int OAuthClientEngine::LoadJwtCertificate(CertificateHandle& handle) {
  int rc = handle.Reset();
  if (rc == kOk) {
    rc = handle.storeData.Assign(JWTCertStore.Data(), JWTCertStore.Length()) == kOk ? kOk : kOutOfMemory;
  }
  if (rc == kOk) rc = handle.SetStorePassword(JWTCertStorePassword.CStr(), -1);
  if (rc == kOk) handle.storeType = JWTCertStoreType;
  if (rc != kOk) return SetError(rc, handle.lastErrorText.CStr());
  rc = handle.SelectSubject(JWTCertSubject.CStr(), nullptr);
  if (rc != kOk) return SetError(rc, handle.lastErrorText.CStr());
  return kOk;
}

// Appends the raw signature bytes, not yet encoded, to out. The certificate is loaded again for
// each signature, so a changed JWTCert field takes effect at the next call.
int OAuthClientEngine::SignJwt(const char* input, ByteString& out) {
  CertificateHandle handle;
  int rc = LoadJwtCertificate(handle);
  if (rc != kOk) return rc;
  AsymmetricKey* key = handle.store.CurrentKey();
  // RS256 needs an RSA key, so a missing key and a key of another type end with the same error.
  if (key == nullptr || key->type != AsymmetricKey::kRsa) return SetError(oauth_codes::kNoRsaKey, kRsaRequired);
  RsaKey rsa;
  rc = key->GetRsaKey(rsa, 0);
  if (rc != kOk) return SetError(rc, handle.lastErrorText.CStr());
  CryptoProvider signer;
  if (signer.SetRsaKey(rsa, CryptoProvider::kDefaultProvider) != kOk) {
    return SetError(oauth_codes::kNoRsaKey, kKeyRefused);
  }
  CryptoProvider hash;
  if (hash.BeginHash(CryptoProvider::HashIdFromName("SHA256"), CryptoProvider::kDefaultProvider) != kOk ||
      hash.Message() == nullptr) {
    return SetError(oauth_codes::kNoRsaKey, kHashNotStarted);
  }
  ByteString digest;
  const int length = static_cast<int>(std::strlen(input));
  if (CryptoProvider::ComputeHash(CryptoProvider::HashIdFromName("SHA256"), reinterpret_cast<const uint8_t*>(input),
                                  length, digest) != kOk) {
    return SetError(oauth_codes::kNoRsaKey, kHashUpdateFailed);
  }
  ByteString signature;
  // The signer gets the finished digest and not the text. The name passed here has to match the
  // hash used above, since an RS256 signature carries the identifier of its hash.
  if (signer.RsaSign(digest.Bytes(), digest.Length(), "SHA256", signature, 0, 0) != kOk) {
    return SetError(oauth_codes::kSigningFailed, kSigningFailed);
  }
  return out.AppendBytes(signature.Data(), signature.Length()) == kOk ? kOk : kOutOfMemory;
}

// The steps are chained by rc: after a failure the later ones are skipped, and one test further
// down reports it. When signing fails, out still holds the unsigned text, so a caller may use it
// only on kOk.
int OAuthClientEngine::BuildJwtAssertion(ByteString& out) {
  const bool clientAssertion = JWTServiceProvider == 1;
  const char* iss = JWTIssuer.CStr();
  const char* sub = JWTSubject.CStr();
  // In a client assertion the client speaks for itself, so an unset issuer or subject falls back
  // to ClientId. In the other mode an empty one is left out of the claims.
  if (clientAssertion && *iss == 0) iss = ClientId.CStr();
  if (clientAssertion && *sub == 0) sub = ClientId.CStr();
  out.Clear();
  const bool rs256 = CompareNoCase(JwtSignatureAlgorithm.CStr(), "RS256") == 0;
  ByteString header;
  int rc = header.AppendChar('{') == kOk ? kOk : kOutOfMemory;
  if (rc == kOk) rc = JsonAppendStringMember("typ", "JWT", header);
  if (rc == kOk && rs256) rc = JsonAppendStringMember("alg", "RS256", header);
  if (rc == kOk && clientAssertion) {
    CertificateHandle handle;
    rc = LoadJwtCertificate(handle);
    if (rc != kOk) return rc;
    ByteString thumbprint;
    ByteString x5t;
    // x5t is the Base64url form of the thumbprint's 20 bytes, not of its 40 hexadecimal digits,
    // hence the decoding first. It tells the server which certificate belongs to the signature.
    if (thumbprint.AppendHexDecoded(handle.GetThumbprintSHA1()) != kOk ||
        AppendBase64Url(x5t, thumbprint.Data(), thumbprint.Length()) != kOk) {
      return kOutOfMemory;
    }
    rc = JsonAppendStringMember("x5t", x5t.CStr(), header);
  }
  if (rc == kOk) rc = JsonEndObject(header);
  if (rc == kOk) rc = AppendBase64Url(out, header.Data(), header.Length());
  if (rc == kOk) rc = out.AppendChar('.') == kOk ? kOk : kOutOfMemory;
  const int64_t now = NowSeconds();
  ByteString claims;
  if (rc == kOk) rc = claims.AppendChar('{') == kOk ? kOk : kOutOfMemory;
  if (rc == kOk) rc = JsonAppendStringMember("iss", iss, claims);
  if (rc == kOk) rc = JsonAppendStringMember("scope", AuthorizationScope.CStr(), claims);
  if (rc == kOk) rc = JsonAppendStringMember("aud", JWTAudience.CStr(), claims);
  if (rc == kOk) rc = JsonAppendIntMember("iat", now, claims);
  // With now at 1700000000 and a validity of 3600 this writes 1700003600. Both times use one
  // reading of the clock, so they differ by exactly the validity.
  if (rc == kOk) rc = JsonAppendIntMember("exp", now + JWTValidityTime, claims);
  if (rc == kOk) rc = JsonAppendStringMember("sub", sub, claims);
  if (rc == kOk) rc = JsonEndObject(claims);
  if (rc == kOk) rc = AppendBase64Url(out, claims.Data(), claims.Length());
  if (rc != kOk) return SetError(rc, "Out of memory.");
  if (!rs256) return SetError(oauth_codes::kBadAlgorithm, "Invalid JWT signature algorithm.");
  ByteString signature;
  // The signature covers the encoded header, the dot and the encoded claims as they stand in out;
  // a change to that text after this call would make it invalid.
  rc = SignJwt(out.CStr(), signature);
  if (rc != kOk) return rc;
  if (out.AppendChar('.') != kOk || AppendBase64Url(out, signature.Data(), signature.Length()) != kOk) {
    return SetError(kOutOfMemory, "Out of memory.");
  }
  return kOk;
}

// The value is first tried as a file path, and what cannot be read as a file is taken as the JSON
// text itself. Members that the key lacks leave their fields at the former values, and a failure
// halfway keeps what was already stored.
int OAuthClientEngine::SetJwtJsonKey(const char* value) {
  const char* v = value != nullptr ? value : "";
  if (Store(JWTJSONKey, v) != kOk) return kOutOfMemory;
  ByteString text;
  if (*v == 0 || FileHandle::ReadWholeFile(v, text) != kOk) {
    if (text.Assign(v) != kOk) return kOutOfMemory;
  }
  JsonParser parser;
  parser.BuildDOM = 1;
  parser.StringProcessingOptions = 3;
  int rc = parser.ParseChunk(text.Data(), text.Length());
  if (rc == kOk) rc = parser.FinishParse();
  if (rc != kOk) return SetError(rc, parser.lastErrorText.CStr());
  struct Member {
    const char* path;
    ByteString* first;
    ByteString* second;
  };
  // The token URI serves twice: token requests go to it, and the assertion names it as its
  // audience.
  const Member members[] = {{"/json/private_key", &JWTCertStore, nullptr},
                            {"/json/client_email", &JWTIssuer, nullptr},
                            {"/json/client_id", &ClientId, nullptr},
                            {"/json/token_uri", &ServerTokenURL, &JWTAudience},
                            {"/json/auth_uri", &ServerAuthURL, nullptr}};
  for (const Member& m : members) {
    if (!parser.PathExists(m.path)) continue;
    rc = parser.SetXPath(m.path);
    if (rc != kOk) return SetError(rc, parser.lastErrorText.CStr());
    const char* found = parser.GetCurrentValueText();
    if (Store(*m.first, found) != kOk || (m.second != nullptr && Store(*m.second, found) != kOk)) return kOutOfMemory;
    // A new private key replaces the whole certificate source, so the password, subject and type
    // of the former store must not remain in force.
    if (m.first == &JWTCertStore) {
      JWTCertStorePassword.Clear();
      JWTCertSubject.Assign("*");
      JWTCertStoreType = 7;
    }
  }
  return kOk;
}

int OAuthClientEngine::DecodeAccessTokenPayload() {
  PackedStringList pieces;
  if (pieces.Split(AccessToken.CStr(), ".", 0) != kOk) return kOutOfMemory;
  // An access token need not be a JWT. Without exactly three pieces, or with a middle piece
  // outside the Base64url alphabet, the call ends with kOk and JWTPayload stays as it was.
  if (pieces.Count() != 3) return kOk;
  ByteString piece;
  if (piece.Assign(pieces.GetItem(1)) != kOk || piece.TrimWhitespace() != kOk) return kOutOfMemory;
  if (!IsBase64UrlText(piece.CStr())) return kOk;
  if (JWTPayload.CopyFrom(piece) != kOk) return kOutOfMemory;
  // JWT pieces come without padding, which is restored here: 22 characters leave a rest of 2 and
  // get "==", 23 leave 3 and get "=". A length divisible by 4 is left alone.
  const int rest = JWTPayload.Length() % 4;
  if (rest == 2 && JWTPayload.AppendBytes("==", 2) != kOk) return kOutOfMemory;
  if (rest == 3 && JWTPayload.AppendChar('=') != kOk) return kOutOfMemory;
  if (JWTPayload.DecodeBase64(1, 0, 0) != kOk) return kOutOfMemory;
  // The parser is a member and may hold the document of an earlier token, so it is reset before
  // the new text goes in.
  JwtPayloadParser.ResetParser();
  JwtPayloadParser.BuildDOM = 1;
  int rc = JwtPayloadParser.ParseChunk(JWTPayload.Data(), JWTPayload.Length());
  if (rc == kOk) rc = JwtPayloadParser.FinishParse();
  if (rc != kOk) return SetError(rc, JwtPayloadParser.lastErrorText.CStr());
  return kOk;
}

}  // namespace velquor
