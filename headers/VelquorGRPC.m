/* VelquorGRPC: members generated from the tables of VelquorGRPC.h. */
#import "VelquorGRPC.h"

static const VelquorComponentCalls kVelquorGRPCCalls = VELQUOR_COMPONENT_CALLS(GRPC);
#define VELQUOR_CALLS kVelquorGRPCCalls

VELQUOR_BINDING_CLASS(VelquorGRPC, GRPC, grpc, VELQUOR_GRPC_PROPERTIES, VELQUOR_GRPC_METHODS,
                      VELQUOR_GRPC_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
