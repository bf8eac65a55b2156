#include "pki/store/security_framework_bridge.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/strings/platform_text_output.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "crypto/pubkey/key_material.h"
#include "pki/x509/certificate.h"

namespace velquor {

namespace {

struct SuiteRow {
  const char* name;
  uint16_t number;
};

// The platform's cipher-suite constants by name. Lookups are by whole name,
// so the order only matters to readers.
constexpr SuiteRow kSuites[] = {
    {"SSL_NULL_WITH_NULL_NULL", 0x0000},
    {"SSL_RSA_WITH_NULL_MD5", 0x0001},
    {"SSL_RSA_WITH_NULL_SHA", 0x0002},
    {"SSL_RSA_EXPORT_WITH_RC4_40_MD5", 0x0003},
    {"SSL_RSA_WITH_RC4_128_MD5", 0x0004},
    {"SSL_RSA_WITH_RC4_128_SHA", 0x0005},
    {"SSL_RSA_EXPORT_WITH_RC2_CBC_40_MD5", 0x0006},
    {"SSL_RSA_WITH_IDEA_CBC_SHA", 0x0007},
    {"SSL_RSA_EXPORT_WITH_DES40_CBC_SHA", 0x0008},
    {"SSL_RSA_WITH_DES_CBC_SHA", 0x0009},
    {"SSL_RSA_WITH_3DES_EDE_CBC_SHA", 0x000A},
    {"SSL_DH_DSS_EXPORT_WITH_DES40_CBC_SHA", 0x000B},
    {"SSL_DH_DSS_WITH_DES_CBC_SHA", 0x000C},
    {"SSL_DH_DSS_WITH_3DES_EDE_CBC_SHA", 0x000D},
    {"SSL_DH_RSA_EXPORT_WITH_DES40_CBC_SHA", 0x000E},
    {"SSL_DH_RSA_WITH_DES_CBC_SHA", 0x000F},
    {"SSL_DH_RSA_WITH_3DES_EDE_CBC_SHA", 0x0010},
    {"SSL_DHE_DSS_EXPORT_WITH_DES40_CBC_SHA", 0x0011},
    {"SSL_DHE_DSS_WITH_DES_CBC_SHA", 0x0012},
    {"SSL_DHE_DSS_WITH_3DES_EDE_CBC_SHA", 0x0013},
    {"SSL_DHE_RSA_EXPORT_WITH_DES40_CBC_SHA", 0x0014},
    {"SSL_DHE_RSA_WITH_DES_CBC_SHA", 0x0015},
    {"SSL_DHE_RSA_WITH_3DES_EDE_CBC_SHA", 0x0016},
    {"SSL_DH_anon_EXPORT_WITH_RC4_40_MD5", 0x0017},
    {"SSL_DH_anon_WITH_RC4_128_MD5", 0x0018},
    {"SSL_DH_anon_EXPORT_WITH_DES40_CBC_SHA", 0x0019},
    {"SSL_DH_anon_WITH_DES_CBC_SHA", 0x001A},
    {"SSL_DH_anon_WITH_3DES_EDE_CBC_SHA", 0x001B},
    {"SSL_FORTEZZA_DMS_WITH_NULL_SHA", 0x001C},
    {"SSL_FORTEZZA_DMS_WITH_FORTEZZA_CBC_SHA", 0x001D},
    {"TLS_RSA_WITH_AES_128_CBC_SHA", 0x002F},
    {"TLS_DH_DSS_WITH_AES_128_CBC_SHA", 0x0030},
    {"TLS_DH_RSA_WITH_AES_128_CBC_SHA", 0x0031},
    {"TLS_DHE_DSS_WITH_AES_128_CBC_SHA", 0x0032},
    {"TLS_DHE_RSA_WITH_AES_128_CBC_SHA", 0x0033},
    {"TLS_DH_anon_WITH_AES_128_CBC_SHA", 0x0034},
    {"TLS_RSA_WITH_AES_256_CBC_SHA", 0x0035},
    {"TLS_DH_DSS_WITH_AES_256_CBC_SHA", 0x0036},
    {"TLS_DH_RSA_WITH_AES_256_CBC_SHA", 0x0037},
    {"TLS_DHE_DSS_WITH_AES_256_CBC_SHA", 0x0038},
    {"TLS_DHE_RSA_WITH_AES_256_CBC_SHA", 0x0039},
    {"TLS_DH_anon_WITH_AES_256_CBC_SHA", 0x003A},
    {"TLS_ECDH_ECDSA_WITH_NULL_SHA", 0xC001},
    {"TLS_ECDH_ECDSA_WITH_RC4_128_SHA", 0xC002},
    {"TLS_ECDH_ECDSA_WITH_3DES_EDE_CBC_SHA", 0xC003},
    {"TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA", 0xC004},
    {"TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA", 0xC005},
    {"TLS_ECDHE_ECDSA_WITH_NULL_SHA", 0xC006},
    {"TLS_ECDHE_ECDSA_WITH_RC4_128_SHA", 0xC007},
    {"TLS_ECDHE_ECDSA_WITH_3DES_EDE_CBC_SHA", 0xC008},
    {"TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA", 0xC009},
    {"TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA", 0xC00A},
    {"TLS_ECDH_RSA_WITH_NULL_SHA", 0xC00B},
    {"TLS_ECDH_RSA_WITH_RC4_128_SHA", 0xC00C},
    {"TLS_ECDH_RSA_WITH_3DES_EDE_CBC_SHA", 0xC00D},
    {"TLS_ECDH_RSA_WITH_AES_128_CBC_SHA", 0xC00E},
    {"TLS_ECDH_RSA_WITH_AES_256_CBC_SHA", 0xC00F},
    {"TLS_ECDHE_RSA_WITH_NULL_SHA", 0xC010},
    {"TLS_ECDHE_RSA_WITH_RC4_128_SHA", 0xC011},
    {"TLS_ECDHE_RSA_WITH_3DES_EDE_CBC_SHA", 0xC012},
    {"TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", 0xC013},
    {"TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA", 0xC014},
    {"TLS_ECDH_anon_WITH_NULL_SHA", 0xC015},
    {"TLS_ECDH_anon_WITH_RC4_128_SHA", 0xC016},
    {"TLS_ECDH_anon_WITH_3DES_EDE_CBC_SHA", 0xC017},
    {"TLS_ECDH_anon_WITH_AES_128_CBC_SHA", 0xC018},
    {"TLS_ECDH_anon_WITH_AES_256_CBC_SHA", 0xC019},
    {"TLS_NULL_WITH_NULL_NULL", 0x0000},
    {"TLS_RSA_WITH_NULL_MD5", 0x0001},
    {"TLS_RSA_WITH_NULL_SHA", 0x0002},
    {"TLS_RSA_WITH_RC4_128_MD5", 0x0004},
    {"TLS_RSA_WITH_RC4_128_SHA", 0x0005},
    {"TLS_RSA_WITH_3DES_EDE_CBC_SHA", 0x000A},
    {"TLS_RSA_WITH_NULL_SHA256", 0x003B},
    {"TLS_RSA_WITH_AES_128_CBC_SHA256", 0x003C},
    {"TLS_RSA_WITH_AES_256_CBC_SHA256", 0x003D},
    {"TLS_DH_DSS_WITH_3DES_EDE_CBC_SHA", 0x000D},
    {"TLS_DH_RSA_WITH_3DES_EDE_CBC_SHA", 0x0010},
    {"TLS_DHE_DSS_WITH_3DES_EDE_CBC_SHA", 0x0013},
    {"TLS_DHE_RSA_WITH_3DES_EDE_CBC_SHA", 0x0016},
    {"TLS_DH_DSS_WITH_AES_128_CBC_SHA256", 0x003E},
    {"TLS_DH_RSA_WITH_AES_128_CBC_SHA256", 0x003F},
    {"TLS_DHE_DSS_WITH_AES_128_CBC_SHA256", 0x0040},
    {"TLS_DHE_RSA_WITH_AES_128_CBC_SHA256", 0x0067},
    {"TLS_DH_DSS_WITH_AES_256_CBC_SHA256", 0x0068},
    {"TLS_DH_RSA_WITH_AES_256_CBC_SHA256", 0x0069},
    {"TLS_DHE_DSS_WITH_AES_256_CBC_SHA256", 0x006A},
    {"TLS_DHE_RSA_WITH_AES_256_CBC_SHA256", 0x006B},
    {"TLS_DH_anon_WITH_RC4_128_MD5", 0x0018},
    {"TLS_DH_anon_WITH_3DES_EDE_CBC_SHA", 0x001B},
    {"TLS_DH_anon_WITH_AES_128_CBC_SHA256", 0x006C},
    {"TLS_DH_anon_WITH_AES_256_CBC_SHA256", 0x006D},
    {"TLS_PSK_WITH_RC4_128_SHA", 0x008A},
    {"TLS_PSK_WITH_3DES_EDE_CBC_SHA", 0x008B},
    {"TLS_PSK_WITH_AES_128_CBC_SHA", 0x008C},
    {"TLS_PSK_WITH_AES_256_CBC_SHA", 0x008D},
    {"TLS_DHE_PSK_WITH_RC4_128_SHA", 0x008E},
    {"TLS_DHE_PSK_WITH_3DES_EDE_CBC_SHA", 0x008F},
    {"TLS_DHE_PSK_WITH_AES_128_CBC_SHA", 0x0090},
    {"TLS_DHE_PSK_WITH_AES_256_CBC_SHA", 0x0091},
    {"TLS_RSA_PSK_WITH_RC4_128_SHA", 0x0092},
    {"TLS_RSA_PSK_WITH_3DES_EDE_CBC_SHA", 0x0093},
    {"TLS_RSA_PSK_WITH_AES_128_CBC_SHA", 0x0094},
    {"TLS_RSA_PSK_WITH_AES_256_CBC_SHA", 0x0095},
    {"TLS_PSK_WITH_NULL_SHA", 0x002C},
    {"TLS_DHE_PSK_WITH_NULL_SHA", 0x002D},
    {"TLS_RSA_PSK_WITH_NULL_SHA", 0x002E},
    {"TLS_RSA_WITH_AES_128_GCM_SHA256", 0x009C},
    {"TLS_RSA_WITH_AES_256_GCM_SHA384", 0x009D},
    {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 0x009E},
    {"TLS_DHE_RSA_WITH_AES_256_GCM_SHA384", 0x009F},
    {"TLS_DH_RSA_WITH_AES_128_GCM_SHA256", 0x00A0},
    {"TLS_DH_RSA_WITH_AES_256_GCM_SHA384", 0x00A1},
    {"TLS_DHE_DSS_WITH_AES_128_GCM_SHA256", 0x00A2},
    {"TLS_DHE_DSS_WITH_AES_256_GCM_SHA384", 0x00A3},
    {"TLS_DH_DSS_WITH_AES_128_GCM_SHA256", 0x00A4},
    {"TLS_DH_DSS_WITH_AES_256_GCM_SHA384", 0x00A5},
    {"TLS_DH_anon_WITH_AES_128_GCM_SHA256", 0x00A6},
    {"TLS_DH_anon_WITH_AES_256_GCM_SHA384", 0x00A7},
    {"TLS_PSK_WITH_AES_128_GCM_SHA256", 0x00A8},
    {"TLS_PSK_WITH_AES_256_GCM_SHA384", 0x00A9},
    {"TLS_DHE_PSK_WITH_AES_128_GCM_SHA256", 0x00AA},
    {"TLS_DHE_PSK_WITH_AES_256_GCM_SHA384", 0x00AB},
    {"TLS_RSA_PSK_WITH_AES_128_GCM_SHA256", 0x00AC},
    {"TLS_RSA_PSK_WITH_AES_256_GCM_SHA384", 0x00AD},
    {"TLS_PSK_WITH_AES_128_CBC_SHA256", 0x00AE},
    {"TLS_PSK_WITH_AES_256_CBC_SHA384", 0x00AF},
    {"TLS_PSK_WITH_NULL_SHA256", 0x00B0},
    {"TLS_PSK_WITH_NULL_SHA384", 0x00B1},
    {"TLS_DHE_PSK_WITH_AES_128_CBC_SHA256", 0x00B2},
    {"TLS_DHE_PSK_WITH_AES_256_CBC_SHA384", 0x00B3},
    {"TLS_DHE_PSK_WITH_NULL_SHA256", 0x00B4},
    {"TLS_DHE_PSK_WITH_NULL_SHA384", 0x00B5},
    {"TLS_RSA_PSK_WITH_AES_128_CBC_SHA256", 0x00B6},
    {"TLS_RSA_PSK_WITH_AES_256_CBC_SHA384", 0x00B7},
    {"TLS_RSA_PSK_WITH_NULL_SHA256", 0x00B8},
    {"TLS_RSA_PSK_WITH_NULL_SHA384", 0x00B9},
    {"TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256", 0xC023},
    {"TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA384", 0xC024},
    {"TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA256", 0xC025},
    {"TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA384", 0xC026},
    {"TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256", 0xC027},
    {"TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384", 0xC028},
    {"TLS_ECDH_RSA_WITH_AES_128_CBC_SHA256", 0xC029},
    {"TLS_ECDH_RSA_WITH_AES_256_CBC_SHA384", 0xC02A},
    {"TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 0xC02B},
    {"TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384", 0xC02C},
    {"TLS_ECDH_ECDSA_WITH_AES_128_GCM_SHA256", 0xC02D},
    {"TLS_ECDH_ECDSA_WITH_AES_256_GCM_SHA384", 0xC02E},
    {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0xC02F},
    {"TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 0xC030},
    {"TLS_ECDH_RSA_WITH_AES_128_GCM_SHA256", 0xC031},
    {"TLS_ECDH_RSA_WITH_AES_256_GCM_SHA384", 0xC032},
    {"TLS_EMPTY_RENEGOTIATION_INFO_SCSV", 0x00FF},
    {"SSL_RSA_WITH_RC2_CBC_MD5", 0xFF80},
    {"SSL_RSA_WITH_IDEA_CBC_MD5", 0xFF81},
    {"SSL_RSA_WITH_DES_CBC_MD5", 0xFF82},
    {"SSL_RSA_WITH_3DES_EDE_CBC_MD5", 0xFF83},
};

struct ProtocolRow {
  int number;
  const char* name;
};

constexpr ProtocolRow kProtocols[] = {
    {0, "SSLProtocolUnknown"}, {1, "SSLProtocol2"},   {2, "SSLProtocol3"},    {3, "SSLProtocol3Only"},
    {4, "TLSProtocol1"},       {5, "TLSProtocol1Only"}, {6, "SSLProtocolAll"}, {7, "TLSProtocol11"},
    {8, "TLSProtocol12"},      {9, "DTLSProtocol1"},  {10, "TLSProtocol13"},  {999, "TLSProtocolMaxSupported"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int SecurityFrameworkBridge::CopyPeerCertificates(PlatformObjectRef sslContext, PlatformObjectRef* certificates,
                                                  ByteString& subjectText, ByteString& subjectSummary,
                                                  ByteString& issuerText, int* trusted) {
  PlatformSecurity& platform = CurrentPlatformSecurity();
  PlatformObjectRef array = nullptr;
  int rc = platform.CopyPeerCertificates(sslContext, &array);
  if (rc != kOk || array == nullptr) {
    if (array != nullptr) platform.Release(array);
    return rc;
  }
  const int count = platform.ArrayCount(array);
  if (count > 0) {
    PlatformObjectRef leaf = platform.ArrayItem(array, 0);
    rc = CertificateSubjectText(leaf, subjectText);
    if (rc == kOk) rc = CertificateSubjectSummary(leaf, subjectSummary);
    if (rc == kOk) rc = CertificateIssuerName(leaf, issuerText);
    if (rc == kOk && issuerText.IsEmpty() && count > 1) rc = CertificateSubjectText(platform.ArrayItem(array, 1), issuerText);
    if (rc == kOk && trusted != nullptr) *trusted = EvaluateTrust(array, nullptr);
  }
  if (count > 0 && certificates != nullptr) {
    *certificates = array;
  } else {
    platform.Release(array);
  }
  return rc;
}

int SecurityFrameworkBridge::CertificateDer(PlatformObjectRef certificate, ByteString& der) {
  ByteStringOutput derOutput(der);
  return CurrentPlatformSecurity().CertificateData(certificate, derOutput);
}

int SecurityFrameworkBridge::CertificateBase64(PlatformObjectRef certificate, ByteString& out) {
  ByteString der;
  const int rc = CertificateDer(certificate, der);
  if (rc != kOk) return rc;
  out.Clear();
  return out.AppendBase64(der.Data(), der.Length(), 1, 64, 0);
}

int SecurityFrameworkBridge::CertificateFromPem(const char* text, int length, PlatformObjectRef* certificate) {
  PemArmor body;
  const int rc = body.Decode("CERTIFICATE", text, length);
  if (rc != kOk) return rc;
  PlatformObjectRef made = nullptr;
  if (CurrentPlatformSecurity().CertificateFromData(body.Data(), body.Length(), &made) != kOk) made = nullptr;
  *certificate = made;
  return kOk;
}

int SecurityFrameworkBridge::EvaluateChain(const PackedStringList& pemTexts, PackedStringList* chain) {
  PlatformSecurity& platform = CurrentPlatformSecurity();
  const int count = pemTexts.Count();
  if (count <= 0) return 0;
  PlatformObjectRef* made = new (std::nothrow) PlatformObjectRef[static_cast<std::size_t>(count)]();
  if (made == nullptr) return 0;
  bool complete = true;
  for (int i = 0; complete && i < count; ++i) {
    complete = CertificateFromPem(pemTexts.GetItem(i), pemTexts.GetItemLength(i), &made[i]) == kOk &&
               made[i] != nullptr;
  }
  int trusted = 0;
  PlatformObjectRef array = nullptr;
  if (complete && platform.CreateArray(made, count, &array) == kOk && array != nullptr) {
    trusted = EvaluateTrust(array, chain);
  }
  if (array != nullptr) platform.Release(array);
  for (int i = 0; i < count; ++i) {
    if (made[i] != nullptr) platform.Release(made[i]);
  }
  delete[] made;
  return trusted;
}

int SecurityFrameworkBridge::CertificateSubjectText(PlatformObjectRef certificate, ByteString& subject) {
  ByteString der;
  const int rc = CertificateDer(certificate, der);
  return rc != kOk ? rc : SubjectFromDer(der, subject);
}

int SecurityFrameworkBridge::SubjectFromDer(const ByteString& der, ByteString& subject) {
  Certificate certificate;
  int rc = certificate.encoded.CopyFrom(der);
  if (rc == kOk) rc = certificate.Parse();
  return rc != kOk ? rc : subject.CopyFrom(certificate.tbs.subject);
}

int SecurityFrameworkBridge::CertificateSubjectSummary(PlatformObjectRef certificate, ByteString& summary) {
  ByteString text;
  summary.Clear();
  ByteStringOutput textOutput(text);
  if (CurrentPlatformSecurity().CertificateSummary(certificate, textOutput) == kOk) summary.CopyFrom(text);
  return kOk;
}

int SecurityFrameworkBridge::CertificateIssuerName(PlatformObjectRef certificate, ByteString& issuer) {
  PackedStringList values;
  StringListOutput valuesOutput(values);
  if (CurrentPlatformSecurity().CertificateIssuerValues(certificate, valuesOutput) != kOk || values.Count() < 1) {
    return kOk;
  }
  const int last = values.Count() - 1;
  issuer.Clear();
  issuer.Assign(values.GetItem(last), values.GetItemLength(last));
  return kOk;
}

int SecurityFrameworkBridge::EvaluateTrust(PlatformObjectRef certificates, PackedStringList* chain) {
  int trusted = 0;
  PackedStringList unused;
  StringListOutput chainOutput(chain != nullptr ? *chain : unused);
  if (CurrentPlatformSecurity().EvaluateSslTrust(certificates, &trusted, chain != nullptr ? &chainOutput : nullptr) !=
      kOk) {
    return 0;
  }
  return trusted == 1 ? 1 : 0;
}

uint16_t SecurityFrameworkBridge::CipherSuiteCode(const char* name, int length, bool ignoreCase) {
  if (name == nullptr) return security_bridge_codes::kNoSuite;
  if (length < 0) length = static_cast<int>(std::strlen(name));
  if (length == 0) return security_bridge_codes::kNoSuite;
  for (const SuiteRow& row : kSuites) {
    if (static_cast<int>(std::strlen(row.name)) != length) continue;
    const bool same = ignoreCase ? CompareNoCaseN(row.name, name, length) == 0
                                 : std::memcmp(row.name, name, static_cast<std::size_t>(length)) == 0;
    if (same) return row.number;
  }
  return security_bridge_codes::kNoSuite;
}

int SecurityFrameworkBridge::SetEnabledCiphers(PlatformObjectRef sslContext, const char* list) {
  if (sslContext == nullptr || list == nullptr || *list == 0) return kOk;
  // Each suite once, so the distinct numbers of the table bound the list.
  uint16_t suites[sizeof(kSuites) / sizeof(kSuites[0])];
  int count = 0;
  const char* item = list;
  for (;;) {
    const char* end = std::strchr(item, ';');
    if (end == nullptr) end = item + std::strlen(item);
    const char* first = item;
    const char* last = end;
    while (first < last && IsBlank(*first)) ++first;
    while (last > first && IsBlank(last[-1])) --last;
    // An empty item names no suite: it must not enable one.
    const uint16_t number = CipherSuiteCode(first, static_cast<int>(last - first), true);
    if (number == security_bridge_codes::kNoSuite) return security_bridge_codes::kUnknownCipherSuite;
    bool seen = false;
    for (int i = 0; i < count && !seen; ++i) seen = suites[i] == number;
    if (!seen) suites[count++] = number;
    if (*end == 0) break;
    item = end + 1;
  }
  return CurrentPlatformSecurity().SetEnabledCiphers(sslContext, suites, count);
}

int SecurityFrameworkBridge::ProtocolName(int protocol, ByteString& out) {
  for (const ProtocolRow& row : kProtocols) {
    if (row.number == protocol) return out.Assign(row.name);
  }
  out.Clear();
  return kOk;
}

int SecurityFrameworkBridge::KeychainName(const void* owner, ByteString& out) {
  return out.Format("velquor_%llu.keychain",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(owner)));
}

int SecurityFrameworkBridge::ImportPkcs12Identity(const ByteString& data, const char* password, const void* owner,
                                                  PlatformObjectRef* identity, PlatformObjectRef* chain,
                                                  PlatformObjectRef* trust, PlatformObjectRef* keychain) {
  PlatformSecurity& platform = CurrentPlatformSecurity();
  ByteString name;
  int rc = KeychainName(owner, name);
  // A fresh password for every keychain: 32 random bytes as hex text, held
  // in wiping buffers only for the creation call.
  WipingStringBuffer secret;
  WipingStringBuffer keychainPassword;
  if (rc == kOk) rc = CertificateFormats::RandomBytes(32, secret);
  if (rc == kOk) rc = keychainPassword.AppendHex(secret.Data(), secret.Length());
  if (rc != kOk) return rc;
  PlatformObjectRef created = nullptr;
  rc = platform.CreateKeychain(name.CStr(), keychainPassword.CStr(), &created);
  if (created != nullptr) *keychain = created;
  if (rc != kOk) return rc;
  return platform.ImportPkcs12(data.Data(), data.Length(), password != nullptr ? password : "", created, identity,
                               trust, chain);
}

int SecurityFrameworkBridge::ImportPemPrivateKey(const ByteString& pem, const char* password, PlatformObjectRef* key,
                                                 PlatformObjectRef* certificates) {
  PlatformSecurity& platform = CurrentPlatformSecurity();
  for (PlatformObjectRef* held : {key, certificates}) {
    if (*held != nullptr) platform.Release(*held);
    *held = nullptr;
  }
  const char* text = pem.CStr();
  const bool aesRsa = std::strstr(text, "BEGIN RSA PRIVATE KEY") != nullptr &&
                      std::strstr(text, "END RSA PRIVATE KEY") != nullptr && std::strstr(text, "DEK-Info") != nullptr &&
                      std::strstr(text, "AES-128-CBC") != nullptr;
  if (!aesRsa) {
    return platform.ImportPemKey(pem.Data(), pem.Length(), password != nullptr ? password : "", key, certificates);
  }
  WipingStringBuffer der;
  WipingStringBuffer clear;
  int rc = CertificateFormats::DecodePem(text, "RSA PRIVATE KEY", der, password);
  // A wrong password can leave padding that happens to fit; the record
  // itself must then still read as an RSA key.
  RsaKey check;
  if (rc == kOk && CertificateFormats::DecodeRsaPrivateKey(der.Data(), der.Length(), check) != kOk) {
    rc = pkcs12_codes::kWrongPassword;
  }
  if (rc == kOk) rc = CertificateFormats::EncodePem(der.Data(), der.Length(), "RSA PRIVATE KEY", clear);
  return rc != kOk ? rc : platform.ImportPemKey(clear.Data(), clear.Length(), "", key, certificates);
}

}  // namespace velquor
