/* VelquorCardDAV: members generated from the tables of VelquorCardDAV.h. */
#import "VelquorCardDAV.h"

static const VelquorComponentCalls kVelquorCardDAVCalls = VELQUOR_COMPONENT_CALLS(CardDAV);
#define VELQUOR_CALLS kVelquorCardDAVCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorCardDAV, CardDAV, carddav, VELQUOR_CARDDAV_PROPERTIES, VELQUOR_CARDDAV_METHODS,
                      VELQUOR_CARDDAV_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
