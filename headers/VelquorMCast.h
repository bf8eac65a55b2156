/* VelquorMCast: the MCast component for Objective-C hosts. A datagram socket
 * that joins multicastGroup on receiveInterface when activate opens it, sends
 * to remoteHost and remotePort through sendInterface with its own timeToLive
 * and loopback settings, and hands every datagram it receives to the delegate
 * with its source. The socket is served from the run loop of the thread that
 * calls activate.
 *
 *   VelquorMCast* mcast = [VelquorMCast mcast];
 *   mcast.delegate = receiver;          // onDataIn:::
 *   mcast.localPort = 5000;
 *   mcast.multicastGroup = @"239.1.2.3";
 *   [mcast activate];
 *
 * multicastGroup also takes "+group" (join another) and "-group" (leave)
 * while active. acceptData and active are read only, as for VelquorUDP.
 * Methods and events: VelquorDatagram.h. */
#ifndef VELQUOR_MCAST_OBJC_H
#define VELQUOR_MCAST_OBJC_H

#import "VelquorDatagram.h"
#include "velquor/net/mcast.h"

#define VELQUOR_MCAST_PROPERTIES(X)                                                  \
  X(BOOL, RO, acceptData, AcceptData, VELQUOR_MCAST_PROP_ACCEPTDATA)                 \
  X(BOOL, RO, active, Active, VELQUOR_MCAST_PROP_ACTIVE)                             \
  X(STR, RW, localHost, LocalHost, VELQUOR_MCAST_PROP_LOCALHOST)                     \
  X(INT, RW, localPort, LocalPort, VELQUOR_MCAST_PROP_LOCALPORT)                     \
  X(BOOL, RW, loopback, Loopback, VELQUOR_MCAST_PROP_LOOPBACK)                       \
  X(STR, RW, multicastGroup, MulticastGroup, VELQUOR_MCAST_PROP_MULTICASTGROUP)      \
  X(STR, RW, receiveInterface, ReceiveInterface, VELQUOR_MCAST_PROP_RECEIVEINTERFACE) \
  X(STR, RW, remoteHost, RemoteHost, VELQUOR_MCAST_PROP_REMOTEHOST)                  \
  X(INT, RW, remotePort, RemotePort, VELQUOR_MCAST_PROP_REMOTEPORT)                  \
  X(STR, RW, sendInterface, SendInterface, VELQUOR_MCAST_PROP_SENDINTERFACE)         \
  X(INT, RW, timeToLive, TimeToLive, VELQUOR_MCAST_PROP_TIMETOLIVE)

#define VELQUOR_MCAST_METHODS(X) VELQUOR_DATAGRAM_METHODS(X, MCAST)
#define VELQUOR_MCAST_EVENTS(X) VELQUOR_DATAGRAM_EVENTS(X, MCAST)

VELQUOR_BINDING_INTERFACE(VelquorMCast, MCast, mcast, VELQUOR_MCAST_PROPERTIES, VELQUOR_MCAST_METHODS,
                          VELQUOR_MCAST_EVENTS)

#endif
