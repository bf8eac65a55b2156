/* VelquorWebForm: members generated from the tables of VelquorWebForm.h. */
#import "VelquorWebForm.h"

static const VelquorComponentCalls kVelquorWebFormCalls = VELQUOR_COMPONENT_CALLS(WebForm);
#define VELQUOR_CALLS kVelquorWebFormCalls

VELQUOR_BINDING_CLASS(VelquorWebForm, WebForm, webform, VELQUOR_WEBFORM_PROPERTIES, VELQUOR_WEBFORM_METHODS,
                      VELQUOR_WEBFORM_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
