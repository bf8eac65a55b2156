/* VelquorUDP: the UDP component for Objective-C hosts. A datagram socket
 * that activate opens and deactivate closes; it sends to remoteHost and
 * remotePort and hands every datagram it receives to the delegate with its
 * source. The socket is served from the run loop of the thread that calls
 * activate, so datagrams arrive while that run loop runs (or inside doEvents).
 *
 *   VelquorUDP* udp = [VelquorUDP udp];
 *   udp.delegate = receiver;            // onDataIn:::
 *   udp.localHost = @"127.0.0.1";
 *   [udp activate];
 *   udp.remoteHost = @"127.0.0.1";
 *   udp.remotePort = 5000;
 *   [udp sendText:@"hello"];
 *
 * acceptData and active are read only: pauseData and processData, activate
 * and deactivate switch them. Methods and events: VelquorDatagram.h. */
#ifndef VELQUOR_UDP_OBJC_H
#define VELQUOR_UDP_OBJC_H

#import "VelquorDatagram.h"
#include "velquor/net/udp.h"

#define VELQUOR_UDP_PROPERTIES(X)                                    \
  X(BOOL, RO, acceptData, AcceptData, VELQUOR_UDP_PROP_ACCEPTDATA)   \
  X(BOOL, RO, active, Active, VELQUOR_UDP_PROP_ACTIVE)               \
  X(BOOL, RW, dontRoute, DontRoute, VELQUOR_UDP_PROP_DONTROUTE)      \
  X(STR, RW, localHost, LocalHost, VELQUOR_UDP_PROP_LOCALHOST)       \
  X(INT, RW, localPort, LocalPort, VELQUOR_UDP_PROP_LOCALPORT)       \
  X(STR, RW, remoteHost, RemoteHost, VELQUOR_UDP_PROP_REMOTEHOST)    \
  X(INT, RW, remotePort, RemotePort, VELQUOR_UDP_PROP_REMOTEPORT)    \
  X(INT, RW, timeToLive, TimeToLive, VELQUOR_UDP_PROP_TIMETOLIVE)

#define VELQUOR_UDP_METHODS(X) VELQUOR_DATAGRAM_METHODS(X, UDP)
#define VELQUOR_UDP_EVENTS(X) VELQUOR_DATAGRAM_EVENTS(X, UDP)

VELQUOR_BINDING_INTERFACE(VelquorUDP, UDP, udp, VELQUOR_UDP_PROPERTIES, VELQUOR_UDP_METHODS, VELQUOR_UDP_EVENTS)

#endif
