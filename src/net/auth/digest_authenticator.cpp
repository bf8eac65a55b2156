// DigestAuthenticator: challenge reading, header writing and the response.
#include "net/auth/digest_authenticator.h"

#include <strings.h>

#include <cstring>

#include "crypto/random_source.h"
#include "net/auth/quoted_value.h"

namespace velquor {

namespace {
constexpr const char* kUnknownQop = "Digest authentication error: unknown qop value.";
constexpr const char* kUnknownAlgorithm = "Digest authentication error: unsupported algorithm.";
constexpr const char* kLineBreak = "Digest authentication error: a value holds a line break.";

bool NameIs(const char* name, int length, const char* wanted) {
  return static_cast<int>(std::strlen(wanted)) == length && strncasecmp(name, wanted, static_cast<size_t>(length)) == 0;
}
}  // namespace

int DigestHashPair(const void* a, int aLength, const void* b, int bLength, ByteString& out) {
  ByteString text;
  if (text.AppendBytes(a, aLength) != kOk || text.AppendChar(':') != kOk || text.AppendBytes(b, bLength) != kOk)
    return kOutOfMemory;
  return AppendMd5Hex(out, text.Data(), text.Length());
}

void DigestAuthenticator::ClearChallenge() {
  Realm.Clear();
  Qop.Clear();
  Nonce.Clear();
  Cnonce.Clear();
  Opaque.Clear();
  Algorithm.Assign("md5");
  NonceCount = 0;
}

void DigestAuthenticator::Clear() {
  ClearChallenge();
  User.Clear();
  Password.Clear();
  Uri.Clear();
  Method.Clear();
  EntityBody.Clear();
  ErrorText.Clear();
}

int DigestAuthenticator::ParseChallenge(const char* text) {
  ClearChallenge();
  const char* p = text != nullptr ? text : "";
  const int n = static_cast<int>(std::strlen(p));
  ByteString value;
  const char* name;
  int nameLength = 0;
  int at = 0;
  for (int found; (found = NextAuthParam(p, n, at, name, nameLength, value)) != 0;) {
    if (found == kOutOfMemory) return kOutOfMemory;
    int rc = kOk;
    if (NameIs(name, nameLength, "REALM")) rc = Realm.CopyFrom(value);
    else if (NameIs(name, nameLength, "QOP")) rc = Qop.Assign(value.Data(), value.Length());
    else if (NameIs(name, nameLength, "ALGORITHM")) rc = Algorithm.Assign(value.Data(), value.Length());
    else if (NameIs(name, nameLength, "NONCE")) rc = Nonce.CopyFrom(value);
    else if (NameIs(name, nameLength, "OPAQUE")) rc = Opaque.CopyFrom(value);
    if (rc != kOk) return kOutOfMemory;
  }
  // The qop list: the first of its tokens that is auth or auth-int; a list
  // without either stays as received, and BuildAuthorization refuses it.
  const char* chosen = nullptr;
  for (int start = 0; start < Qop.Length() && chosen == nullptr;) {
    int end = start;
    while (end < Qop.Length() && Qop[end] != ',') ++end;
    int first = start, last = end;
    while (first < last && (Qop[first] == ' ' || Qop[first] == '\t')) ++first;
    while (last > first && (Qop[last - 1] == ' ' || Qop[last - 1] == '\t')) --last;
    if (NameIs(Qop.Data() + first, last - first, "auth")) chosen = "auth";
    else if (NameIs(Qop.Data() + first, last - first, "auth-int")) chosen = "auth-int";
    start = end + 1;
  }
  if (chosen != nullptr && Qop.Assign(chosen) != kOk) return kOutOfMemory;
  NonceCount = 0;
  if (Qop.IsEmpty()) return kOk;
  uint8_t random[4];
  RandomSource().Fill(random, 0, 4);
  Cnonce.Clear();
  return Cnonce.AppendHex(random, 4) != kOk ? kOutOfMemory : kOk;
}

int DigestAuthenticator::SetCredentials(const char* user, int userLength, const char* password, int passwordLength) {
  if (User.Assign(user, user == nullptr || userLength < 0 ? 0 : userLength) != kOk ||
      Password.Assign(password, password == nullptr || passwordLength < 0 ? 0 : passwordLength) != kOk)
    return kOutOfMemory;
  return kOk;
}

int DigestAuthenticator::SetRequest(const char* method, const char* uri, const void* body, int bodyLength) {
  if (Method.Assign(method) != kOk || Uri.Assign(uri) != kOk) return kOutOfMemory;
  if (body == nullptr || bodyLength < 1) {
    EntityBody.Clear();
    return kOk;
  }
  return EntityBody.Assign(body, bodyLength) != kOk ? kOutOfMemory : kOk;
}

int DigestAuthenticator::Refuse(const char* text) {
  ErrorText.Assign(text);
  return kDigestRefused;
}

template <int N>
int DigestAuthenticator::AppendParameter(ByteString& out, const char* name, const InlineString<N>& value) {
  if (out.AppendText(name) != kOk) return kOutOfMemory;
  const int rc = AppendQuotedValue(out, value);
  return rc == kQuotedValueRefused ? Refuse(kLineBreak) : rc;
}

int DigestAuthenticator::BuildAuthorization(ByteString& out, bool includeAlgorithm) {
  if (Nonce.IsEmpty() || User.IsEmpty()) return kOk;
  const uint32_t counted = NonceCount;
  int rc = kOk;
  if (!Qop.IsEmpty()) {
    if (std::strcmp(Qop.CStr(), "auth-int") != 0 && std::strcmp(Qop.CStr(), "auth") != 0) rc = Refuse(kUnknownQop);
    ++NonceCount;
  }
  // The response first, so that an algorithm without a hash refuses before
  // anything is written.
  ByteString response, value;
  if (rc == kOk) rc = ComputeResponse(response);
  if (rc == kOk && value.Assign("Digest ") != kOk) rc = kOutOfMemory;
  if (rc == kOk) rc = AppendParameter(value, "username=", User);
  if (rc == kOk) rc = AppendParameter(value, ", realm=", Realm);
  if (rc == kOk) rc = AppendParameter(value, ", nonce=", Nonce);
  if (rc == kOk) rc = AppendParameter(value, ", uri=", Uri);
  if (rc == kOk && includeAlgorithm) rc = AppendParameter(value, ", algorithm=", Algorithm);
  if (rc == kOk && !Qop.IsEmpty()) {
    rc = AppendParameter(value, ", qop=", Qop);
    if (rc == kOk && value.AppendFormat(", nc=%08x", NonceCount) != kOk) rc = kOutOfMemory;
    if (rc == kOk) rc = AppendParameter(value, ", cnonce=", Cnonce);
  }
  if (rc == kOk) rc = AppendParameter(value, ", response=", response);
  if (rc == kOk && !Opaque.IsEmpty()) rc = AppendParameter(value, ", opaque=", Opaque);
  if (rc == kOk && out.CopyFrom(value) != kOk) rc = kOutOfMemory;
  if (rc != kOk) {
    // Nothing half written is left, and the count is as it was.
    NonceCount = counted;
    out.Clear();
  }
  return rc;
}

int DigestAuthenticator::ComputeResponse(ByteString& out) {
  const bool sess = Algorithm.EqualsIgnoreCase("MD5-sess");
  if (!sess && !Algorithm.EqualsIgnoreCase("MD5")) return Refuse(kUnknownAlgorithm);
  WipingStringBuffer a1;
  if (a1.AppendString(User) != kOk || a1.AppendChar(':') != kOk || a1.AppendString(Realm) != kOk ||
      a1.AppendChar(':') != kOk || a1.AppendString(Password) != kOk)
    return kOutOfMemory;
  int rc = kOk;
  if (sess) {
    WipingStringBuffer session;
    rc = AppendMd5Hex(session, a1.Data(), a1.Length());
    if (rc != kOk) return rc;
    if (session.AppendChar(':') != kOk || session.AppendString(Nonce) != kOk || session.AppendChar(':') != kOk ||
        session.AppendString(Cnonce) != kOk || a1.CopyFrom(session) != kOk)
      return kOutOfMemory;
  }
  ByteString a2;
  if (a2.AppendString(Method) != kOk || a2.AppendChar(':') != kOk || a2.AppendString(Uri) != kOk) return kOutOfMemory;
  if (std::strcmp(Qop.CStr(), "auth-int") == 0) {
    if (a2.AppendChar(':') != kOk) return kOutOfMemory;
    rc = AppendMd5Hex(a2, EntityBody.Data(), EntityBody.Length());
    if (rc != kOk) return rc;
  }
  ByteString middle;
  if (middle.AppendString(Nonce) != kOk || middle.AppendChar(':') != kOk) return kOutOfMemory;
  if (!Qop.IsEmpty() && (middle.AppendFormat("%08x:", NonceCount) != kOk || middle.AppendString(Cnonce) != kOk ||
                         middle.AppendChar(':') != kOk || middle.AppendString(Qop) != kOk || middle.AppendChar(':') != kOk))
    return kOutOfMemory;
  rc = AppendMd5Hex(middle, a2.Data(), a2.Length());
  if (rc != kOk) return rc;
  WipingStringBuffer ha1;
  rc = AppendMd5Hex(ha1, a1.Data(), a1.Length());
  if (rc != kOk) return rc;
  out.Clear();
  return DigestHashPair(ha1.Data(), ha1.Length(), middle.Data(), middle.Length(), out);
}

}  // namespace velquor
