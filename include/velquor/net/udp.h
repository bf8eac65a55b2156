/* The UDP component (Velquor_UDP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_UDP_H
#define VELQUOR_UDP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One datagram socket. Properties (Get also takes the number + 10000 and
 * + 20000). AcceptData and Active are read only (Set -1): Activate,
 * Deactivate, PauseData and ProcessData change them. Datagrams of 0 bytes
 * are sent and delivered like any other. A datagram longer than
 * MaxPacketSize (8192 bytes unless set) reaches DataIn cut to that length,
 * after an Error event with code 40 that says so.
 *
 * Calls from a handler. DoEvents and the sends may be called from any
 * event and run there; Reset there follows once the outermost call has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 *
 * [UDP settings] Config names of the datagram socket (UDP, and DNS and MX
 * over it), beside [component settings] and [socket settings]:
 *   "MaxPacketSize"        receive buffer, the longest datagram delivered
 *                          whole: 8192, at most 65536; not while active
 *   "InBufferSize", "OutBufferSize"  the socket's buffers (65536)
 *   "UseConnection"        connect the socket to RemoteHost:RemotePort
 *   "ShareLocalPort"       several sockets may bind one port (at activation)
 *   "TimeToLive", "TTL"    unicast hop limit (also the property)
 *   "QOSFlags"             IPv4 type-of-service byte
 *   "DontFragment"         stored only
 *   "CaptureIPPacketInfo"  read each datagram's destination (at activation)
 *   "DestinationAddress"   query: the destination of the last datagram
 *   "SourceIPAddress"      IPv4 address to send from
 *   "LocalHost", "LocalPort"  as the properties
 *   "AcceptData"           delivery on or off, without a pending read
 *   "PumpDataInDoEvents"   stored only (DoEvents always delivers)
 *   "LogLevel"             the datagram level's log detail (1)
 *   "SocketHandle"         query: the socket descriptor, -1 inactive */
#define VELQUOR_UDP_PROP_ACCEPTDATA 1 /* bool, read only: datagrams are delivered (false after PauseData) */
#define VELQUOR_UDP_PROP_ACTIVE 2 /* bool, read only: the socket is open */
#define VELQUOR_UDP_PROP_DONTROUTE 3 /* bool, false: SO_DONTROUTE */
#define VELQUOR_UDP_PROP_LOCALHOST 4 /* text: address to bind; while active the bound address */
#define VELQUOR_UDP_PROP_LOCALPORT 5 /* int, 0: port to bind (0 the system's choice); while active the bound port */
#define VELQUOR_UDP_PROP_REMOTEHOST 6 /* text, "": destination; reads back as its numeric address */
#define VELQUOR_UDP_PROP_REMOTEPORT 7 /* int, 0: destination port */
#define VELQUOR_UDP_PROP_TIMETOLIVE 8 /* int: unicast hop limit, 0 the system's default */

/* Methods (Do also takes the number + 10000). Send and SendBytes take the
 * bytes in argv[0] with their count in lens[0]; SendText a text. */
#define VELQUOR_UDP_METHOD_ACTIVATE 2 /* (): opens and binds the socket (Active true); 104 when active */
#define VELQUOR_UDP_METHOD_CONFIG 3 /* (string "Name=Value" or "Name") -> string: the settings named above */
#define VELQUOR_UDP_METHOD_DEACTIVATE 4 /* (): closes the socket (Active false) */
#define VELQUOR_UDP_METHOD_DOEVENTS 5 /* (): one wait step of "SelectWaitMillis": received data is delivered; 0 */
#define VELQUOR_UDP_METHOD_PAUSEDATA 6 /* (): stops the DataIn events (AcceptData false); data waits in the socket */
#define VELQUOR_UDP_METHOD_PROCESSDATA 7 /* (): DataIn again (AcceptData true) */
#define VELQUOR_UDP_METHOD_RESET 8 /* (): every property and setting back to its default */
#define VELQUOR_UDP_METHOD_RESOLVEREMOTEHOST 9 /* (): resolves RemoteHost to its address now (else at the first send) */
#define VELQUOR_UDP_METHOD_SEND 10 /* (bytes data): sends one datagram (lens[0] bytes) to RemoteHost:RemotePort */
#define VELQUOR_UDP_METHOD_SENDBYTES 11 /* (bytes data): as Send */
#define VELQUOR_UDP_METHOD_SENDTEXT 12 /* (string text): sends the text as one datagram */

/* Events. */
#define VELQUOR_UDP_EVENT_DATAIN 1 /* (bytes datagram, text sourceAddress, int sourcePort) */
#define VELQUOR_UDP_EVENT_ERROR 2 /* (int errorCode, text description) */
#define VELQUOR_UDP_EVENT_READYTOSEND 3 /* (): once per activation */

/* Result codes (system errors come as their BSD numbers, e.g. 61 refused). */
#define VELQUOR_UDP_ERR_DATAGRAM_CUT 40 /* Error event: a datagram longer than MaxPacketSize, delivered cut */
#define VELQUOR_UDP_ERR_ALREADY_ACTIVE 104 /* "... is already Active." (Activate twice) */
#define VELQUOR_UDP_ERR_LOCALPORT_ACTIVE 106 /* LocalPort set while active */
#define VELQUOR_UDP_ERR_LOCALHOST_ACTIVE 107 /* LocalHost set while active */
#define VELQUOR_UDP_ERR_NOT_ACTIVE 109 /* "The control must be Active for this operation." */
#define VELQUOR_UDP_ERR_MAXPACKETSIZE_ACTIVE 112 /* "MaxPacketSize" set while active */
#define VELQUOR_UDP_ERR_REMOTEHOST_CONNECTED 114 /* RemoteHost set while active with "UseConnection" */
#define VELQUOR_UDP_ERR_REMOTEPORT_CONNECTED 115 /* RemotePort set while active with "UseConnection" */
#define VELQUOR_UDP_ERR_REMOTEPORT_ZERO 116 /* "RemotePort can't be zero ..." (a send or "UseConnection" without a port) */
#define VELQUOR_UDP_ERR_USECONNECTION_ACTIVE 117 /* "UseConnection" set while active */

/* Config names of this component: [component settings], [socket settings]
 * (common.h) and [UDP settings] above. */
VELQUOR_DECLARE_COMPONENT(UDP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_UDP_H */
