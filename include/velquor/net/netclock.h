/* The NetClock component (Velquor_NetClock_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_NETCLOCK_H
#define VELQUOR_NETCLOCK_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The current time from a time server over UDP: SNTP (Protocol 1, port 123)
 * or the TIME protocol (Protocol 0, port 37). An SNTP answer counts only as
 * a server's answer to this request (mode 4, version 3 or 4, the request's
 * transmit time as its originate time) from a synchronized server (leap
 * indicator not 3, stratum 1 to 15) with a time; a TIME answer only as
 * exactly 4 bytes. Any other answer ends the query with 125 and the reason.
 *
 * Config names beside those of UDP (udp.h) and of every socket component
 * (common.h):
 *   "ReturnSecondsFraction"  the texts carry ten-thousandths of a second
 *                            ("TRUE" or "FALSE")
 *
 * Calls from a handler. GetTime from an event of a running one is refused
 * with 114 (the socket is active) before anything changes; Reset there
 * follows once the query has returned, which then fails with 301
 * "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_NETCLOCK_PROP_IDLE 1 /* bool, read only: no query runs */
#define VELQUOR_NETCLOCK_PROP_LOCALHOST 2 /* text: not while a query runs */
#define VELQUOR_NETCLOCK_PROP_LOCALTIME 3 /* text, read only: "MM/DD/YYYY hh:mm:ss" in the local zone */
#define VELQUOR_NETCLOCK_PROP_PROTOCOL 4 /* int, 1: 1 SNTP, 0 TIME protocol */
#define VELQUOR_NETCLOCK_PROP_SERVERTIME 5 /* text, read only: "MM/DD/YYYY hh:mm:ss GMT" */
#define VELQUOR_NETCLOCK_PROP_TIMEOUT 6 /* int: seconds (default 60) */
#define VELQUOR_NETCLOCK_PROP_TIMEPORT 7 /* int, 123: 123 or 37, set by Protocol */
#define VELQUOR_NETCLOCK_PROP_TIMESERVER 8 /* text: host name or address; "pool.ntp.org" by default */

#define VELQUOR_NETCLOCK_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_NETCLOCK_METHOD_DOEVENTS 3 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_NETCLOCK_METHOD_GETANDSETTIME 4 /* (): the query of GetTime; no clock is changed */
#define VELQUOR_NETCLOCK_METHOD_GETTIME 5 /* (): 0, 301, 125, a receive error (61: the port refused it), or the code of resolving, opening or sending */
#define VELQUOR_NETCLOCK_METHOD_INTERRUPT 6 /* (): a running GetTime ends with 301 "Interrupted." */
#define VELQUOR_NETCLOCK_METHOD_RESET 7 /* (): every property and setting back to its default */

#define VELQUOR_NETCLOCK_EVENT_ERROR 1 /* (int errorCode, text description) */

#define VELQUOR_NETCLOCK_ERR_TIMESERVER_WHILE_ACTIVE 114 /* "Cannot change TimeServer when the control is Active." */
#define VELQUOR_NETCLOCK_ERR_STILL_ACTIVE 117            /* "Cannot change UseConnection option while the control is Active." */
#define VELQUOR_NETCLOCK_ERR_INVALID_PROTOCOL 119        /* "Invalid protocol." */
#define VELQUOR_NETCLOCK_ERR_NO_TIME 125                 /* the answer holds no usable time (short, unsynchronized, not ours, zero, kiss-o'-death) */

/* Config names of this component: [component settings], [socket settings],
 * [UDP settings] (common.h, udp.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(NetClock)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_NETCLOCK_H */
