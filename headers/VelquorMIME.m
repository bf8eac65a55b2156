/* VelquorMIME: members generated from the tables of VelquorMIME.h. */
#import "VelquorMIME.h"

static const VelquorComponentCalls kVelquorMIMECalls = VELQUOR_COMPONENT_CALLS(MIME);
#define VELQUOR_CALLS kVelquorMIMECalls

VELQUOR_BINDING_CLASS(VelquorMIME, MIME, mime, VELQUOR_MIME_PROPERTIES, VELQUOR_MIME_METHODS, VELQUOR_MIME_EVENTS,
                      VELQUOR_FIRE_ERROR_CODE_TEXT)
