/* VelquorFileMailer from an Objective-C host: the class's numbers against
 * the C interface's constants, its attachment and recipient groups, and a
 * send and a queue of a message with a file and an in-memory attachment to
 * aiosmtpd on 127.0.0.1 (started by the host; when it does not start that
 * part is skipped with the reason), with the delegate's events and the
 * component's refusal (166) of a change while it sends; and the delegate's
 * verdict on a refused server certificate against openssl s_server. Exits
 * nonzero on failure. */
#import "VelquorFileMailer.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "expected_blocks.h"
#include "member_numbers.h"
#include "objc_check.h"

int SmtpPeerStart(void);
int TlsPeerStart(void);
const char* PeerFolderPath(void);
const char* PeerFolderRead(const char* name);
const char* SmtpPeerOutput(void);
void PeersStop(void);

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"attachmentCount", 1, VELQUOR_FILEMAILER_PROP_ATTACHMENTCOUNT},
      {"attachmentData", 2, VELQUOR_FILEMAILER_PROP_ATTACHMENTDATA},
      {"attachmentFileName", 3, VELQUOR_FILEMAILER_PROP_ATTACHMENTFILENAME},
      {"attachmentName", 5, VELQUOR_FILEMAILER_PROP_ATTACHMENTNAME},
      {"authMechanism", 6, VELQUOR_FILEMAILER_PROP_AUTHMECHANISM},
      {"BCc", 7, VELQUOR_FILEMAILER_PROP_BCC},
      {"cc", 8, VELQUOR_FILEMAILER_PROP_CC},
      {"connected", 9, VELQUOR_FILEMAILER_PROP_CONNECTED},
      {"deliveryNotificationTo", 10, VELQUOR_FILEMAILER_PROP_DELIVERYNOTIFICATIONTO},
      EXPECTED_FIREWALL_BLOCK(FILEMAILER, 11)
      {"from", 17, VELQUOR_FILEMAILER_PROP_FROM},
      {"idle", 18, VELQUOR_FILEMAILER_PROP_IDLE},
      {"importance", 19, VELQUOR_FILEMAILER_PROP_IMPORTANCE},
      {"lastReply", 20, VELQUOR_FILEMAILER_PROP_LASTREPLY},
      {"localHost", 21, VELQUOR_FILEMAILER_PROP_LOCALHOST},
      {"mailPort", 22, VELQUOR_FILEMAILER_PROP_MAILPORT},
      {"mailServer", 23, VELQUOR_FILEMAILER_PROP_MAILSERVER},
      {"messageDate", 24, VELQUOR_FILEMAILER_PROP_MESSAGEDATE},
      {"messageId", 25, VELQUOR_FILEMAILER_PROP_MESSAGEID},
      {"messageRecipientCount", 26, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTCOUNT},
      {"messageRecipientAddress", 27, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTADDRESS},
      {"messageRecipientName", 28, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTNAME},
      {"messageRecipientOptions", 29, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTOPTIONS},
      {"messageRecipientType", 30, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTTYPE},
      {"messageText", 31, VELQUOR_FILEMAILER_PROP_MESSAGETEXT},
      {"otherHeaders", 32, VELQUOR_FILEMAILER_PROP_OTHERHEADERS},
      {"password", 33, VELQUOR_FILEMAILER_PROP_PASSWORD},
      {"priority", 34, VELQUOR_FILEMAILER_PROP_PRIORITY},
      {"readReceiptTo", 35, VELQUOR_FILEMAILER_PROP_READRECEIPTTO},
      {"replyTo", 36, VELQUOR_FILEMAILER_PROP_REPLYTO},
      {"sendTo", 37, VELQUOR_FILEMAILER_PROP_SENDTO},
      {"sensitivity", 38, VELQUOR_FILEMAILER_PROP_SENSITIVITY},
      EXPECTED_CERT_BLOCK(FILEMAILER, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 39)
      EXPECTED_CERT_BLOCK(FILEMAILER, SSLCert, SSLCERT, 66)
      {"SSLEnabled", 93, VELQUOR_FILEMAILER_PROP_SSLENABLED},
      {"SSLProvider", 94, VELQUOR_FILEMAILER_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(FILEMAILER, SSLServerCert, SSLSERVERCERT, 95)
      {"SSLStartMode", 122, VELQUOR_FILEMAILER_PROP_SSLSTARTMODE},
      {"subject", 123, VELQUOR_FILEMAILER_PROP_SUBJECT},
      {"timeout", 124, VELQUOR_FILEMAILER_PROP_TIMEOUT},
      {"user", 125, VELQUOR_FILEMAILER_PROP_USER},
  };
  static const ExpectedMember kMethods[] = {
      {"addAttachment", 2, VELQUOR_FILEMAILER_METHOD_ADDATTACHMENT},
      {"config", 3, VELQUOR_FILEMAILER_METHOD_CONFIG},
      {"connect", 4, VELQUOR_FILEMAILER_METHOD_CONNECT},
      {"disconnect", 5, VELQUOR_FILEMAILER_METHOD_DISCONNECT},
      {"doEvents", 6, VELQUOR_FILEMAILER_METHOD_DOEVENTS},
      {"interrupt", 7, VELQUOR_FILEMAILER_METHOD_INTERRUPT},
      {"processQueue", 8, VELQUOR_FILEMAILER_METHOD_PROCESSQUEUE},
      {"queue", 9, VELQUOR_FILEMAILER_METHOD_QUEUE},
      {"reset", 10, VELQUOR_FILEMAILER_METHOD_RESET},
      {"resetHeaders", 11, VELQUOR_FILEMAILER_METHOD_RESETHEADERS},
      {"send", 12, VELQUOR_FILEMAILER_METHOD_SEND},
      {"sendCommand", 13, VELQUOR_FILEMAILER_METHOD_SENDCOMMAND},
  };
  static const ExpectedMember kEvents[] = {
      {"ConnectionStatus", 1, VELQUOR_FILEMAILER_EVENT_CONNECTIONSTATUS},
      {"EndTransfer", 2, VELQUOR_FILEMAILER_EVENT_ENDTRANSFER},
      {"Error", 3, VELQUOR_FILEMAILER_EVENT_ERROR},
      {"PITrail", 4, VELQUOR_FILEMAILER_EVENT_PITRAIL},
      {"SSLServerAuthentication", 5, VELQUOR_FILEMAILER_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 6, VELQUOR_FILEMAILER_EVENT_SSLSTATUS},
      {"StartTransfer", 7, VELQUOR_FILEMAILER_EVENT_STARTTRANSFER},
      {"Transfer", 8, VELQUOR_FILEMAILER_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorFileMailer property", VELQUOR_FILEMAILER_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorFileMailer method", VELQUOR_FILEMAILER_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorFileMailer event", VELQUOR_FILEMAILER_EVENTS, MEMBER_EVENT_ROW, kEvents);
  CHECK(VELQUOR_FILEMAILER_PROP_ATTACHMENTINPUTSTREAM == 4);
  CHECK(VELQUOR_FILEMAILER_METHOD_SETMESSAGESTREAM == 14);
}

static void Groups(void) {
  VelquorFileMailer* mailer = [VelquorFileMailer filemailer];
  CHECK_NS(mailer.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(mailer.attachmentCount == 0 && mailer.mailPort == 25 && mailer.idle && !mailer.connected);
  // Attachments: appended by addAttachment:, resized by the count, bytes both ways.
  [mailer addAttachment:@"/tmp/a.txt"];
  CHECK(mailer.attachmentCount == 1);
  CHECK_NS([mailer attachmentFileName:0], @"/tmp/a.txt");
  mailer.attachmentCount = 2;
  [mailer setAttachmentName:1 :@"b.bin"];
  [mailer setAttachmentDataB:1 :[NSData dataWithBytes:"\x00\x01\x02" length:3]];
  CHECK([[mailer attachmentDataB:1] isEqualToData:[NSData dataWithBytes:"\x00\x01\x02" length:3]]);
  CHECK_NS([mailer attachmentName:1], @"b.bin");
  CHECK_RAISES([mailer attachmentFileName:2], @"Invalid attachment index (out of range).");
  CHECK_RAISES([mailer setAttachmentName:-1 :@"x"], @"Invalid attachment index (out of range).");
  mailer.raiseNSException = NO;
  CHECK_NS([mailer attachmentName:2], @"");
  CHECK([mailer attachmentDataB:5] != nil && [[mailer attachmentDataB:5] length] == 0);
  mailer.raiseNSException = YES;
  // Recipients: the three lists are views of one group by type.
  mailer.sendTo = @"a@x.example, b@x.example";
  mailer.cc = @"c@x.example";
  mailer.BCc = @"d@x.example";
  CHECK(mailer.messageRecipientCount == 4);
  CHECK([mailer messageRecipientType:2] == 1 && [mailer messageRecipientType:3] == 2);
  CHECK_NS([mailer messageRecipientAddress:3], @"d@x.example");
  CHECK_RAISES([mailer messageRecipientAddress:4], nil);
  CHECK(mailer.lastErrorCode == 432);
  CHECK_RAISES([mailer setMessageRecipientType:4 :0], nil);
  CHECK(mailer.lastErrorCode == 432);
  mailer.cc = @"";
  CHECK(mailer.messageRecipientCount == 3);
  CHECK_NS(mailer.cc, @"");
  // The component's refusals.
  mailer.authMechanism = 4;
  CHECK_RAISES(mailer.authMechanism = 6, @"This functionality is not available in the Unix edition.");
  CHECK(mailer.lastErrorCode == 306 && mailer.authMechanism == 4);
  CHECK(![mailer respondsToSelector:@selector(setMessageStream:)]);
  mailer.timeout = 3000000;
  CHECK(mailer.timeout == 2147483);
  // Raising off: a failed queue: answers nil.
  mailer.raiseNSException = NO;
  mailer.from = @"ann@x.example";
  mailer.messageText = @"x";
  CHECK([mailer queue:@"/nonexistent/queue"] == nil);
  CHECK(mailer.lastErrorCode != 0);
}

@interface FileWatcher : NSObject <VelquorFileMailerDelegate> {
 @public
  VelquorFileMailer* mailer;  // not retained: the test holds it
  int starts, ends;
  long long sent;
  int busyCode;
  NSString* busyText;
  NSMutableArray* commands;
  NSMutableArray* errors;
  int verdict;  // stored through the accept pointer when >= 0
  int checks;
}
@end
@implementation FileWatcher
- (id)init {
  self = [super init];
  commands = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [busyText release];
  [commands release];
  [errors release];
  [super dealloc];
}
- (void)onPITrail:(int)direction :(NSString*)line {
  if (direction == 0) [commands addObject:line];
}
- (void)onStartTransfer:(int)direction {
  CHECK(direction == 0);
  ++starts;
}
- (void)onEndTransfer:(int)direction {
  CHECK(direction == 0);
  ++ends;
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)direction;
  (void)text;
  CHECK(percent >= 0 && percent <= 100 && count >= sent);
  sent = count;
  // A change of the attachments while the message goes out is refused.
  if (busyCode == 0 && mailer != nil) {
    mailer.raiseNSException = NO;
    [mailer addAttachment:@"/tmp/late.txt"];
    busyCode = mailer.lastErrorCode;
    busyText = [mailer.lastError copy];
    mailer.raiseNSException = YES;
  }
}
- (void)onError:(int)code :(NSString*)text {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, text]];
}
- (void)onSSLServerAuthentication:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)status
                                 :(int*)accept {
  (void)subject;
  (void)issuer;
  (void)status;
  if ([cert length] > 0) ++checks;
  if (verdict >= 0) *accept = verdict;
}
@end

static BOOL Has(NSString* text, NSString* part) {
  return [text rangeOfString:part].location != NSNotFound;
}

static VelquorFileMailer* Composed(int port, FileWatcher* watcher, NSString* folder) {
  VelquorFileMailer* mailer = [VelquorFileMailer filemailer];
  mailer.delegate = watcher;
  mailer.mailServer = @"127.0.0.1";
  mailer.mailPort = port;
  mailer.timeout = 10;
  mailer.from = @"ann@x.example";
  mailer.sendTo = @"bob@x.example";
  mailer.cc = @"cy@x.example";
  mailer.subject = @"Report";
  mailer.messageText = @"See the attachments.";
  NSString* file = [folder stringByAppendingString:@"/report.txt"];
  [@"quarterly figures\n" writeToFile:file atomically:NO encoding:NSUTF8StringEncoding error:NULL];
  [mailer addAttachment:file];
  mailer.attachmentCount = 2;
  [mailer setAttachmentName:1 :@"blob.bin"];
  [mailer setAttachmentDataB:1 :[NSData dataWithBytes:"\xff\x00LOGO" length:6]];
  return mailer;
}

static void SendAndQueue(int port) {
  NSString* folder = [NSString stringWithUTF8String:PeerFolderPath()];
  FileWatcher* watcher = [[[FileWatcher alloc] init] autorelease];
  VelquorFileMailer* mailer = Composed(port, watcher, folder);
  watcher->mailer = mailer;
  CHECK_NO_RAISE([mailer send]);
  CHECK([watcher->errors count] == 0);
  CHECK(watcher->starts > 0 && watcher->starts == watcher->ends && watcher->sent > 0);
  CHECK(watcher->busyCode == 166);
  CHECK_NS(watcher->busyText, @"Busy performing current action.");
  CHECK(mailer.attachmentCount == 2);  // the refused one was not added
  CHECK([watcher->commands containsObject:@"RCPT TO:<cy@x.example>"]);
  NSString* stored = [NSString stringWithUTF8String:PeerFolderRead("message.1")];
  CHECK(Has(stored, @"Content-Type: multipart/mixed;"));
  CHECK(Has(stored, @"See the attachments."));
  CHECK(Has(stored, @"filename=\"report.txt\""));
  CHECK(Has(stored, @"quarterly figures=0A"));  // the file's text, quoted-printable
  CHECK(Has(stored, @"name=\"blob.bin\""));
  CHECK(Has(stored, @"/wBMT0dP"));  // the bytes ff 00 "LOGO", in Base64
  watcher->mailer = nil;

  // Queued into a folder, then sent from it.
  FileWatcher* queued = [[[FileWatcher alloc] init] autorelease];
  VelquorFileMailer* later = Composed(port, queued, folder);
  NSString* queueFolder = [folder stringByAppendingString:@"/queue"];
  mkdir([queueFolder fileSystemRepresentation], 0700);
  NSString* path = [later queue:queueFolder];
  CHECK(path != nil && [path hasPrefix:queueFolder] && access([path fileSystemRepresentation], F_OK) == 0);
  NSString* file = [NSString stringWithContentsOfFile:path encoding:NSUTF8StringEncoding error:NULL];
  CHECK(Has(file, @"Subject: Report") && Has(file, @"/wBMT0dP"));
  CHECK_NO_RAISE([later processQueue:queueFolder]);
  CHECK(access([path fileSystemRepresentation], F_OK) != 0);  // sent, so no longer queued
  NSString* second = [NSString stringWithUTF8String:PeerFolderRead("message.2")];
  CHECK(Has(second, @"quarterly figures=0A") && Has(second, @"/wBMT0dP"));
  CHECK([queued->errors count] == 0);
}

/* TLS from the start to openssl s_server, whose certificate no one trusts:
 * the delegate's 0 aborts, its 1 lets the connection go past the check (the
 * server then speaks no SMTP, so the connect still fails, later). */
static void CertificateVerdict(void) {
  static const int kVerdicts[] = {0, 1};
  for (int i = 0; i < 2; ++i) {
    const int port = TlsPeerStart();
    if (port == 0) {
      printf("filemailer_host: openssl s_server did not start, the certificate check is skipped\n");
      return;
    }
    FileWatcher* watcher = [[[FileWatcher alloc] init] autorelease];
    watcher->verdict = kVerdicts[i];
    VelquorFileMailer* mailer = [VelquorFileMailer filemailer];
    mailer.delegate = watcher;
    mailer.mailServer = @"127.0.0.1";
    mailer.mailPort = port;
    mailer.timeout = 2;
    mailer.SSLStartMode = 1;
    mailer.SSLProvider = 2;
    mailer.raiseNSException = NO;
    [mailer connect];
    NSString* why = mailer.lastError;  // before any read, which clears it
    const BOOL aborted = [why isEqualToString:@"Server certificate verification failed. Connection aborted."];
    CHECK(watcher->checks == 1 && !mailer.connected);
    if (aborted != (kVerdicts[i] == 0)) {
      fprintf(stderr, "filemailer_host: verdict %d ended in %s\n", kVerdicts[i], [why UTF8String]);
      ++g_failures;
    }
  }
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  Groups();
  const int port = SmtpPeerStart();
  if (port == 0) {
    printf("filemailer_host: aiosmtpd (python3-aiosmtpd) did not start, the send is skipped: %s\n", SmtpPeerOutput());
  } else {
    SendAndQueue(port);
    CertificateVerdict();
  }
  PeersStop();
  [pool drain];
  return HostChecksDone("filemailer_host");
}
