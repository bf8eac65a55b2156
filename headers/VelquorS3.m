/* VelquorS3: members generated from the tables of VelquorS3.h. */
#import "VelquorS3.h"

static const VelquorComponentCalls kVelquorS3Calls = VELQUOR_COMPONENT_CALLS(S3);
#define VELQUOR_CALLS kVelquorS3Calls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorS3, S3, s3, VELQUOR_S3_PROPERTIES, VELQUOR_S3_METHODS,
                      VELQUOR_S3_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
