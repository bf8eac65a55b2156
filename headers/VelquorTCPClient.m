/* VelquorTCPClient: members generated from the tables of VelquorTCPClient.h. */
#import "VelquorTCPClient.h"

static const VelquorComponentCalls kVelquorTCPClientCalls = VELQUOR_COMPONENT_CALLS(TCPClient);
#define VELQUOR_CALLS kVelquorTCPClientCalls

VELQUOR_BINDING_CLASS(VelquorTCPClient, TCPClient, tcpclient, VELQUOR_TCPCLIENT_PROPERTIES, VELQUOR_TCPCLIENT_METHODS,
                      VELQUOR_TCPCLIENT_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
