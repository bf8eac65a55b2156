/* A collection of a binding class as a host test walks it: its count
 * accessors and one text member, reached through their selectors, with the
 * text the component gives for an index outside it. */
#ifndef VELQUOR_TESTS_INDEXED_GROUPS_H
#define VELQUOR_TESTS_INDEXED_GROUPS_H

#import <Foundation/Foundation.h>

#include "objc_check.h"

typedef struct IndexedGroup {
  const char* text;
  SEL count;
  SEL setCount;
  SEL value;
  SEL setValue;
} IndexedGroup;

/* The accessors through their selectors (the IMP cast by way of a function
 * type without parameters, as the runtime hands it out). */
#define GROUP_IMP(o, s, T) ((T)(void (*)(void))[(o) methodForSelector:(s)])
static inline NSString* GroupGet(id o, SEL s, int i) { return GROUP_IMP(o, s, NSString * (*)(id, SEL, int))(o, s, i); }
static inline void GroupSet(id o, SEL s, int i, NSString* v) {
  GROUP_IMP(o, s, void (*)(id, SEL, int, NSString*))(o, s, i, v);
}
static inline int GroupCount(id o, SEL s) { return GROUP_IMP(o, s, int (*)(id, SEL))(o, s); }
static inline void GroupSetCount(id o, SEL s, int n) { GROUP_IMP(o, s, void (*)(id, SEL, int))(o, s, n); }

/* For each group, on a fresh instance of cls: index 0 of the empty group is
 * refused with the group's text and 432, getters and setters alike, at the
 * count and below 0; with raising off the read gives the empty text and the
 * refused write changes nothing. */
static inline void CheckIndexedGroups(Class cls, const IndexedGroup* groups, int count) {
  for (int g = 0; g < count; ++g) {
    const IndexedGroup* e = &groups[g];
    NSString* text = [NSString stringWithUTF8String:e->text];
    id d = [[[cls alloc] init] autorelease];
    CHECK(GroupCount(d, e->count) == 0);
    CHECK_RAISES(GroupGet(d, e->value, 0), text);
    CHECK([d lastErrorCode] == 432);
    GroupSetCount(d, e->setCount, 2);
    CHECK(GroupCount(d, e->count) == 2);
    GroupSet(d, e->setValue, 1, @"second");
    CHECK_NS(GroupGet(d, e->value, 1), @"second");
    CHECK_RAISES(GroupGet(d, e->value, 2), text);
    CHECK_RAISES(GroupSet(d, e->setValue, 2, @"x"), text);
    CHECK_RAISES(GroupSet(d, e->setValue, -1, @"x"), text);
    [d setRaiseNSException:NO];
    CHECK_NS(GroupGet(d, e->value, 2), @"");
    CHECK([d lastErrorCode] == 432);
    CHECK_NS([d lastError], text);
    GroupSet(d, e->setValue, -1, @"x");
    CHECK(GroupCount(d, e->count) == 2);
    CHECK_NS(GroupGet(d, e->value, 0), @"");
    CHECK([d lastErrorCode] == 0);
    if (GroupCount(d, e->count) != 2) fprintf(stderr, "  in the group of %s\n", e->text);
  }
}

#endif
