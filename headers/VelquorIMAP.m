/* VelquorIMAP: members generated from the tables of VelquorIMAP.h. */
#import "VelquorIMAP.h"

static const VelquorComponentCalls kVelquorIMAPCalls = VELQUOR_COMPONENT_CALLS(IMAP);
#define VELQUOR_CALLS kVelquorIMAPCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorIMAP, IMAP, imap, VELQUOR_IMAP_PROPERTIES,
                      VELQUOR_IMAP_METHODS, VELQUOR_IMAP_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
