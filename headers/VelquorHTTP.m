/* VelquorHTTP: members generated from the tables of VelquorHTTP.h. */
#import "VelquorHTTP.h"

static const VelquorComponentCalls kVelquorHTTPCalls = VELQUOR_COMPONENT_CALLS(HTTP);
#define VELQUOR_CALLS kVelquorHTTPCalls

VELQUOR_BINDING_CLASS(VelquorHTTP, HTTP, http, VELQUOR_HTTP_PROPERTIES, VELQUOR_HTTP_METHODS,
                      VELQUOR_HTTP_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
