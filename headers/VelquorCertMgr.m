/* VelquorCertMgr: members generated from the tables of VelquorCertMgr.h. */
#import "VelquorCertMgr.h"

static const VelquorComponentCalls kVelquorCertMgrCalls = VELQUOR_COMPONENT_CALLS(CertMgr);
#define VELQUOR_CALLS kVelquorCertMgrCalls

VELQUOR_BINDING_CLASS(VelquorCertMgr, CertMgr, certmgr, VELQUOR_CERTMGR_PROPERTIES, VELQUOR_CERTMGR_METHODS,
                      VELQUOR_CERTMGR_EVENTS, VELQUOR_FIRE_ERROR_CODE_TEXT)
