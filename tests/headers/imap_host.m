/* VelquorIMAP from an Objective-C host: the class's numbers against the C
 * interface's constants, the property rules a host meets without a server
 * (the message buffer's two views, the byte window, the header group, the
 * TLS switches, the index errors), the sink's decoding of 64-bit sizes and
 * by-reference slots, and a session against Dovecot's IMAP server on
 * 127.0.0.1 (started by the host from a scratch folder; when it does not
 * start that part is skipped with the reason): list, select and examine,
 * message information and parts, a partial fetch, access rights, UIDMode
 * refused while busy and an IDLE that onIdleInfo:: cancels. Exits nonzero
 * on failure. */
#import "VelquorIMAP.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "expected_blocks.h"
#include "member_numbers.h"
#include "objc_check.h"

int ImapPeerStart(const char* const* names, const char* const* texts, int count);
const char* ImapPeerWhy(void);
int ImapPeerDeliver(const char* name, const char* text);
void ImapPeerStop(void);

static void Numbers(void) {
  static const ExpectedMember kProperties[] = {
      {"authMechanism", 1, VELQUOR_IMAP_PROP_AUTHMECHANISM},
      {"autoDecodeParts", 2, VELQUOR_IMAP_PROP_AUTODECODEPARTS},
      {"connected", 3, VELQUOR_IMAP_PROP_CONNECTED},
      {"endByte", 4, VELQUOR_IMAP_PROP_ENDBYTE},
      EXPECTED_FIREWALL_BLOCK(IMAP, 5)
      {"idle", 11, VELQUOR_IMAP_PROP_IDLE},
      {"lastReply", 12, VELQUOR_IMAP_PROP_LASTREPLY},
      {"localFile", 13, VELQUOR_IMAP_PROP_LOCALFILE},
      {"localHost", 14, VELQUOR_IMAP_PROP_LOCALHOST},
      {"mailbox", 15, VELQUOR_IMAP_PROP_MAILBOX},
      {"mailboxFlags", 16, VELQUOR_IMAP_PROP_MAILBOXFLAGS},
      {"mailboxListCount", 17, VELQUOR_IMAP_PROP_MAILBOXLISTCOUNT},
      {"mailboxListFlags", 18, VELQUOR_IMAP_PROP_MAILBOXLISTFLAGS},
      {"mailboxListName", 19, VELQUOR_IMAP_PROP_MAILBOXLISTNAME},
      {"mailboxListSeparator", 20, VELQUOR_IMAP_PROP_MAILBOXLISTSEPARATOR},
      {"mailPort", 21, VELQUOR_IMAP_PROP_MAILPORT},
      {"mailServer", 22, VELQUOR_IMAP_PROP_MAILSERVER},
      {"message", 23, VELQUOR_IMAP_PROP_MESSAGE},
      {"messageContentEncoding", 24, VELQUOR_IMAP_PROP_MESSAGECONTENTENCODING},
      {"messageContentType", 25, VELQUOR_IMAP_PROP_MESSAGECONTENTTYPE},
      {"messageCount", 26, VELQUOR_IMAP_PROP_MESSAGECOUNT},
      {"messageDate", 27, VELQUOR_IMAP_PROP_MESSAGEDATE},
      {"messageDeliveryTime", 28, VELQUOR_IMAP_PROP_MESSAGEDELIVERYTIME},
      {"messageFlags", 29, VELQUOR_IMAP_PROP_MESSAGEFLAGS},
      {"messageFrom", 30, VELQUOR_IMAP_PROP_MESSAGEFROM},
      {"messageHeaderCount", 31, VELQUOR_IMAP_PROP_MESSAGEHEADERCOUNT},
      {"messageHeaderField", 32, VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD},
      {"messageHeaderValue", 33, VELQUOR_IMAP_PROP_MESSAGEHEADERVALUE},
      {"messageHeadersString", 34, VELQUOR_IMAP_PROP_MESSAGEHEADERSSTRING},
      {"messageId", 35, VELQUOR_IMAP_PROP_MESSAGEID},
      {"messageInfoCount", 36, VELQUOR_IMAP_PROP_MESSAGEINFOCOUNT},
      {"messageInfoDate", 37, VELQUOR_IMAP_PROP_MESSAGEINFODATE},
      {"messageInfoFlags", 38, VELQUOR_IMAP_PROP_MESSAGEINFOFLAGS},
      {"messageInfoFrom", 39, VELQUOR_IMAP_PROP_MESSAGEINFOFROM},
      {"messageInfoMessageId", 40, VELQUOR_IMAP_PROP_MESSAGEINFOMESSAGEID},
      {"messageInfoSize", 41, VELQUOR_IMAP_PROP_MESSAGEINFOSIZE},
      {"messageInfoSubject", 42, VELQUOR_IMAP_PROP_MESSAGEINFOSUBJECT},
      {"messageInReplyTo", 43, VELQUOR_IMAP_PROP_MESSAGEINREPLYTO},
      {"messageNetId", 44, VELQUOR_IMAP_PROP_MESSAGENETID},
      {"messagePartCount", 45, VELQUOR_IMAP_PROP_MESSAGEPARTCOUNT},
      {"messagePartContentDisposition", 46, VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTDISPOSITION},
      {"messagePartContentEncoding", 47, VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTENCODING},
      {"messagePartContentId", 48, VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTID},
      {"messagePartContentType", 49, VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTTYPE},
      {"messagePartFileName", 50, VELQUOR_IMAP_PROP_MESSAGEPARTFILENAME},
      {"messagePartId", 51, VELQUOR_IMAP_PROP_MESSAGEPARTID},
      {"messagePartMultipartMode", 52, VELQUOR_IMAP_PROP_MESSAGEPARTMULTIPARTMODE},
      {"messagePartParameters", 53, VELQUOR_IMAP_PROP_MESSAGEPARTPARAMETERS},
      {"messagePartSize", 54, VELQUOR_IMAP_PROP_MESSAGEPARTSIZE},
      {"messageRecipientCount", 55, VELQUOR_IMAP_PROP_MESSAGERECIPIENTCOUNT},
      {"messageRecipientAddress", 56, VELQUOR_IMAP_PROP_MESSAGERECIPIENTADDRESS},
      {"messageRecipientName", 57, VELQUOR_IMAP_PROP_MESSAGERECIPIENTNAME},
      {"messageRecipientOptions", 58, VELQUOR_IMAP_PROP_MESSAGERECIPIENTOPTIONS},
      {"messageRecipientType", 59, VELQUOR_IMAP_PROP_MESSAGERECIPIENTTYPE},
      {"messageReplyTo", 60, VELQUOR_IMAP_PROP_MESSAGEREPLYTO},
      {"messageSender", 61, VELQUOR_IMAP_PROP_MESSAGESENDER},
      {"messageSet", 62, VELQUOR_IMAP_PROP_MESSAGESET},
      {"messageSize", 63, VELQUOR_IMAP_PROP_MESSAGESIZE},
      {"messageSubject", 64, VELQUOR_IMAP_PROP_MESSAGESUBJECT},
      {"messageText", 65, VELQUOR_IMAP_PROP_MESSAGETEXT},
      {"overwrite", 66, VELQUOR_IMAP_PROP_OVERWRITE},
      {"password", 67, VELQUOR_IMAP_PROP_PASSWORD},
      {"peekMode", 68, VELQUOR_IMAP_PROP_PEEKMODE},
      {"recentMessageCount", 69, VELQUOR_IMAP_PROP_RECENTMESSAGECOUNT},
      {"sortCriteria", 70, VELQUOR_IMAP_PROP_SORTCRITERIA},
      EXPECTED_CERT_BLOCK(IMAP, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 71)
      EXPECTED_CERT_BLOCK(IMAP, SSLCert, SSLCERT, 98)
      {"SSLEnabled", 125, VELQUOR_IMAP_PROP_SSLENABLED},
      {"SSLProvider", 126, VELQUOR_IMAP_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(IMAP, SSLServerCert, SSLSERVERCERT, 127)
      {"SSLStartMode", 154, VELQUOR_IMAP_PROP_SSLSTARTMODE},
      {"startByte", 155, VELQUOR_IMAP_PROP_STARTBYTE},
      {"timeout", 156, VELQUOR_IMAP_PROP_TIMEOUT},
      {"UIDMode", 157, VELQUOR_IMAP_PROP_UIDMODE},
      {"UIDValidity", 158, VELQUOR_IMAP_PROP_UIDVALIDITY},
      {"user", 159, VELQUOR_IMAP_PROP_USER},
  };
  static const ExpectedMember kMethods[] = {
      {"addMessageFlags", 2, VELQUOR_IMAP_METHOD_ADDMESSAGEFLAGS},
      {"appendToMailbox", 3, VELQUOR_IMAP_METHOD_APPENDTOMAILBOX},
      {"checkMailbox", 4, VELQUOR_IMAP_METHOD_CHECKMAILBOX},
      {"closeMailbox", 5, VELQUOR_IMAP_METHOD_CLOSEMAILBOX},
      {"config", 6, VELQUOR_IMAP_METHOD_CONFIG},
      {"connect", 7, VELQUOR_IMAP_METHOD_CONNECT},
      {"copyToMailbox", 8, VELQUOR_IMAP_METHOD_COPYTOMAILBOX},
      {"createMailbox", 9, VELQUOR_IMAP_METHOD_CREATEMAILBOX},
      {"deleteFromMailbox", 10, VELQUOR_IMAP_METHOD_DELETEFROMMAILBOX},
      {"deleteMailbox", 11, VELQUOR_IMAP_METHOD_DELETEMAILBOX},
      {"deleteMailboxACL", 12, VELQUOR_IMAP_METHOD_DELETEMAILBOXACL},
      {"disconnect", 13, VELQUOR_IMAP_METHOD_DISCONNECT},
      {"doEvents", 14, VELQUOR_IMAP_METHOD_DOEVENTS},
      {"examineMailbox", 15, VELQUOR_IMAP_METHOD_EXAMINEMAILBOX},
      {"expungeMailbox", 16, VELQUOR_IMAP_METHOD_EXPUNGEMAILBOX},
      {"getMailboxACL", 17, VELQUOR_IMAP_METHOD_GETMAILBOXACL},
      {"interrupt", 18, VELQUOR_IMAP_METHOD_INTERRUPT},
      {"listMailboxes", 19, VELQUOR_IMAP_METHOD_LISTMAILBOXES},
      {"listSubscribedMailboxes", 20, VELQUOR_IMAP_METHOD_LISTSUBSCRIBEDMAILBOXES},
      {"localizeDate", 21, VELQUOR_IMAP_METHOD_LOCALIZEDATE},
      {"moveToMailbox", 22, VELQUOR_IMAP_METHOD_MOVETOMAILBOX},
      {"noop", 23, VELQUOR_IMAP_METHOD_NOOP},
      {"renameMailbox", 24, VELQUOR_IMAP_METHOD_RENAMEMAILBOX},
      {"reset", 25, VELQUOR_IMAP_METHOD_RESET},
      {"resetMessageFlags", 26, VELQUOR_IMAP_METHOD_RESETMESSAGEFLAGS},
      {"retrieveMessageHeaders", 27, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEHEADERS},
      {"retrieveMessageInfo", 28, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEINFO},
      {"retrieveMessagePart", 29, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPART},
      {"retrieveMessagePartHeaders", 30, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPARTHEADERS},
      {"retrieveMessageText", 31, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGETEXT},
      {"searchMailbox", 32, VELQUOR_IMAP_METHOD_SEARCHMAILBOX},
      {"selectMailbox", 33, VELQUOR_IMAP_METHOD_SELECTMAILBOX},
      {"sendCommand", 34, VELQUOR_IMAP_METHOD_SENDCOMMAND},
      {"setMailboxACL", 35, VELQUOR_IMAP_METHOD_SETMAILBOXACL},
      {"startIdle", 37, VELQUOR_IMAP_METHOD_STARTIDLE},
      {"stopIdle", 38, VELQUOR_IMAP_METHOD_STOPIDLE},
      {"subscribeMailbox", 39, VELQUOR_IMAP_METHOD_SUBSCRIBEMAILBOX},
      {"unsetMessageFlags", 40, VELQUOR_IMAP_METHOD_UNSETMESSAGEFLAGS},
      {"unsubscribeMailbox", 41, VELQUOR_IMAP_METHOD_UNSUBSCRIBEMAILBOX},
  };
  static const ExpectedMember kEvents[] = {
      {"ConnectionStatus", 1, VELQUOR_IMAP_EVENT_CONNECTIONSTATUS},
      {"EndTransfer", 2, VELQUOR_IMAP_EVENT_ENDTRANSFER},
      {"Error", 3, VELQUOR_IMAP_EVENT_ERROR},
      {"Header", 4, VELQUOR_IMAP_EVENT_HEADER},
      {"IdleInfo", 5, VELQUOR_IMAP_EVENT_IDLEINFO},
      {"MailboxACL", 6, VELQUOR_IMAP_EVENT_MAILBOXACL},
      {"MailboxList", 7, VELQUOR_IMAP_EVENT_MAILBOXLIST},
      {"MessageInfo", 8, VELQUOR_IMAP_EVENT_MESSAGEINFO},
      {"MessagePart", 9, VELQUOR_IMAP_EVENT_MESSAGEPART},
      {"PITrail", 10, VELQUOR_IMAP_EVENT_PITRAIL},
      {"SSLServerAuthentication", 11, VELQUOR_IMAP_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 12, VELQUOR_IMAP_EVENT_SSLSTATUS},
      {"StartTransfer", 13, VELQUOR_IMAP_EVENT_STARTTRANSFER},
      {"Transfer", 14, VELQUOR_IMAP_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorIMAP property", VELQUOR_IMAP_PROPERTIES, MEMBER_PROPERTY_ROW, kProperties);
  CHECK_MEMBER_NUMBERS("VelquorIMAP method", VELQUOR_IMAP_METHODS, MEMBER_METHOD_ROW, kMethods);
  CHECK_MEMBER_NUMBERS("VelquorIMAP event", VELQUOR_IMAP_EVENTS, MEMBER_EVENT_ROW, kEvents);
  CHECK(VELQUOR_IMAP_METHOD_SETMESSAGESTREAM == 36);
}

static void Properties(void) {
  VelquorIMAP* imap = [VelquorIMAP imap];
  CHECK_NS(imap.mailbox, @"Inbox");
  CHECK(imap.mailPort == 143 && imap.timeout == 60 && imap.authMechanism == 0);
  CHECK(!imap.autoDecodeParts && !imap.overwrite && imap.startByte == 0 && imap.endByte == 0 && imap.idle);
  CHECK_NS(imap.localFile, @"");
  CHECK_NS(imap.mailServer, @"");
  CHECK_NS(imap.messageSet, @"");
  CHECK_NS(imap.password, @"");
  CHECK_NS(imap.sortCriteria, @"");

  // One buffer, two views: bytes with their length, text up to the NUL.
  static const char kBytes[] = {'a', 'b', 0, 'c'};
  imap.messageB = [NSData dataWithBytes:kBytes length:sizeof kBytes];
  CHECK([imap.messageB isEqualToData:[NSData dataWithBytes:kBytes length:sizeof kBytes]]);
  CHECK_NS(imap.messageText, @"ab");
  imap.messageText = @"caf\u00e9";
  CHECK([imap.messageB isEqualToData:[@"caf\u00e9" dataUsingEncoding:[imap innerGetCodePage]]]);
  imap.message = @"same";
  CHECK_NS(imap.messageText, @"same");

  // The byte window: endByte alone starts it at the first byte.
  imap.endByte = 100;
  CHECK(imap.startByte == 1 && imap.endByte == 100);
  imap.endByte = 0;
  CHECK(imap.startByte == 1 && imap.endByte == 0);
  imap.startByte = 0;
  imap.endByte = 3000000000LL;
  CHECK(imap.endByte == 3000000000LL);
  imap.endByte = 0;
  imap.startByte = 0;

  // The header group.
  imap.messageHeaderCount = 3;
  CHECK(imap.messageHeaderCount == 3 && [[imap messageHeaderField:2] length] == 0);
  imap.messageHeadersString = @"";
  CHECK(imap.messageHeaderCount == 0);
  CHECK_NS(imap.messageHeadersString, @"");
  imap.messageHeaderCount = 1;
  [imap setMessageHeaderField:0 :@"X-Tag"];
  [imap setMessageHeaderValue:0 :@"one"];
  CHECK_NS(imap.messageHeadersString, @"X-Tag: one\r\n");
  CHECK_RAISES([imap setMessageHeaderField:1 :@"X-No"], nil);
  CHECK(imap.messageHeaderCount == 1);
  imap.messageHeadersString = @"A: 1\r\nB: 2\r\n";
  CHECK(imap.messageHeaderCount == 2);
  CHECK_NS([imap messageHeaderValue:1], @"2");

  // Index errors of the server-filled groups.
  static const struct {
    SEL getter;
    NSString* reason;  // nil: the group has no text of its own
  } kIndexed[] = {
      {@selector(mailboxListName:), @"Invalid index (MailboxListIndex)."},
      {@selector(messageInfoSubject:), @"Invalid index (MessageInfoIndex)."},
  };
  for (size_t i = 0; i < sizeof(kIndexed) / sizeof(kIndexed[0]); ++i) {
    NSMethodSignature* signature = [imap methodSignatureForSelector:kIndexed[i].getter];
    NSInvocation* call = [NSInvocation invocationWithMethodSignature:signature];
    [call setSelector:kIndexed[i].getter];
    int index = 0;
    [call setArgument:&index atIndex:2];
    CHECK_RAISES([call invokeWithTarget:imap], kIndexed[i].reason);
    CHECK(imap.lastErrorCode == 432);
  }
  imap.raiseNSException = NO;
  CHECK_NS([imap messageInfoSubject:0], @"");
  CHECK(imap.lastErrorCode == 432);
  // The component answers the sizes and the recipient type outside their
  // groups with 0 and no error code.
  CHECK([imap messageInfoSize:0] == 0 && [imap messagePartSize:0] == 0 && [imap messageRecipientType:0] == 0);
  imap.raiseNSException = YES;

  // TLS switches: SSLEnabled is a view of SSLStartMode.
  imap.SSLStartMode = 2;
  imap.SSLEnabled = YES;
  CHECK(imap.SSLStartMode == 2);
  imap.SSLEnabled = NO;
  CHECK(imap.SSLStartMode == 3 && !imap.SSLEnabled);
  imap.SSLEnabled = YES;
  CHECK(imap.SSLStartMode == 0 && imap.SSLEnabled);
  imap.timeout = 3000000;
  CHECK(imap.timeout == 2147483);
  imap.authMechanism = 4;
  CHECK_RAISES(imap.authMechanism = 6, @"This functionality is not available in the Unix edition.");
  CHECK(imap.lastErrorCode == 306 && imap.authMechanism == 4);
  CHECK_NS(imap.SSLServerCertPrivateKeyContainer, @"");
  CHECK([imap.SSLServerCertEncodedB length] == 0);
  CHECK(![imap respondsToSelector:@selector(setMessageCount:)]);
  CHECK(![imap respondsToSelector:@selector(setMessageStream:)]);
  CHECK(![imap respondsToSelector:@selector(setMailboxListName::)]);
}

static BOOL Has(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* Records the events; cancels the idle on a line with cancelOn; during a
 * message-info fetch tries to change UIDMode (and keep it). */
@interface ImapWatcher : NSObject <VelquorIMAPDelegate> {
 @public
  VelquorIMAP* owner;
  NSMutableArray* boxes;    // "name separator"
  NSMutableArray* infos;    // "id subject size"
  NSMutableArray* parts;    // "id size type"
  NSMutableArray* acls;     // "mailbox user rights"
  NSMutableArray* idles;
  NSMutableArray* errors;
  NSMutableString* transferred;
  NSString* cancelOn;
  BOOL tryUidMode;
  NSString* busyReason;
  BOOL sameValueRaised;
}
- (void)clear;
@end
@implementation ImapWatcher
- (id)init {
  self = [super init];
  boxes = [[NSMutableArray alloc] init];
  infos = [[NSMutableArray alloc] init];
  parts = [[NSMutableArray alloc] init];
  acls = [[NSMutableArray alloc] init];
  idles = [[NSMutableArray alloc] init];
  errors = [[NSMutableArray alloc] init];
  transferred = [[NSMutableString alloc] init];
  return self;
}
- (void)dealloc {
  [boxes release];
  [infos release];
  [parts release];
  [acls release];
  [idles release];
  [errors release];
  [transferred release];
  [busyReason release];
  [super dealloc];
}
- (void)clear {
  [boxes removeAllObjects];
  [infos removeAllObjects];
  [parts removeAllObjects];
  [acls removeAllObjects];
  [idles removeAllObjects];
  [transferred setString:@""];
}
- (void)onMailboxList:(NSString*)name :(NSString*)separator :(NSString*)flags {
  (void)flags;
  [boxes addObject:[NSString stringWithFormat:@"%@ %@", name, separator]];
}
- (void)onMessageInfo:(NSString*)messageId :(NSString*)subject :(NSString*)date :(NSString*)from
                     :(NSString*)flags :(long long)size {
  (void)date;
  (void)from;
  (void)flags;
  [infos addObject:[NSString stringWithFormat:@"%@ %@ %lld", messageId, subject, size]];
  if (tryUidMode) {
    tryUidMode = NO;
    NSString* reason;
    RAISED_REASON(owner.UIDMode = !owner.UIDMode, reason);
    busyReason = [reason copy];
    RAISED_REASON(owner.UIDMode = owner.UIDMode, reason);
    sameValueRaised = reason != nil;
  }
}
- (void)onMessagePart:(NSString*)partId :(long long)size :(NSString*)type :(NSString*)fileName
                     :(NSString*)encoding :(NSString*)parameters :(NSString*)mode :(NSString*)contentId
                     :(NSString*)disposition {
  (void)fileName;
  (void)encoding;
  (void)parameters;
  (void)mode;
  (void)contentId;
  (void)disposition;
  [parts addObject:[NSString stringWithFormat:@"%@ %lld %@", partId, size, type]];
}
- (void)onMailboxACL:(NSString*)mailbox :(NSString*)user :(NSString*)rights {
  [acls addObject:[NSString stringWithFormat:@"%@ %@ %@", mailbox, user, rights]];
}
- (void)onIdleInfo:(NSString*)line :(int*)cancel {
  CHECK(*cancel == 0);
  [idles addObject:line];
  if (cancelOn != nil && Has(line, cancelOn)) *cancel = 1;
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSString*)text {
  (void)direction;
  (void)count;
  (void)percent;
  CHECK([text isKindOfClass:[NSString class]]);
  [transferred appendString:text];
}
- (void)onError:(int)code :(NSString*)description {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, description]];
}
@end

/* The sink's side of the events, fed as the component feeds it. */
@interface SinkWatcher : NSObject <VelquorIMAPDelegate> {
 @public
  long long partSize;
  long long infoSize;
  NSString* transferText;
  int idleWrite;
}
@end
@implementation SinkWatcher
- (void)dealloc {
  [transferText release];
  [super dealloc];
}
- (void)onMessagePart:(NSString*)partId :(long long)size :(NSString*)type :(NSString*)fileName
                     :(NSString*)encoding :(NSString*)parameters :(NSString*)mode :(NSString*)contentId
                     :(NSString*)disposition {
  (void)partId;
  (void)type;
  (void)fileName;
  (void)encoding;
  (void)parameters;
  (void)mode;
  (void)contentId;
  (void)disposition;
  partSize = size;
}
- (void)onMessageInfo:(NSString*)messageId :(NSString*)subject :(NSString*)date :(NSString*)from
                     :(NSString*)flags :(long long)size {
  (void)messageId;
  (void)subject;
  (void)date;
  (void)from;
  (void)flags;
  infoSize = size;
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSString*)text {
  (void)direction;
  (void)count;
  (void)percent;
  [transferText release];
  transferText = [text copy];
}
- (void)onIdleInfo:(NSString*)line :(int*)cancel {
  (void)line;
  *cancel = idleWrite;
}
- (void)onSSLServerAuthentication:(NSData*)cert :(NSString*)subject :(NSString*)issuer :(NSString*)why
                                 :(int*)accept {
  (void)cert;
  (void)subject;
  (void)issuer;
  (void)why;
  *accept = 1;
}
- (void)onMailboxList:(NSString*)name :(NSString*)separator :(NSString*)flags {
  (void)separator;
  (void)flags;
  [NSException raise:@"Listing" format:@"refused %@", name];
}
@end

/* Sizes of 2^31 bytes and more reach the delegate whole; the text of
 * Transfer is a string, NULL giving the empty one; the by-reference slots
 * carry what the delegate wrote back to the component. */
static void SinkDecoding(void) {
  VelquorIMAP* imap = [VelquorIMAP imap];
  SinkWatcher* w = [[[SinkWatcher alloc] init] autorelease];
  imap.delegate = w;
  long long big = 3000000000LL;
  void* part[9] = {(void*)"1", &big, (void*)"text/plain", (void*)"", (void*)"7bit", (void*)"", (void*)"", (void*)"",
                   (void*)""};
  int lens[11] = {0};
  CHECK(IMAP_cSink(imap, VELQUOR_IMAP_EVENT_MESSAGEPART, 9, part, lens) == 0);
  CHECK(w->partSize == 3000000000LL);
  long long info = 5368709121LL;
  void* infoArgs[6] = {(void*)"7", (void*)"s", (void*)"d", (void*)"f", (void*)"", &info};
  IMAP_cSink(imap, VELQUOR_IMAP_EVENT_MESSAGEINFO, 6, infoArgs, lens);
  CHECK(w->infoSize == 5368709121LL);
  long long count = 4;
  void* transfer[4] = {(void*)(intptr_t)1, &count, (void*)(intptr_t)50, NULL};
  IMAP_cSink(imap, VELQUOR_IMAP_EVENT_TRANSFER, 4, transfer, lens);
  CHECK_NS(w->transferText, @"");
  transfer[3] = (void*)"line";
  IMAP_cSink(imap, VELQUOR_IMAP_EVENT_TRANSFER, 4, transfer, lens);
  CHECK_NS(w->transferText, @"line");
  static const int kWrites[] = {0, 1};
  for (size_t i = 0; i < 2; ++i) {
    w->idleWrite = kWrites[i];
    void* idle[2] = {(void*)"* 3 EXISTS", NULL};
    IMAP_cSink(imap, VELQUOR_IMAP_EVENT_IDLEINFO, 2, idle, lens);
    CHECK((int)(intptr_t)idle[1] == kWrites[i]);
  }
  void* auth[5] = {(void*)"\x30\x03", (void*)"CN=x", (void*)"CN=y", (void*)"unknown issuer", NULL};
  lens[0] = 2;
  IMAP_cSink(imap, VELQUOR_IMAP_EVENT_SSLSERVERAUTHENTICATION, 5, auth, lens);
  CHECK((int)(intptr_t)auth[4] == 1);
  // A throwing delegate method: event error -1 with the event's name.
  void* box[3] = {(void*)"INBOX", (void*)".", (void*)""};
  CHECK(IMAP_cSink(imap, VELQUOR_IMAP_EVENT_MAILBOXLIST, 3, box, lens) == -1);
  CHECK(imap.eventErrorCode == -1);
}

/* The mailbox: names as Dovecot keeps them, texts with LF line ends. */
static const char* const kNames[] = {"1.m1:2,", "2.m2:2,S"};
static const char* const kTexts[] = {
    "From: \"Ann\" <ann@x.example>\nTo: bo@y.example\nSubject: mixed\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"b0\"\n\n--b0\nContent-Type: text/plain\n\nfirst part text\n"
    "--b0\nContent-Type: application/octet-stream; name=\"n.bin\"\nContent-Transfer-Encoding: base64\n\n"
    "AAECAwQFBgcICQ==\n--b0--\n",
    "Subject: second\nFrom: bo@y.example\n\nbody\n",
};

static void Session(int port) {
  ImapWatcher* w = [[[ImapWatcher alloc] init] autorelease];
  VelquorIMAP* imap = [VelquorIMAP imap];
  w->owner = imap;
  imap.delegate = w;
  imap.mailServer = @"127.0.0.1";
  imap.mailPort = port;
  imap.SSLStartMode = 3;
  imap.timeout = 20;
  imap.user = @"ann";
  imap.password = @"pw";
  CHECK_NO_RAISE([imap connect]);
  CHECK(imap.connected);

  CHECK_NO_RAISE([imap listMailboxes]);
  CHECK([w->boxes containsObject:@"INBOX ."] && imap.mailboxListCount >= 1);
  CHECK_NS([imap mailboxListName:0], @"INBOX");

  imap.mailbox = @"INBOX";
  CHECK_NO_RAISE([imap examineMailbox]);
  CHECK(imap.messageCount == 2 && [imap.UIDValidity length] > 0);
  CHECK_NO_RAISE([imap selectMailbox]);
  CHECK(imap.messageCount == 2 && Has(imap.mailboxFlags, @"\\Seen"));

  // Message information and parts: the events give what the groups hold.
  imap.messageSet = @"1:2";
  CHECK_NO_RAISE([imap retrieveMessageInfo]);
  CHECK(imap.messageInfoCount == 2 && [w->infos count] == 2);
  CHECK_NS([imap messageInfoSubject:1], @"second");
  CHECK(([w->infos containsObject:[NSString stringWithFormat:@"2 second %lld", [imap messageInfoSize:1]]]));
  CHECK([imap messageInfoSize:1] == 45);  // RFC822.SIZE: the message with CRLF line ends, not its body's 6
  [w clear];
  imap.messageSet = @"1";
  CHECK_NO_RAISE([imap retrieveMessageInfo]);
  CHECK(imap.messagePartCount == 2 && [w->parts count] == 2);
  CHECK_NS([imap messagePartContentType:1], @"application/octet-stream");
  CHECK(([w->parts containsObject:[NSString stringWithFormat:@"2 %lld application/octet-stream",
                                                            [imap messagePartSize:1]]]));
  CHECK_RAISES([imap messagePartId:imap.messagePartCount], @"Invalid index (MessagePartIndex).");

  // A decoded part, then windows of it and of the text.
  imap.autoDecodeParts = YES;
  CHECK_NO_RAISE([imap retrieveMessagePart:@"2"]);
  static const char kPart[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  CHECK([imap.messageB isEqualToData:[NSData dataWithBytes:kPart length:sizeof kPart]]);
  imap.autoDecodeParts = NO;
  imap.endByte = 6;
  CHECK_NO_RAISE([imap retrieveMessagePart:@"2"]);
  CHECK_NS(imap.message, @"AAECAw");
  imap.peekMode = YES;
  imap.startByte = 7;
  imap.endByte = 11;
  CHECK_NO_RAISE([imap retrieveMessageText]);
  CHECK_NS(imap.message, @"\"Ann\"");
  imap.peekMode = NO;
  imap.startByte = 0;
  imap.endByte = 0;
  [w clear];
  CHECK_NO_RAISE([imap retrieveMessageText]);
  CHECK(Has(imap.messageText, @"first part text") && Has(w->transferred, @"first part text"));

  // Access rights: one MailboxACL per user.
  CHECK_NO_RAISE([imap setMailboxACL:@"bo" :@"lr"]);
  [w clear];
  CHECK_NO_RAISE([imap getMailboxACL]);
  CHECK([w->acls containsObject:@"INBOX bo lr"]);
  CHECK_NO_RAISE([imap deleteMailboxACL:@"bo"]);
  [w clear];
  CHECK_NO_RAISE([imap getMailboxACL]);
  for (NSString* acl in w->acls) CHECK(!Has(acl, @" bo "));

  // UIDMode cannot change while a fetch runs; its current value can be written.
  w->tryUidMode = YES;
  imap.messageSet = @"1:2";
  CHECK_NO_RAISE([imap retrieveMessageInfo]);
  CHECK_NS(w->busyReason, @"UIDMode canot be changed while an action is being performed.");
  CHECK(!w->sameValueRaised && !imap.UIDMode);
  imap.UIDMode = YES;
  [w clear];
  CHECK_NO_RAISE([imap retrieveMessageInfo]);
  CHECK([w->infos count] == 2 && [imap messageInfoMessageId:0] != nil);
  imap.UIDMode = NO;

  // IDLE until a message arrives; onIdleInfo:: cancels it on EXISTS.
  w->cancelOn = @"EXISTS";
  CHECK_NO_RAISE([imap startIdle]);
  CHECK(!imap.idle);
  CHECK(ImapPeerDeliver("3.m3", "Subject: third\n\nnew\n") == 0);
  // Dovecot tells of the message once it notices it: up to 20 s on a loaded machine.
  NSDate* end = [NSDate dateWithTimeIntervalSinceNow:20];
  while (!imap.idle && [end timeIntervalSinceNow] > 0) [imap doEvents];
  CHECK(imap.idle);
  BOOL told = NO;
  for (NSString* line in w->idles) told = told || Has(line, @"* 3 EXISTS");
  CHECK(told);
  CHECK_NO_RAISE([imap noop]);

  CHECK_NO_RAISE([imap disconnect]);
  CHECK(!imap.connected);
  CHECK([w->errors count] == 0);
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Numbers();
  Properties();
  SinkDecoding();
  const int port = ImapPeerStart(kNames, kTexts, 2);
  if (port == 0) {
    printf("imap_host: dovecot (dovecot-imapd) did not start, the session is skipped: %s\n", ImapPeerWhy());
  } else {
    Session(port);
  }
  ImapPeerStop();
  [pool drain];
  return HostChecksDone("imap_host");
}
