/* Checks of the Objective-C hosts, on top of host_check.h: an expression
 * that must raise an NSException (with a given reason, or any), one that
 * must not raise, and a wait in the run loop until a condition holds. */
#ifndef VELQUOR_TESTS_OBJC_CHECK_H
#define VELQUOR_TESTS_OBJC_CHECK_H

#import <Foundation/Foundation.h>

#include "host_check.h"

/* Runs stmt; the reason of the NSException it raised, or nil. */
#define RAISED_REASON(stmt, out)            \
  do {                                      \
    out = nil;                              \
    @try {                                  \
      stmt;                                 \
    } @catch (NSException * e_) {           \
      out = [[[e_ reason] copy] autorelease]; \
      if (out == nil) out = @"";            \
    }                                       \
  } while (0)

// RAISED_REASON turns an exception without a reason into @"", so got_ is nil only when stmt raised
// nothing. That keeps "no exception" a failure even when reason is nil and any exception will do.
// A reason that is not nil must equal the whole text: for an exception with the reason "bad port",
// @"bad port" and nil pass, @"bad" fails. The reason is evaluated once, before stmt and outside
// the @try, so an exception from it is not caught here. A failure is printed and counted in
// g_failures, and the host runs on. Neither argument may use a variable called got_ or want_, as
// the macro's own would hide it.
#define CHECK_RAISES(stmt, reason)                                                                   \
  do {                                                                                               \
    NSString* got_;                                                                                  \
    NSString* want_ = (reason);                                                                      \
    RAISED_REASON(stmt, got_);                                                                       \
    if (got_ == nil || (want_ != nil && ![got_ isEqualToString:want_])) {                            \
      fprintf(stderr, "%s:%d: %s raised %s, want %s\n", __FILE__, __LINE__, #stmt,                   \
              got_ ? [got_ UTF8String] : "nothing", want_ ? [want_ UTF8String] : "any");              \
      ++g_failures;                                                                                  \
    }                                                                                                \
  } while (0)

// The test is against nil and not for an empty text, because an exception without a reason arrives
// as @"" and must still count; its line then ends after "raised". The exception stops here, so the
// code after the check runs even though stmt was cut short, and a variable stmt was to assign
// keeps its old value. A variable declared in stmt ends with the @try block; declare it before the
// check if later lines need it.
#define CHECK_NO_RAISE(stmt)                                                                         \
  do {                                                                                               \
    NSString* got_;                                                                                  \
    RAISED_REASON(stmt, got_);                                                                       \
    if (got_ != nil) {                                                                               \
      fprintf(stderr, "%s:%d: %s raised %s\n", __FILE__, __LINE__, #stmt, [got_ UTF8String]);        \
      ++g_failures;                                                                                  \
    }                                                                                                \
  } while (0)

// Two nils match, but nil and @"" do not, and the message tells them apart as "(nil)" and "". Each
// argument is evaluated once into a local, so a call with side effects runs once and the text
// printed is the one compared. There is no @try here: an exception from either argument leaves the
// macro.
#define CHECK_NS(actual, expected)                                                                   \
  do {                                                                                               \
    NSString* a_ = (actual);                                                                         \
    NSString* b_ = (expected);                                                                       \
    if (!((a_ == nil && b_ == nil) || (a_ != nil && b_ != nil && [a_ isEqualToString:b_]))) {         \
      fprintf(stderr, "%s:%d: got \"%s\", want \"%s\"\n", __FILE__, __LINE__,                        \
              a_ ? [a_ UTF8String] : "(nil)", b_ ? [b_ UTF8String] : "(nil)");                       \
      ++g_failures;                                                                                  \
    }                                                                                                \
  } while (0)

// Runs the current run loop in slices of 10 ms until cond holds or seconds
// pass; the value of cond at the end.
#define SPIN_UNTIL(cond, seconds)                                                                \
  ({                                                                                             \
    NSDate* end_ = [[NSDate alloc] initWithTimeIntervalSinceNow:(seconds)];                      \
    while (!(cond) && [end_ timeIntervalSinceNow] > 0) {                                         \
      NSAutoreleasePool* p_ = [[NSAutoreleasePool alloc] init];                                  \
      [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode                                   \
                               beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.01]];           \
      [p_ drain];                                                                                \
    }                                                                                            \
    [end_ release];                                                                              \
    (BOOL)(cond);                                                                                \
  })

#endif
