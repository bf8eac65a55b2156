/* VelquorPOP from an Objective-C host: the class's numbers against the C
 * interface's constants, and a session against Dovecot's POP3 server on
 * 127.0.0.1 (started by the host from a scratch folder; when it does not
 * start that part is skipped with the reason): the size and unique-id
 * listings, RETR and TOP into the message properties and the Header and
 * Transfer events, LIST n and STAT as long long, UIDL n, DELE and RSET, and
 * the password masked in the protocol trail. Exits nonzero on failure. */
#import "VelquorPOP.h"

#include <stdio.h>
#include <string.h>

#include "expected_blocks.h"
#include "member_numbers.h"
#include "objc_check.h"

int PopPeerStart(const char* const* names, const char* const* texts, int count);
const char* PopPeerWhy(void);
int PopPeerTlsPort(void);
const char* PopPeerCertificate(void);
void PopPeerStop(void);

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"authMechanism", 1, VELQUOR_POP_PROP_AUTHMECHANISM},
      {"connected", 2, VELQUOR_POP_PROP_CONNECTED},
      EXPECTED_FIREWALL_BLOCK(POP, 3)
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
      EXPECTED_CERT_BLOCK(POP, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 37)
      EXPECTED_CERT_BLOCK(POP, SSLCert, SSLCERT, 64)
      {"SSLEnabled", 91, VELQUOR_POP_PROP_SSLENABLED},
      {"SSLProvider", 92, VELQUOR_POP_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(POP, SSLServerCert, SSLSERVERCERT, 93)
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

static void Unconnected(void) {
  VelquorPOP* pop = [VelquorPOP pop];
  CHECK_NS(pop.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(pop.mailPort == 110 && pop.messageNumber == 1 && pop.maxLines == 0 && pop.idle && !pop.connected);
  CHECK(pop.messageHeaderCount == 0 && pop.messageRecipientCount == 0);
  CHECK(pop.messageB != nil && [pop.messageB length] == 0);
  CHECK_RAISES([pop messageHeaderField:0], nil);
  CHECK(pop.lastErrorCode == 432);
  pop.authMechanism = 3;
  CHECK_RAISES(pop.authMechanism = 6, @"This functionality is not available in the Unix edition.");
  CHECK(pop.lastErrorCode == 306 && pop.authMechanism == 3);
  // Read-only members have no setter; the stream method has no selector.
  CHECK(![pop respondsToSelector:@selector(setMessageText:)]);
  CHECK(![pop respondsToSelector:@selector(setMessageCount:)]);
  CHECK(![pop respondsToSelector:@selector(setMessageStream:)]);
}

static BOOL Has(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* The mailbox: names as Dovecot keeps them, texts with LF line ends. */
static const char* const kNames[] = {"1.m1:2,", "2.m2:2,", "3.m3:2,"};
static const char* const kTexts[] = {
    "From: \"Ann\" <ann@x.example>\nTo: bo@y.example, \"Cy\" <cy@y.example>\nCc: di@y.example\n"
    "Subject: Greetings\nDate: Tue, 14 Nov 2023 22:13:20 +0000\n\nline one\n.starts with a dot\nline three\nlast\n",
    "Subject: second\nFrom: b@x.example\n\nshort\n",
    "Subject: third\n\nbody\n",
};

/* The size the server lists: every LF counts as CR LF. */
static long long WireSize(const char* text) {
  long long n = 0;
  for (const char* p = text; *p != '\0'; ++p) n += *p == '\n' ? 2 : 1;
  return n;
}

@interface PopWatcher : NSObject <VelquorPOPDelegate> {
 @public
  NSMutableArray* listed;   // "number/uid/size"
  NSMutableArray* headers;  // "field: value"
  NSMutableArray* sent;     // the trail's lines towards the server
  NSMutableData* text;      // what the Transfer events carried
  int lineEnds;
  long long transferred;
  NSMutableArray* errors;
}
@end
@implementation PopWatcher
- (id)init {
  self = [super init];
  listed = [[NSMutableArray alloc] init];
  headers = [[NSMutableArray alloc] init];
  sent = [[NSMutableArray alloc] init];
  text = [[NSMutableData alloc] init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [listed release];
  [headers release];
  [sent release];
  [text release];
  [errors release];
  [super dealloc];
}
- (void)clear {
  [listed removeAllObjects];
  [headers removeAllObjects];
  [sent removeAllObjects];
  [text setLength:0];
  lineEnds = 0;
  transferred = 0;
}
- (void)onMessageList:(int)number :(NSString*)uid :(int)size {
  [listed addObject:[NSString stringWithFormat:@"%d/%@/%d", number, uid, size]];
}
- (void)onHeader:(NSString*)field :(NSString*)value {
  [headers addObject:[NSString stringWithFormat:@"%@: %@", field, value]];
}
- (void)onPITrail:(int)direction :(NSString*)line {
  if (direction == 0) [sent addObject:line];
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)piece :(BOOL)endOfLine {
  CHECK(direction == 1 && percent >= 0 && percent <= 100 && count >= transferred);
  transferred = count;
  [text appendData:piece];
  if (endOfLine) {
    [text appendBytes:"\n" length:1];
    ++lineEnds;
  }
}
- (void)onError:(int)code :(NSString*)description {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, description]];
}
@end

/* A delegate in the four-parameter Transfer form of the other mail classes,
 * whose onMessageList::: throws. */
@interface MailerFormWatcher : NSObject <VelquorPOPDelegate> {
 @public
  int transfers;
  NSMutableArray* errors;
}
@end
@implementation MailerFormWatcher
- (id)init {
  self = [super init];
  errors = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [errors release];
  [super dealloc];
}
- (void)onMessageList:(int)number :(NSString*)uid :(int)size {
  (void)uid;
  (void)size;
  [NSException raise:@"Listing" format:@"refused %d", number];
}
- (void)onError:(int)code :(NSString*)description {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, description]];
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)piece {
  (void)direction;
  (void)count;
  (void)percent;
  (void)piece;
  ++transfers;
}
@end

/* Answers the certificate check with a fixed verdict, or leaves the
 * component's own when the verdict is -1. */
@interface TlsWatcher : NSObject <VelquorPOPDelegate> {
 @public
  int verdict;
  int checks;
  int certificateBytes;
  NSString* status;
}
@end
@implementation TlsWatcher
- (void)dealloc {
  [status release];
  [super dealloc];
}
- (void)onSSLServerAuthentication:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)why
                                 :(int*)accept {
  (void)issuer;
  ++checks;
  certificateBytes = (int)[cert length];
  CHECK(Has(subject, @"CN=localhost"));
  [status release];
  status = [why copy];
  if (verdict >= 0) *accept = verdict;
}
@end

static VelquorPOP* LoggedIn(int port, id<VelquorPOPDelegate> delegate) {
  VelquorPOP* pop = [VelquorPOP pop];
  pop.delegate = delegate;
  pop.mailServer = @"127.0.0.1";
  pop.mailPort = port;
  pop.timeout = 20;
  pop.user = @"ann";
  pop.password = @"pw";
  CHECK_NO_RAISE([pop connect]);
  return pop;
}

static void Session(int port) {
  PopWatcher* w = [[[PopWatcher alloc] init] autorelease];
  VelquorPOP* pop = LoggedIn(port, w);
  CHECK(pop.connected && pop.messageCount == 3);
  // The password reaches the trail masked, as the component gives it.
  CHECK([w->sent containsObject:@"USER ann"] && [w->sent containsObject:@"PASS ******"]);
  for (NSString* line in w->sent) CHECK(!Has(line, @"pw"));

  // Listings: sizes with empty unique ids, unique ids with size 0.
  [w clear];
  CHECK_NO_RAISE([pop listMessageSizes]);
  NSArray* sizes = [NSArray arrayWithObjects:[NSString stringWithFormat:@"1//%lld", WireSize(kTexts[0])],
                                             [NSString stringWithFormat:@"2//%lld", WireSize(kTexts[1])],
                                             [NSString stringWithFormat:@"3//%lld", WireSize(kTexts[2])], nil];
  CHECK([w->listed isEqualToArray:sizes]);
  [w clear];
  CHECK_NO_RAISE([pop listMessageUIDs]);
  CHECK([w->listed isEqualToArray:([NSArray arrayWithObjects:@"1/1.m1/0", @"2/2.m2/0", @"3/3.m3/0", nil])]);

  // LIST n, STAT and UIDL n.
  pop.messageNumber = 2;
  CHECK([pop queryMessageSize] == WireSize(kTexts[1]));
  CHECK([pop queryTotalSize] == WireSize(kTexts[0]) + WireSize(kTexts[1]) + WireSize(kTexts[2]));
  CHECK_NS([pop queryMessageUID], @"2.m2");
  // Raising off, a failed query answers 0: the server has no message 9.
  pop.raiseNSException = NO;
  pop.messageNumber = 9;
  CHECK([pop queryMessageSize] == 0 && pop.lastErrorCode != 0);
  pop.raiseNSException = YES;
  CHECK_RAISES([pop queryMessageSize], nil);

  // RETR: the message properties, the Header events, the text with the dot unstuffed.
  [w clear];
  pop.messageNumber = 1;
  CHECK_NO_RAISE([pop retrieve]);
  CHECK([w->sent containsObject:@"RETR 1"]);
  CHECK_NS(pop.messageSubject, @"Greetings");
  CHECK_NS(pop.messageFrom, @"\"Ann\" <ann@x.example>");
  CHECK_NS(pop.messageCc, @"di@y.example");
  CHECK_NS(pop.messageDate, @"Tue, 14 Nov 2023 22:13:20 +0000");
  CHECK(pop.messageHeaderCount == 5 && [w->headers count] == 5);
  CHECK_NS([pop messageHeaderField:3], @"Subject");
  CHECK_NS([pop messageHeaderValue:3], @"Greetings");
  CHECK([w->headers containsObject:@"Subject: Greetings"]);
  CHECK_RAISES([pop messageHeaderField:pop.messageHeaderCount], nil);
  CHECK_RAISES([pop messageHeaderValue:pop.messageHeaderCount], nil);
  CHECK(pop.messageRecipientCount == 3);
  CHECK_NS([pop messageRecipientAddress:1], @"cy@y.example");
  CHECK_NS([pop messageRecipientName:1], @"Cy");
  CHECK([pop messageRecipientType:2] == 1);
  pop.raiseNSException = NO;
  CHECK([pop messageRecipientType:pop.messageRecipientCount] == 0 && pop.lastErrorCode == 432);
  pop.raiseNSException = YES;
  NSString* body = pop.messageText;
  CHECK(Has(body, @"line one") && Has(body, @"\n.starts with a dot") && !Has(body, @"..starts"));
  CHECK_NS(pop.message, body);
  NSData* bytes = pop.messageB;
  CHECK([bytes length] == strlen([body UTF8String]) && memcmp([bytes bytes], [body UTF8String], [bytes length]) == 0);
  CHECK(w->lineEnds >= 4 && w->transferred > 0);
  NSString* carried = [[[NSString alloc] initWithData:w->text encoding:NSUTF8StringEncoding] autorelease];
  CHECK(Has(carried, @".starts with a dot\n") && Has(carried, @"last\n"));

  // TOP with maxLines; retrieveHeaders takes 1 for that call only.
  [w clear];
  pop.maxLines = 2;
  CHECK_NO_RAISE([pop retrieve]);
  CHECK([w->sent containsObject:@"TOP 1 2"]);
  CHECK(Has(pop.messageText, @"starts with a dot") && !Has(pop.messageText, @"line three"));
  [w clear];
  CHECK_NO_RAISE([pop retrieveHeaders]);
  CHECK([w->sent containsObject:@"TOP 1 1"] && pop.maxLines == 2);
  CHECK_NS(pop.messageSubject, @"Greetings");
  pop.maxLines = 0;

  // DELE, then RSET brings the message back within the session.
  pop.messageNumber = 3;
  CHECK_NO_RAISE([pop delete]);
  CHECK([w->sent containsObject:@"DELE 3"]);
  pop.raiseNSException = NO;
  [pop retrieve];
  CHECK(pop.lastErrorCode != 0);
  pop.raiseNSException = YES;
  [w clear];
  CHECK_NO_RAISE([pop reset]);
  CHECK([w->sent containsObject:@"RSET"]);
  CHECK_NO_RAISE([pop retrieve]);
  CHECK_NS(pop.messageSubject, @"third");

  // A raw command: its reply in lastReply.
  CHECK_NO_RAISE([pop sendCommand:@"NOOP"]);
  CHECK([pop.lastReply hasPrefix:@"+OK"]);
  CHECK_NO_RAISE([pop disconnect]);
  CHECK(!pop.connected);
  CHECK([w->errors count] == 0);

  // The four-parameter form of onTransfer is not this class's: no calls.
  MailerFormWatcher* other = [[[MailerFormWatcher alloc] init] autorelease];
  VelquorPOP* second = LoggedIn(port, other);
  CHECK_NO_RAISE([second retrieve]);
  CHECK(other->transfers == 0 && [second.messageText length] > 0);
  // An exception in the delegate comes back as an Error event, -1, naming the event.
  second.raiseNSException = NO;
  [second listMessageSizes];
  CHECK([other->errors count] > 0);
  CHECK_NS([other->errors firstObject], @"-1 An unhandled error occurred in the MessageList event handler: refused 1");
  [second disconnect];
}

/* POP3 over TLS from the start: for a certificate that the check refuses the
 * delegate's verdict through the accept pointer is the one that counts; the
 * certificate named in SSLAcceptServerCert is taken without asking. */
static void Tls(void) {
  static const struct {
    BOOL trusted;  // the server's certificate given as the one to accept
    int verdict;   // what the delegate stores, -1 nothing
    BOOL connects;
    int checks;  // onSSLServerAuthentication::::: calls
  } kCases[] = {
      {YES, 0, YES, 0},
      {NO, -1, NO, 1},
      {NO, 0, NO, 1},
      {NO, 1, YES, 1},
  };
  for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
    TlsWatcher* w = [[[TlsWatcher alloc] init] autorelease];
    w->verdict = kCases[i].verdict;
    VelquorPOP* pop = [VelquorPOP pop];
    pop.delegate = w;
    pop.mailServer = @"127.0.0.1";
    pop.mailPort = PopPeerTlsPort();
    pop.SSLStartMode = 1;
    pop.timeout = 20;
    pop.user = @"ann";
    pop.password = @"pw";
    if (kCases[i].trusted) pop.SSLAcceptServerCertEncoded = [NSString stringWithUTF8String:PopPeerCertificate()];
    pop.raiseNSException = NO;
    [pop connect];
    if (pop.connected != kCases[i].connects || w->checks != kCases[i].checks ||
        (w->checks > 0 && w->certificateBytes == 0)) {
      fprintf(stderr, "pop_host: TLS case %zu: connected %d after %d checks (status %s, error %d %s)\n", i,
              (int)pop.connected, w->checks, [w->status UTF8String], pop.lastErrorCode, [pop.lastError UTF8String]);
      ++g_failures;
    }
    if (kCases[i].connects) CHECK(pop.messageCount == 3);
    [pop disconnect];
  }
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  Unconnected();
  const int port = PopPeerStart(kNames, kTexts, 3);
  if (port == 0) {
    printf("pop_host: dovecot (dovecot-pop3d) did not start, the session is skipped: %s\n", PopPeerWhy());
  } else {
    Session(port);
    Tls();
  }
  PopPeerStop();
  [pool drain];
  return HostChecksDone("pop_host");
}
