/* The numbers behind a binding class's selectors, checked from two sides: the
 * test lists each member with the number that the class's documentation
 * gives it and the constant that include/velquor.h declares for the C
 * interface, and the class's own table, expanded into (name, number) pairs,
 * must list the same members in the same order with those numbers. */
#ifndef VELQUOR_TESTS_MEMBER_NUMBERS_H
#define VELQUOR_TESTS_MEMBER_NUMBERS_H

#include <stdio.h>
#include <string.h>

#include "host_check.h"

typedef struct MemberNumber {
  const char* name;
  int number;
} MemberNumber;

/* One expected member: its name, its documented number, the C constant. */
typedef struct ExpectedMember {
  const char* name;
  int number;
  int constant;
} ExpectedMember;

/* Rows of a class's tables as (name, number). */
#define MEMBER_PROPERTY_ROW(K, A, name, Name, N) {#name, N},
#define MEMBER_METHOD_ROW(R, name, N, ...) {#name, N},
#define MEMBER_EVENT_ROW(Name, N, Role, ...) {#Name, N},

#define MEMBER_COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

static inline void CheckMemberNumbers(const char* what, const MemberNumber* rows, int rowCount,
                                      const ExpectedMember* expected, int expectedCount) {
  if (rowCount != expectedCount) {
    fprintf(stderr, "%s: the class has %d members, expected %d\n", what, rowCount, expectedCount);
    ++g_failures;
  }
  for (int i = 0; i < rowCount && i < expectedCount; ++i) {
    const ExpectedMember* e = &expected[i];
    if (e->number != e->constant) {
      fprintf(stderr, "%s %s: documented as %d, the C interface has %d\n", what, e->name, e->number, e->constant);
      ++g_failures;
    }
    if (strcmp(rows[i].name, e->name) != 0 || rows[i].number != e->number) {
      fprintf(stderr, "%s row %d: the class has %s = %d, expected %s = %d\n", what, i, rows[i].name, rows[i].number,
              e->name, e->number);
      ++g_failures;
    }
  }
}

#define CHECK_MEMBER_NUMBERS(what, TABLE, ROW, expected)                                     \
  do {                                                                                       \
    static const MemberNumber rows_[] = {TABLE(ROW)};                                        \
    CheckMemberNumbers(what, rows_, MEMBER_COUNT(rows_), expected, MEMBER_COUNT(expected));  \
  } while (0)

#endif
