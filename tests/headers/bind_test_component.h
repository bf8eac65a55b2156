/* Numbers of BindTest, the component of binding_host_support.cpp that the
 * binding's test class wraps: a property of every kind, an indexed
 * collection, methods with every kind of argument and result, events with
 * every kind of parameter, and the host hooks (wait, watch, unwatch) on a
 * socket level that records its dispatches. */
#ifndef BIND_TEST_COMPONENT_H
#define BIND_TEST_COMPONENT_H

#include "velquor.h"

#define VELQUOR_BINDTEST_PROP_BIG 1
#define VELQUOR_BINDTEST_PROP_DATA 2
#define VELQUOR_BINDTEST_PROP_DISPATCHCOUNT 3
#define VELQUOR_BINDTEST_PROP_DISPATCHED 4
#define VELQUOR_BINDTEST_PROP_FLAG 5
#define VELQUOR_BINDTEST_PROP_IDLEEVENTS 6
#define VELQUOR_BINDTEST_PROP_ITEMCOUNT 7
#define VELQUOR_BINDTEST_PROP_ITEMNAME 8
#define VELQUOR_BINDTEST_PROP_ITEMVALUE 9
#define VELQUOR_BINDTEST_PROP_NUMBER 10
#define VELQUOR_BINDTEST_PROP_READONLY 11
#define VELQUOR_BINDTEST_PROP_TEXT 12

#define VELQUOR_BINDTEST_METHOD_CONFIG 2
#define VELQUOR_BINDTEST_METHOD_ECHO 3      /* text -> text */
#define VELQUOR_BINDTEST_METHOD_FAIL 4      /* code, text: the call fails with them */
#define VELQUOR_BINDTEST_METHOD_FIREEVENT 5 /* event, variant */
#define VELQUOR_BINDTEST_METHOD_FIREMANY 6  /* event, count */
#define VELQUOR_BINDTEST_METHOD_REVERSE 7   /* bytes -> bytes reversed */
#define VELQUOR_BINDTEST_METHOD_SUM 8       /* int, int64, bool, bytes -> int64 sum with the byte count */
#define VELQUOR_BINDTEST_METHOD_UNWATCH 9   /* the watched socket */
#define VELQUOR_BINDTEST_METHOD_WAIT 10     /* millis -> int64 handed back */
#define VELQUOR_BINDTEST_METHOD_WATCH 11    /* socket, mask -> bool watched */
/* The arguments each method takes, as the argument lists above. */
#define VELQUOR_BINDTEST_METHOD_CONFIG_ARGC 1
#define VELQUOR_BINDTEST_METHOD_ECHO_ARGC 1
#define VELQUOR_BINDTEST_METHOD_FAIL_ARGC 2
#define VELQUOR_BINDTEST_METHOD_FIREEVENT_ARGC 2
#define VELQUOR_BINDTEST_METHOD_FIREMANY_ARGC 2
#define VELQUOR_BINDTEST_METHOD_REVERSE_ARGC 1
#define VELQUOR_BINDTEST_METHOD_SUM_ARGC 4
#define VELQUOR_BINDTEST_METHOD_UNWATCH_ARGC 0
#define VELQUOR_BINDTEST_METHOD_WAIT_ARGC 1
#define VELQUOR_BINDTEST_METHOD_WATCH_ARGC 2

#define VELQUOR_BINDTEST_EVENT_BINARY 1  /* bytes */
#define VELQUOR_BINDTEST_EVENT_ERROR 2   /* code, text */
#define VELQUOR_BINDTEST_EVENT_MIXED 3   /* int, bool, text (variant 1: NULL), int64, bytes */
#define VELQUOR_BINDTEST_EVENT_NOTHING 4
#define VELQUOR_BINDTEST_EVENT_REFS 5    /* int by reference, text by reference */
#define VELQUOR_BINDTEST_EVENT_TEXT 6    /* text */

#ifdef __cplusplus
extern "C" {
#endif
VELQUOR_DECLARE_COMPONENT(BindTest)
#ifdef __cplusplus
}
#endif

#endif
