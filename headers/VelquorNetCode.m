/* VelquorNetCode: members generated from the tables of VelquorNetCode.h. */
#import "VelquorNetCode.h"

static const VelquorComponentCalls kVelquorNetCodeCalls = VELQUOR_COMPONENT_CALLS(NetCode);
#define VELQUOR_CALLS kVelquorNetCodeCalls

VELQUOR_BINDING_CLASS(VelquorNetCode, NetCode, netcode, VELQUOR_NETCODE_PROPERTIES, VELQUOR_NETCODE_METHODS,
                      VELQUOR_NETCODE_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
