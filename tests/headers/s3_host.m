/* VelquorS3 from an Objective-C host: the class's numbers against the C
 * interface's constants, the property rules a host meets without a server
 * (ranges, groups and their index errors, the provider and region table, the
 * useSSL and proxySSL couplings), and a session against the storage tests'
 * S3-compatible server on 127.0.0.1, which checks every signature (started
 * by the host; when it does not start that part is skipped with the
 * reason): buckets, objects with a size above 4 GiB as the server lists
 * it, metadata, multipart uploads, a fragmented upload that the delegate
 * interrupts, and objectData given by reference outliving the host's
 * autorelease pool. Exits nonzero on failure. */
#import "VelquorS3.h"

#include <stdio.h>
#include <string.h>

#include "expected_blocks.h"
#include "member_numbers.h"
#include "objc_check.h"

int S3PeerStart(const char* accessKey, const char* secret);
const char* S3PeerWhy(void);
void S3PeerStop(void);

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"accessKey", 1, VELQUOR_S3_PROP_ACCESSKEY},
      {"accessPolicy", 2, VELQUOR_S3_PROP_ACCESSPOLICY},
      {"bucket", 3, VELQUOR_S3_PROP_BUCKET},
      {"bucketsCount", 4, VELQUOR_S3_PROP_BUCKETSCOUNT},
      {"bucketsCreationDate", 5, VELQUOR_S3_PROP_BUCKETSCREATIONDATE},
      {"bucketsName", 6, VELQUOR_S3_PROP_BUCKETSNAME},
      {"bucketsOwnerDisplayName", 7, VELQUOR_S3_PROP_BUCKETSOWNERDISPLAYNAME},
      {"bucketsOwnerId", 8, VELQUOR_S3_PROP_BUCKETSOWNERID},
      {"compressionMethod", 9, VELQUOR_S3_PROP_COMPRESSIONMETHOD},
      {"contentDisposition", 10, VELQUOR_S3_PROP_CONTENTDISPOSITION},
      {"contentType", 11, VELQUOR_S3_PROP_CONTENTTYPE},
      {"encryptionAlgorithm", 12, VELQUOR_S3_PROP_ENCRYPTIONALGORITHM},
      {"encryptionPassword", 13, VELQUOR_S3_PROP_ENCRYPTIONPASSWORD},
      EXPECTED_FIREWALL_BLOCK(S3, 14)
      {"followRedirects", 20, VELQUOR_S3_PROP_FOLLOWREDIRECTS},
      {"idle", 21, VELQUOR_S3_PROP_IDLE},
      {"localFile", 22, VELQUOR_S3_PROP_LOCALFILE},
      {"localHost", 23, VELQUOR_S3_PROP_LOCALHOST},
      {"metadataCount", 24, VELQUOR_S3_PROP_METADATACOUNT},
      {"metadataName", 25, VELQUOR_S3_PROP_METADATANAME},
      {"metadataValue", 26, VELQUOR_S3_PROP_METADATAVALUE},
      {"objectData", 27, VELQUOR_S3_PROP_OBJECTDATA},
      {"objectDelimiter", 28, VELQUOR_S3_PROP_OBJECTDELIMITER},
      {"objectMarker", 29, VELQUOR_S3_PROP_OBJECTMARKER},
      {"objectPrefix", 30, VELQUOR_S3_PROP_OBJECTPREFIX},
      {"objectsCount", 31, VELQUOR_S3_PROP_OBJECTSCOUNT},
      {"objectsDeleted", 32, VELQUOR_S3_PROP_OBJECTSDELETED},
      {"objectsETag", 33, VELQUOR_S3_PROP_OBJECTSETAG},
      {"objectsLastModified", 34, VELQUOR_S3_PROP_OBJECTSLASTMODIFIED},
      {"objectsLatestVersion", 35, VELQUOR_S3_PROP_OBJECTSLATESTVERSION},
      {"objectsName", 36, VELQUOR_S3_PROP_OBJECTSNAME},
      {"objectsOwnerDisplayName", 37, VELQUOR_S3_PROP_OBJECTSOWNERDISPLAYNAME},
      {"objectsOwnerId", 38, VELQUOR_S3_PROP_OBJECTSOWNERID},
      {"objectsSize", 39, VELQUOR_S3_PROP_OBJECTSSIZE},
      {"objectsStorageClass", 40, VELQUOR_S3_PROP_OBJECTSSTORAGECLASS},
      {"objectsUploadId", 41, VELQUOR_S3_PROP_OBJECTSUPLOADID},
      {"objectsVersionId", 42, VELQUOR_S3_PROP_OBJECTSVERSIONID},
      {"otherHeaders", 43, VELQUOR_S3_PROP_OTHERHEADERS},
      {"overwrite", 44, VELQUOR_S3_PROP_OVERWRITE},
      {"parsedHeaderCount", 45, VELQUOR_S3_PROP_PARSEDHEADERCOUNT},
      {"parsedHeaderField", 46, VELQUOR_S3_PROP_PARSEDHEADERFIELD},
      {"parsedHeaderValue", 47, VELQUOR_S3_PROP_PARSEDHEADERVALUE},
      {"partMarker", 48, VELQUOR_S3_PROP_PARTMARKER},
      {"partsCount", 49, VELQUOR_S3_PROP_PARTSCOUNT},
      {"partsETag", 50, VELQUOR_S3_PROP_PARTSETAG},
      {"partsLastModified", 51, VELQUOR_S3_PROP_PARTSLASTMODIFIED},
      {"partsObjectName", 52, VELQUOR_S3_PROP_PARTSOBJECTNAME},
      {"partsOwnerDisplayName", 53, VELQUOR_S3_PROP_PARTSOWNERDISPLAYNAME},
      {"partsOwnerId", 54, VELQUOR_S3_PROP_PARTSOWNERID},
      {"partsNumber", 55, VELQUOR_S3_PROP_PARTSNUMBER},
      {"partsSize", 56, VELQUOR_S3_PROP_PARTSSIZE},
      EXPECTED_PROXY_BLOCK(S3, 57)
      {"queryParamCount", 64, VELQUOR_S3_PROP_QUERYPARAMCOUNT},
      {"queryParamName", 65, VELQUOR_S3_PROP_QUERYPARAMNAME},
      {"queryParamValue", 66, VELQUOR_S3_PROP_QUERYPARAMVALUE},
      {"range", 67, VELQUOR_S3_PROP_RANGE},
      {"region", 68, VELQUOR_S3_PROP_REGION},
      {"secretKey", 69, VELQUOR_S3_PROP_SECRETKEY},
      {"serviceProvider", 70, VELQUOR_S3_PROP_SERVICEPROVIDER},
      EXPECTED_CERT_BLOCK(S3, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 71)
      EXPECTED_CERT_BLOCK(S3, SSLCert, SSLCERT, 98)
      {"SSLProvider", 125, VELQUOR_S3_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(S3, SSLServerCert, SSLSERVERCERT, 126)
      {"startByte", 153, VELQUOR_S3_PROP_STARTBYTE},
      {"timeout", 154, VELQUOR_S3_PROP_TIMEOUT},
      {"useSSL", 155, VELQUOR_S3_PROP_USESSL},
      {"useVirtualHosting", 156, VELQUOR_S3_PROP_USEVIRTUALHOSTING},
      {"versionId", 157, VELQUOR_S3_PROP_VERSIONID},
      {"versionMarker", 158, VELQUOR_S3_PROP_VERSIONMARKER},
  };
  static const ExpectedMember kMethods[] = {
      {"abortMultipartUpload", 2, VELQUOR_S3_METHOD_ABORTMULTIPARTUPLOAD},
      {"addMetadata", 3, VELQUOR_S3_METHOD_ADDMETADATA},
      {"addQueryParam", 4, VELQUOR_S3_METHOD_ADDQUERYPARAM},
      {"appendObject", 5, VELQUOR_S3_METHOD_APPENDOBJECT},
      {"bucketExists", 6, VELQUOR_S3_METHOD_BUCKETEXISTS},
      {"checkVersioningEnabled", 7, VELQUOR_S3_METHOD_CHECKVERSIONINGENABLED},
      {"completeMultipartUpload", 8, VELQUOR_S3_METHOD_COMPLETEMULTIPARTUPLOAD},
      {"config", 9, VELQUOR_S3_METHOD_CONFIG},
      {"copyObject", 10, VELQUOR_S3_METHOD_COPYOBJECT},
      {"copyPart", 11, VELQUOR_S3_METHOD_COPYPART},
      {"createBucket", 12, VELQUOR_S3_METHOD_CREATEBUCKET},
      {"createObject", 13, VELQUOR_S3_METHOD_CREATEOBJECT},
      {"deleteBucket", 14, VELQUOR_S3_METHOD_DELETEBUCKET},
      {"deleteObject", 15, VELQUOR_S3_METHOD_DELETEOBJECT},
      {"disableVersioning", 16, VELQUOR_S3_METHOD_DISABLEVERSIONING},
      {"doEvents", 17, VELQUOR_S3_METHOD_DOEVENTS},
      {"enableVersioning", 18, VELQUOR_S3_METHOD_ENABLEVERSIONING},
      {"getBucketLocation", 19, VELQUOR_S3_METHOD_GETBUCKETLOCATION},
      {"getLink", 20, VELQUOR_S3_METHOD_GETLINK},
      {"getObject", 21, VELQUOR_S3_METHOD_GETOBJECT},
      {"getObjectInfo", 22, VELQUOR_S3_METHOD_GETOBJECTINFO},
      {"interrupt", 23, VELQUOR_S3_METHOD_INTERRUPT},
      {"listBuckets", 24, VELQUOR_S3_METHOD_LISTBUCKETS},
      {"listMultipartUploads", 25, VELQUOR_S3_METHOD_LISTMULTIPARTUPLOADS},
      {"listObjects", 26, VELQUOR_S3_METHOD_LISTOBJECTS},
      {"listParts", 27, VELQUOR_S3_METHOD_LISTPARTS},
      {"listVersions", 28, VELQUOR_S3_METHOD_LISTVERSIONS},
      {"reset", 29, VELQUOR_S3_METHOD_RESET},
      {"resetHeaders", 30, VELQUOR_S3_METHOD_RESETHEADERS},
      {"sendCustomRequest", 31, VELQUOR_S3_METHOD_SENDCUSTOMREQUEST},
      {"startMultipartUpload", 34, VELQUOR_S3_METHOD_STARTMULTIPARTUPLOAD},
      {"updateBucketACL", 35, VELQUOR_S3_METHOD_UPDATEBUCKETACL},
      {"updateObjectACL", 36, VELQUOR_S3_METHOD_UPDATEOBJECTACL},
      {"uploadPart", 37, VELQUOR_S3_METHOD_UPLOADPART},
  };
  static const ExpectedMember kEvents[] = {
      {"BucketList", 1, VELQUOR_S3_EVENT_BUCKETLIST},
      {"EndTransfer", 2, VELQUOR_S3_EVENT_ENDTRANSFER},
      {"Error", 3, VELQUOR_S3_EVENT_ERROR},
      {"FragmentComplete", 4, VELQUOR_S3_EVENT_FRAGMENTCOMPLETE},
      {"Header", 5, VELQUOR_S3_EVENT_HEADER},
      {"Log", 6, VELQUOR_S3_EVENT_LOG},
      {"MetadataList", 7, VELQUOR_S3_EVENT_METADATALIST},
      {"ObjectList", 8, VELQUOR_S3_EVENT_OBJECTLIST},
      {"PartList", 9, VELQUOR_S3_EVENT_PARTLIST},
      {"PrefixList", 10, VELQUOR_S3_EVENT_PREFIXLIST},
      {"Progress", 11, VELQUOR_S3_EVENT_PROGRESS},
      {"SSLServerAuthentication", 12, VELQUOR_S3_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 13, VELQUOR_S3_EVENT_SSLSTATUS},
      {"StartTransfer", 14, VELQUOR_S3_EVENT_STARTTRANSFER},
      {"Transfer", 15, VELQUOR_S3_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorS3 property", VELQUOR_S3_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorS3 method", VELQUOR_S3_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorS3 event", VELQUOR_S3_EVENTS, MEMBER_EVENT_ROW, kEvents);
  CHECK(VELQUOR_S3_METHOD_SETDOWNLOADSTREAM == 32 && VELQUOR_S3_METHOD_SETUPLOADSTREAM == 33);
}

static void Properties(void) {
  VelquorS3* s3 = [VelquorS3 s3];
  CHECK(s3.idle && s3.timeout == 60 && s3.serviceProvider == 0 && s3.useSSL);
  CHECK_NS(s3.region, @"us-east-1");
  // startByte: negative stored as 0, values above 2^32 whole.
  s3.startByte = -5;
  CHECK(s3.startByte == 0);
  s3.startByte = 1099511627776LL;
  CHECK(s3.startByte == 1099511627776LL);
  s3.startByte = 0;
  s3.timeout = 3000000;
  CHECK(s3.timeout == 2147483);
  s3.accessPolicy = 9;
  CHECK(s3.accessPolicy == 9);
  s3.followRedirects = 257;
  CHECK(s3.followRedirects == 1);

  // Refused values keep the stored one.
  static const struct {
    SEL setter;
    SEL getter;
    int value;
    NSString* reason;
  } kRefused[] = {
      {@selector(setCompressionMethod:), @selector(compressionMethod), 4, @"Invalid compression method."},
      {@selector(setCompressionMethod:), @selector(compressionMethod), -1, @"Invalid compression method."},
      {@selector(setEncryptionAlgorithm:), @selector(encryptionAlgorithm), 13, @"Invalid encryption algorithm."},
      {@selector(setServiceProvider:), @selector(serviceProvider), 14, @"Invalid service provider."},
      {@selector(setSSLProvider:), @selector(SSLProvider), 3, @"Invalid value for SSLProvider"},
  };
  for (size_t i = 0; i < sizeof(kRefused) / sizeof(kRefused[0]); ++i) {
    int (*get)(id, SEL) = (int (*)(id, SEL))(void (*)(void))[s3 methodForSelector:kRefused[i].getter];
    void (*set)(id, SEL, int) = (void (*)(id, SEL, int))(void (*)(void))[s3 methodForSelector:kRefused[i].setter];
    const int before = get(s3, kRefused[i].getter);
    CHECK_RAISES(set(s3, kRefused[i].setter, kRefused[i].value), kRefused[i].reason);
    CHECK(s3.lastErrorCode == 202 && get(s3, kRefused[i].getter) == before);
  }

  // The provider table: each switch sets useSSL and the default region.
  static const struct {
    int provider;
    NSString* region;
  } kProviders[] = {
      {1, @"nyc3"},          {2, @"us"},           {3, @"us-east-1"},      {4, @"us-west-000"},
      {5, @"cn-north-1"},    {6, @"oss-cn-beijing"}, {7, @"us"},           {8, @"us-ashburn-1"},
      {9, @"us-east-1"},     {10, @"auto"},        {11, @"us-east-1"},     {12, @"us-east-1"},
      {13, @"ap-beijing"},   {255, @""},           {0, @"us-east-1"},
  };
  for (size_t i = 0; i < sizeof(kProviders) / sizeof(kProviders[0]); ++i) {
    s3.useSSL = NO;
    s3.serviceProvider = kProviders[i].provider;
    CHECK_NS(s3.region, kProviders[i].region);
    CHECK(s3.useSSL);
  }
  // Region: lower case, eu and the empty string under Amazon.
  s3.region = @"EU-CENTRAL-1";
  CHECK_NS(s3.region, @"eu-central-1");
  s3.region = @"eu";
  CHECK_NS(s3.region, @"eu-west-1");
  s3.region = @"";
  CHECK_NS(s3.region, @"us-east-1");
  // useSSL: ignored for the providers that are TLS only, kept otherwise.
  static const struct {
    int provider;
    BOOL afterNo;
  } kTlsOnly[] = {{1, YES}, {4, YES}, {8, YES}, {10, YES}, {11, YES}, {12, YES}, {2, NO}, {255, NO}, {0, NO}};
  for (size_t i = 0; i < sizeof(kTlsOnly) / sizeof(kTlsOnly[0]); ++i) {
    s3.serviceProvider = kTlsOnly[i].provider;
    CHECK_NO_RAISE(s3.useSSL = NO);
    if (s3.useSSL != kTlsOnly[i].afterNo) {
      fprintf(stderr, "s3_host: provider %d: useSSL reads %d after NO\n", kTlsOnly[i].provider, (int)s3.useSSL);
      ++g_failures;
    }
  }
  s3.useSSL = YES;

  // The proxy block's coupling with the firewall block.
  s3.proxySSL = 3;
  CHECK(s3.firewallType == 1 && s3.firewallPort == 80);
  s3.proxySSL = 0;
  CHECK(s3.firewallType == 0 && s3.firewallPort == 0);
  CHECK_NO_RAISE(s3.firewallAutoDetect = YES);
  CHECK_NS(s3.SSLServerCertPrivateKeyContainer, @"");
  CHECK_NS(s3.SSLCertPrivateKeyContainer, @"");
  CHECK([s3.SSLServerCertEncodedB length] == 0);
  CHECK_NO_RAISE(CHECK_NS(s3.SSLServerCertEncoded, @""));

  // Groups: resizing, the metadata prefix, index errors.
  // The component refuses a negative count and keeps the group.
  CHECK_RAISES(s3.metadataCount = -1, @"MetadataCount takes 0 to 1048576 items.");
  CHECK(s3.metadataCount == 0);
  s3.metadataCount = 2;
  CHECK_NS([s3 metadataName:1], @"");
  CHECK_NS([s3 metadataValue:1], @"");
  s3.metadataCount = 1;
  [s3 setMetadataName:0 :@"x-amz-meta-colour"];
  CHECK_NS([s3 metadataName:0], @"colour");
  [s3 setMetadataName:0 :@"x-goog-meta-"];
  CHECK_NS([s3 metadataName:0], @"");
  CHECK_RAISES([s3 setMetadataName:1 :@"n"], @"Invalid MetadataIndex (out of bounds).");
  CHECK(s3.metadataCount == 1);
  CHECK_RAISES([s3 setQueryParamValue:0 :@"v"], @"Invalid QueryParamIndex (out of bounds).");
  CHECK(s3.queryParamCount == 0);
  [s3 addQueryParam:@"a" :@"1"];
  [s3 addMetadata:@"b" :@"2"];
  CHECK(s3.queryParamCount == 1 && s3.metadataCount == 2);
  CHECK_NS([s3 queryParamName:0], @"a");
  CHECK_NS([s3 metadataValue:1], @"2");
  CHECK_RAISES([s3 objectsSize:0], @"Invalid ObjectsIndex (out of bounds).");
  CHECK_RAISES([s3 objectsDeleted:0], @"Invalid ObjectsIndex (out of bounds).");
  CHECK_RAISES([s3 objectsLatestVersion:0], @"Invalid ObjectsIndex (out of bounds).");
  CHECK_RAISES([s3 partsNumber:0], @"Invalid PartsIndex (out of bounds).");
  CHECK_RAISES([s3 partsSize:0], @"Invalid PartsIndex (out of bounds).");
  CHECK_RAISES([s3 bucketsName:0], @"Invalid BucketsIndex (out of bounds).");
  s3.raiseNSException = NO;
  CHECK([s3 objectsSize:0] == 0 && s3.lastErrorCode == 432);
  CHECK([s3 partsSize:0] == 0 && ![s3 objectsDeleted:0] && s3.lastErrorCode == 432);
  CHECK_NS([s3 parsedHeaderField:s3.parsedHeaderCount], @"");
  CHECK(s3.lastErrorCode == 432);
  s3.raiseNSException = YES;

  // objectData keeps zero bytes; empty data reads back empty.
  static const char kZeros[] = {'a', 0, 'b', 0, 0, 'c'};
  s3.objectDataB = [NSData dataWithBytes:kZeros length:sizeof kZeros];
  CHECK([s3.objectDataB isEqualToData:[NSData dataWithBytes:kZeros length:sizeof kZeros]]);
  s3.objectDataB = [NSData data];
  CHECK([s3.objectDataB length] == 0);
  CHECK_NS(s3.objectData, @"");
  // Read-only members have no setter; the stream methods no selector.
  CHECK(![s3 respondsToSelector:@selector(setObjectsCount:)]);
  CHECK(![s3 respondsToSelector:@selector(setIdle:)]);
  CHECK(![s3 respondsToSelector:@selector(setDownloadStream:)]);
}

/* Records the events; interrupts a fragmented upload at fragment stopAt. */
@interface S3Watcher : NSObject <VelquorS3Delegate> {
 @public
  NSMutableArray* buckets;
  NSMutableArray* objects;   // "name size latest deleted"
  NSMutableArray* prefixes;
  NSMutableArray* metadata;  // "name=value"
  NSMutableArray* parts;     // "number size"
  NSMutableArray* fragments; // "n/count"
  NSMutableArray* errors;
  int stopAt;
  int progress;
}
- (void)clear;
@end
@implementation S3Watcher
- (id)init {
  self = [super init];
  buckets = [[NSMutableArray alloc] init];
  objects = [[NSMutableArray alloc] init];
  prefixes = [[NSMutableArray alloc] init];
  metadata = [[NSMutableArray alloc] init];
  parts = [[NSMutableArray alloc] init];
  fragments = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [buckets release];
  [objects release];
  [prefixes release];
  [metadata release];
  [parts release];
  [fragments release];
  [errors release];
  [super dealloc];
}
- (void)clear {
  [buckets removeAllObjects];
  [objects removeAllObjects];
  [prefixes removeAllObjects];
  [metadata removeAllObjects];
  [parts removeAllObjects];
  [fragments removeAllObjects];
  progress = 0;
}
- (void)onBucketList:(NSString*)name :(NSString*)created :(NSString*)ownerId :(NSString*)ownerName {
  (void)created;
  (void)ownerName;
  [buckets addObject:[NSString stringWithFormat:@"%@ %@", name, ownerId]];
}
- (void)onObjectList:(NSString*)bucket :(NSString*)name :(NSString*)modified :(long long)size :(NSString*)etag
                    :(NSString*)ownerId :(NSString*)ownerName :(NSString*)uploadId :(NSString*)versionId
                    :(BOOL)latest :(BOOL)deleted {
  (void)bucket;
  (void)modified;
  (void)etag;
  (void)ownerId;
  (void)ownerName;
  (void)uploadId;
  (void)versionId;
  // BOOL parameters are YES or NO, never another value.
  CHECK((latest == YES || latest == NO) && (deleted == YES || deleted == NO));
  [objects addObject:[NSString stringWithFormat:@"%@ %lld %d %d", name, size, (int)latest, (int)deleted]];
}
- (void)onPrefixList:(NSString*)bucket :(NSString*)prefix {
  (void)bucket;
  [prefixes addObject:prefix];
}
- (void)onMetadataList:(NSString*)name :(NSString*)value {
  [metadata addObject:[NSString stringWithFormat:@"%@=%@", name, value]];
}
- (void)onPartList:(int)number :(NSString*)name :(NSString*)modified :(long long)size :(NSString*)etag
                  :(NSString*)ownerId :(NSString*)ownerName {
  (void)name;
  (void)modified;
  (void)etag;
  (void)ownerId;
  (void)ownerName;
  [parts addObject:[NSString stringWithFormat:@"%d %lld", number, size]];
}
- (void)onFragmentComplete:(int)number :(int)count :(int*)interrupt {
  [fragments addObject:[NSString stringWithFormat:@"%d/%d", number, count]];
  if (number == stopAt) *interrupt = 1;
}
- (void)onProgress:(int)direction :(long long)done :(long long)total :(int)percent {
  (void)direction;
  CHECK(done >= 0 && done <= total && percent >= 0 && percent <= 100);
  ++progress;
}
- (void)onError:(int)code :(NSString*)description {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, description]];
}
@end

/* Only onObjectList, which throws for one name; onError throws as well. */
@interface ObjectsOnly : NSObject <VelquorS3Delegate> {
 @public
  int calls;
}
@end
@implementation ObjectsOnly
- (void)onObjectList:(NSString*)bucket :(NSString*)name :(NSString*)modified :(long long)size :(NSString*)etag
                    :(NSString*)ownerId :(NSString*)ownerName :(NSString*)uploadId :(NSString*)versionId
                    :(BOOL)latest :(BOOL)deleted {
  (void)bucket;
  (void)modified;
  (void)size;
  (void)etag;
  (void)ownerId;
  (void)ownerName;
  (void)uploadId;
  (void)versionId;
  (void)latest;
  (void)deleted;
  ++calls;
  if ([name isEqualToString:@"two.txt"]) [NSException raise:@"Listing" format:@"refused %@", name];
}
- (void)onError:(int)code :(NSString*)description {
  (void)code;
  (void)description;
  [NSException raise:@"Again" format:@"in the Error event"];
}
@end

static const char kAccess[] = "AKIDLOCAL";
static const char kSecret[] = "local/secret+key";

static VelquorS3* Client(int port, id<VelquorS3Delegate> delegate) {
  VelquorS3* s3 = [VelquorS3 s3];
  s3.delegate = delegate;
  NSString* url = [NSString stringWithFormat:@"URL=http://127.0.0.1:%d", port];
  CHECK_NO_RAISE([s3 config:url]);
  s3.useVirtualHosting = NO;
  s3.accessKey = [NSString stringWithUTF8String:kAccess];
  s3.secretKey = [NSString stringWithUTF8String:kSecret];
  s3.bucket = @"alpha";
  s3.timeout = 20;
  return s3;
}

static NSData* Fetch(int port, NSString* name) {
  VelquorS3* reader = Client(port, nil);
  CHECK_NO_RAISE([reader getObject:name]);
  return [NSData dataWithData:reader.objectDataB];
}

static void Objects(int port) {
  S3Watcher* w = [[[S3Watcher alloc] init] autorelease];
  VelquorS3* s3 = Client(port, w);
  CHECK_NO_RAISE([s3 listBuckets]);
  CHECK([w->buckets isEqualToArray:([NSArray arrayWithObjects:@"alpha owner-1", @"beta owner-1", nil])]);
  CHECK(s3.bucketsCount == 2);
  CHECK_NS([s3 bucketsName:1], @"beta");
  CHECK([s3 bucketExists]);
  s3.bucket = @"nosuch";
  CHECK(![s3 bucketExists]);
  s3.bucket = @"";
  CHECK_RAISES([s3 bucketExists], @"Bucket must be set before attempting this action.");
  CHECK(s3.lastErrorCode == 604);
  s3.bucket = @"alpha";

  // Objects: one with zero bytes, one the server lists above 4 GiB.
  static const char kBody[] = "bytes with a \0 inside";
  s3.objectDataB = [NSData dataWithBytes:kBody length:sizeof kBody - 1];
  CHECK_NO_RAISE([s3 createObject:@"dir/one.bin"]);
  s3.objectData = @"second";
  [s3 addMetadata:@"listed-size" :@"5368709121"];
  [s3 addMetadata:@"colour" :@"blue"];
  CHECK_NO_RAISE([s3 createObject:@"two.txt"]);
  s3.metadataCount = 0;
  CHECK([Fetch(port, @"dir/one.bin") isEqualToData:[NSData dataWithBytes:kBody length:sizeof kBody - 1]]);

  [w clear];
  s3.objectDelimiter = @"/";
  CHECK_NO_RAISE([s3 listObjects]);
  if (![w->objects isEqualToArray:[NSArray arrayWithObject:@"two.txt 5368709121 1 0"]]) {
    fprintf(stderr, "s3_host: listed %s\n", [[w->objects description] UTF8String]);
    ++g_failures;
  }
  CHECK([w->prefixes isEqualToArray:[NSArray arrayWithObject:@"dir/"]]);
  CHECK(s3.objectsCount == 1 && [s3 objectsSize:0] == 5368709121LL);
  CHECK_NS([s3 objectsName:0], @"two.txt");
  s3.objectDelimiter = @"";

  // Object information: ObjectList, then MetadataList per entry.
  [w clear];
  CHECK_NO_RAISE([s3 getObjectInfo:@"two.txt"]);
  CHECK([w->objects count] == 1 && [w->metadata containsObject:@"colour=blue"]);
  CHECK(s3.metadataCount == 2 && s3.parsedHeaderCount > 0);
  CHECK_NS([s3 getBucketLocation], @"us-east-1");
  NSString* link = [s3 getLink:@"two.txt" :600];
  CHECK(link != nil && [link rangeOfString:@"X-Amz-Signature="].location != NSNotFound);

  // A delegate with only onObjectList: no PrefixList; its exception is
  // reported as event error -1 and the throwing onError raises no more.
  ObjectsOnly* only = [[[ObjectsOnly alloc] init] autorelease];
  s3.delegate = only;
  s3.objectDelimiter = @"/";
  CHECK_NO_RAISE([s3 listObjects]);
  CHECK(only->calls == 1 && s3.eventErrorCode == -1);
  s3.objectDelimiter = @"";
  s3.delegate = w;

  // Versioning refused for a directory bucket; never YES.
  s3.bucket = @"cache--use1-az4--x-s3";
  CHECK_RAISES([s3 checkVersioningEnabled], @"This method is not supported by directory buckets");
  s3.raiseNSException = NO;
  CHECK(![s3 checkVersioningEnabled] && s3.lastErrorCode != 0);
  s3.raiseNSException = YES;
  s3.bucket = @"alpha";
  CHECK_RAISES([s3 deleteObject:@""], nil);
}

static void Multipart(int port) {
  S3Watcher* w = [[[S3Watcher alloc] init] autorelease];
  VelquorS3* s3 = Client(port, w);
  NSString* upload = [s3 startMultipartUpload:@"parts.bin"];
  CHECK(upload != nil && [upload length] > 0);
  s3.objectData = @"first part ";
  CHECK_NO_RAISE([s3 uploadPart:@"parts.bin" :1 :upload]);
  s3.objectData = @"second part";
  CHECK_NO_RAISE([s3 uploadPart:@"parts.bin" :2 :upload]);
  CHECK_NO_RAISE([s3 listParts:@"parts.bin" :upload]);
  CHECK([w->parts isEqualToArray:([NSArray arrayWithObjects:@"1 11", @"2 11", nil])]);
  CHECK(s3.partsCount == 2 && [s3 partsNumber:1] == 2 && [s3 partsSize:1] == 11);
  CHECK_NO_RAISE([s3 completeMultipartUpload:@"parts.bin" :upload]);
  CHECK([Fetch(port, @"parts.bin") isEqualToData:[@"first part second part" dataUsingEncoding:NSUTF8StringEncoding]]);
  CHECK_RAISES([s3 uploadPart:@"parts.bin" :1 :@""], nil);

  // Started, listed among the uploads, aborted.
  NSString* dropped = [s3 startMultipartUpload:@"dropped.bin"];
  [w clear];
  CHECK_NO_RAISE([s3 listMultipartUploads]);
  CHECK(s3.objectsCount == 1);
  CHECK_NS([s3 objectsUploadId:0], dropped);
  CHECK_NO_RAISE([s3 abortMultipartUpload:@"dropped.bin" :dropped]);
  CHECK_NO_RAISE([s3 listMultipartUploads]);
  CHECK(s3.objectsCount == 0);

  // An upload above SimpleUploadLimit goes in fragments; the delegate's
  // interrupt at the second one ends it with 606.
  CHECK_NO_RAISE([s3 config:@"SimpleUploadLimit=1"]);
  CHECK_NO_RAISE([s3 config:@"FragmentSize=5242880"]);
  NSMutableData* big = [NSMutableData dataWithLength:2 * 5242880 + 10];
  s3.objectDataB = big;
  [w clear];
  w->stopAt = 2;
  CHECK_RAISES([s3 createObject:@"fragments.bin"], @"Upload was aborted by user.");
  CHECK(s3.lastErrorCode == 606);
  CHECK([w->fragments isEqualToArray:([NSArray arrayWithObjects:@"1/3", @"2/3", nil])]);
  CHECK(w->progress > 0);
}

/* With StoreObjectData off the component reads the bytes when it uploads:
 * the object keeps what it passed, though the host's pool is gone. */
static void HeldObjectData(int port) {
  static const struct {
    BOOL text;
    NSString* name;
  } kForms[] = {{YES, @"held-text.txt"}, {NO, @"held-data.bin"}};
  for (size_t i = 0; i < sizeof(kForms) / sizeof(kForms[0]); ++i) {
    VelquorS3* s3 = Client(port, nil);
    CHECK_NO_RAISE([s3 config:@"StoreObjectData=false"]);
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSMutableString* text = [NSMutableString stringWithFormat:@"held %@ %d", kForms[i].name, 42];
    NSMutableData* bytes = [NSMutableData dataWithData:[text dataUsingEncoding:NSUTF8StringEncoding]];
    if (kForms[i].text) {
      s3.objectData = text;
    } else {
      s3.objectDataB = bytes;
    }
    // The host changes its own objects and lets its pool go.
    [text setString:@"changed"];
    memset([bytes mutableBytes], 'x', [bytes length]);
    [pool drain];
    CHECK_NO_RAISE([s3 createObject:kForms[i].name]);
    NSString* want = [NSString stringWithFormat:@"held %@ %d", kForms[i].name, 42];
    CHECK([Fetch(port, kForms[i].name) isEqualToData:[want dataUsingEncoding:NSUTF8StringEncoding]]);
    // reset lets go of them: StoreObjectData is on again and copies.
    CHECK_NO_RAISE([s3 reset]);
    CHECK([[s3 config:@"StoreObjectData"] caseInsensitiveCompare:@"true"] == NSOrderedSame);
  }
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  Properties();
  const int port = S3PeerStart(kAccess, kSecret);
  if (port == 0) {
    printf("s3_host: the S3-compatible server did not start, the session is skipped: %s\n", S3PeerWhy());
  } else {
    Objects(port);
    Multipart(port);
    HeldObjectData(port);
  }
  S3PeerStop();
  [pool drain];
  return HostChecksDone("s3_host");
}
