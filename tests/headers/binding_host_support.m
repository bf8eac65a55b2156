/* VelquorBindTest: members generated from the tables of VelquorBindTest.h. */
#import "VelquorBindTest.h"

static const VelquorComponentCalls kVelquorBindTestCalls = VELQUOR_COMPONENT_CALLS(BindTest);
#define VELQUOR_CALLS kVelquorBindTestCalls

@implementation VelquorBindTest
VELQUOR_BINDING_IMPLEMENTATION(VelquorBindTest, BindTest, VelquorBindTestDelegate, bindtest,
                               VELQUOR_BINDTEST_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
VELQUOR_BINDTEST_PROPERTIES(VELQUOR_DEFINE_PROPERTY)
VELQUOR_BINDTEST_METHODS(VELQUOR_DEFINE_METHOD)
VELQUOR_BINDTEST_EVENTS(VELQUOR_DEFINE_FORWARDER)
@end

VELQUOR_BINDING_SINK(VelquorBindTest, BindTest, VELQUOR_BINDTEST_EVENTS)
