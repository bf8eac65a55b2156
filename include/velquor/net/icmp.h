/* The ICMP component (Velquor_ICMP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_ICMP_H
#define VELQUOR_ICMP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Raw ICMP messages of any type and code (ICMPv6 with the UseIPv6 setting).
 * Send, SendBytes and SendText take the message's data only: the component
 * puts the 4-byte header (MessageType, MessageSubType and the checksum it
 * computes) before it. DataIn gives the data after the header of each
 * message received. With a Timeout the Send methods wait for the first
 * message to arrive.
 *
 * Calls from a handler. DoEvents, and a send without a Timeout, may be
 * called from any event and run there; Reset there follows once the
 * outermost call has returned, which then fails with 301 "Interrupted."
 * (common.h, "Calls from a handler").
 *
 * [ICMP settings] Config names of the ICMP socket (ICMP, and Ping and
 * TraceRoute on it), beside [socket settings]:
 *   "MaxPacketSize", "MaxMessageSize"  the longest data sent or received
 *                          (2048, at most 65536); not while active
 *   "InBufferSize", "OutBufferSize"  the socket's buffers (2048; the socket
 *                          gets at least room for two messages of
 *                          MaxPacketSize)
 *   "Timeout"              as the property
 *   "UseConnection"        connect the socket to RemoteHost (not while active)
 *   "QOSFlags"             IPv4 type-of-service byte
 *   "DontFragment"         set the don't-fragment bit
 *   "MulticastTTL"         hop limit of multicast messages
 *   "ReceiveAll", "ReceiveAllMode"  stored only
 *   "UseICMPDLL", "UseIPHLPDLL"  no support library on this platform: when
 *                          on, Activate fails with 120 (306 with UseIPv6)
 *   "IcmpDllTimeout", "IphlpDllTimeout"  stored only
 *   "SocketHandle"         query: the socket descriptor, -1 inactive */
#define VELQUOR_ICMP_PROP_ACCEPTDATA 1 /* bool, read only: received messages are delivered */
#define VELQUOR_ICMP_PROP_ACTIVE 2 /* bool, read only: the socket is open */
#define VELQUOR_ICMP_PROP_DONTROUTE 3 /* bool, false: SO_DONTROUTE: no routing, the local network only */
#define VELQUOR_ICMP_PROP_LOCALHOST 4 /* text: not while active */
#define VELQUOR_ICMP_PROP_MESSAGESUBTYPE 5 /* int, 0: ICMP code byte of messages sent (low 8 bits) */
#define VELQUOR_ICMP_PROP_MESSAGETYPE 6 /* int, 0: ICMP type byte of messages sent (low 8 bits) */
#define VELQUOR_ICMP_PROP_REMOTEHOST 7 /* text, "": destination; reads back as a numeric address */
#define VELQUOR_ICMP_PROP_TIMEOUT 8 /* int, 0: seconds; 0: the Send methods do not wait */
#define VELQUOR_ICMP_PROP_TIMETOLIVE 9 /* int: 0 leaves the system's default */

#define VELQUOR_ICMP_METHOD_ACTIVATE 2 /* (): opens and binds the socket (Active true); 104 when active */
#define VELQUOR_ICMP_METHOD_CONFIG 3 /* (string "Name=Value" or "Name") -> string: the settings named above */
#define VELQUOR_ICMP_METHOD_DEACTIVATE 4 /* (): closes the socket (Active false) */
#define VELQUOR_ICMP_METHOD_DOEVENTS 5 /* (): one wait step of "SelectWaitMillis": received data is delivered; 0 */
#define VELQUOR_ICMP_METHOD_PAUSEDATA 6 /* (): stops the DataIn events (AcceptData false); data waits in the socket */
#define VELQUOR_ICMP_METHOD_PROCESSDATA 7 /* (): DataIn again (AcceptData true) */
#define VELQUOR_ICMP_METHOD_RESET 8 /* (): every property and setting back to its default */
#define VELQUOR_ICMP_METHOD_RESOLVEREMOTEHOST 9 /* (): resolves RemoteHost to its address now (else at the first send) */
#define VELQUOR_ICMP_METHOD_SEND 10 /* (bytes data): sends one datagram (lens[0] bytes) to RemoteHost:RemotePort */
#define VELQUOR_ICMP_METHOD_SENDBYTES 11 /* (bytes data): as Send */
#define VELQUOR_ICMP_METHOD_SENDTEXT 12 /* (string text): sends the text as one datagram */

#define VELQUOR_ICMP_EVENT_DATAIN 1 /* (int messageType, int messageSubType, bytes messageData, int checksumValid, text sourceAddress) */
#define VELQUOR_ICMP_EVENT_ERROR 2 /* (int errorCode, text description) */
#define VELQUOR_ICMP_EVENT_READYTOSEND 3 /* () */

#define VELQUOR_ICMP_ERR_INVALID_REMOTE_HOST 102      /* "The RemoteHost address is invalid." */
#define VELQUOR_ICMP_ERR_ALREADY_ACTIVE 104 /* "... is already Active." (Activate twice) */
#define VELQUOR_ICMP_ERR_LOCAL_HOST_WHILE_ACTIVE 107 /* LocalHost set while active */
#define VELQUOR_ICMP_ERR_NOT_ACTIVE 109 /* "The control must be Active for this operation." */
#define VELQUOR_ICMP_ERR_PACKET_SIZE_WHILE_ACTIVE 112 /* "MaxPacketSize" set while active */
#define VELQUOR_ICMP_ERR_REMOTE_HOST_WITH_CONNECTION 114 /* RemoteHost set while active with "UseConnection" */
#define VELQUOR_ICMP_ERR_USE_CONNECTION_WHILE_ACTIVE 117 /* "UseConnection" set while active */
#define VELQUOR_ICMP_ERR_MESSAGE_TOO_LONG 118 /* a message longer than "MaxMessageSize" */
#define VELQUOR_ICMP_ERR_MESSAGE_TOO_SHORT 119 /* a received message shorter than its header */
#define VELQUOR_ICMP_ERR_NO_HANDLE 120                /* the support-library modes: none on this platform */
#define VELQUOR_ICMP_ERR_IPV6_WITH_ICMP_DLL 306 /* "UseICMPDLL" with IPv6 (not available here) */

/* Config names of this component: [component settings], [socket settings],
 * [UDP settings] (common.h, udp.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(ICMP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_ICMP_H */
