/*
 * Signs requests for AWS services with Signature Version 4 (SignV4, as a header value or as a
 * presigned link) or with Signature Version 2 (SignV2). Both need credentials stored first, take
 * the time from MakeDates, add their own pairs to the caller's lists, build a canonical text and
 * run it through an HMAC. SignV4 goes from SplitUrl through MakeCanonicalRequest to
 * SignCanonicalRequest, which pass the text along in the members CanonicalRequest and
 * StringToSign. Because those members and Scratch are overwritten by each SignV4 call, one object
 * can serve only one such signing at a time.
 */
#include "web/s3/aws_credentials_signer.h"

#include <cstring>
#include <ctime>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// kSha256Id goes to ComputeHash and the two HMAC ids go to ComputeHmac, so they are not
// interchangeable.
constexpr int kSha256Id = 25;
constexpr int kHmacSha1Id = 45;
constexpr int kHmacSha256Id = 47;

// RFC 3986 unreserved bytes: A-Z a-z 0-9 - . _ ~ (bit 0 set = literal).
struct UnreservedTable {
  // Indexed by byte minus 0x20, so the 96 entries cover 0x20 to 0x7F: '~' (0x7E) is entry 94 and
  // holds 1, '/' (0x2F) is entry 15 and holds 0.
  unsigned char bits[96] = {};
  constexpr UnreservedTable() {
    for (int c = 0x20; c < 0x80; ++c) {
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '~';
      bits[c - 0x20] = keep ? 1 : 0;
    }
  }
};
constexpr UnreservedTable kUnreserved;

// Callers gather results with rc |= ..., which mixes the bits of different codes. Only zero or
// nonzero still means something then, so any failure becomes kOutOfMemory here.
int Oom(int rc) { return rc == 0 ? 0 : kOutOfMemory; }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders by unsigned byte, so bytes from 0x80 up sort after ASCII. When one text is a prefix of
// the other the shorter comes first: "a" before "ab". Case folding is ASCII only and does not
// depend on the locale.
int CompareText(const ByteString& a, const ByteString& b, int ignoreCase) {
  const int n = a.Length() < b.Length() ? a.Length() : b.Length();
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a.Data());
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b.Data());
  for (int i = 0; i < n; ++i) {
    const unsigned char p = ignoreCase ? static_cast<unsigned char>(FoldAscii(static_cast<char>(x[i]))) : x[i];
    const unsigned char q = ignoreCase ? static_cast<unsigned char>(FoldAscii(static_cast<char>(y[i]))) : y[i];
    if (p != q) return p < q ? -1 : 1;
  }
  return a.Length() == b.Length() ? 0 : (a.Length() < b.Length() ? -1 : 1);
}

// The value of a canonical header: no blanks at either end and, with
// collapse, every inner run of blanks one space.
int AppendHeaderValue(const ByteString& value, ByteString& out, bool collapse) {
  const char* p = value.Data();
  const char* end = p + value.Length();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (p < end && blank(*p)) ++p;
  while (end > p && blank(end[-1])) --end;
  // Without collapse the inner blanks stay as they are; AppendAmzHeaders uses this form for
  // version 2, AppendCanonicalHeaders the collapsed one for version 4.
  if (!collapse) return Oom(out.AppendBytes(p, static_cast<int>(end - p)));
  int rc = 0;
  while (p < end) {
    const char* run = p;
    while (p < end && !blank(*p)) ++p;
    rc |= out.AppendBytes(run, static_cast<int>(p - run));
    // The trailing blanks are already cut off, so a blank found here is followed by another word
    // and no space can end up last: " a \t b " becomes "a b".
    if (p < end) rc |= out.AppendChar(' ');
    while (p < end && blank(*p)) ++p;
  }
  return Oom(rc);
}

}  // namespace

int AwsCredentialsSigner::Fail(int code, const char* text) {
  if (Owner != nullptr) Owner->SetError(code, text);
  return code;
}

// Returns 1 on success and 0 on failure, the reverse of the result codes used by the other
// methods. A null owner changes nothing, not even the stored fields.
int AwsCredentialsSigner::Reset(ErrorHolder* owner) {
  if (owner == nullptr) return 0;
  Owner = owner;
  const bool cleared = ClearSigningState() == 0;
  return cleared && ClearProfile() == 0 ? 1 : 0;
}

// Expires goes back to 0, which SignV4 refuses for a link, so it has to be set again after a
// reset. ClockOverride and the Profile fields are not touched here.
int AwsCredentialsSigner::ClearSigningState() {
  AccessKey.Clear();
  CanonicalRequest.Clear();
  SecretKey.Clear();
  Service.Clear();
  StringToSign.Clear();
  Scratch.Clear();
  SessionToken.Clear();
  Expires = 0;
  EncodeAsteriskInPath = 1;
  KeepEncodedSlashInPath = 0;
  return 0;
}

int AwsCredentialsSigner::ClearProfile() {
  ProfileAccessKey.Clear();
  ProfileRegion.Clear();
  ProfileSecretKey.Clear();
  ProfileSessionToken.Clear();
  ProfileRoleArn.Clear();
  ProfileSourceProfile.Clear();
  return 0;
}

// Null is stored as an empty text. Bytes up to 0x20 are trimmed at both ends; the cast to unsigned
// char keeps bytes from 0x80 up from counting as negative, and so as blanks, where char is signed.
int AwsCredentialsSigner::StoreTrimmed(ByteString& field, const char* text) {
  if (text == nullptr) text = "";
  const char* end = text + std::strlen(text);
  while (text < end && static_cast<unsigned char>(*text) <= 0x20) ++text;
  while (end > text && static_cast<unsigned char>(end[-1]) <= 0x20) --end;
  return Oom(field.Assign(text, static_cast<int>(end - text)));
}

// Stops at the first failure, leaving the fields stored before it with their new values. Empty
// values are accepted here and refused only when signing starts.
int AwsCredentialsSigner::SetCredentials(const char* accessKey, const char* secretKey, const char* service) {
  int rc = StoreTrimmed(AccessKey, accessKey);
  if (rc == 0) rc = StoreTrimmed(SecretKey, secretKey);
  if (rc == 0) rc = StoreTrimmed(Service, service);
  return rc;
}

// ---- Steps ---------------------------------------------------------------------------

int AwsCredentialsSigner::SplitUrl(const char* url, ByteString& host, ByteString& path) const {
  path.Clear();
  if (url == nullptr) url = "";
  const char* end = std::strchr(url, '?');
  if (end == nullptr) end = url + std::strlen(url);
  const char* start = url;
  // A "://" counts as the end of a scheme only before the '?', so a URL passed as a query value is
  // not mistaken for one.
  if (const char* scheme = std::strstr(url, "://"); scheme != nullptr && scheme < end) start = scheme + 3;
  if (start == end && start != url) return Oom(host.Assign(""));
  const char* slash = static_cast<const char*>(std::memchr(start, '/', static_cast<size_t>(end - start)));
  if (slash == nullptr || slash == start) return Oom(host.Assign(start, static_cast<int>(end - start)));
  int rc = host.Assign(start, static_cast<int>(slash - start));
  if (slash + 1 < end) {
    rc |= path.Assign(slash + 1, static_cast<int>(end - slash - 1));
    if (KeepEncodedSlashInPath == 0) rc |= path.ReplaceAll("%2F", "/");
    if (EncodeAsteriskInPath == 1) rc |= path.ReplaceAll("*", "%2A");
  }
  return Oom(rc);
}

int AwsCredentialsSigner::MakeDates(ByteString& httpDate, ByteString& isoDate) const {
  // Both texts come from this single reading, so they cannot disagree across a second or a
  // midnight. A nonzero ClockOverride, in seconds since 1970, replaces the clock.
  const time_t now = ClockOverride != 0 ? static_cast<time_t>(ClockOverride) : std::time(nullptr);
  struct tm t {};
  if (gmtime_r(&now, &t) == nullptr) return kOutOfMemory;
  // English names whatever the process locale says.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int rc = httpDate.Format("%s, %02d %s %d %02d:%02d:%02d GMT", kDays[t.tm_wday % 7], t.tm_mday, kMonths[t.tm_mon % 12],
                           t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  // A ClockOverride of 86400 gives "19700102T000000Z" here and "Fri, 02 Jan 1970 00:00:00 GMT"
  // above. The signing code takes the first 8 characters as the day, so the date part must keep
  // its zero padding and have no separators.
  rc |= isoDate.Format("%d%02d%02dT%02d%02d%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                       t.tm_sec);
  return Oom(rc);
}

// The pair is added before its texts are assigned, so after a failed assign it remains in the
// list.
int AwsCredentialsSigner::AppendPair(PairList& list, const char* name, const char* value) {
  StringPair* pair = list.AppendNew();
  if (pair == nullptr) return kOutOfMemory;
  return Oom(pair->name.Assign(name) | pair->value.Assign(value));
}

// With byValue false, pairs of equal name keep their list order, which the stable sort guarantees.
// AppendCanonicalHeaders depends on that when it joins the values of a repeated header.
int AwsCredentialsSigner::SortPairs(PairList& list, int ignoreCase, bool byValue) {
  return list.StableSort([ignoreCase, byValue](const StringPair& a, const StringPair& b) {
    const int byName = CompareText(a.name, b.name, ignoreCase);
    if (byName != 0 || !byValue) return byName < 0;
    return CompareText(a.value, b.value, ignoreCase) < 0;
  });
}

int AwsCredentialsSigner::AppendCanonicalQuery(PairList& list, ByteString& out) {
  // Encoded first: the order is that of the encoded names and values, the
  // order a server rebuilds from the query string it receives.
  PairList encoded;
  // Works on encoded copies, so the caller's pairs keep their plain text.
  for (int i = 0; i < list.Count(); ++i) {
    const StringPair* pair = list.Peek(i);
    if (pair == nullptr) continue;
    StringPair* copy = encoded.AppendNew();
    if (copy == nullptr) return kOutOfMemory;
    if (copy->name.AppendPercentEncoded(pair->name.CStr(), kUnreserved.bits) != kOk ||
        copy->value.AppendPercentEncoded(pair->value.CStr(), kUnreserved.bits) != kOk) {
      return kOutOfMemory;
    }
  }
  // Encoding can change the order: "a[" sorts after "aB" as plain text, but its encoded form
  // "a%5B" sorts before it, because '%' is 0x25 and 'B' is 0x42.
  if (SortPairs(encoded, 0) != 0) return kOutOfMemory;
  int rc = 0;
  for (int i = 0; i < encoded.Count(); ++i) {
    const StringPair* pair = encoded.Peek(i);
    if (i > 0) rc |= out.AppendChar('&');
    rc |= out.AppendString(pair->name);
    // The '=' is written for an empty value too, so a bare "acl" becomes "acl=".
    // AppendSubResources, for version 2, leaves it out.
    rc |= out.AppendChar('=');
    rc |= out.AppendString(pair->value);
  }
  return Oom(rc);
}

int AwsCredentialsSigner::AppendCanonicalHeaders(PairList& list, ByteString& signedHeaders, ByteString& out) {
  // Sorting without regard to case puts "X-B" and "x-b" next to each other, which the comparison
  // with previous below needs. The list "X-B: 1", "a: 2", "x-b: 3" gives the block
  // "a:2\nx-b:1,3\n" and the signed names "a;x-b".
  if (SortPairs(list, 1, false) != 0) return kOutOfMemory;
  int rc = 0;
  ByteString lower;
  ByteString previous;
  for (int i = 0; i < list.Count(); ++i) {
    const StringPair* pair = list.Peek(i);
    if (pair == nullptr) continue;
    rc |= lower.CopyFrom(pair->name);
    rc |= lower.ToLowerAscii();
    if (i > 0 && lower.Equals(previous)) {
      // A repeated name: one line, the values joined with commas.
      rc |= out.AppendChar(',');
    } else {
      if (i > 0) {
        rc |= out.AppendChar('\n');
        rc |= signedHeaders.AppendChar(';');
      }
      rc |= out.AppendString(lower);
      rc |= out.AppendChar(':');
      rc |= signedHeaders.AppendString(lower);
    }
    rc |= AppendHeaderValue(pair->value, out, true);
    rc |= previous.CopyFrom(lower);
  }
  // Each header line, the last included, ends in a newline; MakeCanonicalRequest adds one more to
  // form the blank line after the block.
  if (list.Count() > 0) rc |= out.AppendChar('\n');
  return Oom(rc);
}

// A provider error is returned unchanged instead of becoming kOutOfMemory, and SignV4 passes it on
// to its caller.
int AwsCredentialsSigner::Sha256Hex(const char* data, int length, ByteString& out) {
  ByteString digest;
  const int rc = CryptoProvider::ComputeHash(kSha256Id, reinterpret_cast<const uint8_t*>(data), length, digest);
  if (rc != 0) return rc;
  return HexEncode(digest, out);
}

// The key is passed by length, so a binary digest containing zero bytes works as a key. data is
// measured with strlen and must be zero-terminated text.
int AwsCredentialsSigner::HmacSha256(const ByteString& key, const char* data, ByteString& out) {
  return CryptoProvider::ComputeHmac(kHmacSha256Id, reinterpret_cast<const uint8_t*>(key.Data()), key.Length(),
                                     reinterpret_cast<const uint8_t*>(data), static_cast<int>(std::strlen(data)), out);
}

// Needs CanonicalRequest to be filled by MakeCanonicalRequest first. isoTime must have at least 8
// characters, as its first 8 become the day.
int AwsCredentialsSigner::SignCanonicalRequest(const char* isoTime, const char* region, ByteString& out) {
  ByteString day;
  int rc = day.Assign(isoTime, 8);
  rc |= StringToSign.Assign("AWS4-HMAC-SHA256\n");
  rc |= StringToSign.AppendText(isoTime);
  // This scope must match the tail of the credential that SignV4 builds: same day, region and
  // service, in the same order.
  rc |= StringToSign.AppendFormat("\n%s/%s/%s/aws4_request\n", day.CStr(), region, Service.CStr());
  if (rc != 0) return kOutOfMemory;
  // The hex digest has to land behind the three lines already in StringToSign, as its fourth and
  // last line.
  if (const int h = Sha256Hex(CanonicalRequest.Data(), CanonicalRequest.Length(), StringToSign); h != 0) return h;
  // The signing key: "AWS4" + secret, then the day, region, service and
  // "aws4_request" in turn.
  WipingStringBuffer key;
  if (key.Assign("AWS4") != kOk || key.AppendString(SecretKey) != kOk) return kOutOfMemory;
  const char* steps[] = {day.CStr(), region, Service.CStr(), "aws4_request"};
  for (const char* step : steps) {
    WipingStringBuffer next;
    // Each result is the key of the next round, so the order of steps is part of the signature.
    // After four rounds key holds the signing key, bound to one day, region and service.
    if (const int h = HmacSha256(key, step, next); h != 0) return h;
    if (key.CopyFrom(next) != kOk) return kOutOfMemory;
  }
  ByteString mac;
  if (const int h = HmacSha256(key, StringToSign.CStr(), mac); h != 0) return h;
  // SignV4 keeps the Expires text in Scratch while it builds a link; that text is gone from here
  // on.
  Scratch.Clear();
  if (HexEncode(mac, Scratch) != 0) return kOutOfMemory;
  return Oom(out.CopyFrom(Scratch));
}

// Null headers mean a presigned link, where host is the only signed header. The finished text has
// the form "GET\n/a/b\nx=1\nhost:h\n\nhost\nHASH"; every newline counts, since the server hashes
// the same layout.
int AwsCredentialsSigner::MakeCanonicalRequest(const char* verb, const char* path, PairList& query, PairList* headers,
                                               const char* host, const char* payloadHash, ByteString& signedHeaders) {
  ByteString block;
  signedHeaders.Clear();
  int rc = 0;
  if (headers != nullptr) {
    rc = AppendCanonicalHeaders(*headers, signedHeaders, block);
  } else {
    rc = block.Format("host:%s\n", host) | signedHeaders.Assign("host");
  }
  // This reorders the caller's own list by its plain names; the order in the canonical text is set
  // by AppendCanonicalQuery.
  if (rc != 0 || SortPairs(query, 0) != 0) return kOutOfMemory;
  CanonicalRequest.Clear();
  rc = CanonicalRequest.AppendText(verb);
  rc |= CanonicalRequest.AppendText("\n/");
  rc |= CanonicalRequest.AppendText(path);
  rc |= CanonicalRequest.AppendChar('\n');
  if (rc == 0) rc = AppendCanonicalQuery(query, CanonicalRequest);
  rc |= CanonicalRequest.AppendChar('\n');
  rc |= CanonicalRequest.AppendString(block);
  rc |= CanonicalRequest.AppendChar('\n');
  rc |= CanonicalRequest.AppendString(signedHeaders);
  rc |= CanonicalRequest.AppendChar('\n');
  rc |= CanonicalRequest.AppendText(payloadHash);
  return Oom(rc);
}

// ---- Signature Version 4 ----------------------------------------------------------------

int AwsCredentialsSigner::SignV4(int presign, const char* verb, const char* region, const char* url, PairList& query,
                                 PairList& headers, const char* payloadHash, ByteString& out) {
  if (AccessKey.Length() == 0) return Fail(kSignerMissingKey, "AccessKey must be specified.");
  if (SecretKey.Length() == 0) return Fail(kSignerMissingKey, "SecretKey must be specified.");
  if (Service.Length() == 0) return Fail(kSignerMissingService, "Service name must be populated.");
  // Checked only for a link; header signing does not use Expires.
  if (presign != 0 && (Expires < 1 || Expires > 604800)) {
    return Fail(kSignerInvalidValue, "Expires must be a value between 1 and 604800 (inclusive).");
  }
  // A null region would otherwise reach the "%s" formats and the strlen in HmacSha256.
  if (region == nullptr) region = "";
  if (payloadHash == nullptr) payloadHash = "";
  ByteString host, path, httpDate, iso;
  if (SplitUrl(url, host, path) != 0 || MakeDates(httpDate, iso) != 0) return kOutOfMemory;
  ByteString credential;
  int rc = credential.AppendString(AccessKey);
  rc |= credential.AppendChar('/');
  // The day is cut from the same iso text that is signed later, so the two cannot differ. Key
  // "AK", region "eu" and service "s3" could give "AK/19700102/eu/s3/aws4_request".
  rc |= credential.AppendBytes(iso.Data(), 8);
  rc |= credential.AppendFormat("/%s/%s/aws4_request", region, Service.CStr());
  if (rc != 0) return kOutOfMemory;

  ByteString signedHeaders;
  if (presign != 0) {
    Scratch.Clear();
    rc = Scratch.AppendInt(Expires);
    // These pairs go into the query before the canonical request is built, because the signature
    // must cover them.
    rc |= AppendPair(query, "X-Amz-Algorithm", "AWS4-HMAC-SHA256");
    rc |= AppendPair(query, "X-Amz-Credential", credential.CStr());
    rc |= AppendPair(query, "X-Amz-Date", iso.CStr());
    rc |= AppendPair(query, "X-Amz-Expires", Scratch.CStr());
    // Temporary credentials are only accepted with their token, and a link
    // cannot carry headers.
    if (SessionToken.Length() > 0) rc |= AppendPair(query, "X-Amz-Security-Token", SessionToken.CStr());
    rc |= AppendPair(query, "X-Amz-SignedHeaders", "host");
  } else {
    // The three headers join the caller's list and are signed with whatever it already holds. Date
    // and x-amz-date are left there on return, for the request to carry.
    rc = AppendPair(headers, "Date", httpDate.CStr());
    rc |= AppendPair(headers, "x-amz-date", iso.CStr());
    rc |= AppendPair(headers, "host", host.CStr());
  }
  if (rc != 0) return kOutOfMemory;
  rc = MakeCanonicalRequest(verb, path.CStr(), query, presign != 0 ? nullptr : &headers, host.CStr(), payloadHash,
                            signedHeaders);
  if (rc != 0) return rc;
  if (presign == 0) {
    // host was needed only for the signed text and is taken out again. RemoveAt shifts the later
    // items down, so the loop stops right after it.
    for (int i = 0; i < headers.Count(); ++i) {
      if (headers.Peek(i)->name.EqualsIgnoreCase("host")) {
        headers.RemoveAt(i);
        break;
      }
    }
  }

  ByteString signature;
  if (const int s = SignCanonicalRequest(iso.CStr(), region, signature); s != 0) return s;
  if (presign != 0) {
    // Added last, since a signature cannot cover itself. The query list now holds all the
    // parameters of the link, and changing any of them would invalidate it; out receives the bare
    // hex signature, not a header value.
    if (AppendPair(query, "X-Amz-Signature", signature.CStr()) != 0) return kOutOfMemory;
    return Oom(out.CopyFrom(signature));
  }
  rc = out.Assign("AWS4-HMAC-SHA256 Credential=");
  rc |= out.AppendString(credential);
  rc |= out.AppendText(",SignedHeaders=");
  rc |= out.AppendString(signedHeaders);
  rc |= out.AppendText(",Signature=");
  rc |= out.AppendString(signature);
  return Oom(rc);
}

// ---- Signature Version 2 ----------------------------------------------------------------

int AwsCredentialsSigner::IsSubResource(const char* name) {
  static const char* const kNames[] = {"acl",      "lifecycle", "location", "logging",  "notification", "partNumber",
                                       "policy",   "requestPayment", "uploadId", "uploads", "versioning", "versions",
                                       "website",  "delete",    "torrent",  "versionId", "accelerate"};
  if (name == nullptr) return 0;
  for (const char* known : kNames) {
    if (std::strcmp(known, name) == 0) return 1;
  }
  return 0;
}

// Relies on SignV2 having sorted headers without regard to case, so that repeated names are
// adjacent. contentMd5 stays as passed in when there is no such header.
int AwsCredentialsSigner::AppendAmzHeaders(PairList& headers, ByteString& amzHeaders, ByteString& contentMd5) const {
  int rc = 0;
  ByteString lower, previous;
  for (int i = 0; i < headers.Count(); ++i) {
    const StringPair* pair = headers.Peek(i);
    if (pair == nullptr) continue;
    rc |= lower.CopyFrom(pair->name);
    rc |= lower.ToLowerAscii();
    if (lower.StartsWith("x-amz-")) {
      // One line per name (the list is sorted): the values of a repeated
      // name joined with ",", each without blanks at its ends.
      if (previous.Length() > 0 && lower.Equals(previous)) {
        // The last byte is the newline written after the previous value. Dropping it turns
        // "x-amz-a:1\n" into "x-amz-a:1", which then grows to "x-amz-a:1,2\n".
        if (amzHeaders.Resize(amzHeaders.Length() - 1) != kOk) return kOutOfMemory;
        rc |= amzHeaders.AppendChar(',');
      } else {
        rc |= amzHeaders.AppendString(lower);
        rc |= amzHeaders.AppendChar(':');
      }
      rc |= AppendHeaderValue(pair->value, amzHeaders, false);
      rc |= amzHeaders.AppendChar('\n');
      rc |= previous.CopyFrom(lower);
    } else if (lower.Equals(ByteString("content-md5"))) {
      rc |= contentMd5.CopyFrom(pair->value);
    }
  }
  return Oom(rc);
}

int AwsCredentialsSigner::AppendCanonicalResource(const char* url, ByteString& out) {
  if (url == nullptr || *url == 0) return Oom(out.AppendChar('/'));
  const char* start = url;
  if (const char* scheme = std::strstr(url, "://"); scheme != nullptr) {
    start = scheme + 3;
    if (*start == 0) return Oom(out.AppendChar('/'));
  }
  const char* slash = std::strchr(start, '/');
  const char* hostEnd = slash != nullptr ? slash : start + std::strlen(start);
  int rc = 0;
  ByteString host;
  rc |= host.Assign(start, static_cast<int>(hostEnd - start));
  if (const int at = host.IndexOf(".s3"); at >= 0) {
    rc |= out.AppendChar('/');
    rc |= out.AppendBytes(host.Data(), at);
  }
  // A URL without a path still names the root, so a slash closes the resource.
  if (slash == nullptr) return Oom(rc | out.AppendChar('/'));
  const char* query = std::strchr(slash, '?');
  const int length = query != nullptr ? static_cast<int>(query - slash) : static_cast<int>(std::strlen(slash));
  rc |= out.AppendBytes(slash, length);
  return Oom(rc);
}

int AwsCredentialsSigner::AppendSubResources(PairList& query, ByteString& out) {
  int rc = 0;
  // A flag instead of i == 0, because the first pairs of the list may be skipped. A sorted query
  // of "acl", "prefix=x" and "versionId=3" gives "?acl&versionId=3".
  bool first = true;
  for (int i = 0; i < query.Count(); ++i) {
    const StringPair* pair = query.Peek(i);
    if (pair == nullptr || !IsSubResource(pair->name.CStr())) continue;
    rc |= out.AppendChar(first ? '?' : '&');
    first = false;
    rc |= out.AppendString(pair->name);
    if (pair->value.Length() > 0) {
      rc |= out.AppendChar('=');
      rc |= out.AppendString(pair->value);
    }
  }
  return Oom(rc);
}

// The key is the secret itself, with no derivation by day or region as in version 4. The Base64
// text is added to out, and provider errors are returned unchanged.
int AwsCredentialsSigner::HmacSha1Base64(const ByteString& key, const ByteString& data, ByteString& out) {
  ByteString mac;
  const int rc = CryptoProvider::ComputeHmac(kHmacSha1Id, key, data, mac);
  if (rc != 0) return rc;
  return Oom(out.AppendBase64(mac.Data(), mac.Length(), 0, 0, 0));
}

int AwsCredentialsSigner::SignV2(const char* verb, const char* url, const char* contentType, PairList& query,
                                 PairList& headers, ByteString& out) {
  if (AccessKey.Length() == 0) return Fail(kSignerMissingKey, "AccessKey must be specified.");
  if (SecretKey.Length() == 0) return Fail(kSignerMissingKey, "SecretKey must be specified.");
  ByteString httpDate, iso;
  // x-amz-date has to join the list before the sort and before AppendAmzHeaders, or the signature
  // would not cover it. It stays in headers for the request to carry.
  if (MakeDates(httpDate, iso) != 0 || AppendPair(headers, "x-amz-date", iso.CStr()) != 0) return kOutOfMemory;
  if (SortPairs(headers, 1) != 0 || SortPairs(query, 1) != 0) return kOutOfMemory;
  ByteString amz, md5, text;
  if (AppendAmzHeaders(headers, amz, md5) != 0) return kOutOfMemory;
  // The text has the verb, MD5, content type and date on a line each, then the x-amz- lines and
  // the resource. An absent MD5 still keeps its empty line.
  int rc = text.AppendText(verb);
  rc |= text.AppendChar('\n');
  rc |= text.AppendString(md5);
  rc |= text.AppendChar('\n');
  rc |= text.AppendText(contentType);
  // The first newline ends the content type; the second leaves the date line empty, as the time is
  // signed through x-amz-date.
  rc |= text.AppendText("\n\n");
  rc |= text.AppendString(amz);
  if (rc == 0) rc = AppendCanonicalResource(url, text);
  if (rc == 0) rc = AppendSubResources(query, text);
  if (rc != 0) return kOutOfMemory;
  ByteString signature;
  if (const int s = HmacSha1Base64(SecretKey, text, signature); s != 0) return s;
  // Appends to out, where SignV4 replaces its content, so out should be empty on entry if it is to
  // hold just the header value.
  rc = out.AppendText("AWS ");
  rc |= out.AppendString(AccessKey);
  rc |= out.AppendChar(':');
  rc |= out.AppendString(signature);
  return Oom(rc);
}

}  // namespace velquor
