/* VelquorCertMgr from an Objective-C host: certificates that openssl made
 * read from files, from encoded bytes and from stores, checked against what
 * openssl says of them; saved and exported files read back by openssl; the
 * list and chain events; extension index errors; the methods this platform
 * has not; passwords kept out of exception and log texts; and the CRL and
 * OCSP checks against nginx serving the CA's CRL and openssl ocsp, in a
 * network namespace of the host's own. Exits nonzero on failure. */
#import "VelquorCertMgr.h"

#include <unistd.h>

#include "objc_check.h"

const char* CertPeerNamespace(void);
const char* CertPeerStart(const char* pfxPassword);
const char* CertPeerPath(const char* name);
const char* CertPeerRead(const char* name);
const char* CertPeerOpenssl(const char* arguments);
void PeersStop(void);

static NSString* const kPassword = @"S3cret-pfx!";

@interface CertRecorder : NSObject <VelquorCertMgrDelegate> {
 @public
  NSMutableArray* listed;   // "subject|issuer|serial|key" per CertList
  NSMutableArray* chain;    // "subject|status|info|bytes" per CertChain
  NSMutableArray* errors;   // "code text"
  NSMutableArray* logs;
  int throwInList;          // raise in the CertList call of this number (1 first)
  BOOL throwInError;
}
@end
@implementation CertRecorder
- (id)init {
  self = [super init];
  listed = [[NSMutableArray alloc] init];
  chain = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  logs = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [listed release];
  [chain release];
  [errors release];
  [logs release];
  [super dealloc];
}
- (void)onCertList:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)serial :(BOOL)hasKey {
  [listed addObject:[NSString stringWithFormat:@"%@|%@|%@|%d|%d", subject, issuer, serial, hasKey ? 1 : 0,
                                               [cert length] > 0 ? 1 : 0]];
  if ((int)[listed count] == throwInList) [NSException raise:@"Listing" format:@"refused %@", subject];
}
- (void)onCertChain:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)serial :(int)status :(int)info {
  (void)issuer;
  (void)serial;
  [chain addObject:[NSString stringWithFormat:@"%@|%d|%d|%d", subject, status, info, [cert length] > 0 ? 1 : 0]];
}
- (void)onError:(int)code :(NSString*)text {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, text]];
  if (throwInError) [NSException raise:@"InError" format:@"from onError"];
}
- (void)onLog:(int)level :(NSString*)message :(NSString*)type {
  (void)level;
  [logs addObject:[NSString stringWithFormat:@"%@ %@", type, message]];
}
@end

static NSString* Text(const char* text) { return [NSString stringWithUTF8String:text]; }
static NSString* Path(const char* name) { return Text(CertPeerPath(name)); }

// "SHA1 Fingerprint=AB:CD:..." as "abcd...".
static NSString* OpensslFingerprint(const char* digest, const char* file) {
  char arguments[512];
  snprintf(arguments, sizeof arguments, "x509 -noout -fingerprint -%s -in %s", digest, CertPeerPath(file));
  NSString* line = [Text(CertPeerOpenssl(arguments)) stringByTrimmingCharactersInSet:
                                                         [NSCharacterSet whitespaceAndNewlineCharacterSet]];
  NSRange eq = [line rangeOfString:@"="];
  if (eq.location == NSNotFound) return @"?";
  return [[[line substringFromIndex:eq.location + 1] stringByReplacingOccurrencesOfString:@":" withString:@""]
      lowercaseString];
}

static NSString* Squeezed(NSString* text) {
  return [[text componentsSeparatedByCharactersInSet:[NSCharacterSet whitespaceAndNewlineCharacterSet]]
      componentsJoinedByString:@""];
}

static NSString* Hex(NSString* text) {
  return [[[text stringByReplacingOccurrencesOfString:@":" withString:@""]
      stringByReplacingOccurrencesOfString:@" " withString:@""] lowercaseString];
}

static void ReadAndSave(void) {
  VelquorCertMgr* mgr = [VelquorCertMgr certmgr];
  [mgr readCertificate:Path("good.pem")];
  CHECK_NS(mgr.certSubject, @"CN=good");
  CHECK_NS(mgr.certIssuer, @"CN=Rev CA");
  CHECK_NS(Hex(mgr.certThumbprintSHA1), OpensslFingerprint("sha1", "good.pem"));
  CHECK_NS(Hex(mgr.certThumbprintSHA256), OpensslFingerprint("sha256", "good.pem"));
  CHECK([mgr.certSubjectAltNames rangeOfString:@"good.example"].location != NSNotFound);
  // The encoded certificate is the PEM that openssl wrote, in both forms.
  CHECK_NS(Squeezed(mgr.certEncoded), Squeezed(Text(CertPeerRead("good.pem"))));
  CHECK([mgr.certEncodedB isEqualToData:[mgr.certEncoded dataUsingEncoding:NSASCIIStringEncoding]]);
  NSData* der = [NSData dataWithContentsOfFile:Path("good.der")];
  // The same certificate from PEM text (the string form) and from DER bytes.
  VelquorCertMgr* other = [VelquorCertMgr certmgr];
  other.certEncoded = Text(CertPeerRead("revoked.pem"));
  CHECK_NS(other.certSubject, @"CN=revoked");
  other.certEncodedB = der;
  CHECK_NS(other.certSubject, @"CN=good");
  // Saved, openssl reads it back.
  NSString* saved = Path("saved.pem");
  [mgr saveCertificate:saved];
  char arguments[512];
  snprintf(arguments, sizeof arguments, "x509 -noout -subject -in %s", [saved fileSystemRepresentation]);
  CHECK_NS(Text(CertPeerOpenssl(arguments)), @"subject=CN = good\n");
  // Extensions: the index goes to the component; outside the list 432 for
  // the OID and the value, NO and empty data without raising.
  const int count = mgr.certExtensionCount;
  CHECK(count >= 3);
  BOOL sawCdp = NO;
  for (int i = 0; i < count; ++i) {
    if ([[mgr certExtensionOID:i] isEqualToString:@"2.5.29.31"]) sawCdp = [[mgr certExtensionValueB:i] length] > 0;
  }
  CHECK(sawCdp);
  CHECK_RAISES([mgr certExtensionOID:count], @"Invalid extension index (out of range).");
  CHECK(mgr.lastErrorCode == 432);
  CHECK_RAISES([mgr certExtensionValue:count], @"Invalid extension index (out of range).");
  CHECK_NO_RAISE(CHECK(![mgr certExtensionCritical:count]));
  CHECK_NO_RAISE(CHECK([[mgr certExtensionValueB:count] length] == 0));
  CHECK_NO_RAISE(mgr.certExtensionCount = 99);
  CHECK(mgr.certExtensionCount == count);
}

static void StoresAndEvents(void) {
  CertRecorder* rec = [[[CertRecorder alloc] init] autorelease];
  VelquorCertMgr* mgr = [VelquorCertMgr certmgr];
  mgr.delegate = rec;
  mgr.certStoreType = 6;  // PEM file
  mgr.certStore = Path("good.store.pem");
  // An exception in the first CertList: event error -1, one onError::, the listing goes on.
  rec->throwInList = 1;
  NSString* list = [mgr listStoreCertificates];
  CHECK([rec->listed count] == 2);
  CHECK([rec->listed containsObject:@"CN=good|CN=Rev CA|1001|0|1"]);
  CHECK([list rangeOfString:@"CN=Rev CA"].location != NSNotFound);
  CHECK([rec->errors count] == 1);
  CHECK([rec->errors count] == 1 &&
        [[rec->errors objectAtIndex:0]
            hasPrefix:@"-1 An unhandled error occurred in the CertList event handler: refused CN="]);
  CHECK(mgr.eventErrorCode == -1);
  // Selected by subject, then its chain: one event per certificate, one status.
  mgr.certSubject = @"CN=good";
  CHECK_NS(mgr.certSerialNumber, @"1001");
  [rec->errors removeAllObjects];
  NSString* text = [mgr showCertificateChain];
  CHECK(text != nil);
  CHECK([rec->chain count] == 2);
  if ([rec->chain count] == 2) {
    NSArray* first = [[rec->chain objectAtIndex:0] componentsSeparatedByString:@"|"];
    NSArray* second = [[rec->chain objectAtIndex:1] componentsSeparatedByString:@"|"];
    CHECK_NS([first objectAtIndex:0], @"CN=good");
    CHECK_NS([second objectAtIndex:0], @"CN=Rev CA");
    CHECK_NS([first objectAtIndex:1], [second objectAtIndex:1]);
    CHECK_NS([first objectAtIndex:2], @"0");
    CHECK_NS([first objectAtIndex:3], @"1");
  }
  // An exception inside onError:: is stored and calls onError:: no more.
  rec->throwInError = YES;
  rec->throwInList = 2;
  [rec->listed removeAllObjects];
  [mgr listStoreCertificates];
  CHECK([rec->errors count] == 1);
  CHECK([rec->listed count] == 2);
}

static void Unavailable(void) {
  VelquorCertMgr* mgr = [VelquorCertMgr certmgr];
  NSString* const text = @"This feature is not available on this platform.";
  CHECK_RAISES([mgr deleteCertificate], text);
  CHECK(mgr.lastErrorCode == 306);
  CHECK_RAISES([mgr deleteKey:@"k"], text);
  CHECK_RAISES([mgr listKeys], text);
  CHECK_RAISES([mgr importCertificate:@"/nonexistent" :@"pw" :@"CN=x"], text);
  CHECK_RAISES([mgr importSignedCSR:[NSData dataWithBytes:"x" length:1] :@"k"], text);
  mgr.raiseNSException = NO;
  CHECK([mgr listKeys] == nil);
  CHECK([mgr listCertificateStores] == nil);
  CHECK([mgr listMachineStores] == nil);
  CHECK([mgr generateCSR:@"CN=x" :@"k"] == nil);
  CHECK([mgr readCSR:@"request"] == nil);
  CHECK([mgr signCSR:[NSData dataWithBytes:"x" length:1] :7] == nil);
  CHECK(mgr.lastErrorCode == 306);
}

static void CreateAndExport(void) {
  CertRecorder* rec = [[[CertRecorder alloc] init] autorelease];
  VelquorCertMgr* mgr = [VelquorCertMgr certmgr];
  mgr.delegate = rec;
  [mgr config:@"LogLevel=3"];
  mgr.certStoreType = 6;
  mgr.certStore = Path("made.pem");
  [mgr createCertificate:@"CN=made" :4660];
  CHECK_NS(mgr.certSubject, @"CN=made");
  CHECK_NS(mgr.certSerialNumber, @"1234");
  CHECK(mgr.certPrivateKeyAvailable);
  // issueCertificate:: is the same operation.
  [mgr issueCertificate:@"CN=issued" :4660];
  CHECK_NS(mgr.certSubject, @"CN=issued");
  CHECK_NS(mgr.certSerialNumber, @"1234");
  // Exported as PFX with its key under the password: openssl opens it.
  mgr.exportFormat = @"PFX";
  mgr.exportPrivateKey = YES;
  [mgr exportCertificate:Path("export.pfx") :kPassword];
  CHECK([mgr.exportedCertB length] > 0);
  char arguments[512];
  snprintf(arguments, sizeof arguments, "pkcs12 -in %s -passin 'pass:%s' -nokeys -clcerts | openssl x509 -noout -subject",
           CertPeerPath("export.pfx"), [kPassword UTF8String]);
  CHECK_NS(Text(CertPeerOpenssl(arguments)), @"subject=CN = issued\n");
  for (NSString* line in rec->logs) CHECK([line rangeOfString:kPassword].location == NSNotFound);
}

static void Passwords(void) {
  CertRecorder* rec = [[[CertRecorder alloc] init] autorelease];
  VelquorCertMgr* mgr = [VelquorCertMgr certmgr];
  mgr.delegate = rec;
  [mgr config:@"LogLevel=3"];
  mgr.certStoreType = 2;  // PFX file
  mgr.certStore = Path("good.pfx");
  mgr.certStorePassword = kPassword;
  CHECK_NS(mgr.certStorePassword, kPassword);
  mgr.certSubject = @"CN=good";
  CHECK(mgr.certPrivateKeyAvailable);
  // A wrong password: the failure names neither password.
  NSString* wrong = @"Wr0ng-guess";
  mgr.certStorePassword = wrong;
  NSString* reason = nil;
  RAISED_REASON(mgr.certSubject = @"CN=good", reason);
  CHECK(reason != nil);
  CHECK(reason == nil || ([reason rangeOfString:wrong].location == NSNotFound &&
                          [reason rangeOfString:kPassword].location == NSNotFound));
  for (NSString* line in rec->logs) {
    CHECK([line rangeOfString:wrong].location == NSNotFound && [line rangeOfString:kPassword].location == NSNotFound);
  }
  for (NSString* line in rec->errors) CHECK([line rangeOfString:wrong].location == NSNotFound);
}

static void Revocation(void) {
  VelquorCertMgr* mgr = [VelquorCertMgr certmgr];
  mgr.certStoreType = 6;
  mgr.certStore = Path("good.store.pem");
  mgr.certSubject = @"CN=good";
  CHECK_NO_RAISE([mgr checkCRL]);
  CHECK_NO_RAISE([mgr checkOCSP]);
  mgr.certStore = Path("revoked.store.pem");
  mgr.certSubject = @"CN=revoked";
  NSString* reason = nil;
  RAISED_REASON([mgr checkCRL], reason);
  CHECK(reason != nil && mgr.lastErrorCode == 280);
  RAISED_REASON([mgr checkOCSP], reason);
  CHECK(reason != nil && [reason hasPrefix:@"Certificate is revoked"] && mgr.lastErrorCode == 275);
}

int main(void) {
  // First of all, before any socket: a namespace of the host's own.
  const char* why = CertPeerNamespace();
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  const char* peers = CertPeerStart([kPassword UTF8String]);
  if (*peers != 0 && access(CertPeerPath("good.pem"), R_OK) != 0) {
    printf("certmgr_host: the fixtures were not made, everything is skipped: %s\n", peers);
  } else {
    ReadAndSave();
    StoresAndEvents();
    Unavailable();
    CreateAndExport();
    Passwords();
    if (*why != 0 || *peers != 0) {
      printf("certmgr_host: the revocation checks are skipped: %s%s\n", why, peers);
    } else {
      Revocation();
    }
  }
  PeersStop();
  [pool drain];
  return HostChecksDone("certmgr_host");
}
