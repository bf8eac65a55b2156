/* VelquorWebUpload: members generated from the tables of VelquorWebUpload.h. */
#import "VelquorWebUpload.h"

static const VelquorComponentCalls kVelquorWebUploadCalls = VELQUOR_COMPONENT_CALLS(WebUpload);
#define VELQUOR_CALLS kVelquorWebUploadCalls

VELQUOR_BINDING_CLASS(VelquorWebUpload, WebUpload, webupload, VELQUOR_WEBUPLOAD_PROPERTIES, VELQUOR_WEBUPLOAD_METHODS,
                      VELQUOR_WEBUPLOAD_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
