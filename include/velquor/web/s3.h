/* The S3 component (Velquor_S3_*): its property, method and event numbers,
 * its result codes and its fourteen functions. */
#ifndef VELQUOR_S3_H
#define VELQUOR_S3_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A client of S3-compatible object storage (Amazon S3 and the providers of
 * ServiceProvider, or any endpoint given by "URL"): buckets (create, delete,
 * list, location, versioning, ACL), objects (put from ObjectData, LocalFile
 * or an upload stream, get into ObjectData, LocalFile or a download stream,
 * copy, delete, information, links), listings and multipart uploads. Every
 * request is signed with AccessKey and SecretKey (Signature Version 4, or 2
 * with "SignatureVersion"); the keys can also come from a credential profile
 * file ("AWSProfile", "AWSProfileDir"). A failed request returns 600 with the
 * text of the service's error document (its Code and Message).
 *
 * Temporary credentials (Amazon S3 only), fetched before every request:
 * with "UseEC2RoleCreds" the instance role from the instance metadata
 * service at "InstanceMetadataEndpoint" (default "http://169.254.169.254";
 * "IMDSVersion" 2 asks for a session token of
 * "IMDSv2SessionTokenDuration" seconds first; 202 "Failed to retrieve
 * session token from EC2 instance." or "Failed to retrieve temporary
 * security credentials from EC2 instance."); with "AssumeRoleARN" and
 * "AssumeRoleSessionName" the security token service's AssumeRole at
 * "STSEndpoint" (default "https://sts.amazonaws.com"), signed with the keys
 * last given to AccessKey and SecretKey (or the profile), "DurationSeconds"
 * from "AssumeRoleDuration" when above 0; with "AssumeRolePrincipalARN"
 * AssumeRoleWithSAML with "AssumeRoleSAMLAssertion" or the SAMLResponse of
 * the ADFS page "ADFSSTSEndpoint"?loginToRp="ADFSRelyingParty" (fetched
 * with "ADFSUser", "ADFSPassword" and "ADFSAuthScheme", default 4; 163
 * "SAMLResponse is not founded in the response"). The answers replace
 * AccessKey, SecretKey and "SessionToken"; assumed-role credentials are
 * reused until a minute before their Expiration. Credentials and the
 * assertion are logged only as "******".
 *
 * Memory: an XML answer (a listing) is parsed where it was received (its
 * body moves to the parser, no copy); reading a listing holds at its peak
 * a multiple of the answer's size that grows as its objects get smaller:
 * about 4.9 times for objects of 230 bytes (a 100 MB ListObjectsV2 page of
 * 471,196 objects), at most 5, and about 5.3 times for objects of 200
 * bytes (52,009 in 10 MB), at most 6, whether the ObjectList events are
 * received or not: the text, the parsed document about 2.5 times it, and
 * the object records, about 330 bytes each with their texts. The listing
 * holds about that after, until the next answer replaces the document.
 * Bound it with "TransferredDataLimit" (a listing over a 10 MB limit took
 * about 11 MB); while that is 0 an answer that is parsed (a listing, a
 * location, a multipart answer) may hold at most 134217728 bytes (128 MiB,
 * dozens of times a listing page of 1000 keys), so that an endless listing
 * ends there, having held about 130 MB, with 613 "The response is larger
 * than 134217728 bytes, the most an answer that is parsed may hold while
 * TransferredDataLimit is 0.".
 *
 * Error answers: the body of an answer whose status is not 2xx is read for
 * its error document alone, into memory also when the object was to go to
 * LocalFile or a stream, and at most 262144 bytes of it (or
 * "TransferredDataLimit" when smaller), whatever "TransferredDataLimit"
 * says: past that the connection closes, nothing more is read, and the call
 * fails with 600 "The server answered <status> <reason> with an error body
 * of more than 262144 bytes; it was not read." (an endless or a 300 MB
 * error body costs about 1.4 MB). A 2xx answer cut short (the connection
 * closed before its Content-Length, or before its last chunk) fails with
 * the connection's code and text (165 "Connection was closed before all
 * data was received. Http response data is incomplete.", 164 "Connection
 * was closed before all chunked data was received. Chunked data is
 * incomplete."): what arrived is part of the object, never an error text,
 * and ObjectData keeps what it held.
 *
 * Calls from an event handler: a method that sends requests (every method
 * but AddMetadata, AddQueryParam, Config with another name than
 * "EnableTransferAcceleration", DoEvents, GetLink, Interrupt, Reset,
 * ResetHeaders, SetDownloadStream and SetUploadStream), called while
 * another runs (from one of its events, such as ListObjects from
 * ObjectList), is refused with 143 "Busy performing current action." before
 * it changes anything; the running one goes on as if it had not been made.
 * GetLink, ResetHeaders, SetDownloadStream and SetUploadStream send nothing
 * but change what a request uses (its headers, parameters and signature,
 * the body received): they are refused so only while a request is in
 * flight (from its Header, StartTransfer, Transfer, EndTransfer, Log and SSL
 * events and the Progress events raised with them), and made from the
 * events between requests (ObjectList, BucketList, FragmentComplete).
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a list: Get "" and 432, Set 432, CheckIndex 280, with the texts
 * "Invalid BucketsIndex (out of bounds).", "Invalid ObjectsIndex (out of
 * bounds).", "Invalid PartsIndex (out of bounds).", "Invalid MetadataIndex
 * (out of bounds)." and "Invalid QueryParamIndex (out of bounds)."; the
 * parsed headers without a text. Each certificate set has the same 27
 * members in the same order; of SSLAcceptServerCert and SSLCert only Store,
 * StorePassword, StoreType, Subject and Encoded are writable (StoreType 20
 * or 23 of SSLCert: 278 "The SecurityKey store type is not supported for
 * this operation.").
 *
 * Config names beside those of the HTTP component (http.h):
 * credentials "AWSProfile", "AWSProfileDir", "SessionToken", "UserToken",
 * "ProductToken", "UseEC2RoleCreds" (also "UseEC2RoleCredentials"),
 * "IMDSVersion", "IMDSv2SessionTokenDuration", "AssumeRoleARN",
 * "AssumeRoleSessionName", "AssumeRoleDuration", "AssumeRolePrincipalARN",
 * "AssumeRoleSAMLAssertion", "ADFSSTSEndpoint", "ADFSRelyingParty",
 * "ADFSAuthScheme", "ADFSUser", "ADFSPassword", "UseAnonymousAuthentication",
 * "MaskSensitiveData" (credentials in Log become "******"), "GoogleProjectId"
 * and "OAuthAuthorization" (with ServiceProvider 2 and both set, requests
 * carry "x-goog-project-id" and this authorization instead of a signature);
 * signing "SignatureVersion", "SignCustomRequest", "SigningTime",
 * "LastCanonicalRequest" and "LastStringToSign" (read only);
 * addressing "URL" (also "ServiceProviderURL"), "CloudflareAccountID",
 * "OracleNamespace", "UseTransferAcceleration", "EnableTransferAcceleration",
 * "UseDirectoryBuckets", "EncodeSlashInObjectName",
 * "EnforceBucketNameRestrictions", "AutoDetectSigningRegion" (bool, True:
 * the signing region is read from a host of a provider's form, such as
 * s3.eu-west-2.amazonaws.com; any other host, such as the address of a
 * custom "URL", signs for Region),
 * "ProviderHostPrefix", "ProviderHostSuffix", "InstanceMetadataEndpoint",
 * "STSEndpoint", "AccelerateHost", "AmazonGlobalHost", "WasabiGlobalHost",
 * "TencentServiceHost", "UseVirtualHosting" (also the property); requests "AccessPolicyBody", "IfMatch", "StorageClass",
 * "CopyPartRange", "CustomHTTPMethod", "ContentDisposition", "ContentType"
 * (also the properties), the answer headers ("ResponseCacheControl",
 * "ResponseContentDisposition", "ResponseContentEncoding",
 * "ResponseContentLanguage", "ResponseContentType", "ResponseExpires"),
 * "IncludeContentMD5", "IncludeObjectMD5", "IncludePartMD5",
 * "SendObjectACLs", "UseServerSideEncryption", "OverwriteRemote",
 * "ForceDeleteNonEmptyBuckets"; results "ETag" and "ContentRange" (read
 * only: of the last response); listings "MaxObjects", "MaxParts",
 * "MaxBuckets", "BucketMarker", "AccumulatePages", "UseLegacyListObjectsAPI",
 * "StorePrefixList", "PrefixCount", "Prefix", "BucketRegion"; transfers
 * "StoreObjectData" (1: ObjectData is copied; 0: the caller's bytes are
 * referenced, not copied: they must stay valid and unchanged until
 * ObjectData is set again, Reset runs or the object is destroyed), "SimpleUploadLimit", "FragmentSize", "LastPartInfo",
 * "PartInfo", "PartInfoCount", "ResumableUploadState", "ProgressAbsolute",
 * "ProgressStep", "TempPath", "DownloadTempFile", "TransferredDataLimit"
 * (int64, 0: no limit of the host's, see Memory and Error answers above;
 * the most bytes of any answer kept in memory, a listing's or another XML
 * answer's as well as ObjectData of a download: a 2xx answer over it fails
 * with 613 "The response is larger than TransferredDataLimit." and its
 * bytes are dropped, nothing more of it is read; a download to LocalFile or
 * a stream is not bounded),
 * "RawRequest", "RawResponse", "OAuthResetData", "Interrupt",
 * "EncryptionIV", "EncryptionKey", "EncryptionPasswordKDF"; the response
 * document "XPath", "XElement", "XText", "XParent", "XSubTree",
 * "XChildCount", "XChildName", "XChildXText", "XMLPreserveWhitespace". */
#define VELQUOR_S3_PROP_ACCESSKEY 1 /* text, "": the access key id that signs every request */
#define VELQUOR_S3_PROP_ACCESSPOLICY 2 /* int, 0: canned policy of uploads and ACL updates: 0 "private", 1 "public-read", 2 "public-read-write", 3 "authenticated-read", 4 "bucket-owner-read", 5 "bucket-owner-full-control" */
#define VELQUOR_S3_PROP_BUCKET 3 /* text, "": the bucket of bucket and object operations (a name with "_" raises Error 604 and is stored anyway) */
#define VELQUOR_S3_PROP_BUCKETSCOUNT 4 /* int, read only: the buckets of the last ListBuckets */
#define VELQUOR_S3_PROP_BUCKETSCREATIONDATE 5 /* text, read only, indexed: the bucket's creation date */
#define VELQUOR_S3_PROP_BUCKETSNAME 6 /* text, read only, indexed: the bucket's name */
#define VELQUOR_S3_PROP_BUCKETSOWNERDISPLAYNAME 7 /* text, read only, indexed: the owner's display name */
#define VELQUOR_S3_PROP_BUCKETSOWNERID 8 /* text, read only, indexed: the owner's id */
#define VELQUOR_S3_PROP_COMPRESSIONMETHOD 9 /* int, 0: client-side compression 0 none, 1 and 2 raw deflate, 3 zlib (others 202 "Invalid compression method."): uploads are compressed (then encrypted) into a temporary file that is sent, downloads decrypted then inflated; explicit UploadPart refuses it with 601 */
#define VELQUOR_S3_PROP_CONTENTDISPOSITION 10 /* text, "": Content-Disposition of uploads */
#define VELQUOR_S3_PROP_CONTENTTYPE 11 /* text, "": Content-Type of uploads; GetObjectInfo sets it to the object's (its Content-Type header, "" without one) */
#define VELQUOR_S3_PROP_ENCRYPTIONALGORITHM 12 /* int, 0: client-side cipher 0 to 12 (others 202 "Invalid encryption algorithm."): 0 AES-256, 1 Blowfish, 2 CAST5, 3 DES, 4 IDEA, 5 RC2, 6 RC4, 7 XXTEA, 8 3DES, 9 Twofish, 10 Rijndael, 11 ChaCha20, 12 Salsa20, block ciphers in CBC with PKCS#7 padding; in force while EncryptionPassword, "EncryptionKey" or "EncryptionIV" is set. With EncryptionPassword an upload is sealed per object: the stored bytes are a header ("VQCSE", 0, version 1, the algorithm, the big-endian PBKDF2 count (100000), a 16-byte random salt and a random IV each after its length byte), the ciphertext under the key PBKDF2-HMAC-SHA256 gives over that salt, and an HMAC-SHA256 tag (32 bytes, with the second half of the derived bytes as its key) over all before it; a download in that form is checked whole before it is decrypted, its own algorithm and count used (a count above 1,000,000 is refused), and a wrong password or a changed, cut or damaged object fails with 2010 "The object failed its integrity check: the password is wrong or the object was changed." with nothing written. A download not in that form is an object stored before it (the bare ciphertext, its key and IV derived from EncryptionPassword by "EncryptionPasswordKDF": 0 MD5 chain x10, 1 PBKDF2-HMAC-SHA256 x1000 salted with the password's SHA-256) and decrypts as it did; such objects have no check (a wrong password under a stream cipher gives other bytes with 0). The hexadecimal "EncryptionKey" and "EncryptionIV" (both, else 202 "EncryptionKey and EncryptionIV must be set together.") write and read that bare form. A resumed multipart upload keeps its envelope's salt and IV ("ResumableUploadState" carries them), so the resumed parts continue the same bytes. Decrypt errors: 2010 as above, 2003 "Input cannot be empty." / "Length must be a multiple of InputBlockSize.", 2004 "Invalid padding. This may be an indication that the key is incorrect." */
#define VELQUOR_S3_PROP_ENCRYPTIONPASSWORD 13 /* text, "": the password of client-side encryption (see EncryptionAlgorithm) */
#define VELQUOR_S3_PROP_FIREWALLAUTODETECT 14 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_S3_PROP_FIREWALLTYPE 15 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A ([firewall]) */
#define VELQUOR_S3_PROP_FIREWALLHOST 16 /* text, "": the firewall's host ([firewall]) */
#define VELQUOR_S3_PROP_FIREWALLPASSWORD 17 /* text, "": (at most 255 characters) */
#define VELQUOR_S3_PROP_FIREWALLPORT 18 /* int, 0: the firewall's port ([firewall]) */
#define VELQUOR_S3_PROP_FIREWALLUSER 19 /* text, "": (at most 255 characters) */
#define VELQUOR_S3_PROP_FOLLOWREDIRECTS 20 /* int, 0: 0 never, 1 always, 2 same scheme (http.h) */
#define VELQUOR_S3_PROP_IDLE 21 /* bool, read only: no request runs */
#define VELQUOR_S3_PROP_LOCALFILE 22 /* text, "": the file an upload reads and a download writes ("": ObjectData) */
#define VELQUOR_S3_PROP_LOCALHOST 23 /* text: the local address to bind */
#define VELQUOR_S3_PROP_METADATACOUNT 24 /* int, 0: user metadata sent with uploads, filled by GetObjectInfo; a Set resizes the list (435 outside 0 to 1048576) */
#define VELQUOR_S3_PROP_METADATANAME 25 /* text, indexed: the name, without a leading "x-amz-meta-" or "x-goog-meta-" */
#define VELQUOR_S3_PROP_METADATAVALUE 26 /* text, indexed: the value */
#define VELQUOR_S3_PROP_OBJECTDATA 27 /* bytes, empty: what CreateObject sends when LocalFile is empty, and what GetObject received; with "StoreObjectData" off a Set keeps the caller's pointer, whose bytes must stay alive and unchanged until the upload has finished */
#define VELQUOR_S3_PROP_OBJECTDELIMITER 28 /* text, "": the delimiter of ListObjects (prefixes raise PrefixList) */
#define VELQUOR_S3_PROP_OBJECTMARKER 29 /* text, "": where ListObjects continues; set to the next marker of a truncated listing */
#define VELQUOR_S3_PROP_OBJECTPREFIX 30 /* text, "": the prefix of the objects ListObjects lists */
#define VELQUOR_S3_PROP_OBJECTSCOUNT 31 /* int, read only: the objects, uploads or versions of the last listing */
#define VELQUOR_S3_PROP_OBJECTSDELETED 32 /* bool, read only, indexed: a delete marker (ListVersions) */
#define VELQUOR_S3_PROP_OBJECTSETAG 33 /* text, read only, indexed: the object's ETag */
#define VELQUOR_S3_PROP_OBJECTSLASTMODIFIED 34 /* text, read only, indexed: the object's last change */
#define VELQUOR_S3_PROP_OBJECTSLATESTVERSION 35 /* bool, read only, indexed: the latest version (ListVersions) */
#define VELQUOR_S3_PROP_OBJECTSNAME 36 /* text, read only, indexed: the object's key */
#define VELQUOR_S3_PROP_OBJECTSOWNERDISPLAYNAME 37 /* text, read only, indexed: the owner's display name */
#define VELQUOR_S3_PROP_OBJECTSOWNERID 38 /* text, read only, indexed: the owner's id */
#define VELQUOR_S3_PROP_OBJECTSSIZE 39 /* int64, read only, indexed: the object's size in bytes */
#define VELQUOR_S3_PROP_OBJECTSSTORAGECLASS 40 /* text, read only, indexed: the object's storage class */
#define VELQUOR_S3_PROP_OBJECTSUPLOADID 41 /* text, read only, indexed: the upload id (ListMultipartUploads) */
#define VELQUOR_S3_PROP_OBJECTSVERSIONID 42 /* text, read only, indexed: the version id (ListVersions) */
#define VELQUOR_S3_PROP_OTHERHEADERS 43 /* text, "": further request header lines, each ended by CR LF */
#define VELQUOR_S3_PROP_OVERWRITE 44 /* bool, false: a download may replace an existing LocalFile (else 608) */
#define VELQUOR_S3_PROP_PARSEDHEADERCOUNT 45 /* int, read only: the header fields of the last response */
#define VELQUOR_S3_PROP_PARSEDHEADERFIELD 46 /* text, read only, indexed: the name of a response header (432 without a text outside the list) */
#define VELQUOR_S3_PROP_PARSEDHEADERVALUE 47 /* text, read only, indexed: the value of a response header */
#define VELQUOR_S3_PROP_PARTMARKER 48 /* text, "": the part number after which ListParts starts */
#define VELQUOR_S3_PROP_PARTSCOUNT 49 /* int, read only: the parts of the last ListParts */
#define VELQUOR_S3_PROP_PARTSETAG 50 /* text, read only, indexed: the part's ETag */
#define VELQUOR_S3_PROP_PARTSLASTMODIFIED 51 /* text, read only, indexed: the part's upload time */
#define VELQUOR_S3_PROP_PARTSOBJECTNAME 52 /* text, read only, indexed: the object of the upload */
#define VELQUOR_S3_PROP_PARTSOWNERDISPLAYNAME 53 /* text, read only, indexed: the owner's display name */
#define VELQUOR_S3_PROP_PARTSOWNERID 54 /* text, read only, indexed: the owner's id */
#define VELQUOR_S3_PROP_PARTSNUMBER 55 /* int, read only, indexed: the part number */
#define VELQUOR_S3_PROP_PARTSSIZE 56 /* int64, read only, indexed: the part's size in bytes */
#define VELQUOR_S3_PROP_PROXYAUTHSCHEME 57 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text, 4 NTLM, 5 Negotiate, for the proxy */
#define VELQUOR_S3_PROP_PROXYAUTODETECT 58 /* bool, false: always false; a Set is accepted */
#define VELQUOR_S3_PROP_PROXYPASSWORD 59 /* text, "": the password for the HTTP proxy */
#define VELQUOR_S3_PROP_PROXYPORT 60 /* int, 80: the port of the HTTP proxy */
#define VELQUOR_S3_PROP_PROXYSERVER 61 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_S3_PROP_PROXYSSL 62 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_S3_PROP_PROXYUSER 63 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_S3_PROP_QUERYPARAMCOUNT 64 /* int, 0: extra query parameters added to every request; a Set resizes the list (435 outside 0 to 1048576) */
#define VELQUOR_S3_PROP_QUERYPARAMNAME 65 /* text, indexed: the parameter's name */
#define VELQUOR_S3_PROP_QUERYPARAMVALUE 66 /* text, indexed: the parameter's value */
#define VELQUOR_S3_PROP_RANGE 67 /* text, "": the bytes GetObject fetches, "first-last" or "first-" */
#define VELQUOR_S3_PROP_REGION 68 /* text, "us-east-1": the region requests are signed for and addressed to */
#define VELQUOR_S3_PROP_SECRETKEY 69 /* text, "": the secret access key (never logged) */
#define VELQUOR_S3_PROP_SERVICEPROVIDER 70 /* int, 0: 0 Amazon S3, 1 DigitalOcean, 2 Google Cloud Storage, 3 Wasabi, 4 Backblaze B2, 5 Huawei, 6 Alibaba, 7 IBM, 8 Oracle, 9 Linode, 10 Cloudflare R2, 11 Seagate Lyve, 12 Oort, 13 Tencent, 255 custom ("URL"); a change applies the provider's region and defaults */
/* 71-97: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 71
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 72
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 73
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTFINGERPRINT 74
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 75
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 76
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTISSUER 77
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 78
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 79
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 80
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTPUBLICKEY 81
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 82
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 83
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 84
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 85
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTSTORE 86
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 87
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTSTORETYPE 88
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 89
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 90
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 91
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 92
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTUSAGE 93
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 94
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTVERSION 95
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTSUBJECT 96
#define VELQUOR_S3_PROP_SSLACCEPTSERVERCERTENCODED 97
/* 98-124: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_S3_PROP_SSLCERTEFFECTIVEDATE 98
#define VELQUOR_S3_PROP_SSLCERTEXPIRATIONDATE 99
#define VELQUOR_S3_PROP_SSLCERTEXTENDEDKEYUSAGE 100
#define VELQUOR_S3_PROP_SSLCERTFINGERPRINT 101
#define VELQUOR_S3_PROP_SSLCERTFINGERPRINTSHA1 102
#define VELQUOR_S3_PROP_SSLCERTFINGERPRINTSHA256 103
#define VELQUOR_S3_PROP_SSLCERTISSUER 104
#define VELQUOR_S3_PROP_SSLCERTPRIVATEKEY 105
#define VELQUOR_S3_PROP_SSLCERTPRIVATEKEYAVAILABLE 106
#define VELQUOR_S3_PROP_SSLCERTPRIVATEKEYCONTAINER 107
#define VELQUOR_S3_PROP_SSLCERTPUBLICKEY 108
#define VELQUOR_S3_PROP_SSLCERTPUBLICKEYALGORITHM 109
#define VELQUOR_S3_PROP_SSLCERTPUBLICKEYLENGTH 110
#define VELQUOR_S3_PROP_SSLCERTSERIALNUMBER 111
#define VELQUOR_S3_PROP_SSLCERTSIGNATUREALGORITHM 112
#define VELQUOR_S3_PROP_SSLCERTSTORE 113
#define VELQUOR_S3_PROP_SSLCERTSTOREPASSWORD 114
#define VELQUOR_S3_PROP_SSLCERTSTORETYPE 115
#define VELQUOR_S3_PROP_SSLCERTSUBJECTALTNAMES 116
#define VELQUOR_S3_PROP_SSLCERTTHUMBPRINTMD5 117
#define VELQUOR_S3_PROP_SSLCERTTHUMBPRINTSHA1 118
#define VELQUOR_S3_PROP_SSLCERTTHUMBPRINTSHA256 119
#define VELQUOR_S3_PROP_SSLCERTUSAGE 120
#define VELQUOR_S3_PROP_SSLCERTUSAGEFLAGS 121
#define VELQUOR_S3_PROP_SSLCERTVERSION 122
#define VELQUOR_S3_PROP_SSLCERTSUBJECT 123
#define VELQUOR_S3_PROP_SSLCERTENCODED 124
#define VELQUOR_S3_PROP_SSLPROVIDER 125 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 126-152: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_S3_PROP_SSLSERVERCERTEFFECTIVEDATE 126
#define VELQUOR_S3_PROP_SSLSERVERCERTEXPIRATIONDATE 127
#define VELQUOR_S3_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 128
#define VELQUOR_S3_PROP_SSLSERVERCERTFINGERPRINT 129
#define VELQUOR_S3_PROP_SSLSERVERCERTFINGERPRINTSHA1 130
#define VELQUOR_S3_PROP_SSLSERVERCERTFINGERPRINTSHA256 131
#define VELQUOR_S3_PROP_SSLSERVERCERTISSUER 132
#define VELQUOR_S3_PROP_SSLSERVERCERTPRIVATEKEY 133
#define VELQUOR_S3_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 134
#define VELQUOR_S3_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 135
#define VELQUOR_S3_PROP_SSLSERVERCERTPUBLICKEY 136
#define VELQUOR_S3_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 137
#define VELQUOR_S3_PROP_SSLSERVERCERTPUBLICKEYLENGTH 138
#define VELQUOR_S3_PROP_SSLSERVERCERTSERIALNUMBER 139
#define VELQUOR_S3_PROP_SSLSERVERCERTSIGNATUREALGORITHM 140
#define VELQUOR_S3_PROP_SSLSERVERCERTSTORE 141
#define VELQUOR_S3_PROP_SSLSERVERCERTSTOREPASSWORD 142
#define VELQUOR_S3_PROP_SSLSERVERCERTSTORETYPE 143
#define VELQUOR_S3_PROP_SSLSERVERCERTSUBJECTALTNAMES 144
#define VELQUOR_S3_PROP_SSLSERVERCERTTHUMBPRINTMD5 145
#define VELQUOR_S3_PROP_SSLSERVERCERTTHUMBPRINTSHA1 146
#define VELQUOR_S3_PROP_SSLSERVERCERTTHUMBPRINTSHA256 147
#define VELQUOR_S3_PROP_SSLSERVERCERTUSAGE 148
#define VELQUOR_S3_PROP_SSLSERVERCERTUSAGEFLAGS 149
#define VELQUOR_S3_PROP_SSLSERVERCERTVERSION 150
#define VELQUOR_S3_PROP_SSLSERVERCERTSUBJECT 151
#define VELQUOR_S3_PROP_SSLSERVERCERTENCODED 152
#define VELQUOR_S3_PROP_STARTBYTE 153 /* int64, 0: where a download starts (negative values store 0) */
#define VELQUOR_S3_PROP_TIMEOUT 154 /* int, 60: seconds, at most 2147483 (larger values store 2147483) */
#define VELQUOR_S3_PROP_USESSL 155 /* bool, true: HTTPS; the HTTPS-only providers keep it on (a Set of false returns 0 and changes nothing) */
#define VELQUOR_S3_PROP_USEVIRTUALHOSTING 156 /* bool, true: the bucket in the host name instead of the path */
#define VELQUOR_S3_PROP_VERSIONID 157 /* text, "": the object version that object operations address */
#define VELQUOR_S3_PROP_VERSIONMARKER 158 /* text, "": where ListVersions continues */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_S3_METHOD_ABORTMULTIPARTUPLOAD 2 /* (string objectName, string uploadId): abandons the upload and its parts */
#define VELQUOR_S3_METHOD_ADDMETADATA 3 /* (string name, string value): appends user metadata for the next upload */
#define VELQUOR_S3_METHOD_ADDQUERYPARAM 4 /* (string name, string value): sets an extra query parameter (a name already there takes the value) */
#define VELQUOR_S3_METHOD_APPENDOBJECT 5 /* (string objectName): adds the upload source to the end of the object */
#define VELQUOR_S3_METHOD_BUCKETEXISTS 6 /* () -> bool: 1 when Bucket exists */
#define VELQUOR_S3_METHOD_CHECKVERSIONINGENABLED 7 /* () -> bool: 1 when versioning of Bucket is on; 601 when the provider or a directory bucket cannot tell */
#define VELQUOR_S3_METHOD_COMPLETEMULTIPARTUPLOAD 8 /* (string objectName, string uploadId): joins the uploaded parts into the object */
#define VELQUOR_S3_METHOD_CONFIG 9 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_S3_METHOD_COPYOBJECT 10 /* (string srcObjectName, string destBucket, string destObjectName): a server-side copy */
#define VELQUOR_S3_METHOD_COPYPART 11 /* (string srcObjectName, string destBucket, string destObjectName, int partNumber, string destUploadId): copies an object (or "CopyPartRange") as a part */
#define VELQUOR_S3_METHOD_CREATEBUCKET 12 /* (): creates Bucket in Region */
#define VELQUOR_S3_METHOD_CREATEOBJECT 13 /* (string objectName): uploads the upload stream, LocalFile or ObjectData (in parts above "SimpleUploadLimit") */
#define VELQUOR_S3_METHOD_DELETEBUCKET 14 /* (): deletes Bucket */
#define VELQUOR_S3_METHOD_DELETEOBJECT 15 /* (string objectName): deletes the object (VersionId: that version) */
#define VELQUOR_S3_METHOD_DISABLEVERSIONING 16 /* (): suspends versioning of Bucket */
#define VELQUOR_S3_METHOD_DOEVENTS 17 /* (): one pass of pending socket events */
#define VELQUOR_S3_METHOD_ENABLEVERSIONING 18 /* (): turns versioning of Bucket on */
#define VELQUOR_S3_METHOD_GETBUCKETLOCATION 19 /* () -> string: the region of Bucket */
#define VELQUOR_S3_METHOD_GETLINK 20 /* (string objectName, int expirationTime) -> string: a presigned URL valid for that many seconds */
#define VELQUOR_S3_METHOD_GETOBJECT 21 /* (string objectName): downloads into the download stream, LocalFile or ObjectData (Range, StartByte) */
#define VELQUOR_S3_METHOD_GETOBJECTINFO 22 /* (string objectName): reads the object's headers into the object list, ContentType and the metadata (MetadataList) */
#define VELQUOR_S3_METHOD_INTERRUPT 23 /* (): stops the request in progress */
#define VELQUOR_S3_METHOD_LISTBUCKETS 24 /* (): fills the bucket list (BucketList for each) */
#define VELQUOR_S3_METHOD_LISTMULTIPARTUPLOADS 25 /* (): the uploads in progress of Bucket into the object list (ObjectList) */
#define VELQUOR_S3_METHOD_LISTOBJECTS 26 /* (): the objects of Bucket by ObjectPrefix, ObjectDelimiter and ObjectMarker into the object list (ObjectList, PrefixList) */
#define VELQUOR_S3_METHOD_LISTPARTS 27 /* (string objectName, string uploadId): the uploaded parts into the part list (PartList), from PartMarker */
#define VELQUOR_S3_METHOD_LISTVERSIONS 28 /* (): the object versions and delete markers of Bucket into the object list (ObjectList) */
#define VELQUOR_S3_METHOD_RESET 29 /* (): every setting back to its default, the lists emptied */
#define VELQUOR_S3_METHOD_RESETHEADERS 30 /* (): empties the request's metadata, content headers, Range, query parameters and OtherHeaders */
#define VELQUOR_S3_METHOD_SENDCUSTOMREQUEST 31 /* (string httpMethod, string objectName, string requestBody): one signed request of the host's; the answer in TransferredData */
#define VELQUOR_S3_METHOD_SETDOWNLOADSTREAM 32 /* (stream stream): where GetObject writes (0 none, 1 the host's callback stream); not owned */
#define VELQUOR_S3_METHOD_SETUPLOADSTREAM 33 /* (stream stream): what CreateObject and UploadPart send (0 none, 1 the host's callback stream); not owned */
#define VELQUOR_S3_METHOD_STARTMULTIPARTUPLOAD 34 /* (string objectName) -> string: the id of a new multipart upload */
#define VELQUOR_S3_METHOD_UPDATEBUCKETACL 35 /* (): applies AccessPolicy (or "AccessPolicyBody") to Bucket */
#define VELQUOR_S3_METHOD_UPDATEOBJECTACL 36 /* (string objectName): applies AccessPolicy (or "AccessPolicyBody") to the object */
#define VELQUOR_S3_METHOD_UPLOADPART 37 /* (string objectName, int partNumber, string uploadId): uploads the upload source as one part */

/* Events. */
#define VELQUOR_S3_EVENT_BUCKETLIST 1 /* (text bucketName, text creationDate, text ownerId, text ownerDisplayName): a bucket of ListBuckets */
#define VELQUOR_S3_EVENT_ENDTRANSFER 2 /* (int direction) */
#define VELQUOR_S3_EVENT_ERROR 3 /* (int errorCode, text description) */
#define VELQUOR_S3_EVENT_FRAGMENTCOMPLETE 4 /* (int fragmentNumber, int fragmentCount, int& interrupt): a part of an automatic multipart upload was sent; 1 in interrupt stops the upload */
#define VELQUOR_S3_EVENT_HEADER 5 /* (text field, text value) */
#define VELQUOR_S3_EVENT_LOG 6 /* (int logLevel, text message, text logType) */
#define VELQUOR_S3_EVENT_METADATALIST 7 /* (text name, text value): user metadata read by GetObjectInfo */
#define VELQUOR_S3_EVENT_OBJECTLIST 8 /* (text bucketName, text objectName, text lastModified, int64& size, text eTag, text ownerId, text ownerDisplayName, text uploadId, text versionId, bool latestVersion, bool deleted): an entry of a listing */
#define VELQUOR_S3_EVENT_PARTLIST 9 /* (int partNumber, text objectName, text lastModified, int64& size, text eTag, text ownerId, text ownerDisplayName): a part of ListParts */
#define VELQUOR_S3_EVENT_PREFIXLIST 10 /* (text bucketName, text prefix): a common prefix of ListObjects */
#define VELQUOR_S3_EVENT_PROGRESS 11 /* (int direction, int64& bytesTransferred, int64& totalBytes, int percentDone) */
#define VELQUOR_S3_EVENT_SSLSERVERAUTHENTICATION 12 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_S3_EVENT_SSLSTATUS 13 /* (text message) */
#define VELQUOR_S3_EVENT_STARTTRANSFER 14 /* (int direction) */
#define VELQUOR_S3_EVENT_TRANSFER 15 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_S3_ERR_INVALID_VALUE 202 /* an enumeration or setting out of its range */
#define VELQUOR_S3_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_S3_ERR_INTERRUPTED 301 /* "Interrupted." */
#define VELQUOR_S3_ERR_SERVER 600 /* the service's error status, with its error document's Code and Message (or its body, at most 262144 bytes of it) */
#define VELQUOR_S3_ERR_REFUSED 601 /* an operation the provider, the bucket or the settings do not allow */
#define VELQUOR_S3_ERR_MISSING_SETTING 604 /* Bucket, an object name or another needed value is empty */
#define VELQUOR_S3_ERR_ABORTED 606 /* an upload stopped by FragmentComplete */
#define VELQUOR_S3_ERR_FILE_EXISTS 608 /* LocalFile exists and Overwrite is off */
#define VELQUOR_S3_ERR_FILE 611 /* LocalFile cannot be read or written */
#define VELQUOR_S3_ERR_STREAM 612 /* an upload or download stream failed */
#define VELQUOR_S3_ERR_TOO_LARGE 613 /* an answer over "TransferredDataLimit", or a parsed answer over 134217728 bytes while it is 0 */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(S3)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_S3_H */
