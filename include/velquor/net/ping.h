/* The Ping component (Velquor_Ping_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_PING_H
#define VELQUOR_PING_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Echo requests (blocking with a Timeout, non-blocking with Timeout 0 or to
 * 255.255.255.255) and wake-on-LAN patterns over ICMP. A blocking ping ends
 * with the answer to its own request or when Timeout passes; other ICMP
 * messages the socket sees (other programs' pings) do not restart the
 * Timeout. The socket's buffers are sized for PacketSize.
 *
 * Config names: those of the ICMP component (icmp.h) and of every socket
 * component (common.h).
 *
 * Calls from a handler. PingHost from an event of a running one is refused
 * with 114 (the socket is active) before anything changes; Reset there
 * follows once the ping has returned, which then fails with 301
 * "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_PING_PROP_ACTIVE 1 /* bool, read only: the socket is open */
#define VELQUOR_PING_PROP_IDLE 2 /* bool, read only: closed, or Timeout 0 */
#define VELQUOR_PING_PROP_LOCALHOST 3 /* text: not while active */
#define VELQUOR_PING_PROP_PACKETSIZE 4 /* int, 64: of the request, header included: 8 to 65515 */
#define VELQUOR_PING_PROP_REMOTEHOST 5 /* text, "": destination; reads back as a numeric address */
#define VELQUOR_PING_PROP_REQUESTID 6 /* int, read only: id of the last request */
#define VELQUOR_PING_PROP_RESPONSESOURCE 7 /* text, read only: address of the last answering host */
#define VELQUOR_PING_PROP_RESPONSESTATUS 8 /* text, read only: "OK" or the unreachable text */
#define VELQUOR_PING_PROP_RESPONSETIME 9 /* int, read only: milliseconds; 0 after a timeout */
#define VELQUOR_PING_PROP_TIMEOUT 10 /* int: seconds (default 60); 0: non-blocking pings */
#define VELQUOR_PING_PROP_TIMETOLIVE 11 /* int: 0 leaves the system's default */
#define VELQUOR_PING_PROP_TYPEOFSERVICE 12 /* int, 8: ICMP type byte of the requests (8; 128 used on IPv6) */

#define VELQUOR_PING_METHOD_ACTIVATE 2 /* (): opens the ICMP socket (PingHost opens it as needed) */
#define VELQUOR_PING_METHOD_CONFIG 3 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_PING_METHOD_DEACTIVATE 4 /* (): closes the ICMP socket */
#define VELQUOR_PING_METHOD_DOEVENTS 5 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_PING_METHOD_INTERRUPT 6 /* (): a running PingHost ends with 301 "Interrupted." */
#define VELQUOR_PING_METHOD_PINGHOST 7          /* (string host): one echo request and its reply (Response event); blocks until it or Timeout */
#define VELQUOR_PING_METHOD_RESET 8 /* (): every property and setting back to its default */
#define VELQUOR_PING_METHOD_RESOLVEREMOTEHOST 9 /* (): resolves RemoteHost again into its address */
#define VELQUOR_PING_METHOD_WAKEONLAN 10        /* (string host, string mac): sends a Wake-on-LAN packet for the MAC address to host */

#define VELQUOR_PING_EVENT_ERROR 1 /* (int errorCode, text description) */
#define VELQUOR_PING_EVENT_RESPONSE 2 /* (int requestId, text responseSource, text responseStatus, int responseTime) */

#define VELQUOR_PING_ERR_UNREACHABLE 127 /* the destination-unreachable text */
#define VELQUOR_PING_ERR_BAD_MAC 128     /* "Bad MAC address." */

/* Config names of this component: [component settings], [socket settings]
 * (common.h), [UDP settings] (udp.h), [ICMP settings] (icmp.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(Ping)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_PING_H */
