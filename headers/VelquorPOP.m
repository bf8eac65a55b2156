/* VelquorPOP: members generated from the tables of VelquorPOP.h. */
#import "VelquorPOP.h"

static const VelquorComponentCalls kVelquorPOPCalls = VELQUOR_COMPONENT_CALLS(POP);
#define VELQUOR_CALLS kVelquorPOPCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorPOP, POP, pop, VELQUOR_POP_PROPERTIES,
                      VELQUOR_POP_METHODS, VELQUOR_POP_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
