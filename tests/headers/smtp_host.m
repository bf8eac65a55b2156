/* VelquorSMTP from an Objective-C host: the class's numbers against the C
 * interface's constants, the frame's additions (dates, nsstringToSPtr:::,
 * the certificate and firewall blocks), and the class against real peers on
 * 127.0.0.1 that the host starts itself: aiosmtpd (send, AUTH, queue and
 * processQueue, EXPN, VRFY) and openssl s_server (a server certificate the
 * delegate refuses). A peer that does not start skips its part with the
 * reason. Exits nonzero on failure. */
#import "VelquorSMTP.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "member_numbers.h"
#include "objc_check.h"

int SmtpPeerStart(void);
int TlsPeerStart(void);
int RefusingSmtpPeerStart(void);
const char* PeerFolderPath(void);
const char* PeerFolderRead(const char* name);
const char* SmtpPeerOutput(void);
void PeersStop(void);

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"allowExtensions", 1, VELQUOR_SMTP_PROP_ALLOWEXTENSIONS},
      {"authMechanism", 2, VELQUOR_SMTP_PROP_AUTHMECHANISM},
      {"BCc", 3, VELQUOR_SMTP_PROP_BCC},
      {"cc", 4, VELQUOR_SMTP_PROP_CC},
      {"connected", 5, VELQUOR_SMTP_PROP_CONNECTED},
      {"deliveryNotificationTo", 6, VELQUOR_SMTP_PROP_DELIVERYNOTIFICATIONTO},
      {"firewallAutoDetect", 7, VELQUOR_SMTP_PROP_FIREWALLAUTODETECT},
      {"firewallType", 8, VELQUOR_SMTP_PROP_FIREWALLTYPE},
      {"firewallHost", 9, VELQUOR_SMTP_PROP_FIREWALLHOST},
      {"firewallPassword", 10, VELQUOR_SMTP_PROP_FIREWALLPASSWORD},
      {"firewallPort", 11, VELQUOR_SMTP_PROP_FIREWALLPORT},
      {"firewallUser", 12, VELQUOR_SMTP_PROP_FIREWALLUSER},
      {"from", 13, VELQUOR_SMTP_PROP_FROM},
      {"idle", 14, VELQUOR_SMTP_PROP_IDLE},
      {"importance", 15, VELQUOR_SMTP_PROP_IMPORTANCE},
      {"lastReply", 16, VELQUOR_SMTP_PROP_LASTREPLY},
      {"localHost", 17, VELQUOR_SMTP_PROP_LOCALHOST},
      {"mailPort", 18, VELQUOR_SMTP_PROP_MAILPORT},
      {"mailServer", 19, VELQUOR_SMTP_PROP_MAILSERVER},
      {"message", 20, VELQUOR_SMTP_PROP_MESSAGE},
      {"messageDate", 21, VELQUOR_SMTP_PROP_MESSAGEDATE},
      {"messageHeaderCount", 22, VELQUOR_SMTP_PROP_MESSAGEHEADERCOUNT},
      {"messageHeaderField", 23, VELQUOR_SMTP_PROP_MESSAGEHEADERFIELD},
      {"messageHeaderValue", 24, VELQUOR_SMTP_PROP_MESSAGEHEADERVALUE},
      {"messageHeadersString", 25, VELQUOR_SMTP_PROP_MESSAGEHEADERSSTRING},
      {"messageId", 26, VELQUOR_SMTP_PROP_MESSAGEID},
      {"messageRecipientCount", 27, VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT},
      {"messageRecipientAddress", 28, VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS},
      {"messageRecipientName", 29, VELQUOR_SMTP_PROP_MESSAGERECIPIENTNAME},
      {"messageRecipientOptions", 30, VELQUOR_SMTP_PROP_MESSAGERECIPIENTOPTIONS},
      {"messageRecipientType", 31, VELQUOR_SMTP_PROP_MESSAGERECIPIENTTYPE},
      {"messageText", 32, VELQUOR_SMTP_PROP_MESSAGETEXT},
      {"otherHeaders", 33, VELQUOR_SMTP_PROP_OTHERHEADERS},
      {"password", 34, VELQUOR_SMTP_PROP_PASSWORD},
      {"priority", 35, VELQUOR_SMTP_PROP_PRIORITY},
      {"readReceiptTo", 36, VELQUOR_SMTP_PROP_READRECEIPTTO},
      {"replyTo", 37, VELQUOR_SMTP_PROP_REPLYTO},
      {"returnPath", 38, VELQUOR_SMTP_PROP_RETURNPATH},
      {"sendTo", 39, VELQUOR_SMTP_PROP_SENDTO},
      {"sensitivity", 40, VELQUOR_SMTP_PROP_SENSITIVITY},
      {"SSLAcceptServerCertEffectiveDate", 41, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE},
      {"SSLAcceptServerCertExpirationDate", 42, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE},
      {"SSLAcceptServerCertExtendedKeyUsage", 43, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE},
      {"SSLAcceptServerCertFingerprint", 44, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTFINGERPRINT},
      {"SSLAcceptServerCertFingerprintSHA1", 45, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1},
      {"SSLAcceptServerCertFingerprintSHA256", 46, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256},
      {"SSLAcceptServerCertIssuer", 47, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTISSUER},
      {"SSLAcceptServerCertPrivateKey", 48, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY},
      {"SSLAcceptServerCertPrivateKeyAvailable", 49, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE},
      {"SSLAcceptServerCertPrivateKeyContainer", 50, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER},
      {"SSLAcceptServerCertPublicKey", 51, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPUBLICKEY},
      {"SSLAcceptServerCertPublicKeyAlgorithm", 52, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM},
      {"SSLAcceptServerCertPublicKeyLength", 53, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH},
      {"SSLAcceptServerCertSerialNumber", 54, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER},
      {"SSLAcceptServerCertSignatureAlgorithm", 55, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM},
      {"SSLAcceptServerCertStore", 56, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTORE},
      {"SSLAcceptServerCertStorePassword", 57, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD},
      {"SSLAcceptServerCertStoreType", 58, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTORETYPE},
      {"SSLAcceptServerCertSubjectAltNames", 59, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES},
      {"SSLAcceptServerCertThumbprintMD5", 60, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5},
      {"SSLAcceptServerCertThumbprintSHA1", 61, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1},
      {"SSLAcceptServerCertThumbprintSHA256", 62, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256},
      {"SSLAcceptServerCertUsage", 63, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTUSAGE},
      {"SSLAcceptServerCertUsageFlags", 64, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS},
      {"SSLAcceptServerCertVersion", 65, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTVERSION},
      {"SSLAcceptServerCertSubject", 66, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSUBJECT},
      {"SSLAcceptServerCertEncoded", 67, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTENCODED},
      {"SSLCertEffectiveDate", 68, VELQUOR_SMTP_PROP_SSLCERTEFFECTIVEDATE},
      {"SSLCertExpirationDate", 69, VELQUOR_SMTP_PROP_SSLCERTEXPIRATIONDATE},
      {"SSLCertExtendedKeyUsage", 70, VELQUOR_SMTP_PROP_SSLCERTEXTENDEDKEYUSAGE},
      {"SSLCertFingerprint", 71, VELQUOR_SMTP_PROP_SSLCERTFINGERPRINT},
      {"SSLCertFingerprintSHA1", 72, VELQUOR_SMTP_PROP_SSLCERTFINGERPRINTSHA1},
      {"SSLCertFingerprintSHA256", 73, VELQUOR_SMTP_PROP_SSLCERTFINGERPRINTSHA256},
      {"SSLCertIssuer", 74, VELQUOR_SMTP_PROP_SSLCERTISSUER},
      {"SSLCertPrivateKey", 75, VELQUOR_SMTP_PROP_SSLCERTPRIVATEKEY},
      {"SSLCertPrivateKeyAvailable", 76, VELQUOR_SMTP_PROP_SSLCERTPRIVATEKEYAVAILABLE},
      {"SSLCertPrivateKeyContainer", 77, VELQUOR_SMTP_PROP_SSLCERTPRIVATEKEYCONTAINER},
      {"SSLCertPublicKey", 78, VELQUOR_SMTP_PROP_SSLCERTPUBLICKEY},
      {"SSLCertPublicKeyAlgorithm", 79, VELQUOR_SMTP_PROP_SSLCERTPUBLICKEYALGORITHM},
      {"SSLCertPublicKeyLength", 80, VELQUOR_SMTP_PROP_SSLCERTPUBLICKEYLENGTH},
      {"SSLCertSerialNumber", 81, VELQUOR_SMTP_PROP_SSLCERTSERIALNUMBER},
      {"SSLCertSignatureAlgorithm", 82, VELQUOR_SMTP_PROP_SSLCERTSIGNATUREALGORITHM},
      {"SSLCertStore", 83, VELQUOR_SMTP_PROP_SSLCERTSTORE},
      {"SSLCertStorePassword", 84, VELQUOR_SMTP_PROP_SSLCERTSTOREPASSWORD},
      {"SSLCertStoreType", 85, VELQUOR_SMTP_PROP_SSLCERTSTORETYPE},
      {"SSLCertSubjectAltNames", 86, VELQUOR_SMTP_PROP_SSLCERTSUBJECTALTNAMES},
      {"SSLCertThumbprintMD5", 87, VELQUOR_SMTP_PROP_SSLCERTTHUMBPRINTMD5},
      {"SSLCertThumbprintSHA1", 88, VELQUOR_SMTP_PROP_SSLCERTTHUMBPRINTSHA1},
      {"SSLCertThumbprintSHA256", 89, VELQUOR_SMTP_PROP_SSLCERTTHUMBPRINTSHA256},
      {"SSLCertUsage", 90, VELQUOR_SMTP_PROP_SSLCERTUSAGE},
      {"SSLCertUsageFlags", 91, VELQUOR_SMTP_PROP_SSLCERTUSAGEFLAGS},
      {"SSLCertVersion", 92, VELQUOR_SMTP_PROP_SSLCERTVERSION},
      {"SSLCertSubject", 93, VELQUOR_SMTP_PROP_SSLCERTSUBJECT},
      {"SSLCertEncoded", 94, VELQUOR_SMTP_PROP_SSLCERTENCODED},
      {"SSLEnabled", 95, VELQUOR_SMTP_PROP_SSLENABLED},
      {"SSLProvider", 96, VELQUOR_SMTP_PROP_SSLPROVIDER},
      {"SSLServerCertEffectiveDate", 97, VELQUOR_SMTP_PROP_SSLSERVERCERTEFFECTIVEDATE},
      {"SSLServerCertExpirationDate", 98, VELQUOR_SMTP_PROP_SSLSERVERCERTEXPIRATIONDATE},
      {"SSLServerCertExtendedKeyUsage", 99, VELQUOR_SMTP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE},
      {"SSLServerCertFingerprint", 100, VELQUOR_SMTP_PROP_SSLSERVERCERTFINGERPRINT},
      {"SSLServerCertFingerprintSHA1", 101, VELQUOR_SMTP_PROP_SSLSERVERCERTFINGERPRINTSHA1},
      {"SSLServerCertFingerprintSHA256", 102, VELQUOR_SMTP_PROP_SSLSERVERCERTFINGERPRINTSHA256},
      {"SSLServerCertIssuer", 103, VELQUOR_SMTP_PROP_SSLSERVERCERTISSUER},
      {"SSLServerCertPrivateKey", 104, VELQUOR_SMTP_PROP_SSLSERVERCERTPRIVATEKEY},
      {"SSLServerCertPrivateKeyAvailable", 105, VELQUOR_SMTP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE},
      {"SSLServerCertPrivateKeyContainer", 106, VELQUOR_SMTP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER},
      {"SSLServerCertPublicKey", 107, VELQUOR_SMTP_PROP_SSLSERVERCERTPUBLICKEY},
      {"SSLServerCertPublicKeyAlgorithm", 108, VELQUOR_SMTP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM},
      {"SSLServerCertPublicKeyLength", 109, VELQUOR_SMTP_PROP_SSLSERVERCERTPUBLICKEYLENGTH},
      {"SSLServerCertSerialNumber", 110, VELQUOR_SMTP_PROP_SSLSERVERCERTSERIALNUMBER},
      {"SSLServerCertSignatureAlgorithm", 111, VELQUOR_SMTP_PROP_SSLSERVERCERTSIGNATUREALGORITHM},
      {"SSLServerCertStore", 112, VELQUOR_SMTP_PROP_SSLSERVERCERTSTORE},
      {"SSLServerCertStorePassword", 113, VELQUOR_SMTP_PROP_SSLSERVERCERTSTOREPASSWORD},
      {"SSLServerCertStoreType", 114, VELQUOR_SMTP_PROP_SSLSERVERCERTSTORETYPE},
      {"SSLServerCertSubjectAltNames", 115, VELQUOR_SMTP_PROP_SSLSERVERCERTSUBJECTALTNAMES},
      {"SSLServerCertThumbprintMD5", 116, VELQUOR_SMTP_PROP_SSLSERVERCERTTHUMBPRINTMD5},
      {"SSLServerCertThumbprintSHA1", 117, VELQUOR_SMTP_PROP_SSLSERVERCERTTHUMBPRINTSHA1},
      {"SSLServerCertThumbprintSHA256", 118, VELQUOR_SMTP_PROP_SSLSERVERCERTTHUMBPRINTSHA256},
      {"SSLServerCertUsage", 119, VELQUOR_SMTP_PROP_SSLSERVERCERTUSAGE},
      {"SSLServerCertUsageFlags", 120, VELQUOR_SMTP_PROP_SSLSERVERCERTUSAGEFLAGS},
      {"SSLServerCertVersion", 121, VELQUOR_SMTP_PROP_SSLSERVERCERTVERSION},
      {"SSLServerCertSubject", 122, VELQUOR_SMTP_PROP_SSLSERVERCERTSUBJECT},
      {"SSLServerCertEncoded", 123, VELQUOR_SMTP_PROP_SSLSERVERCERTENCODED},
      {"SSLStartMode", 124, VELQUOR_SMTP_PROP_SSLSTARTMODE},
      {"subject", 125, VELQUOR_SMTP_PROP_SUBJECT},
      {"timeout", 126, VELQUOR_SMTP_PROP_TIMEOUT},
      {"user", 127, VELQUOR_SMTP_PROP_USER},
  };
  static const ExpectedMember kMethods[] = {
      {"config", 2, VELQUOR_SMTP_METHOD_CONFIG},
      {"connect", 3, VELQUOR_SMTP_METHOD_CONNECT},
      {"disconnect", 4, VELQUOR_SMTP_METHOD_DISCONNECT},
      {"doEvents", 5, VELQUOR_SMTP_METHOD_DOEVENTS},
      {"expand", 6, VELQUOR_SMTP_METHOD_EXPAND},
      {"interrupt", 7, VELQUOR_SMTP_METHOD_INTERRUPT},
      {"processQueue", 8, VELQUOR_SMTP_METHOD_PROCESSQUEUE},
      {"queue", 9, VELQUOR_SMTP_METHOD_QUEUE},
      {"reset", 10, VELQUOR_SMTP_METHOD_RESET},
      {"resetHeaders", 11, VELQUOR_SMTP_METHOD_RESETHEADERS},
      {"send", 12, VELQUOR_SMTP_METHOD_SEND},
      {"sendCommand", 13, VELQUOR_SMTP_METHOD_SENDCOMMAND},
      {"sendToTerminalAndEmail", 14, VELQUOR_SMTP_METHOD_SENDTOTERMINALANDEMAIL},
      {"sendToTerminalOnly", 15, VELQUOR_SMTP_METHOD_SENDTOTERMINALONLY},
      {"sendToTerminalOrEmail", 16, VELQUOR_SMTP_METHOD_SENDTOTERMINALOREMAIL},
      {"verify", 18, VELQUOR_SMTP_METHOD_VERIFY}};
  static const ExpectedMember kEvents[] = {
      {"ConnectionStatus", 1, VELQUOR_SMTP_EVENT_CONNECTIONSTATUS},
      {"EndTransfer", 2, VELQUOR_SMTP_EVENT_ENDTRANSFER},
      {"Error", 3, VELQUOR_SMTP_EVENT_ERROR},
      {"Expand", 4, VELQUOR_SMTP_EVENT_EXPAND},
      {"PITrail", 5, VELQUOR_SMTP_EVENT_PITRAIL},
      {"SSLServerAuthentication", 6, VELQUOR_SMTP_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 7, VELQUOR_SMTP_EVENT_SSLSTATUS},
      {"StartTransfer", 8, VELQUOR_SMTP_EVENT_STARTTRANSFER},
      {"Transfer", 9, VELQUOR_SMTP_EVENT_TRANSFER}};
  CHECK_MEMBER_NUMBERS("VelquorSMTP property", VELQUOR_SMTP_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorSMTP method", VELQUOR_SMTP_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorSMTP event", VELQUOR_SMTP_EVENTS, MEMBER_EVENT_ROW, kEvents);
  CHECK(VELQUOR_SMTP_METHOD_SETMESSAGESTREAM == 17);
}

/* ---- frame additions ------------------------------------------------------------ */

static void Dates(void) {
  VelquorSMTP* smtp = [VelquorSMTP smtp];
  NSDate* epoch = [smtp longLongToNSDate:116444736000000000LL];
  CHECK([epoch timeIntervalSince1970] == 0.0);
  CHECK([smtp nsdateToLongLong:[NSDate dateWithTimeIntervalSince1970:0]] == 116444736000000000LL);
  // 1601-01-01 itself, and a date with whole seconds both ways.
  CHECK([[smtp longLongToNSDate:0] timeIntervalSince1970] == -11644473600.0);
  CHECK([smtp nsdateToLongLong:[NSDate dateWithTimeIntervalSince1970:-11644473600.0]] == 0);
  CHECK([smtp nsdateToLongLong:[NSDate dateWithTimeIntervalSince1970:1700000000.0]] == 133444736000000000LL);
  // Fractions of a second survive the double round trip to the tick.
  CHECK([smtp nsdateToLongLong:[smtp longLongToNSDate:116444736012500000LL]] == 116444736012500000LL);
}

static void StringToBuffer(void) {
  VelquorSMTP* smtp = [VelquorSMTP smtp];
  char buffer[8];
  CHECK([smtp nsstringToSPtr:@"abc" :buffer :(int)sizeof buffer] == 3);
  CHECK_STR(buffer, "abc");
  CHECK([smtp nsstringToSPtr:@"\u00e9t\u00e9" :buffer :(int)sizeof buffer] == 5);  // UTF-8 bytes
  // Both failures raise whatever raiseNSException says.
  smtp.raiseNSException = NO;
  CHECK_RAISES([smtp nsstringToSPtr:@"too long for it" :buffer :(int)sizeof buffer],
               @"Cannot convert string, too large for destination buffer.");
  [smtp config:@"CodePage=20127"];  // US-ASCII
  CHECK_RAISES([smtp nsstringToSPtr:@"\u00e9" :buffer :(int)sizeof buffer],
               @"Cannot convert string using specified encoding.");
}

/* ---- properties and blocks ------------------------------------------------------- */

static void Properties(void) {
  VelquorSMTP* smtp = [VelquorSMTP smtp];
  void* h = smtp->m_pObj;
  CHECK_NS(smtp.VERSION, @"VELQUOR_VERSION_24_0_9357");
  // Accessors reach the component's member of their name.
  smtp.mailServer = @"127.0.0.1";
  smtp.mailPort = 2525;
  smtp.subject = @"S";
  CHECK_STR(Velquor_SMTP_Get(h, VELQUOR_SMTP_PROP_MAILSERVER, 0, NULL, NULL), "127.0.0.1");
  CHECK(AS_INT(Velquor_SMTP_Get(h, VELQUOR_SMTP_PROP_MAILPORT, 0, NULL, NULL)) == 2525);
  CHECK_STR(Velquor_SMTP_Get(h, VELQUOR_SMTP_PROP_SUBJECT, 0, NULL, NULL), "S");
  // message and messageText share the storage; messageB wraps the bytes.
  smtp.message = @"one\r\ntwo";
  CHECK_NS(smtp.messageText, @"one\r\ntwo");
  CHECK([smtp.messageB isEqualToData:[NSData dataWithBytes:"one\r\ntwo" length:8]]);
  // Recipients by kind: writing cc replaces only the Cc recipients.
  smtp.sendTo = @"a@x.example";
  smtp.cc = @"b@x.example, c@x.example";
  smtp.BCc = @"d@x.example";
  CHECK(smtp.messageRecipientCount == 4);
  smtp.cc = @"e@x.example";
  CHECK(smtp.messageRecipientCount == 3);
  CHECK_NS(smtp.sendTo, @"a@x.example");
  CHECK_NS(smtp.BCc, @"d@x.example");
  CHECK_NS(smtp.cc, @"e@x.example");
  smtp.messageRecipientCount = 5;
  CHECK_NS([smtp messageRecipientAddress:4], @"");
  CHECK([smtp messageRecipientType:4] == 0);
  [smtp setMessageRecipientType:4 :2];
  CHECK([smtp messageRecipientType:4] == 2);
  // Index errors: 432, raised or given back as "" and 0.
  CHECK_RAISES([smtp messageRecipientAddress:5], nil);
  CHECK(smtp.lastErrorCode == 432);
  CHECK(smtp.messageHeaderCount == 0);
  CHECK_RAISES([smtp messageHeaderField:0], nil);
  smtp.raiseNSException = NO;
  CHECK_NS([smtp messageRecipientName:-1], @"");
  CHECK([smtp messageRecipientType:9] == 0 && smtp.lastErrorCode == 432);
  smtp.raiseNSException = YES;
  // 306 for mechanism 6, the previous value kept.
  smtp.authMechanism = 4;
  CHECK_RAISES(smtp.authMechanism = 6, @"This functionality is not available in the Unix edition.");
  CHECK(smtp.lastErrorCode == 306 && smtp.authMechanism == 4);
  // The stream method has no selector; the C interface answers 306.
  void* argv[2] = {NULL, NULL};
  int lens[2] = {0, 0};
  CHECK(Velquor_SMTP_Do(h, VELQUOR_SMTP_METHOD_SETMESSAGESTREAM, 1, argv, lens, NULL) == 306);
  CHECK(![smtp respondsToSelector:@selector(setMessageStream:)]);
  // The time-out is kept in seconds up to 2147483.
  smtp.timeout = 3000000;
  CHECK(smtp.timeout == 2147483);
  smtp.timeout = 30;
  CHECK(smtp.timeout == 30);
  smtp.SSLStartMode = 3;
  CHECK(!smtp.SSLEnabled);
  smtp.SSLStartMode = 1;
  CHECK(smtp.SSLEnabled);
}

static void Blocks(void) {
  VelquorSMTP* smtp = [VelquorSMTP smtp];
  void* h = smtp->m_pObj;
  // Firewall block from its base: the auto-detect write is taken and ignored.
  BOOL before = smtp.firewallAutoDetect;
  CHECK_NO_RAISE(smtp.firewallAutoDetect = YES);
  CHECK(smtp.firewallAutoDetect == before);
  smtp.firewallType = 3;
  smtp.firewallPort = 1080;
  smtp.firewallUser = @"fw";
  CHECK(AS_INT(Velquor_SMTP_Get(h, VELQUOR_SMTP_PROP_FIREWALLTYPE, 0, NULL, NULL)) == 3);
  CHECK(AS_INT(Velquor_SMTP_Get(h, VELQUOR_SMTP_PROP_FIREWALLPORT, 0, NULL, NULL)) == 1080);
  CHECK_STR(Velquor_SMTP_Get(h, VELQUOR_SMTP_PROP_FIREWALLUSER, 0, NULL, NULL), "fw");
  smtp.firewallHost = @"localhost";
  CHECK_NS(smtp.firewallHost, @"127.0.0.1");  // the resolved address
  // Certificate blocks: before any connection nothing raises, all empty.
  CHECK_NS(smtp.SSLServerCertEncoded, @"");
  CHECK(smtp.SSLServerCertEncodedB != nil && [smtp.SSLServerCertEncodedB length] == 0);
  CHECK_NS(smtp.SSLServerCertPrivateKeyContainer, @"");
  CHECK_NS(smtp.SSLCertPrivateKeyContainer, @"");
  CHECK_NS(smtp.SSLAcceptServerCertPrivateKeyContainer, @"");
  CHECK(![smtp respondsToSelector:@selector(setSSLServerCertStore:)]);
  CHECK(![smtp respondsToSelector:@selector(setSSLServerCertSubject:)]);
  CHECK([smtp respondsToSelector:@selector(setSSLAcceptServerCertEncodedB:)]);
  // Store: the text form passes its byte length, the data form gives the bytes back.
  smtp.SSLCertStoreType = 2;
  smtp.SSLCertStore = @"st\u00f6re";
  CHECK([smtp.SSLCertStoreB isEqualToData:[NSData dataWithBytes:"st\xc3\xb6re" length:6]]);
  int length = 0;
  Velquor_SMTP_Get(h, VELQUOR_SMTP_PROP_SSLCERTSTORE, 0, &length, NULL);
  CHECK(length == 6);
  smtp.SSLCertStoreB = [NSData dataWithBytes:"a\0b" length:3];
  CHECK([smtp.SSLCertStoreB length] == 3);
  // Store type 20 is refused with 278, the old type kept.
  CHECK_RAISES(smtp.SSLCertStoreType = 20, @"The SecurityKey store type is not supported for this operation.");
  CHECK(smtp.lastErrorCode == 278 && smtp.SSLCertStoreType == 2);
  // The read-only certificate refuses writes through the C interface.
  CHECK(Velquor_SMTP_Set(h, VELQUOR_SMTP_PROP_SSLSERVERCERTSUBJECT, 0, "x", 0) == -1);
}

/* ---- against the peers ------------------------------------------------------------ */

@interface MailRecorder : NSObject <VelquorSMTPDelegate> {
 @public
  NSMutableArray* sent;      // PITrail lines of direction 0
  NSMutableArray* received;  // PITrail lines of direction 1
  NSMutableArray* expanded;
  NSMutableArray* errors;    // "code text"
  int events;
  int acceptAnswer;          // written into the accept flag when >= 0
  int authEvents;
  BOOL throwOnExpand;
  long long lastCount;
  int lastPercent;
}
@end
@implementation MailRecorder
- (id)init {
  self = [super init];
  sent = [[NSMutableArray alloc] init];
  received = [[NSMutableArray alloc] init];
  expanded = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  acceptAnswer = -1;
  return self;
}
- (void)dealloc {
  [sent release];
  [received release];
  [expanded release];
  [errors release];
  [super dealloc];
}
- (void)onPITrail:(int)direction :(NSString*)line {
  ++events;
  if (direction == 0) [sent addObject:line];
  if (direction == 1) [received addObject:line];
}
- (void)onExpand:(NSString*)line {
  ++events;
  [expanded addObject:line];
  if (throwOnExpand) [NSException raise:@"Refused" format:@"no lists here"];
}
- (void)onError:(int)code :(NSString*)text {
  ++events;
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, text]];
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)direction;
  (void)text;
  ++events;
  lastCount = count;
  lastPercent = percent;
}
- (void)onSSLServerAuthentication:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)status
                                 :(int*)accept {
  (void)subject;
  (void)issuer;
  (void)status;
  ++events;
  ++authEvents;
  if ([cert length] == 0) ++authEvents;  // counted twice: a certificate must come with the event
  if (acceptAnswer >= 0) *accept = acceptAnswer;
}
@end

static BOOL AnyContains(NSArray* lines, NSString* part) {
  for (NSString* line in lines) {
    if ([line rangeOfString:part].location != NSNotFound) return YES;
  }
  return NO;
}

static int CountMessages(void) {
  int n = 0;
  DIR* dir = opendir(PeerFolderPath());
  if (dir == NULL) return 0;
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (strncmp(e->d_name, "message.", 8) == 0) ++n;
  }
  closedir(dir);
  return n;
}

static VelquorSMTP* Client(int port, MailRecorder* rec) {
  VelquorSMTP* smtp = [VelquorSMTP smtp];
  smtp.delegate = rec;
  smtp.mailServer = @"127.0.0.1";
  smtp.mailPort = port;
  smtp.SSLStartMode = 3;
  smtp.timeout = 10;
  // authMechanism stays at its default: without a user and a password no
  // AUTH goes.
  smtp.from = @"ann@x.example";
  smtp.sendTo = @"bob@x.example";
  smtp.subject = @"Hello";
  smtp.messageText = @"Hi Bob.\r\n.dot line\r\n";
  return smtp;
}

static void SendWithAuth(int port) {
  MailRecorder* rec = [[[MailRecorder alloc] init] autorelease];
  VelquorSMTP* smtp = Client(port, rec);
  smtp.authMechanism = 4;  // PLAIN
  smtp.user = @"ann";
  smtp.password = @"pw";
  CHECK_NO_RAISE([smtp send]);
  CHECK(CountMessages() == 1);
  NSString* stored = [NSString stringWithUTF8String:PeerFolderRead("message.1")];
  CHECK([stored hasPrefix:@"MAIL FROM:ann@x.example\nRCPT TO:bob@x.example\n"]);
  CHECK([stored rangeOfString:@"Subject: Hello\r\n"].location != NSNotFound);
  CHECK([stored rangeOfString:@"\r\n\r\nHi Bob.\r\n.dot line\r\n"].location != NSNotFound);
  // The credentials never reach PITrail: "\0ann\0pw" is AGFubgBwdw== in Base64.
  CHECK(AnyContains(rec->sent, @"AUTH PLAIN ******") || AnyContains(rec->sent, @"******"));
  CHECK(!AnyContains(rec->sent, @"AGFubgBwdw"));
  CHECK(AnyContains(rec->received, @"235"));
  CHECK(rec->lastPercent == 100 && rec->lastCount > 0);
}

// A refused login raises with the server's reply and sends no mail.
static void RefusedAuth(void) {
  const int port = RefusingSmtpPeerStart();
  if (port == 0) {
    printf("smtp_host: the scripted refusing server did not start (python3), its case is skipped\n");
    return;
  }
  MailRecorder* rec = [[[MailRecorder alloc] init] autorelease];
  VelquorSMTP* smtp = Client(port, rec);
  smtp.authMechanism = 4;  // PLAIN
  smtp.user = @"ann";
  smtp.password = @"wrong";
  CHECK_RAISES([smtp send], @"SMTP protocol error. 535 5.7.8 Authentication credentials invalid.");
  CHECK(smtp.lastErrorCode != 0);
  CHECK(!AnyContains(rec->sent, @"MAIL FROM"));
}

static void QueueAndProcess(int port) {
  MailRecorder* rec = [[[MailRecorder alloc] init] autorelease];
  VelquorSMTP* smtp = Client(port, rec);
  NSString* folder = [NSString stringWithFormat:@"%s/queue", PeerFolderPath()];
  mkdir([folder fileSystemRepresentation], 0700);
  NSString* path = [smtp queue:folder];
  CHECK(path != nil && [path hasPrefix:folder] && access([path fileSystemRepresentation], F_OK) == 0);
  // "*": no file, the queued message itself.
  NSString* inline_ = [smtp queue:@"*"];
  CHECK([inline_ rangeOfString:@"Subject: Hello"].location != NSNotFound);
  const int before = CountMessages();
  CHECK_NO_RAISE([smtp processQueue:folder]);
  CHECK(CountMessages() == before + 1);
  CHECK(access([path fileSystemRepresentation], F_OK) != 0);  // sent, so no longer queued
  // A folder that is not there fails the queue, nil with raising off.
  smtp.raiseNSException = NO;
  CHECK([smtp queue:@"/nonexistent/queue"] == nil);
  CHECK(smtp.lastErrorCode != 0);
}

static void ExpandAndVerify(int port) {
  MailRecorder* rec = [[[MailRecorder alloc] init] autorelease];
  VelquorSMTP* smtp = Client(port, rec);
  CHECK_NO_RAISE([smtp expand:@"list@x.example"]);
  NSArray* members =
      [NSArray arrayWithObjects:@"Ann <ann@x.example>", @"Bob <bob@x.example>", @"Cy <cy@x.example>", nil];
  CHECK([rec->expanded isEqualToArray:members]);
  // A failure code raises no Expand event and fails the call.
  [rec->expanded removeAllObjects];
  CHECK_RAISES([smtp expand:@"nobody@x.example"], nil);
  CHECK([rec->expanded count] == 0);
  CHECK_NO_RAISE([smtp verify:@"ann@x.example"]);
  CHECK([smtp.lastReply hasPrefix:@"250"]);
  CHECK_RAISES([smtp verify:@"zed@x.example"], nil);
  CHECK([smtp.lastReply hasPrefix:@"550"]);
  // An exception in onExpand: event error -1 and an Error event naming Expand; the call goes on.
  rec->throwOnExpand = YES;
  [rec->errors removeAllObjects];
  smtp.raiseNSException = NO;
  [smtp expand:@"list@x.example"];
  CHECK([rec->expanded count] == 3);
  CHECK([rec->errors count] >= 1 &&
        [[rec->errors objectAtIndex:0]
            isEqualToString:@"-1 An unhandled error occurred in the Expand event handler: no lists here"]);
  // sendCommand: the reply becomes lastReply, both lines reach PITrail.
  smtp.raiseNSException = YES;
  [smtp connect];
  CHECK(smtp.connected);
  [smtp sendCommand:@"NOOP"];
  CHECK([smtp.lastReply hasPrefix:@"250"]);
  CHECK(AnyContains(rec->sent, @"NOOP"));
  [smtp disconnect];
  CHECK(!smtp.connected);
}

// Counts the sink's calls back into the component made while dealloc
// destroys it (the sink asks eventErrorCode after every request).
static int g_callsWhileDestroying = 0;
@interface CountingSMTP : VelquorSMTP
@end
@implementation CountingSMTP
- (int)eventErrorCode {
  if (m_inDealloc) ++g_callsWhileDestroying;
  return [super eventErrorCode];
}
@end

// Released with a live connection whose socket is watched: the destruction
// unwatches it, and the sink answers without calling into the half-destroyed
// component or reaching the delegate.
static void ReleasedWhileConnected(int port) {
  MailRecorder* rec = [[[MailRecorder alloc] init] autorelease];
  CountingSMTP* smtp = [[CountingSMTP alloc] init];
  smtp.delegate = rec;
  smtp.mailServer = @"127.0.0.1";
  smtp.mailPort = port;
  smtp.SSLStartMode = 3;
  smtp.authMechanism = 3;
  [smtp connect];
  CHECK(smtp.connected);
  CHECK(CFArrayGetCount(smtp->m_rNotifiers) >= 1);
  const int before = rec->events;
  g_callsWhileDestroying = 0;
  [smtp release];
  CHECK(g_callsWhileDestroying == 0);
  CHECK(rec->events == before);
}

static void RefusedCertificate(void) {
  const int port = TlsPeerStart();
  if (port == 0) {
    printf("smtp_host: openssl s_server did not start, the certificate check is skipped\n");
    return;
  }
  MailRecorder* rec = [[[MailRecorder alloc] init] autorelease];
  VelquorSMTP* smtp = Client(port, rec);
  smtp.SSLStartMode = 1;  // TLS from the start
  smtp.SSLProvider = 2;   // the library's own TLS engine
  rec->acceptAnswer = 0;
  CHECK_RAISES([smtp connect], @"Server certificate verification failed. Connection aborted.");
  CHECK(rec->authEvents == 1);
  CHECK(!smtp.connected);
  CHECK([smtp.SSLServerCertEncodedB length] > 0);
  CHECK([smtp.SSLServerCertSubject rangeOfString:@"localhost"].location != NSNotFound);
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  Dates();
  StringToBuffer();
  Properties();
  Blocks();
  const int port = SmtpPeerStart();
  if (port == 0) {
    printf("smtp_host: aiosmtpd (python3-aiosmtpd) did not start, the server cases are skipped: %s\n",
           SmtpPeerOutput());
  } else {
    SendWithAuth(port);
    QueueAndProcess(port);
    ExpandAndVerify(port);
    ReleasedWhileConnected(port);
  }
  RefusedCertificate();
  RefusedAuth();
  PeersStop();
  [pool drain];
  return HostChecksDone("smtp_host");
}
