/* The delegate of the mailer hosts (VelquorFileMailer, VelquorHTMLMailer):
 * counts the trail lines and transfers, keeps the errors, and on the third
 * trail line, while a send runs, tries a second send of the same mailer,
 * whose refusal code it keeps in busyCode (-1 until then). */
#ifndef VELQUOR_TESTS_MAILER_WATCHER_H
#define VELQUOR_TESTS_MAILER_WATCHER_H

#import "VelquorFileMailer.h"
#import "VelquorHTMLMailer.h"

@interface MailWatcher : NSObject <VelquorFileMailerDelegate, VelquorHTMLMailerDelegate> {
 @public
  id mailer;  // the mailer to try the second send on; nil: none is tried
  int busyCode;
  int trail;
  int transfers;
  NSMutableArray* errors;
}
@end

@implementation MailWatcher
- (id)init {
  self = [super init];
  errors = [[NSMutableArray alloc] init];
  busyCode = -1;
  return self;
}
- (void)dealloc {
  [errors release];
  [super dealloc];
}
- (void)onPITrail:(int)direction :(NSString*)line {
  (void)direction;
  (void)line;
  if (++trail == 3 && mailer != nil) {
    [mailer setRaiseNSException:NO];
    [mailer send];
    busyCode = [mailer lastErrorCode];
    [mailer setRaiseNSException:YES];
  }
}
- (void)onTransfer:(int)direction :(long long)count :(int)percent :(NSData*)text {
  (void)direction;
  (void)count;
  (void)percent;
  (void)text;
  ++transfers;
}
- (void)onError:(int)code :(NSString*)text {
  [errors addObject:[NSString stringWithFormat:@"%d %@", code, text]];
}
@end

#endif
