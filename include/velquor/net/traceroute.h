/* The TraceRoute component (Velquor_TraceRoute_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_TRACEROUTE_H
#define VELQUOR_TRACEROUTE_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The routers on the path to a host, by echo requests with rising hop
 * limits. Hops are numbered from 0: hop 0 is the first router (the request
 * sent with hop limit 1), where traceroute prints 1. Properties 3-7 are
 * indexed by hop (0 to HopCount - 1). The trace ends at the destination, at
 * HopLimit, or at a hop that answers "destination unreachable" (17303, the
 * last hop reported).
 *
 * Config names beside those of the ICMP component (icmp.h) and of every
 * socket component (common.h):
 *   "HopTimeoutInMilliseconds", "TimeoutInMilliseconds"  HopTimeout in ms
 *                          (the trace's Timeout stays in seconds)
 *
 * Calls from a handler. TraceTo from an event of a trace is refused with
 * 312 before anything changes (Hop and HopResolved come also after the
 * trace's socket has closed); Reset there follows once the trace has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 */
#define VELQUOR_TRACEROUTE_PROP_HOPLIMIT 1 /* int, 64: highest hop limit tried; 0 means 255 */
#define VELQUOR_TRACEROUTE_PROP_HOPCOUNT 2 /* int, read only: hops of the last TraceTo */
#define VELQUOR_TRACEROUTE_PROP_HOPERRORCODE 3 /* int, read only, indexed: 0, 17302 timed out, 17303 unreachable */
#define VELQUOR_TRACEROUTE_PROP_HOPERRORDESCRIPTION 4 /* text, read only, indexed: why the hop did not answer */
#define VELQUOR_TRACEROUTE_PROP_HOPHOSTADDRESS 5 /* text, read only, indexed: empty when no router answered */
#define VELQUOR_TRACEROUTE_PROP_HOPHOSTNAME 6 /* text, read only, indexed: with ResolveNames */
#define VELQUOR_TRACEROUTE_PROP_HOPTIME 7 /* int, read only, indexed: milliseconds; -1 timed out */
#define VELQUOR_TRACEROUTE_PROP_HOPTIMEOUT 8 /* int, 10: seconds (HopTimeoutInMilliseconds: ms); 0 none */
#define VELQUOR_TRACEROUTE_PROP_IDLE 9 /* bool, read only: no action runs */
#define VELQUOR_TRACEROUTE_PROP_LOCALHOST 10 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_TRACEROUTE_PROP_REMOTEHOST 11 /* text, "": writing it traces the route to it */
#define VELQUOR_TRACEROUTE_PROP_RESOLVENAMES 12 /* bool, false: the hop addresses are resolved to names */
#define VELQUOR_TRACEROUTE_PROP_TIMEOUT 13 /* int, 60: seconds, the whole trace */

#define VELQUOR_TRACEROUTE_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_TRACEROUTE_METHOD_DOEVENTS 3 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_TRACEROUTE_METHOD_INTERRUPT 4 /* (): a running TraceTo ends with 301 "Interrupted." */
#define VELQUOR_TRACEROUTE_METHOD_RESET 5 /* (): every property and setting back to its default */
#define VELQUOR_TRACEROUTE_METHOD_RESOLVEREMOTEHOST 6 /* (): runs TraceTo with RemoteHost */
#define VELQUOR_TRACEROUTE_METHOD_TRACETO 7 /* (string host): the hops to host (Hop events); blocks until done or Timeout */

#define VELQUOR_TRACEROUTE_EVENT_ERROR 1 /* (int errorCode, text description) */
#define VELQUOR_TRACEROUTE_EVENT_HOP 2 /* (int hopNumber, text hostAddress, int duration) */
#define VELQUOR_TRACEROUTE_EVENT_HOPRESOLVED 3 /* (int hopNumber, int statusCode, text hostName) */

#define VELQUOR_TRACEROUTE_ERR_HOP_INDEX 159        /* "Invalid hop index (out of range)." */
#define VELQUOR_TRACEROUTE_ERR_BUSY 312             /* "Busy performing current trace." */
#define VELQUOR_TRACEROUTE_ERR_HOP_TIMED_OUT 17302  /* "Hop %i timed out." */
#define VELQUOR_TRACEROUTE_ERR_HOP_UNREACHABLE 17303 /* "Hop %i destination unreachable." */

/* Config names of this component: [component settings], [socket settings]
 * (common.h), [UDP settings] (udp.h), [ICMP settings] (icmp.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(TraceRoute)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_TRACEROUTE_H */
