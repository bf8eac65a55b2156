/* VelquorCalDAV: members generated from the tables of VelquorCalDAV.h. */
#import "VelquorCalDAV.h"

static const VelquorComponentCalls kVelquorCalDAVCalls = VELQUOR_COMPONENT_CALLS(CalDAV);
#define VELQUOR_CALLS kVelquorCalDAVCalls
/* The sink answers the reserved id 2003 with 0. */
#undef VELQUOR_SINK_ANSWERS_2003
#define VELQUOR_SINK_ANSWERS_2003 1

VELQUOR_BINDING_CLASS(VelquorCalDAV, CalDAV, caldav, VELQUOR_CALDAV_PROPERTIES, VELQUOR_CALDAV_METHODS,
                      VELQUOR_CALDAV_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)

@implementation VelquorCalDAV (SecondNames)
- (NSString*)description_ {
  return [self description];
}
- (void)setDescription_:(NSString*)value {
  [self setDescription:value];
}
@end
