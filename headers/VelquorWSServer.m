/* VelquorWSServer: members generated from the tables of VelquorWSServer.h. */
#import "VelquorWSServer.h"

static const VelquorComponentCalls kVelquorWSServerCalls = VELQUOR_COMPONENT_CALLS(WSServer);
#define VELQUOR_CALLS kVelquorWSServerCalls

VELQUOR_BINDING_CLASS(VelquorWSServer, WSServer, wsserver, VELQUOR_WSSERVER_PROPERTIES, VELQUOR_WSSERVER_METHODS,
                      VELQUOR_WSSERVER_EVENTS, VELQUOR_FIRE_ERROR_CONNECTION)
