/* VelquorBindTest: members generated from the tables of VelquorBindTest.h. */
#import "VelquorBindTest.h"

static const VelquorComponentCalls kVelquorBindTestCalls = VELQUOR_COMPONENT_CALLS(BindTest);
#define VELQUOR_CALLS kVelquorBindTestCalls

VELQUOR_BINDING_CLASS(VelquorBindTest, BindTest, bindtest, VELQUOR_BINDTEST_PROPERTIES, VELQUOR_BINDTEST_METHODS, VELQUOR_BINDTEST_EVENTS,
                      VELQUOR_FIRE_ERROR_CODE_TEXT)
