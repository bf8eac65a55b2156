/* An Objective-C host built against the installed binding: parses a small
 * document and prints what a path selects. Exits nonzero on a wrong answer. */
#import "velquor/VelquorJSON.h"

#include <stdio.h>

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorJSON* json = [VelquorJSON json];
  json.inputData = @"{\"a\":[1,\"two\"]}";
  [json parse];
  json.XPath = @"/json/a";
  const int children = json.XChildCount;
  json.XPath = @"/json/a/[2]";
  NSString* two = json.XText;
  printf("children %d, second %s\n", children, [two UTF8String]);
  const int ok = children == 2 && [two isEqualToString:@"\"two\""];
  [pool release];
  return ok ? 0 : 1;
}
