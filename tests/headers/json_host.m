/* VelquorJSON from an Objective-C host: parse with events, navigation by
 * path, the child accessors, the no-op setters, writing, and exceptions
 * raised by the delegate. Exits nonzero on failure. */
#import "VelquorJSON.h"

#include "objc_check.h"

@interface JsonRecorder : NSObject <VelquorJSONDelegate> {
 @public
  NSMutableString* log;
  NSString* throwIn;  // event whose method raises
  int errors;
}
@end

@implementation JsonRecorder
- (id)init {
  self = [super init];
  log = [[NSMutableString alloc] init];
  return self;
}
- (void)dealloc {
  [log release];
  [super dealloc];
}
- (void)maybeThrow:(NSString*)event {
  if ([event isEqualToString:throwIn]) [NSException raise:@"Test" format:@"broke in %@", event];
}
- (void)onStartDocument {
  [log appendString:@"SD|"];
}
- (void)onEndDocument {
  [log appendString:@"ED|"];
}
- (void)onStartElement:(NSString*)element {
  [log appendFormat:@"SE:%@|", element];
  [self maybeThrow:@"StartElement"];
}
- (void)onEndElement:(NSString*)element {
  [log appendFormat:@"EE:%@|", element];
}
- (void)onCharacters:(NSString*)text {
  [log appendFormat:@"C:%@|", text];
}
- (void)onError:(int)code :(NSString*)description {
  ++errors;
  [log appendFormat:@"ERR:%d:%@|", code, description];
  [self maybeThrow:@"Error"];
}
@end

static void ParseNavigateAndChildren(void) {
  VelquorJSON* json = [VelquorJSON json];
  JsonRecorder* rec = [[[JsonRecorder alloc] init] autorelease];
  json.delegate = rec;
  CHECK(CFArrayGetCount(json->m_rNotifiers) == 0);
  json.inputData = @"{\"name\":\"caf\u00e9\",\"tags\":[\"a\",2]}";
  [json parse];
  CHECK_NS(rec->log, @"SD|SE:json|SE:name|C:\"caf\u00e9\"|EE:name|SE:tags|SE:|C:\"a\"|EE:|SE:|C:2|EE:|EE:tags|EE:json|ED|");
  json.XPath = @"/json";
  CHECK(json.XChildCount == 2);
  CHECK_NS([json XChildName:1], @"tags");
  CHECK([json XChildElementType:1] == VELQUOR_JSON_TYPE_ARRAY);
  CHECK_NS([json XChildXText:0], @"\"caf\u00e9\"");
  // Positions outside the children: names and texts raise.
  CHECK_RAISES([json XChildName:-1], nil);
  CHECK_RAISES([json XChildName:2], nil);
  CHECK_RAISES([json XChildXText:2], nil);
  json.raiseNSException = NO;
  CHECK_NS([json XChildName:2], @"");
  CHECK(json.lastErrorCode == 432);
  json.raiseNSException = YES;
  // Setters that the component accepts without effect.
  json.XPath = @"/json/name";
  CHECK_NO_RAISE(json.XText = @"\"other\"");
  CHECK_NO_RAISE(json.XElement = @"renamed");
  CHECK_NS(json.XText, @"\"caf\u00e9\"");
  CHECK_NS(json.XElement, @"name");
  json.XPath = @"/json";
  CHECK_NO_RAISE(json.XChildCount = 9);
  CHECK(json.XChildCount == 2);
  // Path queries never raise; tryXPath: moves only when the path names a node.
  CHECK([json hasXPath:@"/json/tags"]);
  CHECK(![json hasXPath:@"/json/none"]);
  CHECK(![json hasXPath:@""]);
  CHECK(![json tryXPath:@"/json/none"]);
  CHECK(![json tryXPath:@""]);
  CHECK_NS(json.XPath, @"/json");
  CHECK([json tryXPath:@"/json/tags/[2]"]);
  CHECK_NS(json.XText, @"2");
  CHECK_NS(json.XParent, @"tags");
  // A failing setter raises the component's text as name and reason.
  NSString* reason;
  RAISED_REASON(json.XPath = @"/json/nothing", reason);
  CHECK_NS(reason, @"Invalid XPath.");
  CHECK(json.lastErrorCode == VELQUOR_JSON_ERR_INVALID_XPATH);
  CHECK_NS([json config:@"BuildInfo"], @"24.0.9357");
}

static void WriteDocument(void) {
  VelquorJSON* json = [VelquorJSON json];
  [json startObject];
  [json putProperty:@"w" :@"caf\u00e9" :VELQUOR_JSON_TYPE_STRING];
  [json putName:@"n"];
  [json startArray];
  [json putValue:@"1" :VELQUOR_JSON_TYPE_NUMBER];
  [json putRaw:@"[true]"];
  [json endArray];
  [json endObject];
  [json flush];
  CHECK_NS(json.outputData, @"{\"w\":\"caf\u00e9\",\"n\":[1,[true]]}");
  // Edits of a parsed tree: insertProperty:::: and insertValue::: put their
  // ints after their strings.
  json.inputData = @"{\"a\":[1]}";
  [json parse];
  json.XPath = @"/json/a";
  [json insertValue:@"2" :VELQUOR_JSON_TYPE_NUMBER :3];
  json.XPath = @"/json";
  [json insertProperty:@"b" :@"x" :VELQUOR_JSON_TYPE_STRING :3];
  CHECK_NS(json.XSubTree, @"{\"a\":[1,2],\"b\":\"x\"}");
}

static void DelegateExceptions(void) {
  VelquorJSON* json = [VelquorJSON json];
  JsonRecorder* rec = [[[JsonRecorder alloc] init] autorelease];
  rec->throwIn = @"StartElement";
  json.delegate = rec;
  json.inputData = @"[1]";
  CHECK_NO_RAISE([json parse]);
  // Each failing StartElement: the event error -1 with its text and one
  // onError:: with the same; parsing carries on.
  CHECK(rec->errors == 2);
  NSString* expected = @"An unhandled error occurred in the StartElement event handler: broke in StartElement";
  NSString* reported = [NSString stringWithFormat:@"ERR:-1:%@|", expected];
  CHECK([rec->log rangeOfString:reported].location != NSNotFound);
  CHECK([rec->log hasSuffix:@"EE:json|ED|"]);
  CHECK(json.eventErrorCode == -1);
  CHECK_STR(Velquor_JSON_GetEventError(json->m_pObj), [expected UTF8String]);

}

// An object made on a thread without a run loop of its own works, and no
// run-loop source is made for it.
@interface JsonThreadJob : NSObject {
 @public
  BOOL done;
  int children;
  CFIndex sources;
}
@end
@implementation JsonThreadJob
- (void)run:(id)unused {
  (void)unused;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorJSON* json = [VelquorJSON json];
  json.inputData = @"{\"a\":1,\"b\":2}";
  [json parse];
  json.XPath = @"/json";
  children = json.XChildCount;
  sources = CFArrayGetCount(json->m_rNotifiers);
  [pool drain];
  done = YES;
}
@end

static void OtherThread(void) {
  JsonThreadJob* job = [[[JsonThreadJob alloc] init] autorelease];
  [NSThread detachNewThreadSelector:@selector(run:) toTarget:job withObject:nil];
  for (int i = 0; i < 500 && !job->done; ++i) [NSThread sleepForTimeInterval:0.01];
  CHECK(job->done);
  CHECK(job->children == 2);
  CHECK(job->sources == 0);
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  ParseNavigateAndChildren();
  WriteDocument();
  DelegateExceptions();
  OtherThread();
  [pool drain];
  return HostChecksDone("json_host");
}
