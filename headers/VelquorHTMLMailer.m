/* VelquorHTMLMailer: members generated from the tables of VelquorHTMLMailer.h. */
#import "VelquorHTMLMailer.h"

static const VelquorComponentCalls kVelquorHTMLMailerCalls = VELQUOR_COMPONENT_CALLS(HTMLMailer);
#define VELQUOR_CALLS kVelquorHTMLMailerCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorHTMLMailer, HTMLMailer, htmlmailer, VELQUOR_HTMLMAILER_PROPERTIES,
                      VELQUOR_HTMLMAILER_METHODS, VELQUOR_HTMLMAILER_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
