/* VelquorWebDAV: members generated from the tables of VelquorWebDAV.h. */
#import "VelquorWebDAV.h"

static const VelquorComponentCalls kVelquorWebDAVCalls = VELQUOR_COMPONENT_CALLS(WebDAV);
#define VELQUOR_CALLS kVelquorWebDAVCalls
/* The sink answers the reserved id 2003 with 0; the stream ids 500 to 509
 * have no event and get the event error code. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorWebDAV, WebDAV, webdav, VELQUOR_WEBDAV_PROPERTIES, VELQUOR_WEBDAV_METHODS,
                      VELQUOR_WEBDAV_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
