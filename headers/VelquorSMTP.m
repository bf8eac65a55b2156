/* VelquorSMTP: members generated from the tables of VelquorSMTP.h. */
#import "VelquorSMTP.h"

static const VelquorComponentCalls kVelquorSMTPCalls = VELQUOR_COMPONENT_CALLS(SMTP);
#define VELQUOR_CALLS kVelquorSMTPCalls

VELQUOR_BINDING_CLASS(VelquorSMTP, SMTP, smtp, VELQUOR_SMTP_PROPERTIES, VELQUOR_SMTP_METHODS, VELQUOR_SMTP_EVENTS,
                      VELQUOR_FIRE_ERROR_CODE_TEXT)
