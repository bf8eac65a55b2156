/* VelquorSMTP: members generated from the tables of VelquorSMTP.h. */
#import "VelquorSMTP.h"

static const VelquorComponentCalls kVelquorSMTPCalls = VELQUOR_COMPONENT_CALLS(SMTP);
#define VELQUOR_CALLS kVelquorSMTPCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorSMTP, SMTP, smtp, VELQUOR_SMTP_PROPERTIES, VELQUOR_SMTP_METHODS, VELQUOR_SMTP_EVENTS,
                      VELQUOR_FIRE_ERROR_CODE_TEXT)
