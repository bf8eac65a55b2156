/* VelquorOData from an Objective-C host: its member numbers, which members
 * have setters and which methods it has not, the index errors of its groups
 * and the failures it meets without a service, and, against the OData
 * tests' fixture service that the host starts on 127.0.0.1, the schema of a
 * metadata document (Entity for each entity, then Property for the first
 * one's properties; setSchemaEntity: and schemaEntityIndex), a feed queried
 * into entries (Entry per entry, the entry members and paths, the response
 * headers, hasXPath:), the If-Match header of the writes, a custom request's
 * method, an exception thrown in a handler during a query, and the sink's
 * answers to the reserved ids. Exits nonzero on failure. */
#import "VelquorOData.h"

#include <stdlib.h>

#include "expected_blocks.h"
#include "objc_check.h"
#include "request_recorder.h"
#include "selector_checks.h"

int ODataPeerStart(void);
const char* ODataPeerWhy(void);
const char* ODataPeerLastRequest(void);
const char* ODataPeerLastHeader(const char* name, int* present);
int ODataPeerRequestCount(void);
void ODataPeerStop(void);

static NSString* Str(const char* text) { return [NSString stringWithUTF8String:text]; }
static BOOL Contains(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* ---- numbers ------------------------------------------------------------------------------ */

static void MemberNumbers(void) {
  static const ExpectedMember properties[] = {
      {"authorization", 1, VELQUOR_ODATA_PROP_AUTHORIZATION},
      {"authScheme", 2, VELQUOR_ODATA_PROP_AUTHSCHEME},
      {"channelAuthorEmail", 3, VELQUOR_ODATA_PROP_CHANNELAUTHOREMAIL},
      {"channelAuthorName", 4, VELQUOR_ODATA_PROP_CHANNELAUTHORNAME},
      {"channelAuthorUri", 5, VELQUOR_ODATA_PROP_CHANNELAUTHORURI},
      {"channelCategoryLabel", 6, VELQUOR_ODATA_PROP_CHANNELCATEGORYLABEL},
      {"channelCategoryScheme", 7, VELQUOR_ODATA_PROP_CHANNELCATEGORYSCHEME},
      {"channelCategoryTerm", 8, VELQUOR_ODATA_PROP_CHANNELCATEGORYTERM},
      {"channelContributorEmail", 9, VELQUOR_ODATA_PROP_CHANNELCONTRIBUTOREMAIL},
      {"channelContributorName", 10, VELQUOR_ODATA_PROP_CHANNELCONTRIBUTORNAME},
      {"channelContributorUri", 11, VELQUOR_ODATA_PROP_CHANNELCONTRIBUTORURI},
      {"channelGenerator", 12, VELQUOR_ODATA_PROP_CHANNELGENERATOR},
      {"channelIcon", 13, VELQUOR_ODATA_PROP_CHANNELICON},
      {"channelId", 14, VELQUOR_ODATA_PROP_CHANNELID},
      {"channelLinkHref", 15, VELQUOR_ODATA_PROP_CHANNELLINKHREF},
      {"channelLinkHrefLang", 16, VELQUOR_ODATA_PROP_CHANNELLINKHREFLANG},
      {"channelLinkLength", 17, VELQUOR_ODATA_PROP_CHANNELLINKLENGTH},
      {"channelLinkRel", 18, VELQUOR_ODATA_PROP_CHANNELLINKREL},
      {"channelLinkTitle", 19, VELQUOR_ODATA_PROP_CHANNELLINKTITLE},
      {"channelLinkType", 20, VELQUOR_ODATA_PROP_CHANNELLINKTYPE},
      {"channelLogo", 21, VELQUOR_ODATA_PROP_CHANNELLOGO},
      {"channelRights", 22, VELQUOR_ODATA_PROP_CHANNELRIGHTS},
      {"channelRightsTextType", 23, VELQUOR_ODATA_PROP_CHANNELRIGHTSTEXTTYPE},
      {"channelSubtitle", 24, VELQUOR_ODATA_PROP_CHANNELSUBTITLE},
      {"channelSubtitleTextType", 25, VELQUOR_ODATA_PROP_CHANNELSUBTITLETEXTTYPE},
      {"channelTitle", 26, VELQUOR_ODATA_PROP_CHANNELTITLE},
      {"channelTitleTextType", 27, VELQUOR_ODATA_PROP_CHANNELTITLETEXTTYPE},
      {"channelUpdated", 28, VELQUOR_ODATA_PROP_CHANNELUPDATED},
      EXPECTED_COOKIE_BLOCK(ODATA, 29)
      {"entryAuthor", 36, VELQUOR_ODATA_PROP_ENTRYAUTHOR},
      {"entryCount", 37, VELQUOR_ODATA_PROP_ENTRYCOUNT},
      {"entryETag", 38, VELQUOR_ODATA_PROP_ENTRYETAG},
      {"entryId", 39, VELQUOR_ODATA_PROP_ENTRYID},
      {"entryIndex", 40, VELQUOR_ODATA_PROP_ENTRYINDEX},
      {"entryLinksCount", 41, VELQUOR_ODATA_PROP_ENTRYLINKSCOUNT},
      {"entryLinksResourcePath", 42, VELQUOR_ODATA_PROP_ENTRYLINKSRESOURCEPATH},
      {"entryLinksTitle", 43, VELQUOR_ODATA_PROP_ENTRYLINKSTITLE},
      {"entryPropertiesCount", 44, VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT},
      {"entryPropertiesAttributes", 45, VELQUOR_ODATA_PROP_ENTRYPROPERTIESATTRIBUTES},
      {"entryPropertiesIsNull", 46, VELQUOR_ODATA_PROP_ENTRYPROPERTIESISNULL},
      {"entryPropertiesName", 47, VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME},
      {"entryPropertiesType", 48, VELQUOR_ODATA_PROP_ENTRYPROPERTIESTYPE},
      {"entryPropertiesValue", 49, VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE},
      {"entryPropertiesXPath", 50, VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH},
      {"entrySummary", 51, VELQUOR_ODATA_PROP_ENTRYSUMMARY},
      {"entryTitle", 52, VELQUOR_ODATA_PROP_ENTRYTITLE},
      {"entryType", 53, VELQUOR_ODATA_PROP_ENTRYTYPE},
      {"entryUpdated", 54, VELQUOR_ODATA_PROP_ENTRYUPDATED},
      {"entryXML", 55, VELQUOR_ODATA_PROP_ENTRYXML},
      EXPECTED_FIREWALL_BLOCK(ODATA, 56)
      {"idle", 62, VELQUOR_ODATA_PROP_IDLE},
      {"localHost", 63, VELQUOR_ODATA_PROP_LOCALHOST},
      {"ODataVersion", 64, VELQUOR_ODATA_PROP_ODATAVERSION},
      {"otherHeaders", 65, VELQUOR_ODATA_PROP_OTHERHEADERS},
      {"otherQueryOptions", 66, VELQUOR_ODATA_PROP_OTHERQUERYOPTIONS},
      {"parsedHeaderCount", 67, VELQUOR_ODATA_PROP_PARSEDHEADERCOUNT},
      {"parsedHeaderField", 68, VELQUOR_ODATA_PROP_PARSEDHEADERFIELD},
      {"parsedHeaderValue", 69, VELQUOR_ODATA_PROP_PARSEDHEADERVALUE},
      {"password", 70, VELQUOR_ODATA_PROP_PASSWORD},
      EXPECTED_PROXY_BLOCK(ODATA, 71)
      {"queryFilter", 78, VELQUOR_ODATA_PROP_QUERYFILTER},
      {"queryOrderBy", 79, VELQUOR_ODATA_PROP_QUERYORDERBY},
      {"querySelect", 80, VELQUOR_ODATA_PROP_QUERYSELECT},
      {"querySkip", 81, VELQUOR_ODATA_PROP_QUERYSKIP},
      {"querySkipToken", 82, VELQUOR_ODATA_PROP_QUERYSKIPTOKEN},
      {"queryTop", 83, VELQUOR_ODATA_PROP_QUERYTOP},
      {"resourcePath", 84, VELQUOR_ODATA_PROP_RESOURCEPATH},
      {"schemaAssociationContainsTarget", 85, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONCONTAINSTARGET},
      {"schemaAssociationDescription", 86, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONDESCRIPTION},
      {"schemaAssociationFromRole", 87, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLE},
      {"schemaAssociationFromRoleDescription", 88, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEDESCRIPTION},
      {"schemaAssociationFromRoleEntity", 89, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEENTITY},
      {"schemaAssociationFromRoleMultiplicity", 90, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEMULTIPLICITY},
      {"schemaAssociationFromRoleSummary", 91, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLESUMMARY},
      {"schemaAssociationName", 92, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNAME},
      {"schemaAssociationNullable", 93, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNULLABLE},
      {"schemaAssociationOnDelete", 94, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONONDELETE},
      {"schemaAssociationPartner", 95, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONPARTNER},
      {"schemaAssociationRefConstraintCount", 96, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTCOUNT},
      {"schemaAssociationRefConstraintIndex", 97, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTINDEX},
      {"schemaAssociationRefConstraintProperty", 98, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTPROPERTY},
      {"schemaAssociationRefConstraintReferencedProperty", 99, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTREFERENCEDPROPERTY},
      {"schemaAssociationRelationship", 100, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONRELATIONSHIP},
      {"schemaAssociationSummary", 101, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONSUMMARY},
      {"schemaAssociationToRole", 102, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLE},
      {"schemaAssociationToRoleDescription", 103, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEDESCRIPTION},
      {"schemaAssociationToRoleEntity", 104, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEENTITY},
      {"schemaAssociationToRoleMultiplicity", 105, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEMULTIPLICITY},
      {"schemaAssociationToRoleSummary", 106, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLESUMMARY},
      {"schemaAssociationType", 107, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTYPE},
      {"schemaAssociationCount", 108, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONCOUNT},
      {"schemaAssociationIndex", 109, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONINDEX},
      {"schemaEntityDescription", 110, VELQUOR_ODATA_PROP_SCHEMAENTITYDESCRIPTION},
      {"schemaEntityName", 111, VELQUOR_ODATA_PROP_SCHEMAENTITYNAME},
      {"schemaEntitySummary", 112, VELQUOR_ODATA_PROP_SCHEMAENTITYSUMMARY},
      {"schemaEntityCount", 113, VELQUOR_ODATA_PROP_SCHEMAENTITYCOUNT},
      {"schemaEntityIndex", 114, VELQUOR_ODATA_PROP_SCHEMAENTITYINDEX},
      {"schemaKeysCount", 115, VELQUOR_ODATA_PROP_SCHEMAKEYSCOUNT},
      {"schemaKeys", 116, VELQUOR_ODATA_PROP_SCHEMAKEYS},
      {"schemaPropertyAttributes", 117, VELQUOR_ODATA_PROP_SCHEMAPROPERTYATTRIBUTES},
      {"schemaPropertyDescription", 118, VELQUOR_ODATA_PROP_SCHEMAPROPERTYDESCRIPTION},
      {"schemaPropertyIsComplexType", 119, VELQUOR_ODATA_PROP_SCHEMAPROPERTYISCOMPLEXTYPE},
      {"schemaPropertyName", 120, VELQUOR_ODATA_PROP_SCHEMAPROPERTYNAME},
      {"schemaPropertyNullable", 121, VELQUOR_ODATA_PROP_SCHEMAPROPERTYNULLABLE},
      {"schemaPropertySummary", 122, VELQUOR_ODATA_PROP_SCHEMAPROPERTYSUMMARY},
      {"schemaPropertyType", 123, VELQUOR_ODATA_PROP_SCHEMAPROPERTYTYPE},
      {"schemaPropertyCount", 124, VELQUOR_ODATA_PROP_SCHEMAPROPERTYCOUNT},
      {"schemaPropertyIndex", 125, VELQUOR_ODATA_PROP_SCHEMAPROPERTYINDEX},
      {"schemaTypeFieldAttributes", 126, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDATTRIBUTES},
      {"schemaTypeFieldDescription", 127, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDDESCRIPTION},
      {"schemaTypeFieldIsComplexType", 128, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDISCOMPLEXTYPE},
      {"schemaTypeFieldName", 129, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDNAME},
      {"schemaTypeFieldNullable", 130, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDNULLABLE},
      {"schemaTypeFieldSummary", 131, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDSUMMARY},
      {"schemaTypeFieldType", 132, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDTYPE},
      {"schemaTypeFieldCount", 133, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDCOUNT},
      {"schemaTypeFieldIndex", 134, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDINDEX},
      {"serviceRootURI", 135, VELQUOR_ODATA_PROP_SERVICEROOTURI},
      EXPECTED_CERT_BLOCK(ODATA, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 136)
      EXPECTED_CERT_BLOCK(ODATA, SSLCert, SSLCERT, 163)
      {"SSLProvider", 190, VELQUOR_ODATA_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(ODATA, SSLServerCert, SSLSERVERCERT, 191)
      {"timeout", 218, VELQUOR_ODATA_PROP_TIMEOUT},
      {"transferredData", 219, VELQUOR_ODATA_PROP_TRANSFERREDDATA},
      {"user", 220, VELQUOR_ODATA_PROP_USER},
  };
  static const ExpectedMember methods[] = {
      {"config", 2, VELQUOR_ODATA_METHOD_CONFIG},
      {"createEntry", 3, VELQUOR_ODATA_METHOD_CREATEENTRY},
      {"customRequest", 4, VELQUOR_ODATA_METHOD_CUSTOMREQUEST},
      {"deleteEntry", 5, VELQUOR_ODATA_METHOD_DELETEENTRY},
      {"getEntryProperty", 6, VELQUOR_ODATA_METHOD_GETENTRYPROPERTY},
      {"getSchema", 7, VELQUOR_ODATA_METHOD_GETSCHEMA},
      {"hasXPath", 8, VELQUOR_ODATA_METHOD_HASXPATH},
      {"queryService", 9, VELQUOR_ODATA_METHOD_QUERYSERVICE},
      {"reset", 10, VELQUOR_ODATA_METHOD_RESET},
      {"setEntryProperty", 11, VELQUOR_ODATA_METHOD_SETENTRYPROPERTY},
      {"setSchemaEntity", 12, VELQUOR_ODATA_METHOD_SETSCHEMAENTITY},
      {"setSchemaProperty", 13, VELQUOR_ODATA_METHOD_SETSCHEMAPROPERTY},
      {"setSchemaType", 14, VELQUOR_ODATA_METHOD_SETSCHEMATYPE},
      {"updateEntry", 15, VELQUOR_ODATA_METHOD_UPDATEENTRY},
      {"updateProperty", 16, VELQUOR_ODATA_METHOD_UPDATEPROPERTY},
  };
  static const ExpectedMember events[] = {
      {"Connected", 1, VELQUOR_ODATA_EVENT_CONNECTED},
      {"Disconnected", 2, VELQUOR_ODATA_EVENT_DISCONNECTED},
      {"EndTransfer", 3, VELQUOR_ODATA_EVENT_ENDTRANSFER},
      {"Entity", 4, VELQUOR_ODATA_EVENT_ENTITY},
      {"Entry", 5, VELQUOR_ODATA_EVENT_ENTRY},
      {"Error", 6, VELQUOR_ODATA_EVENT_ERROR},
      {"Header", 7, VELQUOR_ODATA_EVENT_HEADER},
      {"Log", 8, VELQUOR_ODATA_EVENT_LOG},
      {"Property", 9, VELQUOR_ODATA_EVENT_PROPERTY},
      {"SetCookie", 10, VELQUOR_ODATA_EVENT_SETCOOKIE},
      {"SSLServerAuthentication", 11, VELQUOR_ODATA_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 12, VELQUOR_ODATA_EVENT_SSLSTATUS},
      {"StartTransfer", 13, VELQUOR_ODATA_EVENT_STARTTRANSFER},
      {"Status", 14, VELQUOR_ODATA_EVENT_STATUS},
      {"Transfer", 15, VELQUOR_ODATA_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorOData properties", VELQUOR_ODATA_PROPERTIES, MEMBER_PROPERTY_ROW, properties);
  CHECK_MEMBER_NUMBERS("VelquorOData methods", VELQUOR_ODATA_METHODS, MEMBER_METHOD_ROW, methods);
  CHECK_MEMBER_NUMBERS("VelquorOData events", VELQUOR_ODATA_EVENTS, MEMBER_EVENT_ROW, events);
}

/* ---- selectors, groups and failures without a service ------------------------------------- */

static void Selectors(void) {
  VelquorOData* o = [VelquorOData odata];
  CheckCertificateSelectors(o, @"SSLAcceptServerCert", @"setSSLAcceptServerCert", YES);
  CheckCertificateSelectors(o, @"SSLCert", @"setSSLCert", YES);
  CheckCertificateSelectors(o, @"SSLServerCert", @"setSSLServerCert", NO);
  static const char* const readOnly[] = {
      "EntryCount", "EntryUpdated", "Idle", "ParsedHeaderCount", "TransferredData", "TransferredDataB",
      "SchemaEntityCount", "SchemaEntityName", "SchemaKeysCount", "SchemaPropertyName", "SchemaPropertyCount",
      "SchemaAssociationCount", "SchemaAssociationNullable", "SchemaTypeFieldCount", "SchemaTypeFieldName",
      "EntryLinksResourcePath:", "EntryLinksTitle:", "EntryPropertiesXPath:", "ParsedHeaderField:",
      "ParsedHeaderValue:", "SchemaKeys:", "CookieDomain:", "CookieSecure:"};
  CheckNoSetters(o, readOnly, MEMBER_COUNT(readOnly));
  // The cursors and the writable items have theirs.
  CHECK([o respondsToSelector:@selector(setSchemaEntityIndex:)] && [o respondsToSelector:@selector(setSchemaTypeFieldIndex:)]);
  CHECK([o respondsToSelector:@selector(setEntryPropertiesIsNull::)] && [o respondsToSelector:@selector(setEntryLinksCount:)]);
  // The component has no DoEvents, Interrupt or AddCookie: neither has the class.
  CHECK(![o respondsToSelector:@selector(doEvents)] && ![o respondsToSelector:@selector(interrupt)]);
  CHECK(![o respondsToSelector:NSSelectorFromString(@"addCookie::")]);
}

static void WithoutService(void) {
  VelquorOData* o = [VelquorOData odata];
  CHECK_NS(o.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK_NS([o config:@"BuildInfo"], @"24.0.9357");
  CHECK_NS([o config:@"MajorVersion"], @"24");
  CHECK_NS([[o config:@"ProcessIdleEvents"] lowercaseString], @"true");  // made in run-loop mode
  CHECK(o.timeout == 60 && o.ODataVersion == 3 && o.idle && o.entryCount == 0);

  // No service root: the two requests that need it fail with their texts.
  CHECK_RAISES([o getSchema], @"The ServiceRootURI must be set before get schema.");
  CHECK(o.lastErrorCode == 901);
  CHECK_RAISES([o queryService], @"The ServiceRootURI must be set before do action.");
  CHECK(o.lastErrorCode == 901);
  // A path that selects no value: 207 from the value methods (a path under
  // the entry that it does not hold reads as empty), NO without an error
  // from hasXPath:, the empty path included.
  CHECK_RAISES([o getEntryProperty:@""], @"Invalid xPath, please check if xPath is correct.");
  CHECK(o.lastErrorCode == 207);
  CHECK_NO_RAISE(CHECK_NS([o getEntryProperty:@"/entry/content/properties/Nothing"], @""));
  CHECK_RAISES([o setEntryProperty:@"/entry/nothing" :@"x"], @"Invalid xPath, please check if xPath is correct.");
  BOOL has = YES;
  CHECK_NO_RAISE(has = [o hasXPath:@""]);
  CHECK(!has && o.lastErrorCode == 0);
  CHECK_NO_RAISE(has = [o hasXPath:@"/feed/entry"]);
  CHECK(!has);
  // Schema names before a schema was read.
  CHECK_RAISES([o setSchemaEntity:@"Products"], @"Could not find schema entity: Products.");
  CHECK(o.lastErrorCode == 432);

  // The entry being built: its property group, index first.
  o.entryPropertiesCount = 2;
  [o setEntryPropertiesName:0 :@"Name"];
  [o setEntryPropertiesValue:0 :@"Bread"];
  CHECK_NS([o entryPropertiesName:0], @"Name");
  CHECK_NS([o entryPropertiesValue:0], @"Bread");
  CHECK(![o entryPropertiesIsNull:0]);
  [o setEntryPropertiesIsNull:1 :YES];
  CHECK([o entryPropertiesIsNull:1]);
  // Outside the group every item fails with 432 and changes nothing.
  CHECK_RAISES([o setEntryPropertiesValue:2 :@"x"], nil);
  CHECK(o.lastErrorCode == 432 && o.entryPropertiesCount == 2);
  CHECK_RAISES([o entryPropertiesName:2], nil);
  CHECK(o.lastErrorCode == 432);
  CHECK_RAISES([o entryPropertiesXPath:-1], nil);
  CHECK(o.lastErrorCode == 432);
  CHECK_RAISES([o entryLinksTitle:o.entryLinksCount], nil);
  CHECK(o.lastErrorCode == 432);
  CHECK_RAISES([o schemaKeys:o.schemaKeysCount], nil);
  CHECK(o.lastErrorCode == 432);
  CHECK_RAISES([o parsedHeaderField:0], nil);  // no response, no headers
  CHECK(o.parsedHeaderCount == 0);
  CHECK_RAISES([o cookieName:0], @"Invalid cookie index (out of range).");
  // The null flag of an item outside the group reads as not null; the
  // component reports no error for it (nor for the cookie's secure flag).
  BOOL isNull = YES;
  CHECK_NO_RAISE(isNull = [o entryPropertiesIsNull:2]);
  CHECK(!isNull);
  o.raiseNSException = NO;
  CHECK_NS([o entryPropertiesName:5], @"");
  CHECK(o.lastErrorCode == 432);
  [o setEntryPropertiesName:5 :@"x"];
  CHECK(o.lastErrorCode == 432 && o.entryPropertiesCount == 2);
  CHECK([o getEntryProperty:@""] == nil);
  CHECK(o.lastErrorCode == 207);
  o.raiseNSException = YES;

  // The query options are texts that reach the component as they are.
  o.querySkip = @"20";
  o.queryTop = @"05";
  CHECK_NS(o.querySkip, @"20");
  CHECK_NS(o.queryTop, @"05");
  // No association current: nullable, no target, no delete action; no raise.
  CHECK_NO_RAISE(CHECK(o.schemaAssociationNullable && !o.schemaAssociationContainsTarget &&
                       o.schemaAssociationOnDelete == 0));
  // No response: the data form is empty, not nil, and the text form the same.
  CHECK(o.transferredDataB != nil && [o.transferredDataB length] == 0);
  CHECK_NS(o.transferredData, @"");
  [o reset];
  CHECK(o.timeout == 60 && o.entryPropertiesCount == 0);
}

/* ---- against the fixture service -------------------------------------------------------------- */

/* The request events come from RequestRecorder; events also holds the
 * schema and entry events. */
@interface ODataRecorder : RequestRecorder <VelquorODataDelegate> {
 @public
  NSString* throwInEntry;  // thrown from onEntry:::: when set
}
@end
@implementation ODataRecorder
- (void)note:(NSString*)line {
  [events addObject:line];
}
- (void)onEntity:(NSString*)name {
  [self note:[@"Entity " stringByAppendingString:name]];
}
- (void)onProperty:(NSString*)name :(NSString*)type :(BOOL)nullable {
  [self note:[NSString stringWithFormat:@"Property %@ %@ %d", name, type, nullable]];
}
- (void)onEntry:(NSString*)entryId :(NSString*)title :(NSString*)summary :(NSString*)etag {
  if (entryId == nil || title == nil || summary == nil || etag == nil) [self note:@"Entry with nil"];
  [self note:[NSString stringWithFormat:@"Entry %@|%@|%@|%@", entryId, title, summary, etag]];
  if (throwInEntry != nil) [NSException raise:@"HostFailure" format:@"%@", throwInEntry];
}
@end

/* The last request the service logged as "METHOD target", the target's
 * percent escapes decoded. */
static NSString* LastRequest(void) {
  return [Str(ODataPeerLastRequest()) stringByReplacingPercentEscapesUsingEncoding:NSUTF8StringEncoding];
}

static BOOL Has(NSArray* lines, NSString* line) { return [lines containsObject:line]; }
static NSArray* WithPrefix(NSArray* lines, NSString* prefix) {
  NSMutableArray* out = [NSMutableArray array];
  for (NSString* l in lines) {
    if ([l hasPrefix:prefix]) [out addObject:l];
  }
  return out;
}

static VelquorOData* Client(int port, const char* version, ODataRecorder* r) {
  VelquorOData* o = [VelquorOData odata];
  o.serviceRootURI = [NSString stringWithFormat:@"http://127.0.0.1:%d/%s", port, version];
  o.timeout = 20;
  o.delegate = r;
  return o;
}

/* The version 2 metadata document: two entities, Products first. */
static void Schema(int port) {
  ODataRecorder* r = [[[ODataRecorder alloc] init] autorelease];
  VelquorOData* o = Client(port, "v2", r);
  CHECK_NO_RAISE([o getSchema]);
  CHECK_NS(LastRequest(), @"GET /v2/$metadata");
  // Entity once per entity, then Property for each property of the first,
  // all before getSchema returned.
  NSArray* schemaEvents = [WithPrefix(r->events, @"Entity ") arrayByAddingObjectsFromArray:WithPrefix(r->events, @"Property ")];
  NSArray* want = [NSArray arrayWithObjects:@"Entity Products", @"Entity Categories", @"Property ID Edm.Int32 0", @"Property Name Edm.String 1", nil];
  CHECK([schemaEvents isEqualToArray:want]);
  CHECK([r->events indexOfObject:@"Entity Categories"] < [r->events indexOfObject:@"Property ID Edm.Int32 0"]);
  CHECK(o.schemaEntityCount == 2);
  CHECK_NS(o.schemaEntityName, @"Products");
  CHECK(o.schemaPropertyCount == 2 && o.schemaKeysCount == 1);
  CHECK_NS([o schemaKeys:0], @"ID");
  CHECK_RAISES([o schemaKeys:1], nil);
  CHECK(o.lastErrorCode == 432);
  o.schemaPropertyIndex = 1;
  CHECK_NS(o.schemaPropertyName, @"Name");
  CHECK(o.schemaPropertyNullable && !o.schemaPropertyIsComplexType);
  CHECK_RAISES(o.schemaPropertyIndex = 2, nil);
  CHECK(o.schemaAssociationCount == 1);
  CHECK_NS(o.schemaAssociationName, @"Category");
  CHECK(Contains(o.schemaAssociationRelationship, @"Product_Category"));
  CHECK_NS(o.schemaAssociationToRole, @"Category");

  // A named entity: its properties as Property events; the keys follow it.
  [r->events removeAllObjects];
  CHECK_NO_RAISE([o setSchemaEntity:@"Categories"]);
  CHECK([r->events isEqualToArray:[NSArray arrayWithObject:@"Property ID Edm.Int32 0"]]);
  CHECK_NS(o.schemaEntityName, @"Categories");
  CHECK(o.schemaPropertyCount == 1 && o.schemaAssociationCount == 0 && o.schemaKeysCount == 1);
  CHECK_NO_RAISE([o setSchemaProperty:@"ID"]);
  CHECK_NS(o.schemaPropertyType, @"Edm.Int32");
  CHECK_RAISES([o setSchemaProperty:@"Name"], @"Could not find schema property: Name.");
  CHECK_RAISES([o setSchemaType:@"Address"], @"Could not find schema complex type: Address.");
  // A name the schema does not hold: 432 and no event.
  [r->events removeAllObjects];
  CHECK_RAISES([o setSchemaEntity:@"Orders"], @"Could not find schema entity: Orders.");
  CHECK(o.lastErrorCode == 432 && [r->events count] == 0);
  // The cursor: Property for the entity it selects.
  o.schemaEntityIndex = 0;
  CHECK([WithPrefix(r->events, @"Property ") isEqualToArray:([NSArray arrayWithObjects:@"Property ID Edm.Int32 0", @"Property Name Edm.String 1", nil])]);
  CHECK_NS(o.schemaEntityName, @"Products");
  CHECK_RAISES(o.schemaEntityIndex = 2, nil);
  CHECK(o.lastErrorCode == 432);
}

/* The first page of the version 2 feed: two entries. */
static void Query(int port) {
  ODataRecorder* r = [[[ODataRecorder alloc] init] autorelease];
  VelquorOData* o = Client(port, "v2", r);
  o.ODataVersion = 0;  // version 2.0: the Atom feed
  o.resourcePath = @"Products";
  o.queryTop = @"2";
  o.queryOrderBy = @"Name";
  CHECK_NO_RAISE([o queryService]);
  NSString* request = LastRequest();
  CHECK([request hasPrefix:@"GET /v2/Products?"] && Contains(request, @"$top=2") && Contains(request, @"$orderby=Name"));
  NSString* base = [NSString stringWithFormat:@"http://127.0.0.1:%d/v2", port];
  NSArray* entries = WithPrefix(r->events, @"Entry ");
  NSArray* want = [NSArray arrayWithObjects:[NSString stringWithFormat:@"Entry %@/Products(1)|Bread|product 1|W/\"1\"", base],
    [NSString stringWithFormat:@"Entry %@/Products(2)|Milk|product 2|W/\"2\"", base], nil];
  CHECK([entries isEqualToArray:want]);
  if (![entries isEqualToArray:want]) fprintf(stderr, "  entries: %s\n", [[entries description] UTF8String]);
  CHECK(o.entryCount == 2);
  CHECK(Has(r->events, @"Status 200") && Has(r->events, @"StartTransfer 1") && Has(r->events, @"EndTransfer 1"));
  CHECK(!Has(r->events, @"Transfer without a count"));
  CHECK([r->received isEqualToData:o.transferredDataB]);
  CHECK(Contains(o.transferredData, @"<feed"));
  // The response headers, in order, beside their Header events.
  CHECK(o.parsedHeaderCount > 0);
  BOOL sawVersion = NO;
  for (int i = 0; i < o.parsedHeaderCount; ++i) {
    NSString* field = [o parsedHeaderField:i];
    if ([field isEqualToString:@"DataServiceVersion"]) sawVersion = [[o parsedHeaderValue:i] isEqualToString:@"2.0;NetFx"];
    CHECK(Has(r->events, [NSString stringWithFormat:@"Header %@: %@", field, [o parsedHeaderValue:i]]));
  }
  CHECK(sawVersion);
  CHECK_RAISES([o parsedHeaderValue:o.parsedHeaderCount], nil);
  CHECK(o.lastErrorCode == 432);
  // The feed's own metadata.
  CHECK_NS(o.channelTitle, @"Products");
  CHECK_NS(o.channelId, [base stringByAppendingString:@"/Products"]);

  // The second entry, its members and its values by path.
  o.entryIndex = 1;
  CHECK_NS(o.entryTitle, @"Milk");
  CHECK_NS(o.entryETag, @"W/\"2\"");
  CHECK_NS(o.entrySummary, @"product 2");
  CHECK_NS(o.entryUpdated, @"2026-01-01T00:00:00Z");
  CHECK(o.entryPropertiesCount == 3);
  CHECK_NS([o entryPropertiesName:1], @"Name");
  CHECK_NS([o entryPropertiesValue:1], @"Milk");
  CHECK_NS([o entryPropertiesType:0], @"Edm.Int32");
  NSString* path = [o entryPropertiesXPath:1];
  CHECK_NS([o getEntryProperty:path], @"Milk");
  // Its only link is the edit link, which is not a navigation link.
  CHECK(o.entryLinksCount == 0);
  CHECK_RAISES([o entryLinksTitle:o.entryLinksCount], @"Invalid Index");
  CHECK(o.lastErrorCode == 432);
  CHECK([o hasXPath:@"/feed/title"]);
  CHECK(![o hasXPath:@"/feed/nothing"]);
  // The cursor stays where it was.
  CHECK_NS([o getEntryProperty:path], @"Milk");

  // The writes of an entry with an ETag carry it as If-Match.
  int present = 0;
  [o setEntryProperty:path :@"Oat milk"];
  CHECK_NS([o entryPropertiesValue:1], @"Oat milk");
  CHECK_NO_RAISE([o updateEntry]);
  CHECK_NS(Str(ODataPeerLastHeader("If-Match", &present)), @"W/\"2\"");
  CHECK(present);
  CHECK_NS(LastRequest(), @"PUT /v2/Products(2)");
  CHECK_NO_RAISE([o updateProperty:path :@"Soy milk"]);
  CHECK_NS(Str(ODataPeerLastHeader("If-Match", &present)), @"W/\"2\"");
  CHECK_NS([o entryPropertiesValue:1], @"Soy milk");
  // The service answered the writes with a new ETag, which the delete sends.
  CHECK_NS(o.entryETag, @"W/\"99\"");
  CHECK_NO_RAISE([o deleteEntry]);
  CHECK_NS(LastRequest(), @"DELETE /v2/Products(2)");
  CHECK_NS(Str(ODataPeerLastHeader("If-Match", &present)), @"W/\"99\"");
  // An If-Match of the host's own is left alone.
  o.otherHeaders = @"If-Match: *\r\n";
  CHECK_NO_RAISE([o deleteEntry]);
  CHECK_NS(Str(ODataPeerLastHeader("If-Match", &present)), @"*");
  o.otherHeaders = @"";

  // A custom request: no method is a GET, a lower-case one goes upper-cased.
  NSString* url = [base stringByAppendingString:@"/Products(3)"];
  CHECK_NO_RAISE([o customRequest:@"" :url :@""]);
  CHECK_NS(LastRequest(), @"GET /v2/Products(3)");
  CHECK_NO_RAISE([o customRequest:nil :url :@""]);
  CHECK_NS(LastRequest(), @"GET /v2/Products(3)");
  CHECK_NO_RAISE([o customRequest:@"delete" :url :@""]);
  CHECK_NS(LastRequest(), @"DELETE /v2/Products(3)");
  o.delegate = nil;

  // A failed request raises with the component's text.
  VelquorOData* failing = Client(port, "err", nil);
  failing.resourcePath = @"404";
  NSString* reason = nil;
  RAISED_REASON([failing queryService], reason);
  CHECK(reason != nil && failing.lastErrorCode != 0);
  CHECK_NS(reason, failing.lastError);
  CHECK_NS(LastRequest(), @"GET /err/404");
}

/* A handler that throws: the event error, an Error event, and the query
 * goes on to its end. */
static void ThrowingHandler(int port) {
  ODataRecorder* r = [[[ODataRecorder alloc] init] autorelease];
  r->throwInEntry = @"host bug";
  VelquorOData* o = Client(port, "v2", r);
  o.resourcePath = @"Products";
  CHECK_NO_RAISE([o queryService]);
  CHECK([WithPrefix(r->events, @"Entry ") count] == 2);
  NSString* report = @"Error -1 An unhandled error occurred in the Entry event handler: host bug";
  CHECK([WithPrefix(r->events, report) count] == 2);
  CHECK(o.eventErrorCode == -1 && o.entryCount == 2);
  // The sink's answers: 0 at once for the reserved id, the event error code
  // for ids without an event; a wait's time is left as it came (the class
  // never interrupts a blocking call).
  CHECK(OData_cSink(o, 2003, 2, NULL, NULL) == 0);
  CHECK(OData_cSink(o, 2004, 0, NULL, NULL) == -1);
  CHECK(OData_cSink(o, 16, 0, NULL, NULL) == -1);
  void* wait[1] = {(void*)(intptr_t)20};
  CHECK(OData_cSink(o, 2000, 1, wait, NULL) == -1);
  CHECK((intptr_t)wait[0] == 20);
  o.delegate = nil;
}

/* Version 4 JSON: entries without an ETag give the empty string. */
static void JsonEntries(int port) {
  ODataRecorder* r = [[[ODataRecorder alloc] init] autorelease];
  VelquorOData* o = Client(port, "v4", r);
  o.resourcePath = @"People";
  o.queryTop = @"2";
  CHECK_NO_RAISE([o queryService]);
  CHECK(o.entryCount == 2);
  CHECK(!Has(r->events, @"Entry with nil"));
  NSArray* entries = WithPrefix(r->events, @"Entry ");
  CHECK([entries count] == 2 && [[entries objectAtIndex:0] hasSuffix:@"|"]);
  CHECK_NS(o.entryETag, @"");
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  MemberNumbers();
  Selectors();
  WithoutService();
  const int port = ODataPeerStart();
  if (port <= 0) {
    fprintf(stderr, "the OData fixture service did not start: %s\n", ODataPeerWhy());
    ++g_failures;
  } else {
    Schema(port);
    Query(port);
    ThrowingHandler(port);
    JsonEntries(port);
  }
  ODataPeerStop();
  [pool drain];
  return HostChecksDone("odata_host");
}
