/* VelquorHTMLMailer from an Objective-C host: the class's numbers against
 * the C interface's constants, its image and recipient groups, and a send
 * of an HTML page with an embedded image to aiosmtpd on 127.0.0.1 (started
 * by the host; when it does not start that part is skipped with the
 * reason), with the delegate's events; then a page with an image and an
 * attachment sent, with the component's refusal (166) of changes while it
 * sends, and queued and sent from the queue. Exits nonzero on failure. */
#import "VelquorHTMLMailer.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "member_numbers.h"
#include "objc_check.h"

int SmtpPeerStart(void);
const char* PeerFolderPath(void);
const char* PeerFolderRead(const char* name);
const char* SmtpPeerOutput(void);
void PeersStop(void);

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"attachmentCount", 1, VELQUOR_HTMLMAILER_PROP_ATTACHMENTCOUNT},
      {"attachmentData", 2, VELQUOR_HTMLMAILER_PROP_ATTACHMENTDATA},
      {"attachmentFileName", 3, VELQUOR_HTMLMAILER_PROP_ATTACHMENTFILENAME},
      {"attachmentName", 5, VELQUOR_HTMLMAILER_PROP_ATTACHMENTNAME},
      {"authMechanism", 6, VELQUOR_HTMLMAILER_PROP_AUTHMECHANISM},
      {"BCc", 7, VELQUOR_HTMLMAILER_PROP_BCC},
      {"cc", 8, VELQUOR_HTMLMAILER_PROP_CC},
      {"connected", 9, VELQUOR_HTMLMAILER_PROP_CONNECTED},
      {"deliveryNotificationTo", 10, VELQUOR_HTMLMAILER_PROP_DELIVERYNOTIFICATIONTO},
      {"firewallAutoDetect", 11, VELQUOR_HTMLMAILER_PROP_FIREWALLAUTODETECT},
      {"firewallType", 12, VELQUOR_HTMLMAILER_PROP_FIREWALLTYPE},
      {"firewallHost", 13, VELQUOR_HTMLMAILER_PROP_FIREWALLHOST},
      {"firewallPassword", 14, VELQUOR_HTMLMAILER_PROP_FIREWALLPASSWORD},
      {"firewallPort", 15, VELQUOR_HTMLMAILER_PROP_FIREWALLPORT},
      {"firewallUser", 16, VELQUOR_HTMLMAILER_PROP_FIREWALLUSER},
      {"from", 17, VELQUOR_HTMLMAILER_PROP_FROM},
      {"HTMLFile", 18, VELQUOR_HTMLMAILER_PROP_HTMLFILE},
      {"idle", 19, VELQUOR_HTMLMAILER_PROP_IDLE},
      {"imageCount", 20, VELQUOR_HTMLMAILER_PROP_IMAGECOUNT},
      {"imageData", 21, VELQUOR_HTMLMAILER_PROP_IMAGEDATA},
      {"imageFile", 22, VELQUOR_HTMLMAILER_PROP_IMAGEFILE},
      {"imageId", 23, VELQUOR_HTMLMAILER_PROP_IMAGEID},
      {"imageType", 24, VELQUOR_HTMLMAILER_PROP_IMAGETYPE},
      {"importance", 25, VELQUOR_HTMLMAILER_PROP_IMPORTANCE},
      {"lastReply", 26, VELQUOR_HTMLMAILER_PROP_LASTREPLY},
      {"localHost", 27, VELQUOR_HTMLMAILER_PROP_LOCALHOST},
      {"mailPort", 28, VELQUOR_HTMLMAILER_PROP_MAILPORT},
      {"mailServer", 29, VELQUOR_HTMLMAILER_PROP_MAILSERVER},
      {"messageDate", 30, VELQUOR_HTMLMAILER_PROP_MESSAGEDATE},
      {"messageHTML", 31, VELQUOR_HTMLMAILER_PROP_MESSAGEHTML},
      {"messageId", 32, VELQUOR_HTMLMAILER_PROP_MESSAGEID},
      {"messageRecipientCount", 33, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTCOUNT},
      {"messageRecipientAddress", 34, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTADDRESS},
      {"messageRecipientName", 35, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTNAME},
      {"messageRecipientOptions", 36, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTOPTIONS},
      {"messageRecipientType", 37, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTTYPE},
      {"messageText", 38, VELQUOR_HTMLMAILER_PROP_MESSAGETEXT},
      {"otherHeaders", 39, VELQUOR_HTMLMAILER_PROP_OTHERHEADERS},
      {"parseHTML", 40, VELQUOR_HTMLMAILER_PROP_PARSEHTML},
      {"password", 41, VELQUOR_HTMLMAILER_PROP_PASSWORD},
      {"priority", 42, VELQUOR_HTMLMAILER_PROP_PRIORITY},
      {"readReceiptTo", 43, VELQUOR_HTMLMAILER_PROP_READRECEIPTTO},
      {"replyTo", 44, VELQUOR_HTMLMAILER_PROP_REPLYTO},
      {"sendTo", 45, VELQUOR_HTMLMAILER_PROP_SENDTO},
      {"sensitivity", 46, VELQUOR_HTMLMAILER_PROP_SENSITIVITY},
      {"SSLAcceptServerCertEffectiveDate", 47, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE},
      {"SSLAcceptServerCertExpirationDate", 48, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE},
      {"SSLAcceptServerCertExtendedKeyUsage", 49, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE},
      {"SSLAcceptServerCertFingerprint", 50, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINT},
      {"SSLAcceptServerCertFingerprintSHA1", 51, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1},
      {"SSLAcceptServerCertFingerprintSHA256", 52, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256},
      {"SSLAcceptServerCertIssuer", 53, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTISSUER},
      {"SSLAcceptServerCertPrivateKey", 54, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEY},
      {"SSLAcceptServerCertPrivateKeyAvailable", 55, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE},
      {"SSLAcceptServerCertPrivateKeyContainer", 56, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER},
      {"SSLAcceptServerCertPublicKey", 57, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEY},
      {"SSLAcceptServerCertPublicKeyAlgorithm", 58, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM},
      {"SSLAcceptServerCertPublicKeyLength", 59, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH},
      {"SSLAcceptServerCertSerialNumber", 60, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSERIALNUMBER},
      {"SSLAcceptServerCertSignatureAlgorithm", 61, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM},
      {"SSLAcceptServerCertStore", 62, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTORE},
      {"SSLAcceptServerCertStorePassword", 63, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD},
      {"SSLAcceptServerCertStoreType", 64, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTORETYPE},
      {"SSLAcceptServerCertSubjectAltNames", 65, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES},
      {"SSLAcceptServerCertThumbprintMD5", 66, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5},
      {"SSLAcceptServerCertThumbprintSHA1", 67, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1},
      {"SSLAcceptServerCertThumbprintSHA256", 68, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256},
      {"SSLAcceptServerCertUsage", 69, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTUSAGE},
      {"SSLAcceptServerCertUsageFlags", 70, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS},
      {"SSLAcceptServerCertVersion", 71, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTVERSION},
      {"SSLAcceptServerCertSubject", 72, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSUBJECT},
      {"SSLAcceptServerCertEncoded", 73, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTENCODED},
      {"SSLCertEffectiveDate", 74, VELQUOR_HTMLMAILER_PROP_SSLCERTEFFECTIVEDATE},
      {"SSLCertExpirationDate", 75, VELQUOR_HTMLMAILER_PROP_SSLCERTEXPIRATIONDATE},
      {"SSLCertExtendedKeyUsage", 76, VELQUOR_HTMLMAILER_PROP_SSLCERTEXTENDEDKEYUSAGE},
      {"SSLCertFingerprint", 77, VELQUOR_HTMLMAILER_PROP_SSLCERTFINGERPRINT},
      {"SSLCertFingerprintSHA1", 78, VELQUOR_HTMLMAILER_PROP_SSLCERTFINGERPRINTSHA1},
      {"SSLCertFingerprintSHA256", 79, VELQUOR_HTMLMAILER_PROP_SSLCERTFINGERPRINTSHA256},
      {"SSLCertIssuer", 80, VELQUOR_HTMLMAILER_PROP_SSLCERTISSUER},
      {"SSLCertPrivateKey", 81, VELQUOR_HTMLMAILER_PROP_SSLCERTPRIVATEKEY},
      {"SSLCertPrivateKeyAvailable", 82, VELQUOR_HTMLMAILER_PROP_SSLCERTPRIVATEKEYAVAILABLE},
      {"SSLCertPrivateKeyContainer", 83, VELQUOR_HTMLMAILER_PROP_SSLCERTPRIVATEKEYCONTAINER},
      {"SSLCertPublicKey", 84, VELQUOR_HTMLMAILER_PROP_SSLCERTPUBLICKEY},
      {"SSLCertPublicKeyAlgorithm", 85, VELQUOR_HTMLMAILER_PROP_SSLCERTPUBLICKEYALGORITHM},
      {"SSLCertPublicKeyLength", 86, VELQUOR_HTMLMAILER_PROP_SSLCERTPUBLICKEYLENGTH},
      {"SSLCertSerialNumber", 87, VELQUOR_HTMLMAILER_PROP_SSLCERTSERIALNUMBER},
      {"SSLCertSignatureAlgorithm", 88, VELQUOR_HTMLMAILER_PROP_SSLCERTSIGNATUREALGORITHM},
      {"SSLCertStore", 89, VELQUOR_HTMLMAILER_PROP_SSLCERTSTORE},
      {"SSLCertStorePassword", 90, VELQUOR_HTMLMAILER_PROP_SSLCERTSTOREPASSWORD},
      {"SSLCertStoreType", 91, VELQUOR_HTMLMAILER_PROP_SSLCERTSTORETYPE},
      {"SSLCertSubjectAltNames", 92, VELQUOR_HTMLMAILER_PROP_SSLCERTSUBJECTALTNAMES},
      {"SSLCertThumbprintMD5", 93, VELQUOR_HTMLMAILER_PROP_SSLCERTTHUMBPRINTMD5},
      {"SSLCertThumbprintSHA1", 94, VELQUOR_HTMLMAILER_PROP_SSLCERTTHUMBPRINTSHA1},
      {"SSLCertThumbprintSHA256", 95, VELQUOR_HTMLMAILER_PROP_SSLCERTTHUMBPRINTSHA256},
      {"SSLCertUsage", 96, VELQUOR_HTMLMAILER_PROP_SSLCERTUSAGE},
      {"SSLCertUsageFlags", 97, VELQUOR_HTMLMAILER_PROP_SSLCERTUSAGEFLAGS},
      {"SSLCertVersion", 98, VELQUOR_HTMLMAILER_PROP_SSLCERTVERSION},
      {"SSLCertSubject", 99, VELQUOR_HTMLMAILER_PROP_SSLCERTSUBJECT},
      {"SSLCertEncoded", 100, VELQUOR_HTMLMAILER_PROP_SSLCERTENCODED},
      {"SSLEnabled", 101, VELQUOR_HTMLMAILER_PROP_SSLENABLED},
      {"SSLProvider", 102, VELQUOR_HTMLMAILER_PROP_SSLPROVIDER},
      {"SSLServerCertEffectiveDate", 103, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTEFFECTIVEDATE},
      {"SSLServerCertExpirationDate", 104, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTEXPIRATIONDATE},
      {"SSLServerCertExtendedKeyUsage", 105, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE},
      {"SSLServerCertFingerprint", 106, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTFINGERPRINT},
      {"SSLServerCertFingerprintSHA1", 107, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTFINGERPRINTSHA1},
      {"SSLServerCertFingerprintSHA256", 108, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTFINGERPRINTSHA256},
      {"SSLServerCertIssuer", 109, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTISSUER},
      {"SSLServerCertPrivateKey", 110, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPRIVATEKEY},
      {"SSLServerCertPrivateKeyAvailable", 111, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE},
      {"SSLServerCertPrivateKeyContainer", 112, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER},
      {"SSLServerCertPublicKey", 113, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPUBLICKEY},
      {"SSLServerCertPublicKeyAlgorithm", 114, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPUBLICKEYALGORITHM},
      {"SSLServerCertPublicKeyLength", 115, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPUBLICKEYLENGTH},
      {"SSLServerCertSerialNumber", 116, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSERIALNUMBER},
      {"SSLServerCertSignatureAlgorithm", 117, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSIGNATUREALGORITHM},
      {"SSLServerCertStore", 118, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSTORE},
      {"SSLServerCertStorePassword", 119, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSTOREPASSWORD},
      {"SSLServerCertStoreType", 120, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSTORETYPE},
      {"SSLServerCertSubjectAltNames", 121, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSUBJECTALTNAMES},
      {"SSLServerCertThumbprintMD5", 122, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTTHUMBPRINTMD5},
      {"SSLServerCertThumbprintSHA1", 123, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTTHUMBPRINTSHA1},
      {"SSLServerCertThumbprintSHA256", 124, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTTHUMBPRINTSHA256},
      {"SSLServerCertUsage", 125, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTUSAGE},
      {"SSLServerCertUsageFlags", 126, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTUSAGEFLAGS},
      {"SSLServerCertVersion", 127, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTVERSION},
      {"SSLServerCertSubject", 128, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSUBJECT},
      {"SSLServerCertEncoded", 129, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTENCODED},
      {"SSLStartMode", 130, VELQUOR_HTMLMAILER_PROP_SSLSTARTMODE},
      {"subject", 131, VELQUOR_HTMLMAILER_PROP_SUBJECT},
      {"timeout", 132, VELQUOR_HTMLMAILER_PROP_TIMEOUT},
      {"user", 133, VELQUOR_HTMLMAILER_PROP_USER},
  };
  static const ExpectedMember kMethods[] = {
      {"addAttachment", 2, VELQUOR_HTMLMAILER_METHOD_ADDATTACHMENT},
      {"calcMessageText", 3, VELQUOR_HTMLMAILER_METHOD_CALCMESSAGETEXT},
      {"config", 4, VELQUOR_HTMLMAILER_METHOD_CONFIG},
      {"connect", 5, VELQUOR_HTMLMAILER_METHOD_CONNECT},
      {"disconnect", 6, VELQUOR_HTMLMAILER_METHOD_DISCONNECT},
      {"doEvents", 7, VELQUOR_HTMLMAILER_METHOD_DOEVENTS},
      {"interrupt", 8, VELQUOR_HTMLMAILER_METHOD_INTERRUPT},
      {"processQueue", 9, VELQUOR_HTMLMAILER_METHOD_PROCESSQUEUE},
      {"queue", 10, VELQUOR_HTMLMAILER_METHOD_QUEUE},
      {"reset", 11, VELQUOR_HTMLMAILER_METHOD_RESET},
      {"resetHeaders", 12, VELQUOR_HTMLMAILER_METHOD_RESETHEADERS},
      {"send", 13, VELQUOR_HTMLMAILER_METHOD_SEND},
      {"sendCommand", 14, VELQUOR_HTMLMAILER_METHOD_SENDCOMMAND},
  };
  static const ExpectedMember kEvents[] = {
      {"ConnectionStatus", 1, VELQUOR_HTMLMAILER_EVENT_CONNECTIONSTATUS},
      {"EndTransfer", 2, VELQUOR_HTMLMAILER_EVENT_ENDTRANSFER},
      {"Error", 3, VELQUOR_HTMLMAILER_EVENT_ERROR},
      {"PITrail", 4, VELQUOR_HTMLMAILER_EVENT_PITRAIL},
      {"SSLServerAuthentication", 5, VELQUOR_HTMLMAILER_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 6, VELQUOR_HTMLMAILER_EVENT_SSLSTATUS},
      {"StartTransfer", 7, VELQUOR_HTMLMAILER_EVENT_STARTTRANSFER},
      {"Transfer", 8, VELQUOR_HTMLMAILER_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorHTMLMailer property", VELQUOR_HTMLMAILER_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorHTMLMailer method", VELQUOR_HTMLMAILER_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorHTMLMailer event", VELQUOR_HTMLMAILER_EVENTS, MEMBER_EVENT_ROW, kEvents);
  CHECK(VELQUOR_HTMLMAILER_PROP_ATTACHMENTINPUTSTREAM == 4);
  CHECK(VELQUOR_HTMLMAILER_METHOD_SETMESSAGESTREAM == 15);
}

static void Properties(void) {
  VelquorHTMLMailer* mailer = [VelquorHTMLMailer htmlmailer];
  CHECK_NS(mailer.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(mailer.parseHTML && mailer.imageCount == 0 && mailer.mailPort == 25 && mailer.timeout == 60);
  CHECK(mailer.SSLStartMode == 3 && !mailer.SSLEnabled && mailer.idle);
  CHECK_NS(mailer.SSLCertStore, @"MY");
  // The HTML reads back rewritten, its image in the group.
  mailer.messageHTML = @"<p>Hi <img src=\"pic.png\"></p>";
  CHECK_NS(mailer.messageHTML, @"<p>Hi <img src=\"cid:pic46png\"></p>");
  CHECK_NS(mailer.messageText, @"\r\n\r\nHi ");
  CHECK(mailer.imageCount == 1);
  CHECK_NS([mailer imageFile:0], @"pic.png");
  CHECK_NS([mailer imageId:0], @"pic46png");
  CHECK_NS([mailer imageType:0], @"image/png");
  [mailer setImageData:0 :@"89504E47"];
  CHECK([[mailer imageDataB:0] isEqualToData:[NSData dataWithBytes:"\x89PNG" length:4]]);
  CHECK_RAISES([mailer imageFile:1], @"Invalid image index.");
  CHECK(mailer.lastErrorCode == 432);
  mailer.imageCount = 0;
  CHECK_RAISES([mailer imageId:0], @"No images available.");
  // Recipients and the component's refusals.
  mailer.sendTo = @"a@x.example, b@x.example";
  CHECK(mailer.messageRecipientCount == 2);
  CHECK_RAISES(mailer.authMechanism = 6, @"This functionality is not available in the Unix edition.");
  CHECK(![mailer respondsToSelector:@selector(setMessageStream:)]);
  CHECK_NS([mailer config:@"SkipEmptyPlaintextPart"], @"False");
  mailer.parseHTML = NO;
  [mailer calcMessageText];
  CHECK(!mailer.parseHTML);
}

@interface MailWatcher : NSObject <VelquorHTMLMailerDelegate> {
 @public
  int trail;
  int transfers;
  NSMutableArray* errors;
  VelquorHTMLMailer* busyTarget;  // not retained: changed while it sends
  int busyAdd, busyCount;          // the codes of those changes
}
@end
@implementation MailWatcher
- (id)init {
  self = [super init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [errors release];
  [super dealloc];
}
- (void)onPITrail:(int)direction :(NSString*)line {
  (void)direction;
  (void)line;
  ++trail;
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)direction;
  (void)count;
  (void)percent;
  (void)text;
  ++transfers;
  if (busyTarget != nil && busyAdd == 0) {
    busyTarget.raiseNSException = NO;
    [busyTarget addAttachment:@"/tmp/late.txt"];
    busyAdd = busyTarget.lastErrorCode;
    busyTarget.attachmentCount = 0;
    busyCount = busyTarget.lastErrorCode;
    busyTarget.raiseNSException = YES;
  }
}
- (void)onError:(int)code :(NSString*)text {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, text]];
}
@end

static void Send(int port) {
  MailWatcher* watcher = [[[MailWatcher alloc] init] autorelease];
  VelquorHTMLMailer* mailer = [VelquorHTMLMailer htmlmailer];
  mailer.delegate = watcher;
  mailer.mailServer = @"127.0.0.1";
  mailer.mailPort = port;
  mailer.timeout = 10;
  mailer.authMechanism = 3;
  mailer.from = @"ann@x.example";
  mailer.sendTo = @"bob@x.example";
  mailer.subject = @"Letter";
  NSString* folder = [NSString stringWithUTF8String:PeerFolderPath()];
  [[NSData dataWithBytes:"LOGO" length:4] writeToFile:[folder stringByAppendingString:@"/logo.gif"] atomically:NO];
  [@"<p>Dear Bob,<br>see <img src=\"logo.gif\"></p>" writeToFile:[folder stringByAppendingString:@"/page.html"]
                                                        atomically:NO
                                                          encoding:NSUTF8StringEncoding
                                                             error:NULL];
  mailer.HTMLFile = [folder stringByAppendingString:@"/page.html"];
  CHECK(mailer.imageCount == 1);
  CHECK_NO_RAISE([mailer send]);
  CHECK(watcher->trail > 0 && watcher->transfers > 0 && [watcher->errors count] == 0);
  NSString* stored = [NSString stringWithUTF8String:PeerFolderRead("message.1")];
  CHECK([stored rangeOfString:@"Content-Type: multipart/related;"].location != NSNotFound);
  CHECK([stored rangeOfString:@"Content-Type: multipart/alternative;"].location != NSNotFound);
  CHECK([stored rangeOfString:@"Content-Id: <logo46gif>"].location != NSNotFound);
  CHECK([stored rangeOfString:@"TE9HTw=="].location != NSNotFound);  // "LOGO" in Base64
  // An image outside the page's folder is not sent.
  mailer.messageHTML = @"<img src=\"../x.gif\">";
  CHECK(mailer.imageCount == 1);  // still the page's: HTMLFile is read after messageHTML
  mailer.HTMLFile = @"";
  mailer.messageHTML = @"<img src=\"../x.gif\">";
  CHECK(mailer.imageCount == 0);
  CHECK_NS(mailer.messageHTML, @"<img src=\"../x.gif\">");
}

static BOOL Has(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* A page with an embedded image and a file attached. */
static VelquorHTMLMailer* Letter(int port, MailWatcher* watcher, NSString* folder) {
  VelquorHTMLMailer* mailer = [VelquorHTMLMailer htmlmailer];
  mailer.delegate = watcher;
  mailer.mailServer = @"127.0.0.1";
  mailer.mailPort = port;
  mailer.timeout = 10;
  mailer.from = @"ann@x.example";
  mailer.sendTo = @"bob@x.example";
  mailer.subject = @"Invoice";
  [[NSData dataWithBytes:"SEAL" length:4] writeToFile:[folder stringByAppendingString:@"/seal.png"] atomically:NO];
  [@"<p>Your invoice <img src=\"seal.png\"></p>" writeToFile:[folder stringByAppendingString:@"/invoice.html"]
                                                  atomically:NO
                                                    encoding:NSUTF8StringEncoding
                                                       error:NULL];
  [@"amount due: 10\n" writeToFile:[folder stringByAppendingString:@"/invoice.txt"]
                        atomically:NO
                          encoding:NSUTF8StringEncoding
                             error:NULL];
  mailer.HTMLFile = [folder stringByAppendingString:@"/invoice.html"];
  [mailer addAttachment:[folder stringByAppendingString:@"/invoice.txt"]];
  return mailer;
}

static BOOL IsLetter(NSString* text) {
  return Has(text, @"Content-Type: multipart/mixed;") && Has(text, @"Content-Type: multipart/related;") &&
         Has(text, @"Content-Id: <seal46png>") && Has(text, @"U0VBTA==") &&  // "SEAL" in Base64
         Has(text, @"filename=\"invoice.txt\"") && Has(text, @"amount due: 10");
}

static void AttachAndQueue(int port) {
  NSString* folder = [NSString stringWithUTF8String:PeerFolderPath()];
  MailWatcher* watcher = [[[MailWatcher alloc] init] autorelease];
  VelquorHTMLMailer* mailer = Letter(port, watcher, folder);
  CHECK(mailer.imageCount == 1 && mailer.attachmentCount == 1);
  watcher->busyTarget = mailer;
  CHECK_NO_RAISE([mailer send]);
  watcher->busyTarget = nil;
  CHECK(watcher->busyAdd == 166 && watcher->busyCount == 166);
  CHECK([watcher->errors count] == 0);
  NSString* sent = [NSString stringWithUTF8String:PeerFolderRead("message.2")];
  if (!IsLetter(sent)) {
    fprintf(stderr, "htmlmailer_host: the letter as sent:\n%s\n", [sent UTF8String]);
    ++g_failures;
  }

  MailWatcher* later = [[[MailWatcher alloc] init] autorelease];
  VelquorHTMLMailer* queued = Letter(port, later, folder);
  NSString* queueFolder = [folder stringByAppendingString:@"/queue"];
  mkdir([queueFolder fileSystemRepresentation], 0700);
  NSString* path = [queued queue:queueFolder];
  CHECK(path != nil && [path hasPrefix:queueFolder]);
  CHECK(IsLetter([NSString stringWithContentsOfFile:path encoding:NSUTF8StringEncoding error:NULL]));
  CHECK_NO_RAISE([queued processQueue:queueFolder]);
  CHECK(access([path fileSystemRepresentation], F_OK) != 0);  // sent, so no longer queued
  CHECK(IsLetter([NSString stringWithUTF8String:PeerFolderRead("message.3")]));
  CHECK([later->errors count] == 0);
  // Raising off: a queue into a missing folder answers nil.
  queued.raiseNSException = NO;
  CHECK([queued queue:@"/nonexistent/queue"] == nil && queued.lastErrorCode != 0);
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  Properties();
  const int port = SmtpPeerStart();
  if (port == 0) {
    printf("htmlmailer_host: aiosmtpd (python3-aiosmtpd) did not start, the send is skipped: %s\n", SmtpPeerOutput());
  } else {
    Send(port);
    AttachAndQueue(port);
  }
  PeersStop();
  [pool drain];
  return HostChecksDone("htmlmailer_host");
}
