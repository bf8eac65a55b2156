/* VelquorSOAP: members generated from the tables of VelquorSOAP.h. */
#import "VelquorSOAP.h"

static const VelquorComponentCalls kVelquorSOAPCalls = VELQUOR_COMPONENT_CALLS(SOAP);
#define VELQUOR_CALLS kVelquorSOAPCalls

VELQUOR_BINDING_CLASS(VelquorSOAP, SOAP, soap, VELQUOR_SOAP_PROPERTIES, VELQUOR_SOAP_METHODS,
                      VELQUOR_SOAP_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
