/* A delegate base for the hosts of the HTTP-based classes: the request
 * events that their delegate protocols share (Connected, Status, Header,
 * StartTransfer, Transfer, EndTransfer, Error) as lines in events, and the
 * Transfer bytes of direction 1 in received. Included once, by the host. */
#ifndef VELQUOR_TESTS_REQUEST_RECORDER_H
#define VELQUOR_TESTS_REQUEST_RECORDER_H

#import <Foundation/Foundation.h>

@interface RequestRecorder : NSObject {
 @public
  NSMutableArray* events;
  NSMutableData* received;
}
- (void)clear;
@end

@implementation RequestRecorder
- (id)init {
  self = [super init];
  events = [[NSMutableArray alloc] init];
  received = [[NSMutableData alloc] init];
  return self;
}
- (void)dealloc {
  [events release];
  [received release];
  [super dealloc];
}
- (void)clear {
  [events removeAllObjects];
  [received setLength:0];
}
- (void)onConnected:(int)code :(NSString*)text {
  (void)text;
  [events addObject:[NSString stringWithFormat:@"Connected %d", code]];
}
- (void)onStatus:(NSString*)version :(int)code :(NSString*)text {
  (void)version;
  (void)text;
  [events addObject:[NSString stringWithFormat:@"Status %d", code]];
}
- (void)onHeader:(NSString*)field :(NSString*)value {
  [events addObject:[NSString stringWithFormat:@"Header %@: %@", field, value]];
}
- (void)onStartTransfer:(int)direction {
  [events addObject:[NSString stringWithFormat:@"StartTransfer %d", direction]];
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)percent;
  if (direction == 1) [received appendData:text];
  if (count <= 0) [events addObject:@"Transfer without a count"];
}
- (void)onEndTransfer:(int)direction {
  [events addObject:[NSString stringWithFormat:@"EndTransfer %d", direction]];
}
- (void)onError:(int)code :(NSString*)text {
  [events addObject:[NSString stringWithFormat:@"Error %d %@", code, text]];
}
@end

#endif
