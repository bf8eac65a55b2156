// The answers and settings of a component's certificate set: every row of
// every set comes here, so one switch serves all components.
#include "pki/store/certificate_property_block.h"

#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor {

int GetCertificateProperty(CertificateHandle& handle, CertificateProperty member, PropertyValue& out) {
  using property_helpers::Number;
  using property_helpers::Text;
  switch (member) {
    case CertificateProperty::kEffectiveDate: return Text(out, handle.GetEffectiveDate());
    case CertificateProperty::kExpirationDate: return Text(out, handle.GetExpirationDate());
    case CertificateProperty::kExtendedKeyUsage: return Text(out, handle.GetExtendedKeyUsage());
    case CertificateProperty::kFingerprint: return Text(out, handle.GetFingerprint());
    case CertificateProperty::kFingerprintSHA1: return Text(out, handle.GetFingerprintSHA1());
    case CertificateProperty::kFingerprintSHA256: return Text(out, handle.GetFingerprintSHA256());
    case CertificateProperty::kIssuer: return Text(out, handle.GetIssuer());
    case CertificateProperty::kPrivateKey: return Text(out, handle.GetPrivateKey());
    case CertificateProperty::kPrivateKeyAvailable: return Number(out, handle.GetPrivateKeyAvailable());
    case CertificateProperty::kPrivateKeyContainer: return Text(out, handle.GetPrivateKeyContainer());
    case CertificateProperty::kPublicKey: return Text(out, handle.GetPublicKey());
    case CertificateProperty::kPublicKeyAlgorithm: return Text(out, handle.GetPublicKeyAlgorithm());
    case CertificateProperty::kPublicKeyLength: return Number(out, handle.GetPublicKeyLength());
    case CertificateProperty::kSerialNumber: return Text(out, handle.GetSerialNumber());
    case CertificateProperty::kSignatureAlgorithm: return Text(out, handle.GetSignatureAlgorithm());
    case CertificateProperty::kStore:
      out.data = handle.GetStore();
      out.length = handle.GetStoreLength();
      return kOk;
    case CertificateProperty::kStorePassword: return Text(out, handle.GetStorePassword());
    case CertificateProperty::kStoreType: return Number(out, handle.GetStoreType());
    case CertificateProperty::kSubjectAltNames: return Text(out, handle.GetSubjectAltNames(0));
    case CertificateProperty::kThumbprintMD5: return Text(out, handle.GetThumbprintMD5());
    case CertificateProperty::kThumbprintSHA1: return Text(out, handle.GetThumbprintSHA1());
    case CertificateProperty::kThumbprintSHA256: return Text(out, handle.GetThumbprintSHA256());
    case CertificateProperty::kUsage: return Text(out, handle.GetUsage());
    case CertificateProperty::kUsageFlags: return Number(out, handle.GetUsageFlags());
    case CertificateProperty::kVersion: return Text(out, handle.GetVersion());
    case CertificateProperty::kSubject: return Text(out, handle.GetSubject());
    case CertificateProperty::kEncoded: {
      char* data = nullptr;
      int length = 0;
      const int rc = handle.GetEncoded(&data, &length);
      out.data = data;
      out.length = length;
      return rc;
    }
  }
  return kFailed;
}

int GetDefaultCertificateProperty(const char* defaultStore, CertificateProperty member, PropertyValue& out) {
  CertificateHandle handle;
  if (defaultStore != nullptr) {
    const int rc = handle.Load(defaultStore, static_cast<int>(std::strlen(defaultStore)), "", "", 0, nullptr);
    if (rc != kOk) return rc;
  }
  const int rc = GetCertificateProperty(handle, member, out);
  if (rc != kOk || out.data == nullptr) return rc;
  // The texts point into the handle, which ends here.
  const bool bytes = member == CertificateProperty::kStore || member == CertificateProperty::kEncoded;
  const int length = bytes ? out.length : static_cast<int>(std::strlen(out.data));
  if (out.scratch == nullptr || out.scratch->Assign(out.data, length) != kOk) return kOutOfMemory;
  out.data = out.scratch->CStr();
  return kOk;
}

int SetCertificateProperty(CertificateHandle& handle, ComponentBase& engine, CertificateProperty member,
                           const PropertyValue& in) {
  int rc = kFailed;
  switch (member) {
    case CertificateProperty::kStore:
      return handle.storeData.Assign(in.data, in.data != nullptr ? in.length : 0);
    case CertificateProperty::kStorePassword:
      return handle.SetStorePassword(in.data, -1);
    case CertificateProperty::kStoreType:
      handle.storeType = static_cast<int32_t>(in.number);
      return kOk;
    case CertificateProperty::kSubject:
      handle.lastErrorText.Clear();  // a bare 200 leaves no stale text behind
      rc = handle.SelectSubject(in.data, nullptr);
      break;
    case CertificateProperty::kEncoded:
      handle.lastErrorText.Clear();
      rc = handle.SetEncoded(in.data, in.length);
      break;
    default:
      return kFailed;
  }
  // A failed selection tells why in the handle; the host reads the engine.
  if (rc != kOk) engine.SetLastErrorText(handle.lastErrorText.CStr());
  return rc;
}

int SetClientCertificateProperty(CertificateHandle& handle, ComponentBase& engine, CertificateProperty member,
                                 const PropertyValue& in) {
  if (member == CertificateProperty::kStoreType && (in.number == 20 || in.number == 23)) {
    return engine.SetError(278, "The SecurityKey store type is not supported for this operation.");
  }
  return SetCertificateProperty(handle, engine, member, in);
}

}  // namespace velquor
