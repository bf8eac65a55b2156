/* VelquorXML: members generated from the tables of VelquorXML.h. */
#import "VelquorXML.h"

static const VelquorComponentCalls kVelquorXMLCalls = VELQUOR_COMPONENT_CALLS(XML);
#define VELQUOR_CALLS kVelquorXMLCalls

VELQUOR_BINDING_CLASS(VelquorXML, XML, xml, VELQUOR_XML_PROPERTIES, VELQUOR_XML_METHODS, VELQUOR_XML_EVENTS,
                      VELQUOR_FIRE_ERROR_CODE_TEXT)
