/* VelquorFileMailer: members generated from the tables of VelquorFileMailer.h. */
#import "VelquorFileMailer.h"

static const VelquorComponentCalls kVelquorFileMailerCalls = VELQUOR_COMPONENT_CALLS(FileMailer);
#define VELQUOR_CALLS kVelquorFileMailerCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorFileMailer, FileMailer, filemailer, VELQUOR_FILEMAILER_PROPERTIES,
                      VELQUOR_FILEMAILER_METHODS, VELQUOR_FILEMAILER_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
