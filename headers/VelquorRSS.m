/* VelquorRSS: members generated from the tables of VelquorRSS.h. */
#import "VelquorRSS.h"

static const VelquorComponentCalls kVelquorRSSCalls = VELQUOR_COMPONENT_CALLS(RSS);
#define VELQUOR_CALLS kVelquorRSSCalls

VELQUOR_BINDING_CLASS(VelquorRSS, RSS, rss, VELQUOR_RSS_PROPERTIES, VELQUOR_RSS_METHODS,
                      VELQUOR_RSS_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
