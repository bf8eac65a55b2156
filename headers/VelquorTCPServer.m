/* VelquorTCPServer: members generated from the tables of VelquorTCPServer.h. */
#import "VelquorTCPServer.h"

static const VelquorComponentCalls kVelquorTCPServerCalls = VELQUOR_COMPONENT_CALLS(TCPServer);
#define VELQUOR_CALLS kVelquorTCPServerCalls

VELQUOR_BINDING_CLASS(VelquorTCPServer, TCPServer, tcpserver, VELQUOR_TCPSERVER_PROPERTIES, VELQUOR_TCPSERVER_METHODS,
                      VELQUOR_TCPSERVER_EVENTS, VELQUOR_FIRE_ERROR_CONNECTION)
