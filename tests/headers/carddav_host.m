/* VelquorCardDAV from an Objective-C host: its member numbers, which members
 * have setters, the groups of the current contact with their index errors
 * and texts (raising on and off), vCard import and export, and, against
 * radicale started by the host on 127.0.0.1: address books found, created,
 * renamed by index and deleted; contacts written, read back, reported one
 * ContactDetails each (with an exception in the handler reported and the
 * report going on), filtered, moved and deleted; OPTIONS into the parsed
 * headers, and the request events. Exits nonzero on failure. */
#import "VelquorCardDAV.h"

#include "expected_blocks.h"
#include "indexed_groups.h"
#include "objc_check.h"
#include "request_recorder.h"

int DavPeerStart(int server);
const char* DavPeerWhy(int server);
const char* DavPeerUrl(int server, const char* path);
void DavPeerStop(void);

static NSString* Str(const char* text) { return [NSString stringWithUTF8String:text]; }
static NSString* PeerUrl(const char* path) { return Str(DavPeerUrl(0, path)); }
static BOOL Contains(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* ---- numbers ------------------------------------------------------------------------------ */

static void MemberNumbers(void) {
  static const ExpectedMember properties[] = {
      {"addressbookCount", 1, VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT},
      {"addressbookCTag", 2, VELQUOR_CARDDAV_PROP_ADDRESSBOOKCTAG},
      {"addressbookDescription", 3, VELQUOR_CARDDAV_PROP_ADDRESSBOOKDESCRIPTION},
      {"addressbookDisplayName", 4, VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME},
      {"addressbookPropertyCount", 5, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYCOUNT},
      {"addressbookPropertyIndex", 6, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX},
      {"addressbookPropertyName", 7, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME},
      {"addressbookPropertyValue", 8, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYVALUE},
      {"addressbookURL", 9, VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL},
      {"addressCount", 10, VELQUOR_CARDDAV_PROP_ADDRESSCOUNT},
      {"addressAttribute", 11, VELQUOR_CARDDAV_PROP_ADDRESSATTRIBUTE},
      {"addressName", 12, VELQUOR_CARDDAV_PROP_ADDRESSNAME},
      {"addressValue", 13, VELQUOR_CARDDAV_PROP_ADDRESSVALUE},
      {"anniversaryAttribute", 14, VELQUOR_CARDDAV_PROP_ANNIVERSARYATTRIBUTE},
      {"anniversaryName", 15, VELQUOR_CARDDAV_PROP_ANNIVERSARYNAME},
      {"anniversaryValue", 16, VELQUOR_CARDDAV_PROP_ANNIVERSARYVALUE},
      {"authorization", 17, VELQUOR_CARDDAV_PROP_AUTHORIZATION},
      {"authScheme", 18, VELQUOR_CARDDAV_PROP_AUTHSCHEME},
      {"birthDayAttribute", 19, VELQUOR_CARDDAV_PROP_BIRTHDAYATTRIBUTE},
      {"birthDayName", 20, VELQUOR_CARDDAV_PROP_BIRTHDAYNAME},
      {"birthDayValue", 21, VELQUOR_CARDDAV_PROP_BIRTHDAYVALUE},
      {"connected", 22, VELQUOR_CARDDAV_PROP_CONNECTED},
      EXPECTED_COOKIE_BLOCK(CARDDAV, 23)
      {"customPropertyCount", 30, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYCOUNT},
      {"customPropertyAttribute", 31, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYATTRIBUTE},
      {"customPropertyName", 32, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYNAME},
      {"customPropertyValue", 33, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYVALUE},
      {"EMailCount", 34, VELQUOR_CARDDAV_PROP_EMAILCOUNT},
      {"EMailAttribute", 35, VELQUOR_CARDDAV_PROP_EMAILATTRIBUTE},
      {"EMailName", 36, VELQUOR_CARDDAV_PROP_EMAILNAME},
      {"EMailValue", 37, VELQUOR_CARDDAV_PROP_EMAILVALUE},
      {"ETag", 38, VELQUOR_CARDDAV_PROP_ETAG},
      EXPECTED_FIREWALL_BLOCK(CARDDAV, 39)
      {"followRedirects", 45, VELQUOR_CARDDAV_PROP_FOLLOWREDIRECTS},
      {"formattedName", 46, VELQUOR_CARDDAV_PROP_FORMATTEDNAME},
      {"gender", 47, VELQUOR_CARDDAV_PROP_GENDER},
      {"idle", 48, VELQUOR_CARDDAV_PROP_IDLE},
      {"kind", 49, VELQUOR_CARDDAV_PROP_KIND},
      {"languageCount", 50, VELQUOR_CARDDAV_PROP_LANGUAGECOUNT},
      {"languageAttribute", 51, VELQUOR_CARDDAV_PROP_LANGUAGEATTRIBUTE},
      {"languageName", 52, VELQUOR_CARDDAV_PROP_LANGUAGENAME},
      {"languageValue", 53, VELQUOR_CARDDAV_PROP_LANGUAGEVALUE},
      {"localHost", 54, VELQUOR_CARDDAV_PROP_LOCALHOST},
      {"names", 55, VELQUOR_CARDDAV_PROP_NAMES},
      {"nickName", 56, VELQUOR_CARDDAV_PROP_NICKNAME},
      {"note", 57, VELQUOR_CARDDAV_PROP_NOTE},
      {"organization", 58, VELQUOR_CARDDAV_PROP_ORGANIZATION},
      {"otherHeaders", 59, VELQUOR_CARDDAV_PROP_OTHERHEADERS},
      {"parsedHeaderCount", 60, VELQUOR_CARDDAV_PROP_PARSEDHEADERCOUNT},
      {"parsedHeaderField", 61, VELQUOR_CARDDAV_PROP_PARSEDHEADERFIELD},
      {"parsedHeaderValue", 62, VELQUOR_CARDDAV_PROP_PARSEDHEADERVALUE},
      {"password", 63, VELQUOR_CARDDAV_PROP_PASSWORD},
      {"phoneNumberCount", 64, VELQUOR_CARDDAV_PROP_PHONENUMBERCOUNT},
      {"phoneNumberAttribute", 65, VELQUOR_CARDDAV_PROP_PHONENUMBERATTRIBUTE},
      {"phoneNumberName", 66, VELQUOR_CARDDAV_PROP_PHONENUMBERNAME},
      {"phoneNumberValue", 67, VELQUOR_CARDDAV_PROP_PHONENUMBERVALUE},
      {"photoAttribute", 68, VELQUOR_CARDDAV_PROP_PHOTOATTRIBUTE},
      {"photoName", 69, VELQUOR_CARDDAV_PROP_PHOTONAME},
      {"photoValue", 70, VELQUOR_CARDDAV_PROP_PHOTOVALUE},
      EXPECTED_PROXY_BLOCK(CARDDAV, 71)
      {"reportFilterCustomFilter", 78, VELQUOR_CARDDAV_PROP_REPORTFILTERCUSTOMFILTER},
      {"reportFilterProperty", 79, VELQUOR_CARDDAV_PROP_REPORTFILTERPROPERTY},
      {"reportFilterReturnContactData", 80, VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA},
      {"reportFilterUID", 81, VELQUOR_CARDDAV_PROP_REPORTFILTERUID},
      {"role", 82, VELQUOR_CARDDAV_PROP_ROLE},
      EXPECTED_CERT_BLOCK(CARDDAV, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 83)
      EXPECTED_CERT_BLOCK(CARDDAV, SSLCert, SSLCERT, 110)
      {"SSLProvider", 137, VELQUOR_CARDDAV_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(CARDDAV, SSLServerCert, SSLSERVERCERT, 138)
      {"timeout", 165, VELQUOR_CARDDAV_PROP_TIMEOUT},
      {"title", 166, VELQUOR_CARDDAV_PROP_TITLE},
      {"UID", 167, VELQUOR_CARDDAV_PROP_UID},
      {"URL", 168, VELQUOR_CARDDAV_PROP_URL},
      {"user", 169, VELQUOR_CARDDAV_PROP_USER},
      {"VCardVersion", 170, VELQUOR_CARDDAV_PROP_VCARDVERSION},
  };
  static const ExpectedMember methods[] = {
      {"addCookie", 2, VELQUOR_CARDDAV_METHOD_ADDCOOKIE},
      {"addCustomProperty", 3, VELQUOR_CARDDAV_METHOD_ADDCUSTOMPROPERTY},
      {"config", 4, VELQUOR_CARDDAV_METHOD_CONFIG},
      {"copyContact", 5, VELQUOR_CARDDAV_METHOD_COPYCONTACT},
      {"createAddressbook", 6, VELQUOR_CARDDAV_METHOD_CREATEADDRESSBOOK},
      {"createContact", 7, VELQUOR_CARDDAV_METHOD_CREATECONTACT},
      {"deleteAddressbook", 8, VELQUOR_CARDDAV_METHOD_DELETEADDRESSBOOK},
      {"deleteContact", 9, VELQUOR_CARDDAV_METHOD_DELETECONTACT},
      {"doEvents", 10, VELQUOR_CARDDAV_METHOD_DOEVENTS},
      {"exportVCF", 11, VELQUOR_CARDDAV_METHOD_EXPORTVCF},
      {"getAddressbookOptions", 12, VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKOPTIONS},
      {"getAddressbookReport", 13, VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT},
      {"getContact", 14, VELQUOR_CARDDAV_METHOD_GETCONTACT},
      {"importVCF", 15, VELQUOR_CARDDAV_METHOD_IMPORTVCF},
      {"interrupt", 16, VELQUOR_CARDDAV_METHOD_INTERRUPT},
      {"listAddressbooks", 17, VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS},
      {"moveContact", 18, VELQUOR_CARDDAV_METHOD_MOVECONTACT},
      {"reset", 19, VELQUOR_CARDDAV_METHOD_RESET},
      {"sendCustomRequest", 20, VELQUOR_CARDDAV_METHOD_SENDCUSTOMREQUEST},
      {"updateAddressbook", 21, VELQUOR_CARDDAV_METHOD_UPDATEADDRESSBOOK},
      {"updateContact", 22, VELQUOR_CARDDAV_METHOD_UPDATECONTACT},
  };
  static const ExpectedMember events[] = {
      {"Connected", 1, VELQUOR_CARDDAV_EVENT_CONNECTED},
      {"ConnectionStatus", 2, VELQUOR_CARDDAV_EVENT_CONNECTIONSTATUS},
      {"ContactDetails", 3, VELQUOR_CARDDAV_EVENT_CONTACTDETAILS},
      {"Disconnected", 4, VELQUOR_CARDDAV_EVENT_DISCONNECTED},
      {"EndTransfer", 5, VELQUOR_CARDDAV_EVENT_ENDTRANSFER},
      {"Error", 6, VELQUOR_CARDDAV_EVENT_ERROR},
      {"Header", 7, VELQUOR_CARDDAV_EVENT_HEADER},
      {"Log", 8, VELQUOR_CARDDAV_EVENT_LOG},
      {"Redirect", 9, VELQUOR_CARDDAV_EVENT_REDIRECT},
      {"SetCookie", 10, VELQUOR_CARDDAV_EVENT_SETCOOKIE},
      {"SSLServerAuthentication", 11, VELQUOR_CARDDAV_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 12, VELQUOR_CARDDAV_EVENT_SSLSTATUS},
      {"StartTransfer", 13, VELQUOR_CARDDAV_EVENT_STARTTRANSFER},
      {"Status", 14, VELQUOR_CARDDAV_EVENT_STATUS},
      {"Transfer", 15, VELQUOR_CARDDAV_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorCardDAV properties", VELQUOR_CARDDAV_PROPERTIES, MEMBER_PROPERTY_ROW, properties);
  CHECK_MEMBER_NUMBERS("VelquorCardDAV methods", VELQUOR_CARDDAV_METHODS, MEMBER_METHOD_ROW, methods);
  CHECK_MEMBER_NUMBERS("VelquorCardDAV events", VELQUOR_CARDDAV_EVENTS, MEMBER_EVENT_ROW, events);
}

/* ---- without a server ------------------------------------------------------------------- */

static void Setters(void) {
  VelquorCardDAV* d = [VelquorCardDAV carddav];
  const char* readOnly[] = {"Connected", "Idle", "ParsedHeaderCount", "URL", "AddressbookPropertyCount:",
                            "AddressbookPropertyName:", "AddressbookPropertyValue:", "ParsedHeaderField:",
                            "ParsedHeaderValue:", "SSLServerCertStore", "SSLServerCertStoreB",
                            "SSLServerCertSubject", "SSLServerCertEncoded", "SSLServerCertEncodedB"};
  for (int i = 0; i < MEMBER_COUNT(readOnly); ++i) {
    if ([d respondsToSelector:NSSelectorFromString([NSString stringWithFormat:@"set%s:", readOnly[i]])]) {
      fprintf(stderr, "set%s: exists\n", readOnly[i]);
      ++g_failures;
    }
  }
  const char* writable[] = {"setAddressbookCTag::", "setAddressbookPropertyIndex::", "setEMailCount:",
                            "setEMailValue::", "setETag:", "setUID:", "setVCardVersion:",
                            "setReportFilterReturnContactData:", "setSSLProvider:", "setSSLCertStoreB:",
                            "setSSLAcceptServerCertEncoded:", "setBirthDayValue:", "setCustomPropertyName::"};
  for (int i = 0; i < MEMBER_COUNT(writable); ++i) {
    if (![d respondsToSelector:sel_registerName(writable[i])]) {
      fprintf(stderr, "%s is missing\n", writable[i]);
      ++g_failures;
    }
  }
}

/* The groups of the contact: an index at the count or below 0 is refused
 * with the group's text, for getters and setters alike. */
static void Groups(void) {
  const IndexedGroup groups[] = {
      {"Invalid AddressbookIndex (out of bounds).", @selector(addressbookCount), @selector(setAddressbookCount:),
       @selector(addressbookDisplayName:), @selector(setAddressbookDisplayName::)},
      {"Invalid Address index.", @selector(addressCount), @selector(setAddressCount:), @selector(addressValue:),
       @selector(setAddressValue::)},
      {"Invalid CustomProperty index.", @selector(customPropertyCount), @selector(setCustomPropertyCount:),
       @selector(customPropertyValue:), @selector(setCustomPropertyValue::)},
      {"Invalid EMail index.", @selector(EMailCount), @selector(setEMailCount:), @selector(EMailValue:),
       @selector(setEMailValue::)},
      {"Invalid Language index.", @selector(languageCount), @selector(setLanguageCount:), @selector(languageValue:),
       @selector(setLanguageValue::)},
      {"Invalid PhoneNumber index.", @selector(phoneNumberCount), @selector(setPhoneNumberCount:),
       @selector(phoneNumberValue:), @selector(setPhoneNumberValue::)},
      {"Invalid cookie index (out of range).", @selector(cookieCount), @selector(setCookieCount:),
       @selector(cookieName:), @selector(setCookieName::)},
  };
  CheckIndexedGroups([VelquorCardDAV class], groups, MEMBER_COUNT(groups));

  // The address-book members all refuse an index outside the list.
  VelquorCardDAV* d = [VelquorCardDAV carddav];
  NSString* books = @"Invalid AddressbookIndex (out of bounds).";
  CHECK_RAISES([d addressbookPropertyCount:0], books);
  CHECK_RAISES([d addressbookPropertyIndex:-1], books);
  CHECK_RAISES([d addressbookPropertyName:0], books);
  CHECK_RAISES([d addressbookPropertyValue:0], books);
  CHECK_RAISES([d setAddressbookPropertyIndex:0 :0], books);
  CHECK_RAISES([d addressbookURL:0], books);
  CHECK_RAISES([d addressbookCTag:0], books);
  // No response yet: no parsed headers; the index is refused with 432.
  CHECK(d.parsedHeaderCount == 0);
  CHECK_RAISES([d parsedHeaderField:0], nil);
  CHECK(d.lastErrorCode == 432);
}

@interface CardRecorder : RequestRecorder <VelquorCardDAVDelegate> {
 @public
  NSMutableArray* contacts;  // "url|status|etag" per ContactDetails
  NSMutableArray* cards;     // the vCard text of each ContactDetails
  int throwAt;               // the ContactDetails (counted from 1) whose handler throws; 0 none
}
@end
@implementation CardRecorder
- (id)init {
  self = [super init];
  contacts = [[NSMutableArray alloc] init];
  cards = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [contacts release];
  [cards release];
  [super dealloc];
}
- (void)clear {
  [super clear];
  [contacts removeAllObjects];
  [cards removeAllObjects];
}
- (void)onContactDetails:(NSString*)url :(NSString*)status :(NSString*)etag :(NSString*)card {
  [contacts addObject:[NSString stringWithFormat:@"%@|%@|%@", url, status, etag]];
  [cards addObject:card];
  if ((int)[contacts count] == throwAt) [NSException raise:@"HostFailure" format:@"card refused"];
}
@end

/* Implements ContactDetails only. */
@interface CardsOnly : NSObject <VelquorCardDAVDelegate> {
 @public
  int cards;
}
@end
@implementation CardsOnly
- (void)onContactDetails:(NSString*)url :(NSString*)status :(NSString*)etag :(NSString*)card {
  (void)url;
  (void)status;
  (void)etag;
  (void)card;
  ++cards;
}
@end

static NSString* const kAlice =
    @"BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:alice-1\r\nFN:Alice Liddell\r\nN:Liddell;Alice;;;\r\n"
    @"TEL;TYPE=cell:+44 20 7946 0000\r\nEMAIL;TYPE=work:alice@example.org\r\nEMAIL:a@example.net\r\n"
    @"LANG:en\r\nBDAY:18520504\r\nX-RABBIT:white\r\nNOTE:caf\u00e9 \\; tea\r\nEND:VCARD\r\n";

static void FrameAndContact(void) {
  VelquorCardDAV* d = [VelquorCardDAV carddav];
  CHECK_NS(d.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(d.raiseNSException && d.lastErrorCode == 0 && d.eventErrorCode == 0);
  CHECK_NS([[d config:@"ProcessIdleEvents"] lowercaseString], @"true");  // made in run-loop mode
  CHECK_NS([d config:@"BuildInfo"], @"24.0.9357");
  CHECK_NS([d config:@"MajorVersion"], @"24");
  CHECK(d.timeout == 60 && d.idle && !d.connected && d.reportFilterReturnContactData);
  CHECK_NS(d.VCardVersion, @"4.0");
  CHECK_NS(d.birthDayName, @"BDAY");

  // importVCF: the fields, one ContactDetails; exportVCF gives the text back.
  CardsOnly* only = [[[CardsOnly alloc] init] autorelease];
  d.delegate = only;
  [d importVCF:kAlice];
  CHECK(only->cards == 1);
  CHECK_NS(d.formattedName, @"Alice Liddell");
  CHECK_NS(d.names, @"Liddell;Alice;;;");
  CHECK_NS(d.UID, @"urn:uuid:alice-1");
  CHECK_NS(d.note, @"caf\u00e9 ; tea");
  CHECK_NS(d.birthDayValue, @"18520504");
  CHECK(d.phoneNumberCount == 1 && d.EMailCount == 2 && d.languageCount == 1);
  CHECK_NS([d phoneNumberValue:0], @"+44 20 7946 0000");
  CHECK(Contains([d phoneNumberAttribute:0], @"cell"));
  CHECK_NS([d EMailValue:1], @"a@example.net");
  CHECK_NS([d EMailName:0], @"EMAIL");
  CHECK_NS([d languageValue:0], @"en");
  CHECK(d.customPropertyCount == 1);
  CHECK_NS([d customPropertyName:0], @"X-RABBIT");
  CHECK_NS([d customPropertyValue:0], @"white");
  CHECK(Contains([d exportVCF], @"FN:Alice Liddell\r\n"));
  // A changed field builds the text from the fields.
  [d addCustomProperty:@"X-HAT" :@"mad"];
  CHECK(d.customPropertyCount == 2);
  CHECK_NS([d customPropertyAttribute:1], @"");
  d.title = @"Explorer";
  NSString* built = [d exportVCF];
  CHECK([built hasPrefix:@"BEGIN:VCARD\r\n"] && Contains(built, @"\r\nTITLE:Explorer\r\n"));
  CHECK(Contains(built, @"\r\nX-HAT:mad\r\n") && Contains(built, @"\r\nVERSION:4.0\r\n"));
  CHECK(Contains(built, @"\r\nNOTE:caf\u00e9 \\; tea\r\n"));

  // A kept text without BEGIN:VCARD cannot be exported.
  d.delegate = nil;
  // (A blank after the colon reads, but is no BEGIN:VCARD to export.)
  [d importVCF:@"BEGIN: VCARD\r\nFN:nobody\r\nEND: VCARD\r\n"];
  CHECK_NS(d.formattedName, @"nobody");
  CHECK_RAISES([d exportVCF], @"Unable to export this contact. Missing BEGIN:VCARD.");
  CHECK(d.lastErrorCode == 704);
  d.raiseNSException = NO;
  CHECK([d exportVCF] == nil);
  CHECK(d.lastErrorCode == 704);
  d.raiseNSException = YES;

  // updateAddressbook:: checks its index against the address-book list
  // before anything is sent.
  CHECK_RAISES([d updateAddressbook:@"http://127.0.0.1:1/book/" :0], @"Invalid Addressbook index");
  CHECK(d.lastErrorCode == 202);
  d.addressbookCount = 1;
  CHECK_RAISES([d updateAddressbook:@"http://127.0.0.1:1/book/" :-1], @"Invalid Addressbook index");
  CHECK_RAISES([d updateAddressbook:@"http://127.0.0.1:1/book/" :1], @"Invalid Addressbook index");

  // The report filter.
  d.reportFilterReturnContactData = NO;
  CHECK(!d.reportFilterReturnContactData);
  d.reportFilterUID = @"u-1";
  [d reset];
  CHECK_NS(d.reportFilterUID, @"");
  CHECK(d.reportFilterReturnContactData);
  CHECK_NS(d.formattedName, @"");
  CHECK(d.customPropertyCount == 0);
  CHECK(d.addressbookCount == 1);  // the list stays
  // The reserved sink id answers 0 at once; ids without an event answer
  // the event error code.
  CHECK(CardDAV_cSink(d, 2003, 2, NULL, NULL) == 0);
  CHECK(CardDAV_cSink(d, 16, 0, NULL, NULL) == 0);
}

/* ---- against radicale ------------------------------------------------------------------- */

static int FindBook(VelquorCardDAV* d, NSString* url) {
  for (int i = 0; i < d.addressbookCount; ++i) {
    if ([[d addressbookURL:i] isEqualToString:url]) return i;
  }
  return -1;
}

static VelquorCardDAV* Client(void) {
  VelquorCardDAV* d = [VelquorCardDAV carddav];
  d.user = @"alice";
  d.password = @"secret";
  d.timeout = 10;
  return d;
}

static void AddressBooks(void) {
  VelquorCardDAV* d = Client();
  [d listAddressbooks:PeerUrl("/")];
  CHECK(d.addressbookCount == 0);  // radicale makes none by itself
  NSString* book = PeerUrl("/alice/friends/");
  [d createAddressbook:book :@"Friends & Co" :@"caf\u00e9 people"];
  [d listAddressbooks:PeerUrl("/")];
  const int at = FindBook(d, book);
  CHECK(at >= 0);
  if (at < 0) return;
  CHECK_NS([d addressbookDisplayName:at], @"Friends & Co");
  CHECK_NS([d addressbookDescription:at], @"caf\u00e9 people");
  CHECK(![[d addressbookCTag:at] isEqualToString:@""]);
  // The property list of the entry, one pair at a time.
  const int pairs = [d addressbookPropertyCount:at];
  CHECK(pairs > 1);
  BOOL sawName = NO;
  for (int k = 0; k < pairs; ++k) {
    [d setAddressbookPropertyIndex:at :k];
    CHECK([d addressbookPropertyIndex:at] == k);
    if ([[d addressbookPropertyName:at] isEqualToString:@"displayname"]) {
      sawName = YES;
      CHECK_NS([d addressbookPropertyValue:at], @"Friends & Co");
    }
  }
  CHECK(sawName);

  // PROPPATCH of the entry at its index, the index given as an int.
  [d setAddressbookDisplayName:at :@"Renamed"];
  [d setAddressbookDescription:at :@"now other"];
  CHECK_NO_RAISE([d updateAddressbook:book :at]);
  CHECK_RAISES([d updateAddressbook:book :d.addressbookCount], @"Invalid Addressbook index");
  CHECK(d.lastErrorCode == 202);
  VelquorCardDAV* other = Client();
  [other listAddressbooks:PeerUrl("/")];
  const int again = FindBook(other, book);
  CHECK(again >= 0);
  if (again >= 0) {
    CHECK_NS([other addressbookDisplayName:again], @"Renamed");
    CHECK_NS([other addressbookDescription:again], @"now other");
  }

  // OPTIONS: the answer's headers are the parsed headers.
  [d getAddressbookOptions:book];
  BOOL dav = NO;
  for (int i = 0; i < d.parsedHeaderCount; ++i) {
    if ([[d parsedHeaderField:i] isEqualToString:@"DAV"]) dav = Contains([d parsedHeaderValue:i], @"addressbook");
  }
  CHECK(dav);
  CHECK_RAISES([d parsedHeaderField:d.parsedHeaderCount], nil);

  [d deleteAddressbook:book];
  [d listAddressbooks:PeerUrl("/")];
  CHECK(FindBook(d, book) == -1);
}

static void Contacts(void) {
  VelquorCardDAV* d = Client();
  CardRecorder* r = [[[CardRecorder alloc] init] autorelease];
  d.delegate = r;
  NSString* book = PeerUrl("/alice/book/");
  [d createAddressbook:book :@"Book" :@""];

  // An empty address book: no contact; the report still succeeds.
  CHECK_NO_RAISE([d getAddressbookReport:book]);
  CHECK([r->contacts count] == 0);

  // A contact from the fields, PUT; its entity tag kept.
  [d reset];
  d.UID = @"urn:uuid:alice-1";
  d.formattedName = @"Alice Liddell";
  d.names = @"Liddell;Alice;;;";
  d.phoneNumberCount = 1;
  [d setPhoneNumberValue:0 :@"+44 20 7946 0000"];
  [d setPhoneNumberAttribute:0 :@"TYPE=cell"];
  d.EMailCount = 1;
  [d setEMailValue:0 :@"alice@example.org"];
  NSString* alice = [book stringByAppendingString:@"alice.vcf"];
  [r clear];
  CHECK_NO_RAISE([d createContact:alice]);
  CHECK([d.ETag length] > 0);
  NSString* firstTag = [[d.ETag copy] autorelease];
  CHECK([r->events containsObject:@"Status 201"]);
  // updateContact: does what createContact: does: the same text sends the
  // same vCard, so the server keeps its entity tag.
  CHECK_NO_RAISE([d updateContact:alice]);
  CHECK_NS(d.ETag, firstTag);
  // A second contact, imported.
  [d importVCF:@"BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:bob-2\r\nFN:Bob\r\nEND:VCARD\r\n"];
  NSString* bob = [book stringByAppendingString:@"bob.vcf"];
  CHECK_NO_RAISE([d createContact:bob]);

  // GET: the fields read back, one ContactDetails with the vCard, the
  // request's events and its body as Transfer blocks.
  [d reset];
  [r clear];
  CHECK_NO_RAISE([d getContact:alice]);
  CHECK_NS(d.formattedName, @"Alice Liddell");
  CHECK_NS(d.UID, @"urn:uuid:alice-1");
  CHECK(d.phoneNumberCount == 1);
  CHECK_NS([d phoneNumberValue:0], @"+44 20 7946 0000");
  CHECK_NS([d EMailValue:0], @"alice@example.org");
  CHECK_NS(d.URL, alice);
  CHECK([r->contacts count] == 1);
  if ([r->contacts count] == 1) {
    CHECK([[r->contacts objectAtIndex:0] hasPrefix:[alice stringByAppendingString:@"|"]]);
    NSString* card = [r->cards objectAtIndex:0];
    CHECK(Contains(card, @"BEGIN:VCARD") && Contains(card, @"FN:Alice Liddell"));
    CHECK([[card dataUsingEncoding:NSUTF8StringEncoding] isEqualToData:r->received]);
  }
  CHECK([r->events containsObject:@"Connected 0"] || [r->events containsObject:@"Status 200"]);
  CHECK([r->events containsObject:@"Status 200"]);
  CHECK([r->events containsObject:@"StartTransfer 1"] && [r->events containsObject:@"EndTransfer 1"]);
  CHECK(![r->events containsObject:@"Transfer without a count"]);
  CHECK([r->events containsObject:@"Header Content-Type: text/vcard; charset=utf-8"]);

  // REPORT: one ContactDetails per contact; a handler that throws on the
  // first is reported as the event error and the report goes on.
  [r clear];
  r->throwAt = 1;
  CHECK_NO_RAISE([d getAddressbookReport:book]);
  r->throwAt = 0;
  CHECK([r->contacts count] == 2);
  NSArray* sorted = [r->contacts sortedArrayUsingSelector:@selector(compare:)];
  if ([sorted count] == 2) {
    CHECK([[sorted objectAtIndex:0] hasPrefix:[alice stringByAppendingString:@"|"]]);
    CHECK([[sorted objectAtIndex:1] hasPrefix:[bob stringByAppendingString:@"|"]]);
    CHECK(Contains([sorted objectAtIndex:0], @"200"));
  }
  for (NSString* card in r->cards) CHECK(Contains(card, @"BEGIN:VCARD"));
  CHECK([r->events containsObject:@"Error -1 An unhandled error occurred in the ContactDetails event handler: card refused"]);
  CHECK(d.eventErrorCode == -1);

  // Filters: the UID, and entity tags only.
  [r clear];
  d.reportFilterUID = @"urn:uuid:bob-2";
  [d getAddressbookReport:book];
  CHECK([r->contacts count] == 1 && [[r->contacts objectAtIndex:0] hasPrefix:bob]);
  CHECK_NS(d.formattedName, @"Bob");
  d.reportFilterUID = @"";
  d.reportFilterReturnContactData = NO;
  [r clear];
  [d getAddressbookReport:book];
  CHECK([r->contacts count] == 2);
  for (NSString* card in r->cards) CHECK_NS(card, @"");
  d.reportFilterReturnContactData = YES;

  // MOVE (radicale has it), COPY (it has not), DELETE.
  NSString* moved = [book stringByAppendingString:@"bob-moved.vcf"];
  CHECK_NO_RAISE([d moveContact:bob :moved]);
  CHECK_NO_RAISE([d getContact:moved]);
  CHECK_RAISES([d getContact:bob], nil);
  CHECK_RAISES([d copyContact:moved :bob], @"HTTP protocol error. 405 Method Not Allowed.");
  CHECK_NO_RAISE([d deleteContact:moved]);
  CHECK_RAISES([d getContact:moved], nil);
  d.raiseNSException = NO;
  [d getContact:moved];
  CHECK(d.lastErrorCode != 0);
  d.raiseNSException = YES;

  // A request of the host's: a PROPFIND of the collection, the body its own.
  [r clear];
  CHECK_NO_RAISE([d sendCustomRequest:@"PROPFIND" :book
                                     :@"<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><displayname/></prop>"
                                      @"</propfind>"]);
  CHECK([r->events containsObject:@"Status 207"]);
  NSString* answer = [[[NSString alloc] initWithData:r->received encoding:NSUTF8StringEncoding] autorelease];
  CHECK(Contains(answer, @"Book"));
  [d deleteAddressbook:book];
  d.delegate = nil;
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  MemberNumbers();
  Setters();
  Groups();
  FrameAndContact();
  if (!DavPeerStart(0)) {
    fprintf(stderr, "radicale did not start: %s\n", DavPeerWhy(0));
    ++g_failures;
  } else {
    AddressBooks();
    Contacts();
  }
  DavPeerStop();
  [pool drain];
  return HostChecksDone("carddav_host");
}
