// S3ClientEngine: the state of an S3-compatible storage client, on the XML
// response level: every setting, credential, list and per-request value the
// bucket and object operations read, the reset sequence, the setters that
// do more than store, the configuration settings of this level, and the
// addressing of the fourteen providers and custom endpoints (s3_providers.cpp).
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/text/header_list.h"
#include "foundation/strings/packed_string_list.h"
#include "web/cloud/cloud_xml_response_client.h"
#include "web/s3/aws_credentials_signer.h"
#include "web/s3/s3_list_records.h"

namespace velquor {

// Provider ids.
enum S3Provider : int32_t {
  kS3Amazon = 0,
  kS3DigitalOcean = 1,
  kS3Google = 2,
  kS3Wasabi = 3,
  kS3Backblaze = 4,
  kS3Huawei = 5,
  kS3Alibaba = 6,
  kS3Ibm = 7,
  kS3Oracle = 8,
  kS3Linode = 9,
  kS3Cloudflare = 10,
  kS3Seagate = 11,
  kS3Oort = 12,
  kS3Tencent = 13,
  kS3Custom = 255,
};
constexpr int kS3ProviderSlots = 14;

// The host names of one provider's endpoints: the defaults are the public
// services', and each can be replaced through a setting (a test points them
// at a local server).
struct S3ProviderHosts {
  ByteString prefix[kS3ProviderSlots];
  ByteString suffix[kS3ProviderSlots];
  ByteString accelerateHost;
  ByteString amazonGlobalHost;
  ByteString wasabiGlobalHost;
  ByteString tencentServiceHost;
  // The instance-metadata service and the security token service.
  ByteString instanceMetadataEndpoint;
  ByteString stsEndpoint;
  int Restore();
};

class S3ClientEngine : public CloudXmlResponseClient {
 public:
  S3ClientEngine();
  ~S3ClientEngine() override;

  // ---- Reset ----------------------------------------------------------------------
  // The signer state and the XML level reset, provider stored, then
  // ResetComponent. 1 or 0.
  int Reset(int32_t provider);
  // The transfer level, the XML level, then ResetSettings: the method
  // "reset" of the component. 0 or the first failing code.
  int ResetComponent() override;
  int ResetSettings();

  // ---- Levels below -----------------------------------------------------------------
  int Config(ConfigSetting* setting, const char*& result) override;
  int ParseErrorResponse(const ByteString& body) override;
  // 600 with the text of the loaded error document ("Code: Message" and
  // its Details and Endpoint), or 200.
  int ErrorDocumentFailure();
  int ParseResponse(const ByteString& body) override;
  int FireProgress(int32_t, int64_t, int64_t, int32_t) override { return 0; }
  // The head copies the HTTP engine logs, and every log line, go through
  // MaskSensitiveText.
  int MaskAuthorization(ByteString& logText) override;
  int LogInfo(const char* prefix, const char* text, const char* type) override;
  int LogVerbose(const char* prefix, const char* text, const char* type) override;
  int LogDebug(const char* text, const char* type) override;

  // While MaskSensitiveData is on, every credential text (access and secret
  // key, the session, user and product tokens, the bearer value, the
  // instance-metadata token) in text becomes "******". 0 or 200.
  int MaskSensitiveText(ByteString& text);

  // ---- Setters ------------------------------------------------------------------------
  int SetAccessKey(const char* text);
  int SetSecretKey(const char* text);
  int SetObjectDelimiter(const char* text) { return Stored(ObjectDelimiter.Assign(text)); }
  int SetObjectMarker(const char* text) { return Stored(ObjectMarker.Assign(text)); }
  int SetObjectPrefix(const char* text) { return Stored(ObjectPrefix.Assign(text)); }
  int SetOtherHeaders(const char* text) { return Stored(S3OtherHeaders.Assign(text)); }
  int SetPartMarker(const char* text) { return Stored(PartMarker.Assign(text)); }
  int SetRange(const char* text) { return Stored(ObjectRange.Assign(text)); }
  int SetVersionId(const char* text) { return Stored(VersionId.Assign(text)); }
  int SetVersionMarker(const char* text) { return Stored(VersionMarker.Assign(text)); }
  // UseSSL: the HTTPS-only providers keep it on (0, value unchanged).
  int SetUseSSL(int32_t on);
  int SetStorageClass(const char* text);
  // The "ResumableUploadState" text: upload id, "<#[|]#>", next part number,
  // and for an encrypted upload "<#[|]#>" and its envelope header in hex;
  // empty without an upload id or a next part. The set takes them back
  // (202 "Invalid ResumableUploadState value." for anything else).
  const char* GetResumableUploadState();
  int SetResumableUploadState(const char* text);

  // ---- Providers, endpoints, regions, bucket names (s3_providers.cpp) ------------
  static const char* ProviderName(int32_t id);
  static const char* DefaultRegionOf(int32_t id);
  const char* ProviderHostPrefix() const;
  const char* ProviderHostSuffix(int32_t id) const;
  const char* DefaultRegion() const { return DefaultRegionOf(ServiceProvider); }
  static bool IsHttpsOnly(int32_t id);
  static bool UsesLegacyListing(int32_t id);
  int SetServiceProvider(int32_t id);
  virtual int SetRegion(const char* text);
  int SetServiceUrl(const char* text);
  int GetServiceUrl(ByteString& out);
  int BuildEndpointUrl(ByteString& out);
  int BuildResourceUrl(const char* bucket, const char* objectName, bool accelerate, ByteString& out);
  bool IsDirectoryBucketRequest() const;
  static int DirectoryBucketZone(const char* bucket, ByteString& out);
  int RefuseDirectoryBucket();
  int RefuseForProvider(int32_t id);
  int DetermineSigningRegion(const char* url, ByteString& out);
  int SetBucket(const char* text);
  // The bucket goes into the host name for this request.
  bool VirtualHostedStyle() const;
  int ResetValuelessSubresources();
  // The error event raised for a bucket name that is stored anyway.
  virtual int FireS3Error(int32_t, const char*) { return 0; }

  // ---- One operation at a time --------------------------------------------------------
  // The component runs each of its methods that send requests through
  // RunOperation: one called while another runs (from an event of it, such
  // as ListObjects from ObjectList) is refused with 143 "Busy performing
  // current action." before it changes anything. The operations calling
  // one another inside the engine do not go through it.
  template <class Operation>
  int RunOperation(Operation&& operation) {
    return RunUnlessBusy(operationRunning_, operation);
  }
  // The methods that send nothing but change what a request uses (GetLink
  // builds its link in the per-request lists, ResetHeaders empties them and
  // the request's own, a stream set drops the body received): refused with
  // 143 while a request is in flight (from one of its events), made between
  // requests. 0 or 143.
  int RefuseWhileInFlight() { return Busy != 0 ? RefuseAsBusy() : 0; }

  // ---- Request assembly and dispatch (s3_requests.cpp) ------------------------------
  // Flags of SendRequest.
  static constexpr int32_t kParseResponse = 1;
  // One request: the query parameters, the URL, the payload and standard
  // headers, the signature, then the transfer level; EndRequest always
  // runs. 0 or the first error (600 with the error document's text).
  int SendRequest(const char* resource, int32_t verb, const char* body, int32_t bodyLength, int32_t flags);
  int AddQueryParams(bool skipExisting);
  // resource without blanks at its ends and its own query moved into the
  // parameter list (percent escapes decoded, so that every value is
  // encoded exactly once), then the encoded parameters.
  int BuildRequestUrl(const char* resource, ByteString& out);
  int AddPayloadHeaders(const char* body, int32_t bodyLength);
  int AddRequestHeaders();
  int AuthorizeRequest(int32_t verb, const char* url);
  int FlushRequestHeaders();
  int PrepareSigner();
  // Loads the profile and copies its keys, token, role and region into
  // the settings (credential profile files). 0 or the load's code.
  int ApplyProfile(const char* profileName);
  // Empties SessionToken and the loaded profile. 0.
  int ClearTemporaryCredentials();
  // Before every request: the instance role (UseEC2RoleCreds, AmazonS3, no
  // profile keys), then AssumeRole (AssumeRoleARN and
  // AssumeRoleSessionName set) and AssumeRoleWithSAML (AssumeRolePrincipalARN
  // set), on AmazonS3 only. 0 or the first failing code.
  int FetchTemporaryCredentials();
  // The instance metadata service's role credentials into AccessKey,
  // SecretKey and SessionToken (a session token first with IMDSVersion 2).
  int RefreshInstanceCredentials();
  // 0, or 202 "Failed to retrieve session token from EC2 instance." /
  // "Failed to retrieve temporary security credentials from EC2 instance.".
  int FetchInstanceCredentials(int32_t version, int64_t tokenValidUntil, int64_t tokenTtl, WipingStringBuffer& token,
                               int64_t& tokenExpiry, WipingStringBuffer& accessKey, WipingStringBuffer& secretKey,
                               WipingStringBuffer& sessionToken, ByteString& expiration);
  // The security token service's AssumeRole, signed with the source keys.
  int AssumeRole();
  // AssumeRoleWithSAML with AssumeRoleSAMLAssertion, else an assertion
  // from the ADFS page (163 "SAMLResponse is not founded in the response").
  int AssumeRoleWithSAML();
  // The working keys and token from a security token service answer under
  // root (the answer logged with them masked), and CredentialExpiry from its
  // Expiration; the XML reader's code when an element is missing.
  int ReadAssumedCredentials(const char* root, const ByteString& body);
  int EndRequest();
  // Appends "x-amz-acl" for AccessPolicy 0-5 (not for directory buckets).
  int AddCannedAclHeader();
  // The query parameter's encoding of the URL and the signature.
  static int AppendQueryEncoded(const char* text, ByteString& out);
  bool IsValuelessSubresource(const char* name) const;

  // ---- Object operations (s3_object_operations.cpp) -----------------------------------
  // 604 for an empty Bucket or object name.
  int CheckBucketAndObject(const char* objectName);
  // The object's URL and version selector (the request ended on failure).
  int ObjectUrl(const char* objectName, ByteString& url);
  // "versionId" ("generation" for GoogleStorage) when VersionId is set.
  int AddVersionSelector();
  int AddMetadata(const char* name, const char* value);
  int AddMetadataHeaders();
  int AddContentHeaders();
  // The object data that an upload sends (stored or referenced).
  const char* UploadData(int32_t& length) const;
  int64_t ObjectUploadSize();
  // A request whose body is the upload source: the upload stream, LocalFile
  // or the object data; the payload hash (and Content-MD5) of that body.
  int UploadBody(const char* url, int32_t verb, bool withMd5);
  int CreateObject(const char* objectName);
  int UploadObjectInParts(const char* objectName, int64_t size);
  // Adds the upload source (object data, LocalFile or upload stream) to the
  // end of the object: rebuilt on the server from 5 MiB, else fetched and
  // sent again with the new data (in two parts above 5 MiB).
  int AppendObject(const char* objectName);
  int GetObject(const char* objectName);
  int GetObjectInfo(const char* objectName);
  int ReadObjectHeaders(const char* objectName, const char* versionId, S3ObjectRecord& record);
  int ReadMetadataHeaders();
  int DeleteObject(const char* objectName);
  int CopyObject(const char* source, const char* destBucket, const char* destObject);
  int CopyPart(const char* source, const char* destBucket, const char* destObject, int32_t partNumber,
               const char* uploadId);
  // An XML error document in a 200 response: its 600.
  int CheckErrorDocument();
  int GetLink(const char* objectName, int32_t expirationTime, ByteString& link);
  int UpdateObjectACL(const char* objectName);
  int SendCustomRequest(const char* httpMethod, const char* objectName, const char* requestBody);
  int ResetHeaders();
  int ReadResponseHeaders();
  int ReadEtagAndRange();
  // LastPartInfo "n;etag" (quotes removed), kept in PartInfo for the
  // providers that complete from the client's own list.
  int RecordPart(int32_t partNumber, const char* etag);
  virtual int FireObjectList(const char*, const S3ObjectRecord&) { return 0; }
  virtual int FireMetadataList(const char*, const char*) { return 0; }

  // ---- Listings (s3_listing.cpp) -----------------------------------------------------
  int ListBuckets();
  int ListObjects();
  int ListMultipartUploads();
  int ListVersions();
  // kind 0 objects, 1 multipart uploads, 2 versions.
  int ListBucketContents(int32_t kind);
  int ParseBucketEntries(const char* root, bool withOwner);
  int ParseListEntries(const char* root, bool withPrefixes);
  // The entry at the current position of the response document.
  int ReadListEntry(const char* element, const char* versionHeader, S3ObjectRecord& record);
  // 301 "Interrupted." once after Interrupt, else 0.
  int CheckInterrupt();
  virtual int FireBucketList(const char*, const char*, const char*, const char*) { return 0; }
  virtual int FirePrefixList(const char*, const char*) { return 0; }
  // The kind of the last listing that succeeded; -1 none.
  int32_t LastListingKind = -1;

  // ---- Multipart upload (s3_multipart.cpp) --------------------------------------------
  int StartMultipartUpload(const char* objectName, ByteString& uploadId);
  int UploadFragment(ByteString& buffer, int64_t totalSize) override;
  void FragmentDigestIds(int32_t ids[2]) override;
  bool SendsFragmentsFromFile() override;
  int UploadPart(const char* objectName, int32_t partNumber, const char* uploadId);
  int CompleteMultipartUpload(const char* objectName, const char* uploadId);
  int AbortMultipartUpload(const char* objectName, const char* uploadId);
  // One page of the part list; maxParts -1 sends no limit.
  int ListPartsPage(const char* objectName, const char* uploadId, int32_t maxParts, const char* marker,
                    LazyPointerArray<S3PartRecord>& records, ByteString& nextMarker);
  // Checks (Bucket, object name, upload id when not null) and the URL.
  int MultipartUrl(const char* objectName, const char* uploadId, bool objectStrict, bool finalPeriod, ByteString& url);

  // ---- Bucket operations (s3_bucket_operations.cpp) ----------------------------------
  int CreateBucket();
  int DeleteBucket();
  int BucketExists(int32_t& exists);
  int GetBucketLocation(ByteString& location);
  // 1 enabled, 0 not (also for an empty Bucket); a failed request or URL
  // gives its error code (never 0 or 1), so that it is not read as
  // "disabled".
  int CheckVersioningEnabled();
  int SetVersioning(bool enable);
  int UpdateBucketACL();
  int GetTransferAcceleration(int32_t& enabled);
  // What the responses of the location and status queries say, read from
  // the parsed response.
  int ReadLocation(ByteString& location);
  int ReadIbmLocation(ByteString& location);
  int ReadStatusEnabled(const char* path);
  int SetTransferAcceleration(bool enable);

  // ---- Credentials and identity ---------------------------------------------------
  WipingStringBuffer AccessKey;
  WipingStringBuffer SecretKey;
  WipingStringBuffer SessionToken;
  WipingStringBuffer UserToken;
  WipingStringBuffer ProductToken;
  // The session token of the instance-metadata service.
  WipingStringBuffer ImdsToken;
  ByteString AWSProfile;
  ByteString AWSProfileDir;
  int32_t UseEC2RoleCreds = 0;
  int32_t IMDSVersion = 2;
  int64_t IMDSv2SessionTokenDuration = 21600;
  ByteString AssumeRoleARN;
  ByteString AssumeRoleSessionName;
  ByteString AssumeRolePrincipalARN;
  WipingStringBuffer AssumeRoleSAMLAssertion;
  int32_t AssumeRoleDuration = 0;
  ByteString ADFSSTSEndpoint;
  ByteString ADFSRelyingParty;
  ByteString ADFSUser;
  WipingStringBuffer ADFSPassword;
  int32_t ADFSAuthScheme = 4;
  int32_t ProfileCredentialsLoaded = 0;
  // The long-term keys as the key setters (and a profile) last stored them:
  // they sign AssumeRole, whose answer replaces only the working keys.
  WipingStringBuffer SourceAccessKey;
  WipingStringBuffer SourceSecretKey;
  WipingStringBuffer SourceSessionToken;
  // Monotonic milliseconds until which the assumed-role credentials are
  // reused (a minute before the answer's Expiration); 0 or -1: fetch.
  int64_t CredentialExpiry = -1;
  int32_t UseAnonymousAuthentication = 0;
  ByteString SignatureVersion;
  int32_t SignCustomRequest = 1;
  int64_t SigningTime = 0;
  int32_t AutoDetectSigningRegion = 1;
  ByteString GoogleProjectId;
  WipingStringBuffer OAuthAuthorization;

  // ---- Service and addressing ---------------------------------------------------------
  int32_t ServiceProvider = kS3Amazon;
  ByteString Region;
  ByteString ServiceUrl;
  ByteString CloudflareAccountID;
  ByteString OracleNamespace;
  int32_t UseSSL = 1;
  int32_t UseVirtualHosting = 1;
  int32_t UseTransferAcceleration = 0;
  int32_t UseDirectoryBuckets = 0;
  int32_t EncodeSlashInObjectName = 1;
  int32_t EnforceBucketNameRestrictions = 0;
  ByteString Bucket;
  S3ProviderHosts hosts;

  // ---- Request options ----------------------------------------------------------------
  int32_t AccessPolicy = 0;
  ByteString AccessPolicyBody;
  ByteString ContentDisposition;
  ByteString ObjectContentType;
  ByteString CopyPartRange;
  ByteString CustomHTTPMethod;
  ByteString IfMatch;
  ByteString StorageClass;
  ByteString VersionId;
  ByteString VersionMarker;
  ByteString ObjectDelimiter;
  ByteString ObjectMarker;
  ByteString ObjectPrefix;
  ByteString PartMarker;
  ByteString BucketMarker;
  ByteString S3OtherHeaders;
  ByteString ResponseCacheControl;
  ByteString ResponseContentDisposition;
  ByteString ResponseContentEncoding;
  ByteString ResponseContentLanguage;
  ByteString ResponseContentType;
  ByteString ResponseExpires;
  int32_t MaxObjects = -1;
  int32_t MaxParts = -1;
  int32_t MaxBuckets = -1;
  int32_t OverwriteRemote = 1;
  int32_t IncludeContentMD5 = 0;
  int32_t IncludeObjectMD5 = 0;
  int32_t IncludePartMD5 = 0;
  int32_t SendObjectACLs = 1;
  int32_t StoreObjectData = 1;
  int32_t StorePrefixList = 0;
  int32_t UseLegacyListObjectsAPI = 0;
  int32_t UseServerSideEncryption = 0;
  int32_t ForceDeleteNonEmptyBuckets = 0;
  int64_t SimpleUploadLimit = 104857600;
  LazyPointerArray<S3MetadataRecord> Metadata;
  // The caller's object data: copied into ObjectData, or referenced when
  // StoreObjectData is off.
  ByteString ObjectData;
  const char* objectDataRef = nullptr;
  int32_t objectDataRefLength = 0;

  // ---- Results ------------------------------------------------------------------------
  ByteString ETag;
  ByteString ContentRange;
  ByteString LastPartInfo;
  PackedStringList PrefixList;
  PackedStringList PartInfo;
  LazyPointerArray<S3BucketRecord> Buckets;
  LazyPointerArray<S3ObjectRecord> Objects;
  LazyPointerArray<S3PartRecord> Parts;
  // The signer's last texts.
  ByteString LastCanonicalRequest;
  ByteString LastStringToSign;
  // The resumable multipart upload: its id and the next part number.
  ByteString ResumableUploadId;
  int32_t ResumablePartCount = 0;

  // ---- Per request ----------------------------------------------------------------------
  ByteString PayloadHash;
  int32_t HashPayloadForThisRequest = 0;
  int32_t AddContentMD5ForThisRequest = 0;
  int32_t UseControlEndpoint = 0;

  PackedStringList ValuelessSubresources;
  // The caller's extra query parameters (QueryParamName/QueryParamValue),
  // added to every request.
  StringPairList UserQueryParams;
  AwsCredentialsSigner signer;
  // The header fields of the last response.
  HeaderList responseHeaders;
  // The object of the automatic multipart upload in progress.
  ByteString uploadObjectName;

 private:
  static int Stored(int code) { return code == 0 ? 0 : 200; }
  int MaskedLog(int level, const char* prefix, const char* text, const char* type);
  // true (and logged) while CredentialExpiry lies ahead; else it becomes 0.
  bool ReuseAssumedCredentials(const char* flow);
  // "?" or "&", then name=value in the query encoding.
  static int AppendStsParam(ByteString& url, const char* name, const char* value);
  int FetchSamlAssertion(WipingStringBuffer& assertion);
  // A method of RunOperation runs (kept through Reset).
  bool operationRunning_ = false;
};

}  // namespace velquor
