/* VelquorOAuth: members generated from the tables of VelquorOAuth.h. */
#import "VelquorOAuth.h"

static const VelquorComponentCalls kVelquorOAuthCalls = VELQUOR_COMPONENT_CALLS(OAuth);
#define VELQUOR_CALLS kVelquorOAuthCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorOAuth, OAuth, oauth, VELQUOR_OAUTH_PROPERTIES, VELQUOR_OAUTH_METHODS,
                      VELQUOR_OAUTH_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
