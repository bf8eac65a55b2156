// The names and descriptions of the KRB-ERROR codes 1 to 76.
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

struct KrbErrorEntry {
  const char* name;
  const char* text;  // null: the name itself
};

constexpr const char* kUnknown = "UNKNOWN";

constexpr KrbErrorEntry kKrbErrors[76] = {
    {"KDC_ERR_NAME_EXP", "Client's entry in KDC database has expired"},
    {"KDC_ERR_SERVICE_EXP", "Server's entry in KDC database has expired"},
    {"KDC_ERR_BAD_PVNO", "Requested Kerberos version number not supported"},
    {"KDC_ERR_C_OLD_MAST_KVNO", "Client's key encrypted in old master key"},
    {"KDC_ERR_S_OLD_MAST_KVNO", "Server's key encrypted in old master key"},
    {"KDC_ERR_C_PRINCIPAL_UNKNOWN", "Client not found in Kerberos database"},
    {"KDC_ERR_S_PRINCIPAL_UNKNOWN", "Server not found in Kerberos database"},
    {"KDC_ERR_PRINCIPAL_NOT_UNIQUE", "Multiple principal entries in KDC database"},
    {"KDC_ERR_NULL_KEY", "The client or server has a null key (master key)"},
    {"KDC_ERR_CANNOT_POSTDATE", "Ticket (TGT) not eligible for postdating"},
    {"KDC_ERR_NEVER_VALID", "Requested start time is later than end time"},
    {"KDC_ERR_POLICY", "KDC policy rejects request"},
    {"KDC_ERR_BADOPTION", "KDC cannot accommodate requested option"},
    {"KDC_ERR_ETYPE_NOSUPP", "KDC has no support for encryption type"},
    {"KDC_ERR_SUMTYPE_NOSUPP", "KDC has no support for checksum type"},
    {"KDC_ERR_PADATA_TYPE_NOSUPP", "KDC has no support for PADATA type (pre-authentication data)"},
    {"KDC_ERR_TRTYPE_NOSUPP", "KDC has no support for transited type"},
    {"KDC_ERR_CLIENT_REVOKED", "Client's credentials have been revoked"},
    {"KDC_ERR_SERVICE_REVOKED", "Credentials for server have been revoked"},
    {"KDC_ERR_TGT_REVOKED", "TGT has been revoked"},
    {"KDC_ERR_CLIENT_NOTYET", "Client not yet valid-try again later"},
    {"KDC_ERR_SERVICE_NOTYET", "Server not yet valid-try again later"},
    {"KDC_ERR_KEY_EXPIRED", "Password has expired-change password to reset"},
    {"KDC_ERR_PREAUTH_FAILED", "Pre-authentication information was invalid"},
    {"KDC_ERR_PREAUTH_REQUIRED", "Additional preauthentication required"},
    {"KDC_ERR_SERVER_NOMATCH", "KDC does not know about the requested server"},
    {"KDC_ERR_MUST_USE_USER2USER", nullptr},
    {"KDC_ERR_PATH_NOT_ACCEPTED", nullptr},
    {"KDC_ERR_SVC_UNAVAILABLE", "KDC is unavailable"},
    {kUnknown, kUnknown},
    {"KRB_AP_ERR_BAD_INTEGRITY", "Integrity check on decrypted field failed"},
    {"KRB_AP_ERR_TKT_EXPIRED", "The ticket has expired"},
    {"KRB_AP_ERR_TKT_NYV", "The ticket is not yet valid"},
    {"KRB_AP_ERR_REPEAT", "The request is a replay"},
    {"KRB_AP_ERR_NOT_US", "The ticket is not for us"},
    {"KRB_AP_ERR_BADMATCH", "The ticket and authenticator do not match"},
    {"KRB_AP_ERR_SKEW", "The clock skew is too great"},
    {"KRB_AP_ERR_BADADDR", "Network address in network layer header doesn't match address inside ticket"},
    {"KRB_AP_ERR_BADVERSION", "Protocol version numbers don't match (PVNO)"},
    {"KRB_AP_ERR_MSG_TYPE", "Message type is unsupported"},
    {"KRB_AP_ERR_MODIFIED", "Message stream modified and checksum didn't match"},
    {"KRB_AP_ERR_BADORDER", "Message out of order (possible tampering)"},
    {kUnknown, kUnknown},
    {"KRB_AP_ERR_BADKEYVER", "Specified version of key is not available"},
    {"KRB_AP_ERR_NOKEY", "Service key not available"},
    {"KRB_AP_ERR_MUT_FAIL", "Mutual authentication failed"},
    {"KRB_AP_ERR_BADDIRECTION", "Incorrect message direction"},
    {"KRB_AP_ERR_METHOD", "Alternative authentication method required"},
    {"KRB_AP_ERR_BADSEQ", "Incorrect sequence number in message"},
    {"KRB_AP_ERR_INAPP_CKSUM", "Inappropriate type of checksum in message (checksum may be unsupported)"},
    {"KRB_AP_PATH_NOT_ACCEPTED", "Desired path is unreachable"},
    {"KRB_ERR_REP_TOO_BIG", "Too much data"},
    {kUnknown, kUnknown},
    {kUnknown, kUnknown},
    {kUnknown, kUnknown},
    {kUnknown, kUnknown},
    {kUnknown, kUnknown},
    {kUnknown, kUnknown},
    {kUnknown, kUnknown},
    {"KRB_ERR_GENERIC", "Generic error; the description is in the e-data field"},
    {"KRB_ERR_FIELD_TOOLONG", "Field is too long for this implementation"},
    {"KDC_ERROR_CLIENT_NOT_TRUSTED", "The client trust failed or is not implemented"},
    {"KDC_ERROR_KDC_NOT_TRUSTED", "The KDC server trust failed or could not be verified"},
    {"KDC_ERROR_INVALID_SIG", "The signature is invalid"},
    {"KDC_ERR_KEY_TOO_WEAK", "A higher encryption level is needed"},
    {"KDC_ERR_CERTIFICATE_MISMATCH", "Certificate mismatched"},
    {"KRB_AP_ERR_NO_TGT", "No TGT was presented or available"},
    {"KDC_ERR_WRONG_REALM", "Incorrect domain or principal"},
    {"KRB_AP_ERR_USER_TO_USER_REQUIRED", "User-to-user authorization is required"},
    {"KDC_ERR_CANT_VERIFY_CERTIFICATE", nullptr},
    {"KDC_ERR_INVALID_CERTIFICATE", nullptr},
    {"KDC_ERR_REVOKED_CERTIFICATE", "The certificate has be revoked"},
    {"KDC_ERR_REVOCATION_STATUS_UNKNOWN", "Revocation status unknown"},
    {"KDC_ERR_REVOCATION_STATUS_UNAVAILABLE", "Revocation status unavailable"},
    {"KDC_ERR_CLIENT_NAME_MISMATCH", "Client name mismatched"},
    {"KDC_ERR_KDC_NAME_MISMATCH", "KDC name mismatched"},
};

const KrbErrorEntry* Entry(int code) { return code >= 1 && code <= 76 ? &kKrbErrors[code - 1] : nullptr; }

}  // namespace

const char* KerberosClient::KrbErrorName(int code) {
  const KrbErrorEntry* e = Entry(code);
  return e != nullptr ? e->name : kUnknown;
}

const char* KerberosClient::KrbErrorText(int code) {
  const KrbErrorEntry* e = Entry(code);
  if (e == nullptr) return kUnknown;
  return e->text != nullptr ? e->text : e->name;
}

}  // namespace velquor
