/* VelquorBindTest: a binding class made from the runtime's tables like every
 * class of headers/, over the BindTest component (bind_test_component.h), so
 * that the frame, the sink and the run-loop bridge are exercised with every
 * kind of value. */
#ifndef VELQUOR_BIND_TEST_OBJC_H
#define VELQUOR_BIND_TEST_OBJC_H

#import "VelquorBinding.h"
#include "bind_test_component.h"

#define VELQUOR_BINDTEST_PROPERTIES(X)                                               \
  X(I64, RW, big, Big, VELQUOR_BINDTEST_PROP_BIG)                                    \
  X(BYTES, RW, data, Data, VELQUOR_BINDTEST_PROP_DATA)                               \
  X(INT, RO, dispatchCount, DispatchCount, VELQUOR_BINDTEST_PROP_DISPATCHCOUNT)      \
  X(INT, RO, dispatched, Dispatched, VELQUOR_BINDTEST_PROP_DISPATCHED)               \
  X(BOOL, RW, flag, Flag, VELQUOR_BINDTEST_PROP_FLAG)                                \
  X(INT, RO, idleEvents, IdleEvents, VELQUOR_BINDTEST_PROP_IDLEEVENTS)               \
  X(INT, RW, itemCount, ItemCount, VELQUOR_BINDTEST_PROP_ITEMCOUNT)                  \
  X(STR, IRO, itemName, ItemName, VELQUOR_BINDTEST_PROP_ITEMNAME)                    \
  X(INT, IRW, itemValue, ItemValue, VELQUOR_BINDTEST_PROP_ITEMVALUE)                 \
  X(INT, RW, number, Number, VELQUOR_BINDTEST_PROP_NUMBER)                           \
  X(INT, RO, readOnly, ReadOnly, VELQUOR_BINDTEST_PROP_READONLY)                     \
  X(STR, RW, text, Text, VELQUOR_BINDTEST_PROP_TEXT)

/* Columns: result kind, name, number, then the argument kinds in call order; NONE marks an empty
   list. The component reads arguments by position, so order and count must match its handler: sum
   takes INT, I64, BOOL, DATA as arguments 0 to 3, which is also its ARGC of 4. */
#define VELQUOR_BINDTEST_METHODS(X)                                     \
  X(STR, config, VELQUOR_BINDTEST_METHOD_CONFIG, STR)                   \
  X(STR, echo, VELQUOR_BINDTEST_METHOD_ECHO, STR)                       \
  X(VOID, fail, VELQUOR_BINDTEST_METHOD_FAIL, INT, STR)                 \
  X(VOID, fireEvent, VELQUOR_BINDTEST_METHOD_FIREEVENT, INT, INT)       \
  X(VOID, fireMany, VELQUOR_BINDTEST_METHOD_FIREMANY, INT, INT)         \
  X(DATA, reverse, VELQUOR_BINDTEST_METHOD_REVERSE, DATA)               \
  X(I64, sum, VELQUOR_BINDTEST_METHOD_SUM, INT, I64, BOOL, DATA)        \
  X(VOID, unwatch, VELQUOR_BINDTEST_METHOD_UNWATCH, NONE)               \
  X(I64, wait, VELQUOR_BINDTEST_METHOD_WAIT, INT)                       \
  X(BOOL, watch, VELQUOR_BINDTEST_METHOD_WATCH, INT, INT)

/* Columns: name, number, role, then the parameter kinds, in the order of the component's Event
   template arguments. Mixed declares BOOL where the component has a plain Int, and I64 where it
   has Int64Ref. */
#define VELQUOR_BINDTEST_EVENTS(X)                                         \
  X(Binary, VELQUOR_BINDTEST_EVENT_BINARY, EVENT, DATA)                    \
  X(Error, VELQUOR_BINDTEST_EVENT_ERROR, ERROR, INT, STR)                  \
  X(Mixed, VELQUOR_BINDTEST_EVENT_MIXED, EVENT, INT, BOOL, STR, I64, DATA) \
  X(Nothing, VELQUOR_BINDTEST_EVENT_NOTHING, EVENT, NONE)                  \
  X(Refs, VELQUOR_BINDTEST_EVENT_REFS, EVENT, INTREF, STRREF)              \
  X(Text, VELQUOR_BINDTEST_EVENT_TEXT, EVENT, STR)

/* The lists are passed by name, so a new member needs a row above and a number in the component
   header, not a change here. */
VELQUOR_BINDING_INTERFACE(VelquorBindTest, BindTest, bindtest, VELQUOR_BINDTEST_PROPERTIES, VELQUOR_BINDTEST_METHODS, VELQUOR_BINDTEST_EVENTS)

#endif
