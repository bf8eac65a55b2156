/*
 * Resets the engine, turns error documents into error texts, masks secrets in log lines, and maps
 * configuration names to fields. Reset stores the provider first and then lets ResetSettings
 * derive region, listing style and defaults from it. Config tries names with special handling,
 * then host names, then a table of rows that give each setting its field, type and optional
 * writer; what is left goes to the base class. The log methods check the level, then pass through
 * one masking step before the base class writes the line.
 */
#include "web/s3/s3_client_engine.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// Strips spaces only, whereas the signer's StoreTrimmed, used for the keys, also removes tabs,
// line ends and other control bytes.
int StoreTrimmedBlanks(ByteString& field, const char* text) {
  if (field.Assign(text) != kOk || field.TrimChar(' ') != kOk) return kOutOfMemory;
  return 0;
}

}  // namespace

S3ClientEngine::S3ClientEngine() = default;
S3ClientEngine::~S3ClientEngine() = default;

// ---- Reset ------------------------------------------------------------------------

int S3ClientEngine::Reset(int32_t provider) {
  LastCanonicalRequest.Clear();
  LastStringToSign.Clear();
  // The engine passes itself as the owner, so errors raised in the signer, such as a profile that
  // cannot be read, show up as the engine's own.
  bool ok = signer.Reset(this) == 1;
  // The call stands left of "&& ok" so that it runs even when an earlier step failed; the same
  // holds for ResetComponent below.
  ok = CloudXmlResponseClient::Reset() == 1 && ok;
  // Must precede ResetComponent, because ResetSettings picks the listing style and the default
  // region by ServiceProvider.
  ServiceProvider = provider;
  ok = ResetComponent() == 0 && ok;
  return ok ? 1 : 0;
}

int S3ClientEngine::ResetComponent() {
  // The transfer level is reset by the XML level's reset first.
  int rc = CloudXmlResponseClient::ResetComponent();
  // The settings are reset even if the base class failed, so no old credentials stay behind for
  // that reason; the first error is the one returned.
  const int settings = ResetSettings();
  if (rc == 0) rc = settings;
  return rc;
}

int S3ClientEngine::ResetSettings() {
  // (1) the numbers.
  UseEC2RoleCreds = 0;
  IMDSVersion = 2;
  // Seconds: 21600 is six hours, the longest lifetime the EC2 metadata service grants a session
  // token.
  IMDSv2SessionTokenDuration = 21600;
  AssumeRoleDuration = 0;
  ADFSAuthScheme = 4;
  ProfileCredentialsLoaded = 0;
  CredentialExpiry = -1;
  UseAnonymousAuthentication = 0;
  SignCustomRequest = 1;
  SigningTime = 0;
  AutoDetectSigningRegion = 1;
  UseSSL = 1;
  UseVirtualHosting = 1;
  UseTransferAcceleration = 0;
  UseDirectoryBuckets = 0;
  EncodeSlashInObjectName = 1;
  EnforceBucketNameRestrictions = 0;
  AccessPolicy = 0;
  MaxObjects = -1;
  MaxParts = -1;
  MaxBuckets = -1;
  IncludeContentMD5 = 0;
  IncludeObjectMD5 = 0;
  IncludePartMD5 = 0;
  SendObjectACLs = 1;
  StorePrefixList = 0;
  UseServerSideEncryption = 0;
  // Off: a delete on a non-empty bucket must not remove every object
  // unless the caller asks for it.
  ForceDeleteNonEmptyBuckets = 0;
  // 100 * 1024 * 1024 bytes, so 100 MiB.
  SimpleUploadLimit = 104857600;
  LastListingKind = -1;
  // 25 MiB, five times the smallest value the "FragmentSize" setting accepts.
  CloudFragmentSize = 26214400;
  // The default depends on the provider, so it is worked out again at each reset and a value set
  // by the caller is lost.
  UseLegacyListObjectsAPI = UsesLegacyListing(ServiceProvider) ? 1 : 0;
  // This flag and the two after it are raised by single operations just for their own request, for
  // example by CreateBucket.
  HashPayloadForThisRequest = 0;
  AddContentMD5ForThisRequest = 0;
  UseControlEndpoint = 0;
  ResumablePartCount = 0;
  // (2) the lists.
  PartInfo.Clear();
  PrefixList.Clear();
  Buckets.Clear();
  Objects.Clear();
  Parts.Clear();
  Metadata.Clear();
  // (3) the region of the provider.
  if (const int rc = SetRegion(""); rc != 0) return rc;
  // (4) the texts and the credential copies.
  ByteString* texts[] = {&AccessKey,
                         &SecretKey,
                         &SessionToken,
                         &UserToken,
                         &ProductToken,
                         &ImdsToken,
                         &SourceAccessKey,
                         &SourceSecretKey,
                         &SourceSessionToken,
                         &AWSProfile,
                         &AWSProfileDir,
                         &AssumeRoleARN,
                         &AssumeRoleSessionName,
                         &AssumeRolePrincipalARN,
                         &AssumeRoleSAMLAssertion,
                         &ADFSSTSEndpoint,
                         &ADFSRelyingParty,
                         &ADFSUser,
                         &ADFSPassword,
                         &SignatureVersion,
                         &GoogleProjectId,
                         &OAuthAuthorization,
                         &ServiceUrl,
                         &CloudflareAccountID,
                         &OracleNamespace,
                         &Bucket,
                         &AccessPolicyBody,
                         &ContentDisposition,
                         &ObjectContentType,
                         &CopyPartRange,
                         &CustomHTTPMethod,
                         &IfMatch,
                         &StorageClass,
                         &VersionId,
                         &VersionMarker,
                         &ObjectDelimiter,
                         &ObjectMarker,
                         &ObjectPrefix,
                         &PartMarker,
                         &BucketMarker,
                         &S3OtherHeaders,
                         &ResponseCacheControl,
                         &ResponseContentDisposition,
                         &ResponseContentEncoding,
                         &ResponseContentLanguage,
                         &ResponseContentType,
                         &ResponseExpires,
                         &ETag,
                         &ContentRange,
                         &LastPartInfo,
                         &LastCanonicalRequest,
                         &LastStringToSign,
                         &ResumableUploadId,
                         &PayloadHash};
  // Each text field must be in the array above to be emptied by a reset; a new one left out would
  // carry its value over to the next use. The first failing Clear ends the reset, leaving the
  // fields after it and the steps below undone.
  for (ByteString* text : texts) {
    if (const int rc = text->Clear(); rc != kOk) return rc;
  }
  if (const int rc = hosts.Restore(); rc != 0) return rc;
  // (5)
  OverwriteRemote = 1;
  // (6)
  if (const int rc = ResetValuelessSubresources(); rc != 0) return rc;
  // (7) The signer takes its copy of SigningTime when it signs.
  // (8)
  ObjectData.Clear();
  // Pointer and length are dropped together, as the length means nothing without the pointer.
  // Nothing is freed here, for the engine only refers to this memory.
  objectDataRef = nullptr;
  objectDataRefLength = 0;
  StoreObjectData = 1;
  return 0;
}

// ---- Responses --------------------------------------------------------------------

int S3ClientEngine::ParseResponse(const ByteString& body) { return LoadXmlResponse(body); }

int S3ClientEngine::ParseErrorResponse(const ByteString& body) {
  // "Code: Message (Details: ...) (Endpoint: ...)" from an error document,
  // else the whole body; the code is 600 either way.
  ByteString whole;
  // The parser is prepared and the body copied before loading, because the fallback at the end
  // needs the full text after the parser has had it.
  int rc = PrepareResponseParser();
  if (rc == 0) rc = whole.CopyFrom(body);  // the body may move to the parser
  if (rc != 0) return rc;
  // The code element must exist as well: well-formed XML of another kind, or an HTML page from a
  // proxy, is reported as its whole text instead.
  if (LoadXmlResponse(body) == 0 && XPathExists("/Error/Code", "") != 0) return ErrorDocumentFailure();
  return SetError(kCloudServerError, whole.CStr());
}

// Relies on the document that ParseErrorResponse has just loaded. Each part after the code is
// added only when its element is found, so a document with nothing but a code gives that code
// alone.
int S3ClientEngine::ErrorDocumentFailure() {
  ByteString text, part;
  int rc = 0;
  GetTextAt("/Error/Code", text);
  if (GetTextAt("/Error/Message", part) == 1) rc |= text.AppendText(": ") | text.AppendString(part);
  if (GetTextAt("/Error/Details", part) == 1) {
    rc |= text.AppendText(" (Details: ") | text.AppendString(part) | text.AppendChar(')');
  }
  if (GetTextAt("/Error/Endpoint", part) == 1) rc |= text.AppendFormat(" (Endpoint: %s)", part.CStr());
  if (rc != 0) return kOutOfMemory;
  return SetError(kCloudServerError, text.CStr());
}

// ---- Masking ----------------------------------------------------------------------

int S3ClientEngine::MaskSensitiveText(ByteString& text) {
  if (!MaskSensitiveData) return 0;
  // A new setting that holds a secret has to be added to this list, or its value will appear in
  // the log as plain text.
  const ByteString* secrets[] = {&AccessKey,       &SecretKey,     &SessionToken,       &UserToken,
                                 &ProductToken,    &ImdsToken,     &OAuthAuthorization, &AssumeRoleSAMLAssertion,
                                 &ADFSPassword,    &SourceAccessKey, &SourceSecretKey,  &SourceSessionToken};
  for (const ByteString* secret : secrets) {
    // Very short values would mask ordinary words of the text.
    if (secret->Length() < 4) continue;
    // The replacement has a fixed six characters, so the log does not show how long the secret
    // was.
    if (text.ReplaceAll(secret->Data(), secret->Length(), "******", 6) != kOk) return kOutOfMemory;
  }
  return 0;
}

int S3ClientEngine::MaskAuthorization(ByteString& logText) {
  // The base class masks the authorization header first; the second pass then catches the known
  // secret values wherever else they occur in the text.
  if (const int rc = HttpClientEngine::MaskAuthorization(logText); rc != 0) return rc;
  return MaskSensitiveText(logText);
}

int S3ClientEngine::MaskedLog(int level, const char* prefix, const char* text, const char* type) {
  ByteString line;
  // Prefix and text are joined before masking, so a secret that spans the two is still found; the
  // base class then gets an empty prefix. If memory runs out the line is dropped and 0 returned,
  // since logging must not fail the operation.
  if (line.AppendText(prefix != nullptr ? prefix : "") != kOk || line.AppendText(text != nullptr ? text : "") != kOk) {
    return 0;
  }
  MaskSensitiveText(line);
  // The numbers match the LogLevel thresholds tested by the three methods below; anything but 1 or
  // 2 is logged as debug.
  switch (level) {
    case 1: return HttpClientEngine::LogInfo("", line.CStr(), type);
    case 2: return HttpClientEngine::LogVerbose("", line.CStr(), type);
    default: return HttpClientEngine::LogDebug(line.CStr(), type);
  }
}

int S3ClientEngine::LogInfo(const char* prefix, const char* text, const char* type) {
  // The level is tested before MaskedLog, so a disabled level costs no string copy and no search
  // for secrets. The two methods below do the same.
  return LogLevel < 1 ? 0 : MaskedLog(1, prefix, text, type);
}
int S3ClientEngine::LogVerbose(const char* prefix, const char* text, const char* type) {
  return LogLevel < 2 ? 0 : MaskedLog(2, prefix, text, type);
}
int S3ClientEngine::LogDebug(const char* text, const char* type) {
  return LogLevel < 3 ? 0 : MaskedLog(3, "", text, type);
}

// ---- Setters ----------------------------------------------------------------------

// The setters keep a copy of the long-term keys for AssumeRole.
int S3ClientEngine::SetAccessKey(const char* text) {
  const int rc = AwsCredentialsSigner::StoreTrimmed(AccessKey, text);
  // The second copy is written only after the first succeeded. It keeps the long-term key
  // available when AccessKey is later replaced by a temporary one.
  return rc != 0 ? rc : AwsCredentialsSigner::StoreTrimmed(SourceAccessKey, text);
}
int S3ClientEngine::SetSecretKey(const char* text) {
  const int rc = AwsCredentialsSigner::StoreTrimmed(SecretKey, text);
  return rc != 0 ? rc : AwsCredentialsSigner::StoreTrimmed(SourceSecretKey, text);
}

int S3ClientEngine::SetUseSSL(int32_t on) {
  // For a provider that takes HTTPS only, the call is ignored and reports success; UseSSL keeps
  // its value.
  if (IsHttpsOnly(ServiceProvider)) return 0;
  UseSSL = on != 0 ? 1 : 0;
  return 0;
}

int S3ClientEngine::SetStorageClass(const char* text) {
  // A numeric value such as "3" is refused, as storage classes are given by name. The stored class
  // is not touched in that case.
  if (text != nullptr && *text >= '0' && *text <= '9') {
    return SetError(kCloudInvalidValue, "Invalid StorageClass value, must be set to a StorageClass name");
  }
  if (StoreTrimmedBlanks(StorageClass, text) != 0) return kOutOfMemory;
  // The case follows the provider: "standard_ia" is stored as "STANDARD_IA", but for IBM in lower
  // case, because CreateBucket appends it to the location name.
  return (ServiceProvider == kS3Ibm ? StorageClass.ToLowerAscii() : StorageClass.ToUpperAscii()) == kOk ? 0
                                                                                                    : kOutOfMemory;
}

const char* S3ClientEngine::GetResumableUploadState() {
  ResumableStateText.Clear();
  // Without both an upload id and a part count there is nothing to resume, and the result is an
  // empty string.
  if (ResumablePartCount > 0 && ResumableUploadId.Length() > 0) {
    int rc = ResumableStateText.AppendString(ResumableUploadId);
    rc |= ResumableStateText.AppendText("<#[|]#>");
    rc |= ResumableStateText.AppendInt(ResumablePartCount);
    // An encrypted upload's envelope (its salt and IV, no secret), so that a
    // resumption elsewhere seals the source into the same bytes.
    ByteString envelope;
    // Without a kept envelope the text has two pieces, with one it has three;
    // SetResumableUploadState tells the cases apart by that count.
    rc |= KeptEnvelopeHex(envelope);
    if (envelope.Length() > 0) {
      rc |= ResumableStateText.AppendText("<#[|]#>") | ResumableStateText.AppendString(envelope);
    }
    // A partly built state would look valid but resume wrongly, so a failure yields an empty text
    // instead.
    if (rc != 0) ResumableStateText.Clear();
  }
  // The pointer leads into a member that the next call rewrites, so a caller who keeps the state
  // must copy it.
  return ResumableStateText.CStr();
}

int S3ClientEngine::SetResumableUploadState(const char* text) {
  PackedStringList pieces;
  if (const int rc = SplitToList(text, "<#[|]#>", pieces, true, false, true); rc != 0) return rc;
  int64_t next = 0;
  // The pieces are the upload id, the part count and, for an encrypted upload, the envelope in
  // hex.
  bool valid = pieces.Count() == 2 || pieces.Count() == 3;
  if (valid) {
    const char* digits = pieces.GetItem(1);
    valid = *digits != 0;
    for (const char* p = digits; valid && *p != 0; ++p) {
      // The bound is tested before each further digit, which keeps next far from overflowing 64
      // bits. "2147483647" passes; "2147483648" gets through the loop but fails the range test
      // after it; an eleven-digit "99999999999" already stops at its last digit.
      valid = *p >= '0' && *p <= '9' && next < 0x7FFFFFFF;
      next = next * 10 + (*p - '0');
    }
    valid = valid && next >= 1 && next <= 0x7FFFFFFF;
  }
  // Checked before the id and count are stored, so a bad envelope leaves those two as they were.
  if (valid && pieces.Count() == 3) valid = SetKeptEnvelopeHex(pieces.GetItem(2)) == 0;
  if (!valid) return SetError(kCloudInvalidValue, "Invalid ResumableUploadState value.");
  // A state without an envelope belongs to an unencrypted upload, so one kept from an earlier
  // upload must not be applied to it.
  if (pieces.Count() == 2) ForgetKeptEnvelope();
  if (ResumableUploadId.Assign(pieces.GetItem(0)) != kOk) return kOutOfMemory;
  ResumablePartCount = static_cast<int32_t>(next);
  return 0;
}

// ---- Configuration ----------------------------------------------------------------

namespace {

using Engine = S3ClientEngine;

// Selects how a table row is read and written. Both flag kinds are written the same way and differ
// only in the text that a query returns.
enum class Kind : uint8_t {
  kBool,      // "True"/"False"
  kBool10,    // "1"/"0"
  kInt,
  kInt64,
  kText,
};

// One setting of the table. Which accessor is set depends on kind: flag for kBool, kBool10 and
// kInt, number for kInt64, text for kText. The other two are null, so a row with the wrong kind
// would call a null pointer.
struct Row {
  const char* name;
  Kind kind;
  // The field: one of the three accessors, by kind.
  int32_t* (*flag)(Engine&);
  int64_t* (*number)(Engine&);
  ByteString* (*text)(Engine&);
  // A write to such a row is not handled here but passed on to the base class, like an unknown
  // name.
  bool readOnly;
  // A writer of its own (null: the field is stored as the kind says).
  int (*write)(Engine&, const ConfigSetting&);
};

// A lambda without captures converts to a plain function pointer, so the table can be shared and
// constant while the field is looked up in whichever engine is passed in.
#define VQ_FIELD(type, field) [](Engine& e) -> type* { return &e.field; }
// The writer arrives through the variable arguments so that commas in a lambda's body cannot split
// it into several macro arguments. Rows without a writer pass nullptr.
#define VQ_FLAG(name, field, ...) Row{name, Kind::kBool, VQ_FIELD(int32_t, field), nullptr, nullptr, false, __VA_ARGS__}
#define VQ_FLAG10(name, field) Row{name, Kind::kBool10, VQ_FIELD(int32_t, field), nullptr, nullptr, false, nullptr}
#define VQ_INT(name, field, ...) Row{name, Kind::kInt, VQ_FIELD(int32_t, field), nullptr, nullptr, false, __VA_ARGS__}
#define VQ_INT64(name, field, ...) Row{name, Kind::kInt64, nullptr, VQ_FIELD(int64_t, field), nullptr, false, __VA_ARGS__}
#define VQ_TEXT(name, field, ...) Row{name, Kind::kText, nullptr, nullptr, VQ_FIELD(ByteString, field), false, __VA_ARGS__}
#define VQ_READ(name, field) Row{name, Kind::kText, nullptr, nullptr, VQ_FIELD(ByteString, field), true, nullptr}

// Run before the profile name or folder changes, so nothing taken from the previous profile or
// from instance metadata is used with the new one. AccessKey and SecretKey are left in place.
int DropTemporaryCredentials(Engine& e) {
  e.ClearTemporaryCredentials();
  e.ImdsToken.Clear();
  e.ProfileCredentialsLoaded = 0;
  return 0;
}

const Row kRows[] = {
    VQ_TEXT("AWSProfile", AWSProfile,
         [](Engine& e, const ConfigSetting& s) {
           // A profile that does not load leaves the stored name as it was.
           DropTemporaryCredentials(e);
           if (const int rc = e.ApplyProfile(s.value.CStr()); rc != 0) return rc;
           return e.AWSProfile.Assign(s.value.CStr()) == kOk ? 0 : kOutOfMemory;
         }),
    VQ_TEXT("AWSProfileDir", AWSProfileDir,
         [](Engine& e, const ConfigSetting& s) {
           // Setting the folder drops the loaded profile but reads nothing. The files are read
           // when "AWSProfile" is set, so the folder has to be set before the name.
           DropTemporaryCredentials(e);
           return e.AWSProfileDir.Assign(s.value.CStr()) == kOk ? 0 : kOutOfMemory;
         }),
    VQ_FLAG("AutoDetectSigningRegion", AutoDetectSigningRegion, nullptr),
    VQ_TEXT("CloudflareAccountID", CloudflareAccountID,
         [](Engine& e, const ConfigSetting& s) { return StoreTrimmedBlanks(e.CloudflareAccountID, s.value.CStr()); }),
    VQ_TEXT("ContentDisposition", ContentDisposition, nullptr),
    VQ_READ("ContentRange", ContentRange),
    VQ_TEXT("ContentType", ObjectContentType, nullptr),
    VQ_TEXT("CopyPartRange", CopyPartRange, nullptr),
    VQ_TEXT("CustomHTTPMethod", CustomHTTPMethod, nullptr),
    VQ_FLAG("EnforceBucketNameRestrictions", EnforceBucketNameRestrictions, nullptr),
    VQ_READ("ETag", ETag),
    VQ_FLAG10("ForceDeleteNonEmptyBuckets", ForceDeleteNonEmptyBuckets),
    VQ_INT("FragmentSize", CloudFragmentSize,
        [](Engine& e, const ConfigSetting& s) {
          const int32_t v = s.GetIntValue();
          // 5242880 is 5 MiB, the smallest part S3 accepts in a multipart upload other than the
          // last. The upper limit in the message needs no test, as a 32-bit value cannot exceed
          // it.
          if (v < 5242880) {
            return e.SetError(kCloudInvalidValue, "Valid values for FragmentSize are 5242880 to 2147483647, inclusive");
          }
          e.CloudFragmentSize = v;
          return 0;
        }),
    VQ_TEXT("IfMatch", IfMatch, nullptr),
    VQ_FLAG("OverwriteRemote", OverwriteRemote, nullptr),
    VQ_FLAG("IncludeContentMD5", IncludeContentMD5, nullptr),
    VQ_FLAG("IncludeObjectMD5", IncludeObjectMD5, nullptr),
    VQ_FLAG("IncludePartMD5", IncludePartMD5, nullptr),
    VQ_READ("LastCanonicalRequest", LastCanonicalRequest),
    VQ_READ("LastPartInfo", LastPartInfo),
    VQ_READ("LastStringToSign", LastStringToSign),
    VQ_INT("MaxObjects", MaxObjects, nullptr),
    VQ_INT("MaxParts", MaxParts, nullptr),
    VQ_INT("MaxBuckets", MaxBuckets, nullptr),
    VQ_TEXT("BucketMarker", BucketMarker, nullptr),
    VQ_TEXT("OracleNamespace", OracleNamespace,
         [](Engine& e, const ConfigSetting& s) { return StoreTrimmedBlanks(e.OracleNamespace, s.value.CStr()); }),
    VQ_TEXT("ProductToken", ProductToken, nullptr),
    VQ_TEXT("ResponseCacheControl", ResponseCacheControl, nullptr),
    VQ_TEXT("ResponseContentDisposition", ResponseContentDisposition, nullptr),
    VQ_TEXT("ResponseContentEncoding", ResponseContentEncoding, nullptr),
    VQ_TEXT("ResponseContentLanguage", ResponseContentLanguage, nullptr),
    VQ_TEXT("ResponseContentType", ResponseContentType, nullptr),
    VQ_TEXT("ResponseExpires", ResponseExpires, nullptr),
    VQ_FLAG("SendObjectACLs", SendObjectACLs, nullptr),
    VQ_TEXT("SessionToken", SessionToken, nullptr),
    VQ_TEXT("SignatureVersion", SignatureVersion, nullptr),
    VQ_FLAG("SignCustomRequest", SignCustomRequest, nullptr),
    VQ_INT64("SigningTime", SigningTime, nullptr),
    VQ_INT64("SimpleUploadLimit", SimpleUploadLimit,
          [](Engine& e, const ConfigSetting& s) {
            const int64_t v = s.GetInt64Value();
            // -1 and 0 are accepted; -2 is refused and the old limit stays.
            if (v < -1) return e.SetError(kCloudInvalidValue, "Invalid SimpleUploadLimit value.");
            e.SimpleUploadLimit = v;
            return 0;
          }),
    VQ_TEXT("StorageClass", StorageClass,
         [](Engine& e, const ConfigSetting& s) { return e.SetStorageClass(s.value.CStr()); }),
    VQ_FLAG("StoreObjectData", StoreObjectData, nullptr),
    VQ_FLAG("StorePrefixList", StorePrefixList, nullptr),
    VQ_FLAG("UseAnonymousAuthentication", UseAnonymousAuthentication, nullptr),
    VQ_INT("IMDSVersion", IMDSVersion, nullptr),
    VQ_INT64("IMDSv2SessionTokenDuration", IMDSv2SessionTokenDuration, nullptr),
    VQ_FLAG("UseLegacyListObjectsAPI", UseLegacyListObjectsAPI, nullptr),
    VQ_FLAG("UseServerSideEncryption", UseServerSideEncryption, nullptr),
    VQ_TEXT("UserToken", UserToken, nullptr),
    VQ_FLAG("UseTransferAcceleration", UseTransferAcceleration,
         [](Engine& e, const ConfigSetting& s) {
           // Changes only the local flag, whereas "EnableTransferAcceleration" asks or changes the
           // bucket itself. As there, switching on forces virtual hosting and switching off does
           // not undo it.
           e.UseTransferAcceleration = s.GetBoolValue();
           if (e.UseTransferAcceleration != 0) e.UseVirtualHosting = 1;
           return 0;
         }),
    VQ_FLAG("UseVirtualHosting", UseVirtualHosting, nullptr),
    VQ_FLAG("EncodeSlashInObjectName", EncodeSlashInObjectName, nullptr),
    VQ_TEXT("AccessPolicyBody", AccessPolicyBody, nullptr),
    VQ_TEXT("AssumeRoleARN", AssumeRoleARN, nullptr),
    VQ_TEXT("AssumeRoleSessionName", AssumeRoleSessionName, nullptr),
    VQ_INT("AssumeRoleDuration", AssumeRoleDuration, nullptr),
    VQ_TEXT("AssumeRolePrincipalARN", AssumeRolePrincipalARN, nullptr),
    VQ_TEXT("AssumeRoleSAMLAssertion", AssumeRoleSAMLAssertion, nullptr),
    VQ_TEXT("ADFSSTSEndpoint", ADFSSTSEndpoint, nullptr),
    VQ_TEXT("ADFSRelyingParty", ADFSRelyingParty, nullptr),
    VQ_INT("ADFSAuthScheme", ADFSAuthScheme, nullptr),
    VQ_TEXT("ADFSUser", ADFSUser, nullptr),
    VQ_TEXT("ADFSPassword", ADFSPassword, nullptr),
    VQ_FLAG10("UseDirectoryBuckets", UseDirectoryBuckets),
};

#undef VQ_FIELD
#undef VQ_FLAG
#undef VQ_FLAG10
#undef VQ_INT
#undef VQ_INT64
#undef VQ_TEXT
#undef VQ_READ

// A setting of one of the provider host names; index: the provider id
// (the current provider without one).
int HostSetting(Engine& e, const ConfigSetting& s, const char*& result, ByteString* table, bool& handled) {
  handled = true;
  // Without an index, which shows as a negative number, the current provider's entry is meant. The
  // check below keeps a caller's index within the table's kS3ProviderSlots entries.
  const int id = s.index >= 0 ? s.index : e.ServiceProvider;
  if (id < 0 || id >= kS3ProviderSlots) return e.SetError(kCloudInvalidValue, "Invalid service provider.");
  if (s.isQuery) return e.ReturnConfigValue(result, table[id].CStr());
  return table[id].Assign(s.value.CStr()) == kOk ? 0 : kOutOfMemory;
}

}  // namespace

// Serves both reading and writing, told apart by isQuery. The order of the tests matters: a name
// handled before the table is never looked up there, so it would have no effect as a row.
int S3ClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const ConfigSetting& s = *setting;
  const bool query = s.isQuery;
  // Names with more than one spelling, indexed names and the endpoint.
  if (s.NameIs("UseEC2RoleCreds") || s.NameIs("UseEC2RoleCredentials")) {
    if (query) return ReturnConfigValue(result, UseEC2RoleCreds != 0 ? "True" : "False");
    UseEC2RoleCreds = s.GetBoolValue();
    return 0;
  }
  if (s.NameIs("EnableTransferAcceleration")) {
    // Both forms send a request.
    return RunOperation([&] {
      if (!query) return SetTransferAcceleration(s.GetBoolValue() != 0);
      // For a provider other than Amazon no request is sent and the answer is "False".
      int32_t enabled = 0;
      if (const int rc = GetTransferAcceleration(enabled); rc != 0) return rc;
      return ReturnConfigValue(result, enabled != 0 ? "True" : "False");
    });
  }
  if (s.NameIs("URL") || s.NameIs("ServiceProviderURL")) {
    if (!query) return SetServiceUrl(s.value.CStr());
    ByteString url;
    if (const int rc = GetServiceUrl(url); rc != 0) return rc;
    return ReturnConfigValue(result, url.CStr());
  }
  if (s.NameIs("BucketRegion")) {
    // This name and the two prefix names below can only be read; a write is left to the base class
    // to answer.
    if (!query) return CloudXmlResponseClient::Config(setting, result);
    // An index outside the list is no error: the call returns 0 and result stays as the caller
    // passed it.
    if (s.index < 0 || s.index >= Buckets.Count()) return 0;
    return ReturnConfigValue(result, Buckets.At(s.index)->BucketRegion.CStr());
  }
  if (s.NameIs("PrefixCount")) {
    if (!query) return CloudXmlResponseClient::Config(setting, result);
    return ReturnConfigValue(result, PrefixList.Count());
  }
  if (s.NameIs("Prefix")) {
    if (!query) return CloudXmlResponseClient::Config(setting, result);
    if (s.index < 0 || s.index >= PrefixList.Count()) return 0;
    return ReturnConfigValue(result, PrefixList.GetItem(s.index));
  }
  if (s.NameIs("PartInfoCount")) {
    if (query) return ReturnConfigValue(result, PartInfo.Count());
    const int32_t n = s.GetIntValue();
    // A negative count is taken as 0. The list must be sized here before its entries are written,
    // because "PartInfo" ignores an index at or beyond the count without reporting it.
    return PartInfo.Resize(n < 0 ? 0 : n) == kOk ? 0 : kOutOfMemory;
  }
  if (s.NameIs("PartInfo")) {
    if (s.index < 0 || s.index >= PartInfo.Count()) return 0;
    if (query) return ReturnConfigValue(result, PartInfo.GetItem(s.index));
    return PartInfo.SetItemText(s.index, s.value.CStr()) == kOk ? 0 : kOutOfMemory;
  }
  if (s.NameIs("ResumableUploadState")) {
    if (query) return ReturnConfigValue(result, GetResumableUploadState());
    return SetResumableUploadState(s.value.CStr());
  }
  bool handled = false;
  if (s.NameIs("ProviderHostPrefix")) {
    const int rc = HostSetting(*this, s, result, hosts.prefix, handled);
    if (handled) return rc;
  }
  if (s.NameIs("ProviderHostSuffix")) {
    const int rc = HostSetting(*this, s, result, hosts.suffix, handled);
    if (handled) return rc;
  }
  struct HostName {
    const char* name;
    ByteString* field;
  };
  // Built anew on each call because it points at this engine's own fields, unlike the shared table
  // of rows.
  const HostName hostNames[] = {{"AccelerateHost", &hosts.accelerateHost},
                                {"AmazonGlobalHost", &hosts.amazonGlobalHost},
                                {"WasabiGlobalHost", &hosts.wasabiGlobalHost},
                                {"TencentServiceHost", &hosts.tencentServiceHost},
                                {"InstanceMetadataEndpoint", &hosts.instanceMetadataEndpoint},
                                {"STSEndpoint", &hosts.stsEndpoint}};
  for (const HostName& h : hostNames) {
    if (!s.NameIs(h.name)) continue;
    if (query) return ReturnConfigValue(result, h.field->CStr());
    return h.field->Assign(s.value.CStr()) == kOk ? 0 : kOutOfMemory;
  }
  for (const Row& row : kRows) {
    if (!s.NameIs(row.name)) continue;
    // Leaves the loop, not just this row, and so ends at the base class call below.
    if (!query && row.readOnly) break;
    // A row's own writer replaces the default store completely, so it must check the value and
    // assign the field itself. Queries do not use it.
    if (!query && row.write != nullptr) return row.write(*this, s);
    switch (row.kind) {
      case Kind::kBool:
        if (query) return ReturnConfigValue(result, *row.flag(*this) != 0 ? "True" : "False");
        *row.flag(*this) = s.GetBoolValue();
        return 0;
      case Kind::kBool10:
        if (query) return ReturnConfigValue(result, *row.flag(*this) != 0 ? "1" : "0");
        *row.flag(*this) = s.GetBoolValue();
        return 0;
      case Kind::kInt:
        if (query) return ReturnConfigValue(result, *row.flag(*this));
        *row.flag(*this) = s.GetIntValue();
        return 0;
      case Kind::kInt64:
        if (query) return ReturnConfigValue(result, *row.number(*this));
        *row.number(*this) = s.GetInt64Value();
        return 0;
      case Kind::kText:
        if (query) return ReturnConfigValue(result, (*row.text(*this)).CStr());
        return (*row.text(*this)).Assign(s.value.CStr()) == kOk ? 0 : kOutOfMemory;
    }
  }
  // Reached by names that nothing above recognised and by writes to read-only rows.
  return CloudXmlResponseClient::Config(setting, result);
}

}  // namespace velquor
