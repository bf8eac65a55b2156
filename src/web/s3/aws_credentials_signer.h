// AwsCredentialsSigner: AWS Signature Version 4 (Authorization header and
// presigned query form) and the older Signature Version 2 over a request's
// verb, URL, query-parameter list, header list and payload hash. It keeps
// the last canonical request and string to sign for the engine's settings,
// and the values read from credential profile files.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_pair.h"

namespace velquor {

constexpr int kSignerInvalidValue = 202;
constexpr int kSignerMissingService = 508;
constexpr int kSignerMissingKey = 603;

class AwsCredentialsSigner {
 public:
  using PairList = LazyPointerArray<StringPair>;

  AwsCredentialsSigner() = default;

  // Attaches the owner (receives error texts) and clears everything. 1 when
  // both clear steps succeed, 0 otherwise or for a null owner.
  int Reset(ErrorHolder* owner);
  // Empties the credentials, service, last texts and scratch; Expires 0,
  // EncodeAsteriskInPath 1, KeepEncodedSlashInPath 0. 0 or 200.
  int ClearSigningState();
  // Empties the six profile fields. 0.
  int ClearProfile();
  // Reads the named profile from the folder's "config" and "credentials"
  // files (profileDir empty: HOME's ".aws/") into the profile fields; a
  // role's source_profile is read from "credentials". 0, 202 (no such
  // profile, no usable key), 603 (a key without its pair) or 200.
  int LoadProfile(const char* profileName, const char* profileDir);
  // 1 when the profile's section is in folder + fileName, else 0.
  int ReadProfileFile(const char* folder, const char* fileName, const char* profileName);
  // out = the text after the line's first "=", bytes 0x00-0x20 trimmed.
  static int ExtractValue(const char* line, int length, ByteString& out);
  // text (null: empty) without bytes 0x00-0x20 at its ends. 0 or 200.
  static int StoreTrimmed(ByteString& field, const char* text);
  // Keys and service stored with bytes 0x00-0x20 removed at both ends.
  int SetCredentials(const char* accessKey, const char* secretKey, const char* service);

  // presign 0: out = the Authorization value; "Date", "x-amz-date" and
  // "host" are signed, and "host" is taken out of headers again. presign 1:
  // the X-Amz-* parameters (and X-Amz-Security-Token when SessionToken is
  // set) go into query, then X-Amz-Signature; out = the signature in hex.
  // 0, 603, 508, 202 (Expires outside 1-604800 in query mode) or 200.
  int SignV4(int presign, const char* verb, const char* region, const char* url, PairList& query, PairList& headers,
             const char* payloadHash, ByteString& out);
  // Appends "AWS " + access key + ":" + the HMAC-SHA-1 signature in Base64;
  // "x-amz-date" is appended to headers and both lists are sorted in place.
  int SignV2(const char* verb, const char* url, const char* contentType, PairList& query, PairList& headers,
             ByteString& out);

  // ---- Steps, public for the tests -------------------------------------------
  int SplitUrl(const char* url, ByteString& host, ByteString& path) const;
  // Both date forms from one clock reading (ClockOverride when non-zero).
  int MakeDates(ByteString& httpDate, ByteString& isoDate) const;
  static int AppendPair(PairList& list, const char* name, const char* value);
  // Stable; by name then value (byValue), A-Z folded with ignoreCase.
  static int SortPairs(PairList& list, int ignoreCase, bool byValue = true);
  // The encoded pairs sorted by their encoded bytes, joined with "&".
  static int AppendCanonicalQuery(PairList& list, ByteString& out);
  // Lower-case names in order (the list is sorted first, repeated names
  // kept in their order); each value trimmed, inner runs of spaces made
  // one, the values of a repeated name joined with ",".
  static int AppendCanonicalHeaders(PairList& list, ByteString& signedHeaders, ByteString& out);
  // CanonicalRequest from the parts: path without its leading "/", the
  // query sorted, headers as given or (null) only host.
  int MakeCanonicalRequest(const char* verb, const char* path, PairList& query, PairList* headers, const char* host,
                           const char* payloadHash, ByteString& signedHeaders);
  // StringToSign from the ISO time, region and CanonicalRequest, and the
  // signature in hex into out (and Scratch).
  int SignCanonicalRequest(const char* isoTime, const char* region, ByteString& out);
  static int Sha256Hex(const char* data, int length, ByteString& out);
  static int HmacSha256(const ByteString& key, const char* data, ByteString& out);
  static int HexEncode(const ByteString& bytes, ByteString& out) { return bytes.Length() > 0 ? out.AppendHex(bytes.Data(), bytes.Length()) : 0; }
  int AppendAmzHeaders(PairList& headers, ByteString& amzHeaders, ByteString& contentMd5) const;
  static int AppendCanonicalResource(const char* url, ByteString& out);
  static int AppendSubResources(PairList& query, ByteString& out);
  static int IsSubResource(const char* name);
  static int HmacSha1Base64(const ByteString& key, const ByteString& data, ByteString& out);

  // ---- Fields ------------------------------------------------------------------------
  WipingStringBuffer AccessKey;
  ByteString CanonicalRequest;
  int32_t Expires = 0;
  WipingStringBuffer SecretKey;
  ByteString Service;
  ByteString StringToSign;
  int32_t EncodeAsteriskInPath = 0;
  int32_t KeepEncodedSlashInPath = 0;
  // The temporary-credential token: presigned links carry it as
  // X-Amz-Security-Token (header-mode requests send it as a header).
  WipingStringBuffer SessionToken;
  ByteString ProfileAccessKey;
  ByteString ProfileRegion;
  WipingStringBuffer ProfileSecretKey;
  WipingStringBuffer ProfileSessionToken;
  ByteString ProfileRoleArn;
  ByteString ProfileSourceProfile;
  WipingStringBuffer Scratch;
  ErrorHolder* Owner = nullptr;
  // Seconds since 1970 used in place of the system clock when non-zero
  // (reproducible signatures in tests).
  int64_t ClockOverride = 0;
  // SigningTime of the engine, copied in; the signatures do not read it.
  int64_t SigningTime = 0;

 private:
  int Fail(int code, const char* text);
};

}  // namespace velquor
