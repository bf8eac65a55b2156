/* The MCast component (Velquor_MCast_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_MCAST_H
#define VELQUOR_MCAST_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A multicast endpoint. Properties as for UDP; MulticastGroup takes "group"
 * (joined now or at activation), "+group" (join another, active only) or
 * "-group" (leave, active only); the group must be a multicast address
 * (224.0.0.0 to 239.255.255.255, or ff00::/8 with UseIPv6). Datagrams of 0
 * bytes and cut ones are handled as by UDP.
 *
 * Calls from a handler. DoEvents and the sends may be called from any
 * event and run there; Reset there follows once the outermost call has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 *
 * Config names beside those of every socket component (common.h):
 *   "MaxPacketSize"        receive buffer: 2048, at most 65536; not while active
 *   "InBufferSize", "OutBufferSize"  the socket's buffers (65536)
 *   "ShareLocalPort"       several sockets may bind one port (True)
 *   "QOSFlags"             IPv4 type-of-service byte
 *   "CaptureIPPacketInfo"  stored only
 *   "DestinationAddress"   query: always empty
 *   "SocketHandle"         query: the socket descriptor, -1 inactive */
#define VELQUOR_MCAST_PROP_ACCEPTDATA 1 /* bool, read only: received data is delivered (false after PauseData) */
#define VELQUOR_MCAST_PROP_ACTIVE 2 /* bool, read only: the socket is open */
#define VELQUOR_MCAST_PROP_LOCALHOST 3 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_MCAST_PROP_LOCALPORT 4 /* int, 0: the group's port when receiving */
#define VELQUOR_MCAST_PROP_LOOPBACK 5 /* bool: default true: own datagrams reach local sockets */
#define VELQUOR_MCAST_PROP_MULTICASTGROUP 6 /* text, "": the group joined last */
#define VELQUOR_MCAST_PROP_RECEIVEINTERFACE 7 /* text, "": interface address for joins */
#define VELQUOR_MCAST_PROP_REMOTEHOST 8 /* text, "": destination (a group to send to it) */
#define VELQUOR_MCAST_PROP_REMOTEPORT 9 /* int, 0: the remote port */
#define VELQUOR_MCAST_PROP_SENDINTERFACE 10 /* text, "": interface address for sending */
#define VELQUOR_MCAST_PROP_TIMETOLIVE 11 /* int: default 7: multicast hop limit (0: this host only) */

#define VELQUOR_MCAST_METHOD_ACTIVATE 2 /* (): opens and binds the socket (Active true); 104 when active */
#define VELQUOR_MCAST_METHOD_CONFIG 3 /* (string "Name=Value" or "Name") -> string: the settings named above */
#define VELQUOR_MCAST_METHOD_DEACTIVATE 4 /* (): closes the socket (Active false) */
#define VELQUOR_MCAST_METHOD_DOEVENTS 5 /* (): one wait step of "SelectWaitMillis": received data is delivered; 0 */
#define VELQUOR_MCAST_METHOD_PAUSEDATA 6 /* (): stops the DataIn events (AcceptData false); data waits in the socket */
#define VELQUOR_MCAST_METHOD_PROCESSDATA 7 /* (): DataIn again (AcceptData true) */
#define VELQUOR_MCAST_METHOD_RESET 8 /* (): every property and setting back to its default */
#define VELQUOR_MCAST_METHOD_RESOLVEREMOTEHOST 9 /* (): resolves RemoteHost to its address now (else at the first send) */
#define VELQUOR_MCAST_METHOD_SEND 10 /* (bytes data): sends one datagram (lens[0] bytes) to RemoteHost:RemotePort */
#define VELQUOR_MCAST_METHOD_SENDBYTES 11 /* (bytes data): as Send */
#define VELQUOR_MCAST_METHOD_SENDTEXT 12 /* (string text): sends the text as one datagram */

#define VELQUOR_MCAST_EVENT_DATAIN 1 /* (bytes datagram, text sourceAddress, int sourcePort) */
#define VELQUOR_MCAST_EVENT_ERROR 2 /* (int errorCode, text description) */
#define VELQUOR_MCAST_EVENT_READYTOSEND 3 /* () */

#define VELQUOR_MCAST_ERR_INVALID_GROUP 22    /* "MulticastGroup must be a multicast address ..." */
#define VELQUOR_MCAST_ERR_DATAGRAM_CUT 40     /* Error event: a datagram longer than MaxPacketSize */
#define VELQUOR_MCAST_ERR_ALREADY_ACTIVE 104 /* "... is already Active." (Activate twice) */
#define VELQUOR_MCAST_ERR_LOCALPORT_ACTIVE 106 /* LocalPort set while active */
#define VELQUOR_MCAST_ERR_LOCALHOST_ACTIVE 107 /* LocalHost set while active */
#define VELQUOR_MCAST_ERR_NOT_ACTIVE 109 /* "The control must be Active for this operation." */
#define VELQUOR_MCAST_ERR_MAXPACKETSIZE_ACTIVE 112 /* "MaxPacketSize" set while active */

/* Config names of this component: [component settings], [socket settings]
 * (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(MCast)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_MCAST_H */
