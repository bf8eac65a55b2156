// The send step of S3ClientEngine: query string, payload and standard
// headers, the signature (Version 4, or Version 2 on request), the hand-over
// to the transfer level, the error documents, and the request-end step.
#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {

namespace {

constexpr int kMd5Id = 24;

// Callers OR several result codes together, which can yield a number that is no valid code. Every
// nonzero result is therefore folded into kOutOfMemory.
int Oom(int rc) { return rc == 0 ? 0 : kOutOfMemory; }

// The bytes of a piece of an already encoded query: "%XX" becomes its byte,
// everything else (also "+") stays as written.
int AppendDecoded(const char* text, int length, ByteString& out) {
  int rc = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '%') {
      // Looking ahead stops at the end of the piece, so a cut-off or malformed escape is copied as
      // written. "a%2Fb%2" becomes "a/b%2": 2 * 16 + 15 is 47, the slash, while the last "%2"
      // lacks its second digit.
      const int hi = i + 1 < length ? HexDigitValue(static_cast<unsigned char>(text[i + 1])) : -1;
      const int lo = i + 2 < length ? HexDigitValue(static_cast<unsigned char>(text[i + 2])) : -1;
      if (hi >= 0 && lo >= 0) {
        rc |= out.AppendChar(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    rc |= out.AppendChar(text[i]);
  }
  return Oom(rc);
}

// Cuts spaces and control characters (0x20 and below) from both ends. Text made up only of these
// gives an empty string, because neither pointer can pass the other.
int TrimmedCopy(const char* begin, const char* end, ByteString& out) {
  while (begin < end && static_cast<unsigned char>(*begin) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(end[-1]) <= 0x20) --end;
  return Oom(out.Assign(begin, static_cast<int>(end - begin)));
}

}  // namespace

int S3ClientEngine::AppendQueryEncoded(const char* text, ByteString& out) {
  // Built once and shared by all calls. The index is the character code minus 0x20, so 'A' (65)
  // sits at 33. Letters, digits and * - . _ ~ hold 1; the rest, including '/', '%' and space, hold
  // 0.
  static const struct Table {
    unsigned char bits[96] = {};
    constexpr Table() {
      for (int c = 0x20; c < 0x80; ++c) {
        bits[c - 0x20] = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                          c == '-' || c == '.' || c == '_' || c == '~')
                             ? 1
                             : 0;
      }
    }
  } kTable;
  return Oom(out.AppendPercentEncoded(text, kTable.bits));
}

bool S3ClientEngine::IsValuelessSubresource(const char* name) const {
  return ValuelessSubresources.IndexOf(name, 0) >= 0;
}

// Copies the user's own parameters into QueryParams. This has to happen before BuildRequestUrl,
// which writes that list into the URL. With skipExisting, a name already in the list keeps its
// present value.
int S3ClientEngine::AddQueryParams(bool skipExisting) {
  for (int i = 0; i < UserQueryParams.Count(); ++i) {
    const StringPair* pair = UserQueryParams.Peek(i);
    if (pair == nullptr) continue;
    if (skipExisting && FindParam(QueryParams, pair->name.CStr()) >= 0) continue;
    if (const int rc = AddParam(QueryParams, pair->name.CStr(), pair->value.CStr(), false); rc != 0) return rc;
  }
  return 0;
}

// Takes the query off the resource, merges it decoded into QueryParams, then writes the whole list
// back encoded. The signer thus receives the same parameters as the URL carries. If "acl" is a
// valueless subresource, "/b/k?acl&prefix=a%2Fb" is cut to "/b/k", stored as acl and prefix =
// "a/b", and rebuilt as "/b/k?acl&prefix=a%2Fb".
int S3ClientEngine::BuildRequestUrl(const char* resource, ByteString& out) {
  if (resource == nullptr) resource = "";
  if (TrimmedCopy(resource, resource + std::strlen(resource), out) != 0 || out.TrimChar(' ') != kOk) {
    return kOutOfMemory;
  }
  if (const int q = out.IndexOf("?"); q >= 0) {
    const char* at = out.Data() + q + 1;
    const char* end = out.Data() + out.Length();
    // "at" may equal "end" after a trailing '?' or '&'; the piece is then empty, is skipped, and
    // the loop breaks. Pieces starting with '=' have no name and are skipped too.
    while (at <= end) {
      const char* amp = static_cast<const char*>(std::memchr(at, '&', static_cast<size_t>(end - at)));
      const char* pieceEnd = amp != nullptr ? amp : end;
      if (pieceEnd > at && *at != '=') {
        const char* eq = static_cast<const char*>(std::memchr(at, '=', static_cast<size_t>(pieceEnd - at)));
        ByteString name, value;
        int rc = 0;
        if (eq == nullptr || eq + 1 == pieceEnd) {
          // No value: the whole piece is the name.
          rc = AppendDecoded(at, static_cast<int>(pieceEnd - at), name);
        } else {
          rc = AppendDecoded(at, static_cast<int>(eq - at), name);
          rc |= AppendDecoded(eq + 1, static_cast<int>(pieceEnd - eq - 1), value);
        }
        if (rc != 0) return kOutOfMemory;
        if (const int added = AddParam(QueryParams, name.CStr(), value.CStr(), false); added != 0) return added;
      }
      if (amp == nullptr) break;
      at = amp + 1;
    }
    // Only now may the text be cut, since the loop's pointers point into its buffer.
    if (out.Resize(q) != kOk) return kOutOfMemory;
  }
  if (ServiceProvider == kS3DigitalOcean) {
    if (const int at = FindParam(QueryParams, "uploadId"); at >= 0) {
      // The encoding below would escape the '%' of a "%7E" once more, so the stored id has to hold
      // the plain "~".
      if (QueryParams.At(at)->value.ReplaceAll("%7E", "~") != kOk) return kOutOfMemory;
    }
  }
  int rc = 0;
  // Entries without a name are skipped, so the '?' goes to the first entry actually written, which
  // need not be index 0.
  bool first = true;
  for (int i = 0; i < QueryParams.Count(); ++i) {
    const StringPair* pair = QueryParams.Peek(i);
    if (pair == nullptr || pair->name.Length() == 0) continue;
    rc |= out.AppendChar(first ? '?' : '&');
    first = false;
    rc |= AppendQueryEncoded(pair->name.CStr(), out);
    if (!IsValuelessSubresource(pair->name.CStr())) {
      rc |= out.AppendChar('=');
      rc |= AppendQueryEncoded(pair->value.CStr(), out);
    }
  }
  return Oom(rc);
}

// Has to run before AuthorizeRequest, which hands PayloadHash to the Version 4 signer and signs
// the headers added here.
int S3ClientEngine::AddPayloadHeaders(const char* body, int32_t bodyLength) {
  const char* data = body;
  int32_t length = body != nullptr ? bodyLength : 0;
  // With no body passed in, referenced object data stands in for it, unless StoreObjectData is
  // set.
  if (length == 0 && objectDataRef != nullptr && StoreObjectData == 0) {
    data = objectDataRef;
    length = objectDataRefLength;
  }
  if (AddContentMD5ForThisRequest != 0) {
    ByteString digest, text;
    int rc = 0;
    // The file is hashed only when there are no bytes in memory. The header carries the raw digest
    // in Base64, so 16 bytes become 24 characters, not 32 hex digits.
    if (length == 0 && LocalFileSet()) {
      rc = HashUploadBody(kMd5Id, nullptr, 0, LocalFile.fileName.CStr(), digest);
    } else {
      rc = CryptoProvider::ComputeHash(kMd5Id, reinterpret_cast<const uint8_t*>(data), length, digest);
    }
    if (rc != 0) return rc;
    if (text.AppendBase64(digest.Data(), digest.Length(), 0, 0, 0) != kOk) return kOutOfMemory;
    if (const int added = AddParam(RequestHeaders, "Content-MD5", text.CStr(), true); added != 0) return added;
  }
  // Without a hash from the operation the body's own hash is signed, so
  // that the signed value always matches what is sent.
  if (HashPayloadForThisRequest != 0 || PayloadHash.Length() == 0) {
    PayloadHash.Clear();
    if (const int rc = AwsCredentialsSigner::Sha256Hex(data != nullptr ? data : "", length, PayloadHash); rc != 0) {
      return rc;
    }
  }
  return AddParam(RequestHeaders, "x-amz-content-sha256", PayloadHash.CStr(), true);
}

int S3ClientEngine::AddRequestHeaders() {
  int rc = AddParam(RequestHeaders, "x-amz-s3-version", "2009-02-01", true);
  if (ServiceProvider == kS3Amazon && UserToken.Length() > 0) {
    ByteString text;
    rc |= text.AppendFormat("{UserToken}%s", UserToken.CStr());
    rc |= AddParam(RequestHeaders, "x-amz-security-token", text.CStr(), true);
  }
  if (ServiceProvider == kS3Amazon && ProductToken.Length() > 0) {
    ByteString text;
    rc |= text.AppendFormat("{ProductToken}%s", ProductToken.CStr());
    rc |= AddParam(RequestHeaders, "x-amz-security-token", text.CStr(), true);
  }
  if (ServiceProvider != kS3Google && SessionToken.Length() > 0) {
    rc |= AddParam(RequestHeaders, "x-amz-security-token", SessionToken.CStr(), true);
  }
  if (rc != 0) return kOutOfMemory;
  // OtherHeaders: "Name: value" lines; a line without ":" continues the
  // previous header's value.
  const char* at = S3OtherHeaders.CStr();
  // Only the first colon of a line splits it, so "X-Time: 10:30" keeps the value "10:30". The
  // lines "X-A: 1" and " more" give X-A the value "1 more", and a blank line adds nothing.
  while (*at != 0) {
    const char* end = std::strstr(at, "\r\n");
    const char* lineEnd = end != nullptr ? end : at + std::strlen(at);
    const char* colon = static_cast<const char*>(std::memchr(at, ':', static_cast<size_t>(lineEnd - at)));
    ByteString name, value;
    if (colon != nullptr) {
      if (name.Assign(at, static_cast<int>(colon - at)) != kOk || TrimmedCopy(colon + 1, lineEnd, value) != 0) {
        return kOutOfMemory;
      }
      if (const int added = AddParam(RequestHeaders, name.CStr(), value.CStr(), true); added != 0) return added;
    } else if (RequestHeaders.Count() > 0) {
      if (TrimmedCopy(at, lineEnd, value) != 0) return kOutOfMemory;
      StringPair* last = RequestHeaders.Last();
      if (value.Length() > 0 && (last->value.AppendChar(' ') != kOk || last->value.AppendString(value) != kOk)) {
        return kOutOfMemory;
      }
    }
    if (end == nullptr) break;
    at = end + 2;
  }
  // Done last so that the headers from S3OtherHeaders are renamed as well, for example x-amz-acl
  // to x-goog-acl. The condition is the same as the OAuth branch of AuthorizeRequest and should
  // change together with it.
  if (ServiceProvider == kS3Google && OAuthAuthorization.Length() > 0 && GoogleProjectId.Length() > 0) {
    for (int i = 0; i < RequestHeaders.Count(); ++i) {
      if (RequestHeaders.At(i)->name.ReplaceAll("x-amz-", "x-goog-") != kOk) return kOutOfMemory;
    }
  }
  return 0;
}

// The signer is a member that outlives the request, so its state is cleared first and then filled
// from the current credentials, provider and signing time.
int S3ClientEngine::PrepareSigner() {
  if (const int rc = signer.ClearSigningState(); rc != 0) return rc;
  const char* service = IsDirectoryBucketRequest() ? "s3express" : "s3";
  if (const int rc = signer.SetCredentials(AccessKey.CStr(), SecretKey.CStr(), service); rc != 0) return rc;
  if (ServiceProvider != kS3Google && SessionToken.Length() > 0 && signer.SessionToken.CopyFrom(SessionToken) != kOk) {
    return kOutOfMemory;
  }
  signer.EncodeAsteriskInPath = ServiceProvider != kS3Google ? 1 : 0;
  signer.KeepEncodedSlashInPath = ServiceProvider == kS3DigitalOcean || ServiceProvider == kS3Google ? 1 : 0;
  signer.SigningTime = SigningTime;
  return 0;
}

// Tries OAuth first, then anonymous access, then a signature. The URL, query list and headers must
// be complete by now, because they are input to the signature.
int S3ClientEngine::AuthorizeRequest(int32_t verb, const char* url) {
  if (ServiceProvider == kS3Google && OAuthAuthorization.Length() > 0 && GoogleProjectId.Length() > 0) {
    if (const int rc = AddParam(RequestHeaders, "x-goog-project-id", GoogleProjectId.CStr(), true); rc != 0) return rc;
    return Oom(SetAuthorization(OAuthAuthorization.CStr()));
  }
  // Leaves Authorization alone, relying on EndRequest having emptied it after the previous
  // request.
  if (UseAnonymousAuthentication != 0) return 0;
  ByteString verbText, region, authorization;
  if (const int rc = ActionToVerb(verb, verbText); rc != 0) return rc;
  if (const int rc = DetermineSigningRegion(url, region); rc != 0) return rc;
  if (const int rc = PrepareSigner(); rc != 0) return rc;
  int rc = 0;
  if (SignatureVersion.Equals(ByteString("2"))) {
    rc = signer.SignV2(verbText.CStr(), url, ContentType.CStr(), QueryParams, RequestHeaders, authorization);
  } else {
    rc = signer.SignV4(0, verbText.CStr(), region.CStr(), url, QueryParams, RequestHeaders, PayloadHash.CStr(),
                       authorization);
    // Kept for Version 4 only; after a Version 2 request both fields still hold the values of an
    // earlier one.
    if (rc == 0 && (LastCanonicalRequest.CopyFrom(signer.CanonicalRequest) != kOk ||
                    LastStringToSign.CopyFrom(signer.StringToSign) != kOk)) {
      rc = kOutOfMemory;
    }
  }
  if (rc != 0) return rc;
  return Oom(SetAuthorization(authorization.CStr()));
}

// Joins the list into one text such as "x-amz-acl: private\r\n" for the HTTP level. It runs after
// AuthorizeRequest, which can still add a header.
int S3ClientEngine::FlushRequestHeaders() {
  ByteString text;
  int rc = 0;
  for (int i = 0; i < RequestHeaders.Count(); ++i) {
    const StringPair* pair = RequestHeaders.Peek(i);
    if (pair == nullptr || pair->name.Length() == 0) continue;
    rc |= text.AppendString(pair->name);
    rc |= text.AppendText(": ");
    rc |= text.AppendString(pair->value);
    rc |= text.AppendText("\r\n");
  }
  if (rc != 0) return kOutOfMemory;
  return Oom(HttpClientEngine::SetOtherHeaders(text.CStr()));
}

int S3ClientEngine::AddCannedAclHeader() {
  static const char* const kPolicies[] = {"private",           "public-read",       "public-read-write",
                                          "authenticated-read", "bucket-owner-read", "bucket-owner-full-control"};
  // AccessPolicy is an index into kPolicies, so 2 gives "public-read-write". A value outside 0 to
  // 5 sends no header and counts as success. A longer table needs a new upper bound here.
  if (AccessPolicy < 0 || AccessPolicy > 5 || IsDirectoryBucketRequest()) return 0;
  return AddParam(RequestHeaders, "x-amz-acl", kPolicies[AccessPolicy], true);
}

int S3ClientEngine::SendRequest(const char* resource, int32_t verb, const char* body, int32_t bodyLength,
                                int32_t flags) {
  ByteString url;
  // Edits of the profile files take effect on the next request.
  int rc = AWSProfile.Length() > 0 ? ApplyProfile(AWSProfile.CStr()) : 0;
  if (rc == 0) rc = FetchTemporaryCredentials();
  if (rc == 0) rc = AddQueryParams(false);
  if (rc == 0) rc = BuildRequestUrl(resource, url);
  if (rc == 0) rc = AddPayloadHeaders(body, bodyLength);
  if (rc == 0) rc = AddRequestHeaders();
  if (rc == 0) rc = AuthorizeRequest(verb, url.CStr());
  if (rc == 0) rc = FlushRequestHeaders();
  if (rc == 0) rc = SetUrl(url.CStr(), 0);
  // A body already in PostData (a part handed over by its upload) stays.
  if (rc == 0 && body != nullptr && bodyLength > 0 && body != PostData.Data() &&
      PostData.Assign(body, bodyLength) != kOk) {
    rc = kOutOfMemory;
  }
  if (rc == 0) rc = RunStorageRequest(verb, (flags & kParseResponse) != 0);
  // Runs after a failure too, so do not return early above: flags and hashes would leak into the
  // next request. An error from sending takes precedence over one from this cleanup.
  const int ended = EndRequest();
  return rc != 0 ? rc : ended;
}

int S3ClientEngine::EndRequest() {
  ClearRequestParams();
  // Between the parts of an automatic upload the body's storage is kept
  // for the next part (the upload frees it at its end).
  if (uploadObjectName.Length() > 0) {
    PostData.ClearKeepCapacity();
  } else {
    PostData.Clear();
  }
  // A hash left here would pass for one supplied by the next operation, and AddPayloadHeaders
  // would sign it for a different body.
  PayloadHash.Clear();
  HashPayloadForThisRequest = 0;
  AddContentMD5ForThisRequest = 0;
  UseControlEndpoint = 0;
  ContentType.Clear();
  int rc = Authorization.Assign("");
  // Called even if clearing Authorization failed, so that the old header text is not kept for that
  // reason.
  rc |= HttpClientEngine::SetOtherHeaders("");
  return Oom(rc);
}

}  // namespace velquor
