// The CertMgr component object and its exported functions, Velquor_CertMgr_*.
// The methods that need the platform's own certificate stores (CSR requests,
// store listings, import and delete) answer 306.
#include <span>

#include "foundation/frame/component_api.h"
#include "pki/certmgr/certmgr_engine.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/pki/certmgr.h"

namespace velquor {
namespace {

using E = CertificateManagerEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

#define PROP(NAME, name) VELQUOR_PROP(CERTMGR, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(CERTMGR, NAME, name)
// A certificate member read from the selected certificate as every
// component's certificate set reads it.
#define CERT_ROW(NAME, Member, kind)                                                                  \
  {PROP(CERT##NAME, "Cert" #Member), PropertyKind::kind,                                              \
   [](E& e, int, PV& o) { return GetCertificateProperty(e.cert, CertificateProperty::k##Member, o); }, \
   nullptr, nullptr}

constexpr char kNotAvailable[] = "This feature is not available on this platform.";

int NotAvailable(E& e, MethodCall& c) {
  c.ReturnBytes(nullptr, 0);
  return e.SetError(VELQUOR_CERTMGR_ERR_NOT_AVAILABLE, kNotAvailable);
}

int ExtensionCount(E& e) { return e.cert.GetExtensionCount(); }

bool ExtensionIndexOk(E& e, int i) { return i >= 0 && i < e.cert.GetExtensionCount(); }

constexpr PropertyInfo<E> kProperties[] = {
    CERT_ROW(EFFECTIVEDATE, EffectiveDate, kString),
    CERT_ROW(EXPIRATIONDATE, ExpirationDate, kString),
    CERT_ROW(EXTENDEDKEYUSAGE, ExtendedKeyUsage, kString),
    CERT_ROW(FINGERPRINT, Fingerprint, kString),
    CERT_ROW(FINGERPRINTSHA1, FingerprintSHA1, kString),
    CERT_ROW(FINGERPRINTSHA256, FingerprintSHA256, kString),
    {PROP(CERTISSUER, "CertIssuer"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetCertIssuer()); },
     nullptr, nullptr},
    CERT_ROW(PRIVATEKEY, PrivateKey, kString),
    CERT_ROW(PRIVATEKEYAVAILABLE, PrivateKeyAvailable, kBool),
    CERT_ROW(PRIVATEKEYCONTAINER, PrivateKeyContainer, kString),
    CERT_ROW(PUBLICKEY, PublicKey, kString),
    {PROP(CERTPUBLICKEYALGORITHM, "CertPublicKeyAlgorithm"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetPublicKeyAlgorithm()); }, nullptr, nullptr},
    CERT_ROW(PUBLICKEYLENGTH, PublicKeyLength, kInt),
    CERT_ROW(SERIALNUMBER, SerialNumber, kString),
    CERT_ROW(SIGNATUREALGORITHM, SignatureAlgorithm, kString),
    {PROP(CERTSTORE, "CertStore"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       const char* data = nullptr;
       o.length = e.GetStoreValue(data);
       o.data = data != nullptr ? data : "";
       return 0;
     },
     [](E& e, int, const PV& v) { return e.SetCertStore(v.data, v.length); }, nullptr},
    {PROP(CERTSTOREPASSWORD, "CertStorePassword"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.CertStorePassword.CStr()); },
     [](E& e, int, const PV& v) { return e.SetCertStorePassword(v.data); }, nullptr},
    {PROP(CERTSTORETYPE, "CertStoreType"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.reportedStoreType); },
     [](E& e, int, const PV& v) { return e.SetCertStoreType(static_cast<int>(v.number)); }, nullptr},
    CERT_ROW(SUBJECTALTNAMES, SubjectAltNames, kString),
    CERT_ROW(THUMBPRINTMD5, ThumbprintMD5, kString),
    CERT_ROW(THUMBPRINTSHA1, ThumbprintSHA1, kString),
    CERT_ROW(THUMBPRINTSHA256, ThumbprintSHA256, kString),
    CERT_ROW(USAGE, Usage, kString),
    {PROP(CERTUSAGEFLAGS, "CertUsageFlags"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.GetCertUsageFlags()); }, nullptr, nullptr},
    CERT_ROW(VERSION, Version, kString),
    {PROP(CERTSUBJECT, "CertSubject"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetCertSubject()); },
     [](E& e, int, const PV& v) { return e.SetCertSubject(v.data); }, nullptr},
    {PROP(CERTENCODED, "CertEncoded"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       const int rc = GetCertificateProperty(e.cert, CertificateProperty::kEncoded, o);
       if (rc != 0) {
         o.data = nullptr;
         o.length = rc;
       }
       return rc;
     },
     [](E& e, int, const PV& v) { return e.SetCertEncoded(v.data, v.length); }, nullptr},
    {PROP(CERTEXTENSIONCOUNT, "CertExtensionCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.cert.GetExtensionCount()); }, [](E&, int, const PV&) { return 0; },
     nullptr},
    // Outside the list Critical reads false with code 0; OID and Value fail with 432.
    {PROP(CERTEXTENSIONCRITICAL, "CertExtensionCritical"), PropertyKind::kBool,
     [](E& e, int i, PV& o) { return Number(o, ExtensionIndexOk(e, i) ? e.cert.GetExtensionCritical(i) : 0); },
     nullptr, ExtensionCount, true},
    {PROP(CERTEXTENSIONOID, "CertExtensionOID"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.cert.GetExtensionOid(i)); }, nullptr, ExtensionCount, false,
     "Invalid extension index (out of range)."},
    {PROP(CERTEXTENSIONVALUE, "CertExtensionValue"), PropertyKind::kBytes,
     [](E& e, int i, PV& o) {
       char* data = nullptr;
       int length = 0;
       const int rc = e.cert.GetExtensionValue(i, &data, &length);
       o.data = rc == 0 ? data : nullptr;
       o.length = rc == 0 ? length : rc;
       return rc;
     },
     nullptr, ExtensionCount, false, "Invalid extension index (out of range)."},
    {PROP(EXPORTEDCERT, "ExportedCert"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.ExportedCert.Data();
       o.length = e.ExportedCert.Length();
       return 0;
     },
     nullptr, nullptr},
    {PROP(EXPORTFORMAT, "ExportFormat"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ExportFormat.CStr()); },
     [](E& e, int, const PV& v) { return e.ExportFormat.Assign(v.data); }, nullptr},
    {PROP(EXPORTPRIVATEKEY, "ExportPrivateKey"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.ExportPrivateKey ? 1 : 0); },
     [](E& e, int, const PV& v) {
       e.ExportPrivateKey = v.number != 0;
       return 0;
     },
     nullptr},
};

int CreateCertificate(E& e, MethodCall& c) { return e.CreateCertificate(c.Text(0), c.Int(1)); }

int ReturnResult(MethodCall& c, int rc, const char* text) {
  c.ReturnText(text);
  return rc;
}

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(CHECKCRL, "CheckCRL"), [](E& e, MethodCall&) { return e.CheckCRL(); }},
    {METHOD(CHECKOCSP, "CheckOCSP"), [](E& e, MethodCall&) { return e.CheckOCSP(); }},
    {METHOD(CREATECERTIFICATE, "CreateCertificate"), CreateCertificate},
    {METHOD(CREATEKEY, "CreateKey"),
     [](E& e, MethodCall& c) {
       // A failed generation leaves CreatedKey empty and says why.
       return e.CreateKey(c.Text(0));
     }},
    {METHOD(DELETECERTIFICATE, "DeleteCertificate"), NotAvailable},
    {METHOD(DELETEKEY, "DeleteKey"), NotAvailable},
    {METHOD(EXPORTCERTIFICATE, "ExportCertificate"),
     [](E& e, MethodCall& c) { return e.ExportCertificate(c.Text(0), c.Text(1)); }},
    {METHOD(GENERATECSR, "GenerateCSR"), NotAvailable},
    {METHOD(IMPORTCERTIFICATE, "ImportCertificate"), NotAvailable},
    {METHOD(IMPORTSIGNEDCSR, "ImportSignedCSR"), NotAvailable},
    {METHOD(ISSUECERTIFICATE, "IssueCertificate"), CreateCertificate},
    {METHOD(LISTCERTIFICATESTORES, "ListCertificateStores"), NotAvailable},
    {METHOD(LISTKEYS, "ListKeys"), NotAvailable},
    {METHOD(LISTMACHINESTORES, "ListMachineStores"), NotAvailable},
    {METHOD(LISTSTORECERTIFICATES, "ListStoreCertificates"),
     [](E& e, MethodCall& c) {
       const char* out = "";
       const int rc = e.ListStoreCertificates(out);
       return ReturnResult(c, rc, out);
     }},
    {METHOD(READCERTIFICATE, "ReadCertificate"), [](E& e, MethodCall& c) { return e.ReadCertificate(c.Text(0)); }},
    {METHOD(READCSR, "ReadCSR"), NotAvailable},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(SAVECERTIFICATE, "SaveCertificate"), [](E& e, MethodCall& c) { return e.SaveCertificate(c.Text(0)); }},
    {METHOD(SHOWCERTIFICATECHAIN, "ShowCertificateChain"),
     [](E& e, MethodCall& c) {
       const char* out = "";
       const int rc = e.ShowCertificateChain(out);
       return ReturnResult(c, rc, out);
     }},
    {METHOD(SIGNCSR, "SignCSR"), NotAvailable},
};

#undef CERT_ROW

}  // namespace

struct CertMgrComponent {
  static constexpr char kName[] = "CertMgr";
  using Engine = CertificateManagerEngine;
  static constexpr MemberId kConfigMethod = METHOD(CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<E>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<E>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return certmgr_events::kAll; }
  // LogLevel 1, masking on, store "MY" with store type 0 and no password.
  static void ApplyDefaults(E& e) {
    e.ResetComponent();
    e.LogLevel = 1;
    e.MaskSensitiveData = true;
    e.SetCertStore("MY", 2);
    e.SetCertStorePassword("");
    e.SetCertStoreType(0);
    e.SetCertSubject("");
    e.ExportFormat.Assign("PFX");
    e.ExportPrivateKey = true;
    e.ClearLastError();
  }
};

}  // namespace velquor

#undef PROP
#undef METHOD

VELQUOR_DEFINE_COMPONENT_EXPORTS(CertMgr, velquor::CertMgrComponent)
