/* VelquorJSON: members generated from the tables of VelquorJSON.h. */
#import "VelquorJSON.h"

static const VelquorComponentCalls kVelquorJSONCalls = VELQUOR_COMPONENT_CALLS(JSON);
#define VELQUOR_CALLS kVelquorJSONCalls

VELQUOR_BINDING_CLASS(VelquorJSON, JSON, json, VELQUOR_JSON_PROPERTIES, VELQUOR_JSON_METHODS, VELQUOR_JSON_EVENTS,
                      VELQUOR_FIRE_ERROR_CODE_TEXT)
