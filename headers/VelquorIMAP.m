/* VelquorIMAP: members generated from the tables of VelquorIMAP.h. */
#import "VelquorIMAP.h"

static const VelquorComponentCalls kVelquorIMAPCalls = VELQUOR_COMPONENT_CALLS(IMAP);
#define VELQUOR_CALLS kVelquorIMAPCalls

VELQUOR_BINDING_CLASS(VelquorIMAP, IMAP, imap, VELQUOR_IMAP_PROPERTIES,
                      VELQUOR_IMAP_METHODS, VELQUOR_IMAP_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
