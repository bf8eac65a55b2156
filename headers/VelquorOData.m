/* VelquorOData: members generated from the tables of VelquorOData.h. */
#import "VelquorOData.h"

static const VelquorComponentCalls kVelquorODataCalls = VELQUOR_COMPONENT_CALLS(OData);
#define VELQUOR_CALLS kVelquorODataCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorOData, OData, odata, VELQUOR_ODATA_PROPERTIES, VELQUOR_ODATA_METHODS,
                      VELQUOR_ODATA_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
