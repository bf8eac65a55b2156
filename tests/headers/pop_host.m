/* VelquorPOP from an Objective-C host: the class's numbers against the C
 * interface's constants, its read-only groups, and a session with Dovecot's
 * POP3 server on 127.0.0.1 (started by the host; when it does not start that
 * part is skipped with the reason): the listings with sizes and unique ids,
 * the mailbox queries as long long, RETR and TOP, DELE undone by RSET and
 * kept after QUIT, and the password masked in the trail. Exits nonzero on
 * failure. */
#import "VelquorPOP.h"

#include <stdio.h>

#include "member_numbers.h"
#include "objc_check.h"

int PopPeerStart(void);
const char* PopPeerWhy(void);
void PopPeerStop(void);

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"authMechanism", 1, VELQUOR_POP_PROP_AUTHMECHANISM},
      {"connected", 2, VELQUOR_POP_PROP_CONNECTED},
      {"firewallAutoDetect", 3, VELQUOR_POP_PROP_FIREWALLAUTODETECT},
      {"firewallType", 4, VELQUOR_POP_PROP_FIREWALLTYPE},
      {"firewallHost", 5, VELQUOR_POP_PROP_FIREWALLHOST},
      {"firewallPassword", 6, VELQUOR_POP_PROP_FIREWALLPASSWORD},
      {"firewallPort", 7, VELQUOR_POP_PROP_FIREWALLPORT},
      {"firewallUser", 8, VELQUOR_POP_PROP_FIREWALLUSER},
      {"idle", 9, VELQUOR_POP_PROP_IDLE},
      {"includeHeaders", 10, VELQUOR_POP_PROP_INCLUDEHEADERS},
      {"lastReply", 11, VELQUOR_POP_PROP_LASTREPLY},
      {"localFile", 12, VELQUOR_POP_PROP_LOCALFILE},
      {"localHost", 13, VELQUOR_POP_PROP_LOCALHOST},
      {"mailPort", 14, VELQUOR_POP_PROP_MAILPORT},
      {"mailServer", 15, VELQUOR_POP_PROP_MAILSERVER},
      {"maxLines", 16, VELQUOR_POP_PROP_MAXLINES},
      {"message", 17, VELQUOR_POP_PROP_MESSAGE},
      {"messageCc", 18, VELQUOR_POP_PROP_MESSAGECC},
      {"messageCount", 19, VELQUOR_POP_PROP_MESSAGECOUNT},
      {"messageDate", 20, VELQUOR_POP_PROP_MESSAGEDATE},
      {"messageFrom", 21, VELQUOR_POP_PROP_MESSAGEFROM},
      {"messageHeaderCount", 22, VELQUOR_POP_PROP_MESSAGEHEADERCOUNT},
      {"messageHeaderField", 23, VELQUOR_POP_PROP_MESSAGEHEADERFIELD},
      {"messageHeaderValue", 24, VELQUOR_POP_PROP_MESSAGEHEADERVALUE},
      {"messageHeadersString", 25, VELQUOR_POP_PROP_MESSAGEHEADERSSTRING},
      {"messageNumber", 26, VELQUOR_POP_PROP_MESSAGENUMBER},
      {"messageRecipientCount", 27, VELQUOR_POP_PROP_MESSAGERECIPIENTCOUNT},
      {"messageRecipientAddress", 28, VELQUOR_POP_PROP_MESSAGERECIPIENTADDRESS},
      {"messageRecipientName", 29, VELQUOR_POP_PROP_MESSAGERECIPIENTNAME},
      {"messageRecipientOptions", 30, VELQUOR_POP_PROP_MESSAGERECIPIENTOPTIONS},
      {"messageRecipientType", 31, VELQUOR_POP_PROP_MESSAGERECIPIENTTYPE},
      {"messageReplyTo", 32, VELQUOR_POP_PROP_MESSAGEREPLYTO},
      {"messageSubject", 33, VELQUOR_POP_PROP_MESSAGESUBJECT},
      {"messageText", 34, VELQUOR_POP_PROP_MESSAGETEXT},
      {"messageTo", 35, VELQUOR_POP_PROP_MESSAGETO},
      {"password", 36, VELQUOR_POP_PROP_PASSWORD},
      {"SSLAcceptServerCertEffectiveDate", 37, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE},
      {"SSLAcceptServerCertExpirationDate", 38, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE},
      {"SSLAcceptServerCertExtendedKeyUsage", 39, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE},
      {"SSLAcceptServerCertFingerprint", 40, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTFINGERPRINT},
      {"SSLAcceptServerCertFingerprintSHA1", 41, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1},
      {"SSLAcceptServerCertFingerprintSHA256", 42, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256},
      {"SSLAcceptServerCertIssuer", 43, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTISSUER},
      {"SSLAcceptServerCertPrivateKey", 44, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY},
      {"SSLAcceptServerCertPrivateKeyAvailable", 45, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE},
      {"SSLAcceptServerCertPrivateKeyContainer", 46, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER},
      {"SSLAcceptServerCertPublicKey", 47, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPUBLICKEY},
      {"SSLAcceptServerCertPublicKeyAlgorithm", 48, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM},
      {"SSLAcceptServerCertPublicKeyLength", 49, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH},
      {"SSLAcceptServerCertSerialNumber", 50, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER},
      {"SSLAcceptServerCertSignatureAlgorithm", 51, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM},
      {"SSLAcceptServerCertStore", 52, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSTORE},
      {"SSLAcceptServerCertStorePassword", 53, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD},
      {"SSLAcceptServerCertStoreType", 54, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSTORETYPE},
      {"SSLAcceptServerCertSubjectAltNames", 55, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES},
      {"SSLAcceptServerCertThumbprintMD5", 56, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5},
      {"SSLAcceptServerCertThumbprintSHA1", 57, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1},
      {"SSLAcceptServerCertThumbprintSHA256", 58, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256},
      {"SSLAcceptServerCertUsage", 59, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTUSAGE},
      {"SSLAcceptServerCertUsageFlags", 60, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS},
      {"SSLAcceptServerCertVersion", 61, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTVERSION},
      {"SSLAcceptServerCertSubject", 62, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSUBJECT},
      {"SSLAcceptServerCertEncoded", 63, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTENCODED},
      {"SSLCertEffectiveDate", 64, VELQUOR_POP_PROP_SSLCERTEFFECTIVEDATE},
      {"SSLCertExpirationDate", 65, VELQUOR_POP_PROP_SSLCERTEXPIRATIONDATE},
      {"SSLCertExtendedKeyUsage", 66, VELQUOR_POP_PROP_SSLCERTEXTENDEDKEYUSAGE},
      {"SSLCertFingerprint", 67, VELQUOR_POP_PROP_SSLCERTFINGERPRINT},
      {"SSLCertFingerprintSHA1", 68, VELQUOR_POP_PROP_SSLCERTFINGERPRINTSHA1},
      {"SSLCertFingerprintSHA256", 69, VELQUOR_POP_PROP_SSLCERTFINGERPRINTSHA256},
      {"SSLCertIssuer", 70, VELQUOR_POP_PROP_SSLCERTISSUER},
      {"SSLCertPrivateKey", 71, VELQUOR_POP_PROP_SSLCERTPRIVATEKEY},
      {"SSLCertPrivateKeyAvailable", 72, VELQUOR_POP_PROP_SSLCERTPRIVATEKEYAVAILABLE},
      {"SSLCertPrivateKeyContainer", 73, VELQUOR_POP_PROP_SSLCERTPRIVATEKEYCONTAINER},
      {"SSLCertPublicKey", 74, VELQUOR_POP_PROP_SSLCERTPUBLICKEY},
      {"SSLCertPublicKeyAlgorithm", 75, VELQUOR_POP_PROP_SSLCERTPUBLICKEYALGORITHM},
      {"SSLCertPublicKeyLength", 76, VELQUOR_POP_PROP_SSLCERTPUBLICKEYLENGTH},
      {"SSLCertSerialNumber", 77, VELQUOR_POP_PROP_SSLCERTSERIALNUMBER},
      {"SSLCertSignatureAlgorithm", 78, VELQUOR_POP_PROP_SSLCERTSIGNATUREALGORITHM},
      {"SSLCertStore", 79, VELQUOR_POP_PROP_SSLCERTSTORE},
      {"SSLCertStorePassword", 80, VELQUOR_POP_PROP_SSLCERTSTOREPASSWORD},
      {"SSLCertStoreType", 81, VELQUOR_POP_PROP_SSLCERTSTORETYPE},
      {"SSLCertSubjectAltNames", 82, VELQUOR_POP_PROP_SSLCERTSUBJECTALTNAMES},
      {"SSLCertThumbprintMD5", 83, VELQUOR_POP_PROP_SSLCERTTHUMBPRINTMD5},
      {"SSLCertThumbprintSHA1", 84, VELQUOR_POP_PROP_SSLCERTTHUMBPRINTSHA1},
      {"SSLCertThumbprintSHA256", 85, VELQUOR_POP_PROP_SSLCERTTHUMBPRINTSHA256},
      {"SSLCertUsage", 86, VELQUOR_POP_PROP_SSLCERTUSAGE},
      {"SSLCertUsageFlags", 87, VELQUOR_POP_PROP_SSLCERTUSAGEFLAGS},
      {"SSLCertVersion", 88, VELQUOR_POP_PROP_SSLCERTVERSION},
      {"SSLCertSubject", 89, VELQUOR_POP_PROP_SSLCERTSUBJECT},
      {"SSLCertEncoded", 90, VELQUOR_POP_PROP_SSLCERTENCODED},
      {"SSLEnabled", 91, VELQUOR_POP_PROP_SSLENABLED},
      {"SSLProvider", 92, VELQUOR_POP_PROP_SSLPROVIDER},
      {"SSLServerCertEffectiveDate", 93, VELQUOR_POP_PROP_SSLSERVERCERTEFFECTIVEDATE},
      {"SSLServerCertExpirationDate", 94, VELQUOR_POP_PROP_SSLSERVERCERTEXPIRATIONDATE},
      {"SSLServerCertExtendedKeyUsage", 95, VELQUOR_POP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE},
      {"SSLServerCertFingerprint", 96, VELQUOR_POP_PROP_SSLSERVERCERTFINGERPRINT},
      {"SSLServerCertFingerprintSHA1", 97, VELQUOR_POP_PROP_SSLSERVERCERTFINGERPRINTSHA1},
      {"SSLServerCertFingerprintSHA256", 98, VELQUOR_POP_PROP_SSLSERVERCERTFINGERPRINTSHA256},
      {"SSLServerCertIssuer", 99, VELQUOR_POP_PROP_SSLSERVERCERTISSUER},
      {"SSLServerCertPrivateKey", 100, VELQUOR_POP_PROP_SSLSERVERCERTPRIVATEKEY},
      {"SSLServerCertPrivateKeyAvailable", 101, VELQUOR_POP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE},
      {"SSLServerCertPrivateKeyContainer", 102, VELQUOR_POP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER},
      {"SSLServerCertPublicKey", 103, VELQUOR_POP_PROP_SSLSERVERCERTPUBLICKEY},
      {"SSLServerCertPublicKeyAlgorithm", 104, VELQUOR_POP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM},
      {"SSLServerCertPublicKeyLength", 105, VELQUOR_POP_PROP_SSLSERVERCERTPUBLICKEYLENGTH},
      {"SSLServerCertSerialNumber", 106, VELQUOR_POP_PROP_SSLSERVERCERTSERIALNUMBER},
      {"SSLServerCertSignatureAlgorithm", 107, VELQUOR_POP_PROP_SSLSERVERCERTSIGNATUREALGORITHM},
      {"SSLServerCertStore", 108, VELQUOR_POP_PROP_SSLSERVERCERTSTORE},
      {"SSLServerCertStorePassword", 109, VELQUOR_POP_PROP_SSLSERVERCERTSTOREPASSWORD},
      {"SSLServerCertStoreType", 110, VELQUOR_POP_PROP_SSLSERVERCERTSTORETYPE},
      {"SSLServerCertSubjectAltNames", 111, VELQUOR_POP_PROP_SSLSERVERCERTSUBJECTALTNAMES},
      {"SSLServerCertThumbprintMD5", 112, VELQUOR_POP_PROP_SSLSERVERCERTTHUMBPRINTMD5},
      {"SSLServerCertThumbprintSHA1", 113, VELQUOR_POP_PROP_SSLSERVERCERTTHUMBPRINTSHA1},
      {"SSLServerCertThumbprintSHA256", 114, VELQUOR_POP_PROP_SSLSERVERCERTTHUMBPRINTSHA256},
      {"SSLServerCertUsage", 115, VELQUOR_POP_PROP_SSLSERVERCERTUSAGE},
      {"SSLServerCertUsageFlags", 116, VELQUOR_POP_PROP_SSLSERVERCERTUSAGEFLAGS},
      {"SSLServerCertVersion", 117, VELQUOR_POP_PROP_SSLSERVERCERTVERSION},
      {"SSLServerCertSubject", 118, VELQUOR_POP_PROP_SSLSERVERCERTSUBJECT},
      {"SSLServerCertEncoded", 119, VELQUOR_POP_PROP_SSLSERVERCERTENCODED},
      {"SSLStartMode", 120, VELQUOR_POP_PROP_SSLSTARTMODE},
      {"timeout", 121, VELQUOR_POP_PROP_TIMEOUT},
      {"user", 122, VELQUOR_POP_PROP_USER},
  };
  static const ExpectedMember kMethods[] = {
      {"config", 2, VELQUOR_POP_METHOD_CONFIG},
      {"connect", 3, VELQUOR_POP_METHOD_CONNECT},
      {"delete", 4, VELQUOR_POP_METHOD_DELETE},
      {"disconnect", 5, VELQUOR_POP_METHOD_DISCONNECT},
      {"doEvents", 6, VELQUOR_POP_METHOD_DOEVENTS},
      {"interrupt", 7, VELQUOR_POP_METHOD_INTERRUPT},
      {"listMessageSizes", 8, VELQUOR_POP_METHOD_LISTMESSAGESIZES},
      {"listMessageUIDs", 9, VELQUOR_POP_METHOD_LISTMESSAGEUIDS},
      {"localizeDate", 10, VELQUOR_POP_METHOD_LOCALIZEDATE},
      {"queryMessageSize", 11, VELQUOR_POP_METHOD_QUERYMESSAGESIZE},
      {"queryMessageUID", 12, VELQUOR_POP_METHOD_QUERYMESSAGEUID},
      {"queryTotalSize", 13, VELQUOR_POP_METHOD_QUERYTOTALSIZE},
      {"reset", 14, VELQUOR_POP_METHOD_RESET},
      {"retrieve", 15, VELQUOR_POP_METHOD_RETRIEVE},
      {"retrieveHeaders", 16, VELQUOR_POP_METHOD_RETRIEVEHEADERS},
      {"sendCommand", 17, VELQUOR_POP_METHOD_SENDCOMMAND},
  };
  static const ExpectedMember kEvents[] = {
      {"ConnectionStatus", 1, VELQUOR_POP_EVENT_CONNECTIONSTATUS},
      {"EndTransfer", 2, VELQUOR_POP_EVENT_ENDTRANSFER},
      {"Error", 3, VELQUOR_POP_EVENT_ERROR},
      {"Header", 4, VELQUOR_POP_EVENT_HEADER},
      {"MessageList", 5, VELQUOR_POP_EVENT_MESSAGELIST},
      {"PITrail", 6, VELQUOR_POP_EVENT_PITRAIL},
      {"SSLServerAuthentication", 7, VELQUOR_POP_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 8, VELQUOR_POP_EVENT_SSLSTATUS},
      {"StartTransfer", 9, VELQUOR_POP_EVENT_STARTTRANSFER},
      {"Transfer", 10, VELQUOR_POP_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorPOP property", VELQUOR_POP_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorPOP method", VELQUOR_POP_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorPOP event", VELQUOR_POP_EVENTS, MEMBER_EVENT_ROW, kEvents);
  CHECK(VELQUOR_POP_METHOD_SETMESSAGESTREAM == 18);
}

static void Properties(void) {
  VelquorPOP* pop = [VelquorPOP pop];
  CHECK_NS(pop.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(pop.mailPort == 110 && pop.timeout == 60 && pop.idle && !pop.connected && pop.messageCount == 0);
  CHECK([pop.messageB length] == 0 && pop.messageB != nil);
  CHECK_RAISES(pop.authMechanism = 6, @"This functionality is not available in the Unix edition.");
  CHECK(pop.authMechanism != 6);
  // The groups are empty before a retrieval: index 0 is out of range.
  CHECK_RAISES([pop messageHeaderField:0], nil);
  pop.raiseNSException = NO;
  CHECK_NS([pop messageHeaderValue:0], @"");
  CHECK([pop messageRecipientType:0] == 0);
  CHECK([pop queryTotalSize] == 0);  // not connected, no raise
  pop.raiseNSException = YES;
  CHECK(![pop respondsToSelector:@selector(setMessageStream:)]);
  CHECK(![pop respondsToSelector:@selector(setMessageText:)]);
}

@interface PopWatcher : NSObject <VelquorPOPDelegate> {
 @public
  NSMutableArray* trail;
  NSMutableArray* listed;
  int headers;
  int transfers;
}
@end
@implementation PopWatcher
- (id)init {
  self = [super init];
  trail = [[NSMutableArray alloc] init];
  listed = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [trail release];
  [listed release];
  [super dealloc];
}
- (void)onPITrail:(int)direction :(NSString*)line {
  [trail addObject:[NSString stringWithFormat:@"%d %@", direction, line]];
}
- (void)onMessageList:(int)number :(NSString*)uid :(int)size {
  [listed addObject:[NSString stringWithFormat:@"%d|%@|%d", number, uid, size]];
}
- (void)onHeader:(NSString*)field :(NSString*)value {
  (void)field;
  (void)value;
  ++headers;
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text :(BOOL)eol {
  (void)direction;
  (void)count;
  (void)percent;
  (void)text;
  (void)eol;
  ++transfers;
}
@end

static VelquorPOP* Connected(PopWatcher* watcher, int port) {
  VelquorPOP* pop = [VelquorPOP pop];
  pop.delegate = watcher;
  pop.mailServer = @"127.0.0.1";
  pop.mailPort = port;
  pop.timeout = 20;
  pop.user = @"ann";
  pop.password = @"pw";
  CHECK_NO_RAISE([pop connect]);
  return pop;
}

static void Session(int port) {
  PopWatcher* watcher = [[[PopWatcher alloc] init] autorelease];
  VelquorPOP* pop = Connected(watcher, port);
  CHECK(pop.connected && pop.messageCount == 3);
  // The password never reaches the trail: the component masks it.
  CHECK([watcher->trail containsObject:@"0 USER ann"]);
  CHECK([watcher->trail containsObject:@"0 PASS ******"]);
  for (NSString* line in watcher->trail) CHECK([line rangeOfString:@"PASS pw"].location == NSNotFound);
  // Sizes, then unique ids; the mailbox's total as long long.
  [pop listMessageSizes];
  CHECK([watcher->listed count] == 3);
  long long sum = 0;
  for (NSString* row in watcher->listed) {
    NSArray* f = [row componentsSeparatedByString:@"|"];
    CHECK([[f objectAtIndex:1] length] == 0);
    sum += [[f objectAtIndex:2] longLongValue];
  }
  CHECK([pop queryTotalSize] == sum && sum > 0);
  pop.messageNumber = 2;
  CHECK([pop queryMessageSize] == [[[[watcher->listed objectAtIndex:1] componentsSeparatedByString:@"|"] objectAtIndex:2] longLongValue]);
  [watcher->listed removeAllObjects];
  [pop listMessageUIDs];
  CHECK([watcher->listed count] == 3);
  CHECK_NS([watcher->listed objectAtIndex:0], @"1|1.m1|0");
  CHECK_NS([pop queryMessageUID], @"2.m2");
  // RETR: the message and its fields; message, messageB and messageText agree.
  pop.messageNumber = 1;
  CHECK_NO_RAISE([pop retrieve]);
  CHECK_NS(pop.messageSubject, @"Hello");
  CHECK([pop.messageFrom rangeOfString:@"ann@x.example"].location != NSNotFound);
  CHECK(pop.messageRecipientCount == 2);
  CHECK_NS([pop messageRecipientAddress:1], @"cy@y.example");
  CHECK_RAISES([pop messageRecipientAddress:2], nil);
  CHECK_RAISES([pop messageHeaderField:pop.messageHeaderCount], nil);
  CHECK([pop.messageText rangeOfString:@"line three"].location != NSNotFound);
  CHECK_NS(pop.message, pop.messageText);
  CHECK([pop.messageB isEqualToData:[pop.messageText dataUsingEncoding:NSUTF8StringEncoding]]);
  CHECK(watcher->headers > 0 && watcher->transfers > 0);
  // TOP with one line of the body.
  pop.maxLines = 1;
  CHECK_NO_RAISE([pop retrieve]);
  CHECK([watcher->trail containsObject:@"0 TOP 1 1"]);
  CHECK([pop.messageText rangeOfString:@"line one"].location != NSNotFound);
  CHECK([pop.messageText rangeOfString:@"line two"].location == NSNotFound);
  pop.maxLines = 0;
  // DELE, undone by RSET; then DELE kept by QUIT.
  pop.messageNumber = 3;
  CHECK_NO_RAISE([pop delete]);
  CHECK_NO_RAISE([pop reset]);
  CHECK([watcher->trail containsObject:@"0 RSET"]);
  CHECK_NO_RAISE([pop disconnect]);
  pop = Connected(watcher, port);
  CHECK(pop.messageCount == 3);
  pop.messageNumber = 3;
  CHECK_NO_RAISE([pop delete]);
  CHECK_NO_RAISE([pop disconnect]);
  pop = Connected(watcher, port);
  CHECK(pop.messageCount == 2);
  CHECK_NO_RAISE([pop disconnect]);
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  Properties();
  const int port = PopPeerStart();
  if (port == 0) {
    printf("pop_host: Dovecot (dovecot-pop3d) did not start, the session is skipped: %s\n", PopPeerWhy());
  } else {
    Session(port);
  }
  PopPeerStop();
  [pool drain];
  return HostChecksDone("pop_host");
}
