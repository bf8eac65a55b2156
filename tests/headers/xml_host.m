/* VelquorXML from an Objective-C host: parse with events, the EvalEntity
 * value by reference, navigation and the collections, the component's
 * refusals, and writing. Exits nonzero on failure. */
#import "VelquorXML.h"

#include "objc_check.h"

static NSString* const kDocument =
    @"<?pi data?><!DOCTYPE r>\n<r xmlns:p=\"urn:p\">\n<!--c--><p:a k=\"v\" p:q=\"w\">t&amp;u</p:a>"
     "<b><![CDATA[x<y]]></b><e>&custom;</e></r>";

@interface XmlRecorder : NSObject <VelquorXMLDelegate> {
 @public
  NSMutableArray* log;
  BOOL replace;      // EvalEntity: store a new value
  NSString* value;   // ... this one
  BOOL raiseAfter;   // ... and raise afterwards
  int errors;
}
@end

@implementation XmlRecorder
- (id)init {
  self = [super init];
  log = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [log release];
  [super dealloc];
}
- (void)onStartElement:(NSString*)uri :(NSString*)local :(NSString*)qualified :(BOOL)empty {
  [log addObject:[NSString stringWithFormat:@"SE:%@|%@|%@|%d", uri, local, qualified, empty]];
}
- (void)onEndElement:(NSString*)uri :(NSString*)local :(NSString*)qualified :(BOOL)empty {
  [log addObject:[NSString stringWithFormat:@"EE:%@|%@|%@|%d", uri, local, qualified, empty]];
}
- (void)onSpecialSection:(NSString*)section :(NSString*)text {
  [log addObject:[NSString stringWithFormat:@"SS:%@|%@", section, text]];
}
- (void)onStartPrefixMapping:(NSString*)prefix :(NSString*)uri {
  [log addObject:[NSString stringWithFormat:@"SP:%@|%@", prefix, uri]];
}
- (void)onComment:(NSString*)text {
  [log addObject:[NSString stringWithFormat:@"C:%@", text]];
}
- (void)onPI:(NSString*)text {
  [log addObject:[NSString stringWithFormat:@"PI:%@", text]];
}
- (void)onEvalEntity:(NSString*)entity :(NSString**)entityValue {
  [log addObject:[NSString stringWithFormat:@"EV:%@|%@", entity, *entityValue]];
  if (replace) *entityValue = value;
  if (raiseAfter) [NSException raise:@"Test" format:@"no entities"];
}
- (void)onError:(int)code :(NSString*)description {
  ++errors;
  [log addObject:[NSString stringWithFormat:@"ERR:%d:%@", code, description]];
}
@end

static NSString* EntityText(VelquorXML* xml) {
  xml.XPath = @"/r/e";
  return xml.XText;
}

static void EventsAndEntities(void) {
  VelquorXML* xml = [VelquorXML xml];
  XmlRecorder* rec = [[[XmlRecorder alloc] init] autorelease];
  rec->replace = YES;
  rec->value = @"REPLAC\u00c9D";
  xml.delegate = rec;
  xml.inputData = kDocument;
  [xml parse];
  NSArray* expected = [NSArray arrayWithObjects:@"PI:pi data", @"SP:p|urn:p", @"SE:|r|r|0", @"C:c",
                                                @"SE:urn:p|a|p:a|0", @"EE:urn:p|a|p:a|0", @"SS:CDATA|x<y", nil];
  for (NSString* line in expected) CHECK([rec->log containsObject:line]);
  CHECK_NS(EntityText(xml), @"REPLAC\u00c9D");
  CHECK(CFArrayGetCount(xml->m_rNotifiers) == 0);

  // Without the delegate method the entity keeps the value the component gave.
  VelquorXML* plain = [VelquorXML xml];
  plain.delegate = [[[NSObject alloc] init] autorelease];
  plain.inputData = kDocument;
  [plain parse];
  VelquorXML* none = [VelquorXML xml];
  none.inputData = kDocument;
  [none parse];
  CHECK_NS(EntityText(plain), EntityText(none));

  // A value stored and then a raise: the value is used, the raise becomes
  // event error -1 and one onError::.
  VelquorXML* raising = [VelquorXML xml];
  XmlRecorder* raiser = [[[XmlRecorder alloc] init] autorelease];
  raiser->replace = YES;
  raiser->value = @"kept";
  raiser->raiseAfter = YES;
  raising.delegate = raiser;
  raising.inputData = kDocument;
  CHECK_NO_RAISE([raising parse]);
  CHECK_NS(EntityText(raising), @"kept");
  // &amp; and &custom; each fail once.
  CHECK(raiser->errors == 2);
  CHECK([raiser->log containsObject:@"ERR:-1:An unhandled error occurred in the EvalEntity event handler: no entities"]);

  // nil makes the value empty.
  VelquorXML* cleared = [VelquorXML xml];
  XmlRecorder* nils = [[[XmlRecorder alloc] init] autorelease];
  nils->replace = YES;
  cleared.delegate = nils;
  cleared.inputData = kDocument;
  [cleared parse];
  CHECK_NS(EntityText(cleared), @"");
}

static void NavigationAndCollections(void) {
  VelquorXML* xml = [VelquorXML xml];
  xml.inputData = kDocument;
  [xml parse];
  xml.XPath = @"/r";
  CHECK(xml.XChildCount == 3);
  CHECK_NS([xml XChildName:0], @"p:a");
  CHECK_NS([xml XChildNamespace:0], @"urn:p");
  CHECK_NS([xml XChildPrefix:0], @"p");
  CHECK(xml.namespaceCount == 1);
  CHECK_NS([xml namespacePrefix:0], @"p");
  CHECK_NS([xml namespaceURI:0], @"urn:p");
  CHECK_NO_RAISE([xml setNamespacePrefix:0 :@"x"]);
  CHECK_NS([xml namespacePrefix:0], @"p");
  CHECK_RAISES([xml setNamespaceURI:1 :@"x"], nil);
  CHECK([xml tryXPath:@"/r/p:a"]);
  CHECK(xml.attrCount == 2);
  CHECK_NS([xml attrName:1], @"q");
  CHECK_NS([xml attrPrefix:1], @"p");
  CHECK_NS([xml attrNamespace:1], @"urn:p");
  CHECK_NS([xml attrValue:0], @"v");
  CHECK_NS([xml getAttr:@"k"], @"v");
  CHECK_RAISES([xml attrName:xml.attrCount], nil);
  CHECK_NS(xml.XText, @"t&u");
  CHECK_NS(xml.XParent, @"r");
  // Counts that the component accepts and keeps as they were.
  CHECK_NO_RAISE(xml.attrCount = 9);
  CHECK_NO_RAISE(xml.namespaceCount = 9);
  CHECK_NO_RAISE(xml.XChildCount = 9);
  CHECK_NO_RAISE(xml.XCommentCount = 9);
  CHECK_NO_RAISE([xml setXCommentText:0 :@"x"]);
  CHECK(xml.attrCount == 2);
  CHECK(xml.XCommentCount == 0);
  NSString* comment = @"unset";
  CHECK_NO_RAISE(comment = [xml XCommentText:0]);
  CHECK(comment == nil || [comment length] == 0);
  // Path queries.
  CHECK([xml hasXPath:@"/r/b"]);
  CHECK(![xml hasXPath:@"/r/none"]);
  CHECK(![xml tryXPath:@"/r/none"]);
  CHECK_NS(xml.XPath, @"/r/p:a");
}

static void Refusals(void) {
  VelquorXML* xml = [VelquorXML xml];
  xml.inputData = @"<r><a/></r>";
  [xml parse];
  xml.XPath = @"/r/a";
  CHECK_NO_RAISE(xml.XElement = @"");
  CHECK_NO_RAISE(xml.XNamespace = @"");
  CHECK_NO_RAISE(xml.XPrefix = @"");
  CHECK_RAISES(xml.XElement = @"b", @"Not yet implemented.");
  CHECK(xml.lastErrorCode == VELQUOR_XML_ERR_NOT_IMPLEMENTED);
  CHECK_RAISES(xml.XNamespace = @"urn:x", @"Not yet implemented.");
  CHECK_RAISES(xml.XPrefix = @"x", @"Not yet implemented.");
  CHECK_RAISES([xml loadSchema:@"<xs:schema/>"], @"Not yet implemented.");
  CHECK_RAISES([xml removeAttr:@"k"], @"Not yet implemented.");
  CHECK_NS(xml.XElement, @"a");
  xml.raiseNSException = NO;
  CHECK_NO_RAISE([xml loadSchema:@"x"]);
  CHECK(xml.lastErrorCode == VELQUOR_XML_ERR_NOT_IMPLEMENTED);
}

static void Writing(void) {
  VelquorXML* xml = [VelquorXML xml];
  xml.XMLDeclarationVersion = @"";
  [xml startElement:@"r" :@""];
  [xml putAttr:@"k" :@"" :@"v&w"];
  [xml putElement:@"c" :@"" :@"caf\u00e9"];
  [xml putComment:@"n"];
  [xml putCData:@"x<y"];
  [xml endElement];
  [xml save];
  CHECK_NS(xml.outputData, @"<r k=\"v&amp;w\">\r\n\t<c>caf\u00e9</c>\r\n\t<!-- n --><![CDATA[x<y]]></r>");
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  EventsAndEntities();
  NavigationAndCollections();
  Refusals();
  Writing();
  [pool drain];
  return HostChecksDone("xml_host");
}
