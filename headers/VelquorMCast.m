/* VelquorMCast: members generated from the tables of VelquorMCast.h. */
#import "VelquorMCast.h"

static const VelquorComponentCalls kVelquorMCastCalls = VELQUOR_COMPONENT_CALLS(MCast);
#define VELQUOR_CALLS kVelquorMCastCalls

VELQUOR_BINDING_CLASS(VelquorMCast, MCast, mcast, VELQUOR_MCAST_PROPERTIES, VELQUOR_MCAST_METHODS,
                      VELQUOR_MCAST_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
