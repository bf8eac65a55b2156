/* VelquorWSClient: members generated from the tables of VelquorWSClient.h. */
#import "VelquorWSClient.h"

static const VelquorComponentCalls kVelquorWSClientCalls = VELQUOR_COMPONENT_CALLS(WSClient);
#define VELQUOR_CALLS kVelquorWSClientCalls

VELQUOR_BINDING_CLASS(VelquorWSClient, WSClient, wsclient, VELQUOR_WSCLIENT_PROPERTIES, VELQUOR_WSCLIENT_METHODS,
                      VELQUOR_WSCLIENT_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
