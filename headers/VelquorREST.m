/* VelquorREST: members generated from the tables of VelquorREST.h. */
#import "VelquorREST.h"

static const VelquorComponentCalls kVelquorRESTCalls = VELQUOR_COMPONENT_CALLS(REST);
#define VELQUOR_CALLS kVelquorRESTCalls

VELQUOR_BINDING_CLASS(VelquorREST, REST, rest, VELQUOR_REST_PROPERTIES, VELQUOR_REST_METHODS,
                      VELQUOR_REST_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
