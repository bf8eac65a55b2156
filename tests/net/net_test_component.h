/* Numbers of the NetTest component of run_loop_host_support.cpp: a TCP
 * connection behind the exported C functions, for the C host that drives it
 * from its own poll() loop. */
#ifndef NET_TEST_COMPONENT_H
#define NET_TEST_COMPONENT_H

#include "velquor.h"

#define VELQUOR_NETTEST_PROP_CONNECTED 1  /* bool */
#define VELQUOR_NETTEST_PROP_REMOTEHOST 2 /* text */
#define VELQUOR_NETTEST_PROP_REMOTEPORT 3 /* int */

#define VELQUOR_NETTEST_METHOD_CONFIG 2
#define VELQUOR_NETTEST_METHOD_DOEVENTS 3 /* one wait step; 301 when it stopped */
#define VELQUOR_NETTEST_METHOD_SEND 4     /* bytes */
#define VELQUOR_NETTEST_METHOD_CONFIG_ARGC 1
#define VELQUOR_NETTEST_METHOD_DOEVENTS_ARGC 0
#define VELQUOR_NETTEST_METHOD_SEND_ARGC 1

#define VELQUOR_NETTEST_EVENT_CONNECTED 1    /* (code, text) */
#define VELQUOR_NETTEST_EVENT_DATAIN 2       /* (bytes, eol) */
#define VELQUOR_NETTEST_EVENT_DISCONNECTED 3 /* (code, text) */
#define VELQUOR_NETTEST_EVENT_ERROR 4        /* (code, text) */

#ifdef __cplusplus
extern "C" {
#endif
VELQUOR_DECLARE_COMPONENT(NetTest)
#ifdef __cplusplus
}
#endif

#endif
