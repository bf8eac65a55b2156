/* The methods and events that VelquorUDP and VelquorMCast share: the same
 * selectors under each component's numbers (COMP is UDP or MCAST).
 *
 * send: and sendBytes: pass the NSData's bytes and length without a copy and
 * send them as one datagram (an empty NSData sends a datagram of 0 bytes); sendText: sends
 * the code-page bytes of the string up to its first NUL.
 *
 * Delegate methods: onDataIn:(datagram):(source address):(source port),
 * where the NSData wraps the component's receive buffer and is valid only
 * until the method returns (to keep it, copy its bytes with
 * dataWithBytes:length:; -copy may hand back the same wrapper); onError:(code):(text);
 * onReadyToSend. */
#ifndef VELQUOR_DATAGRAM_OBJC_H
#define VELQUOR_DATAGRAM_OBJC_H

#import "VelquorBinding.h"

#define VELQUOR_DATAGRAM_METHODS(X, COMP)                                              \
  X(VOID, activate, VELQUOR_##COMP##_METHOD_ACTIVATE, NONE)                            \
  X(STR, config, VELQUOR_##COMP##_METHOD_CONFIG, STR)                                  \
  X(VOID, deactivate, VELQUOR_##COMP##_METHOD_DEACTIVATE, NONE)                        \
  X(VOID, doEvents, VELQUOR_##COMP##_METHOD_DOEVENTS, NONE)                            \
  X(VOID, pauseData, VELQUOR_##COMP##_METHOD_PAUSEDATA, NONE)                          \
  X(VOID, processData, VELQUOR_##COMP##_METHOD_PROCESSDATA, NONE)                      \
  X(VOID, reset, VELQUOR_##COMP##_METHOD_RESET, NONE)                                  \
  X(VOID, resolveRemoteHost, VELQUOR_##COMP##_METHOD_RESOLVEREMOTEHOST, NONE)          \
  X(VOID, send, VELQUOR_##COMP##_METHOD_SEND, DATA)                                    \
  X(VOID, sendBytes, VELQUOR_##COMP##_METHOD_SENDBYTES, DATA)                          \
  X(VOID, sendText, VELQUOR_##COMP##_METHOD_SENDTEXT, STR)

#define VELQUOR_DATAGRAM_EVENTS(X, COMP)                              \
  X(DataIn, VELQUOR_##COMP##_EVENT_DATAIN, EVENT, DATA, STR, INT)     \
  X(Error, VELQUOR_##COMP##_EVENT_ERROR, ERROR, INT, STR)             \
  X(ReadyToSend, VELQUOR_##COMP##_EVENT_READYTOSEND, EVENT, NONE)

#endif
