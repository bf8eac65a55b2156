/* VelquorUDP: members generated from the tables of VelquorUDP.h. */
#import "VelquorUDP.h"

static const VelquorComponentCalls kVelquorUDPCalls = VELQUOR_COMPONENT_CALLS(UDP);
#define VELQUOR_CALLS kVelquorUDPCalls

VELQUOR_BINDING_CLASS(VelquorUDP, UDP, udp, VELQUOR_UDP_PROPERTIES, VELQUOR_UDP_METHODS, VELQUOR_UDP_EVENTS,
                      VELQUOR_FIRE_ERROR_CODE_TEXT)
