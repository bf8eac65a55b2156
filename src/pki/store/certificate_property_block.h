// The certificate property set of a component: 27 members in the order of
// their property numbers. A component's property name is its set's prefix
// ("SSLCert", "SSLServerCert", ...) followed by the member name; the member's
// number is the set's first number plus its position here.
//
// VELQUOR_CERTIFICATE_MEMBERS is the one list of the members; the enum, the
// name table and the property rows below are made from it. A component
// splices one set into its property table with
//
//   VELQUOR_CERTIFICATE_PROPERTIES(TCPCLIENT, SSLCERT, "SSLCert", &TcpClientEngine::sslCert)
//
// which gives the 27 rows numbered by VELQUOR_TCPCLIENT_PROP_SSLCERTEFFECTIVEDATE
// ... VELQUOR_TCPCLIENT_PROP_SSLCERTENCODED. The last argument reaches the
// set's CertificateHandle from the engine: a data-member pointer or a
// captureless callable taking the engine (std::invoke form). It may also
// give a set that the engine makes on demand: an object whose Held() is the
// handle or null while none is made (the getters then answer a handle on
// DefaultStore(), null for none, with nothing selected, and make nothing)
// and whose Make() makes it (null when memory runs out: the setters answer
// 200).
//
// A component whose writes of a set must go elsewhere (a socket level that
// keeps the selected certificate for its TLS engine, a refused store type)
// splices it with
//
//   VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(TCPCLIENT, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
//
// where WriteSslCert(engine, handle, member, in) -> code is a function (or
// captureless callable without commas) called for every writable member; it
// hands the members it does not route to SetCertificateProperty.
#pragma once

#include <functional>
#include <type_traits>

#include "foundation/frame/component_api.h"
#include "pki/store/certificate_handle.h"

// X(Member, MEMBER, kind, access, ...): the member's name, the same in upper
// case (the tail of its header constant), its PropertyKind and ReadOnly or
// Writable. The arguments after X are passed on to every X.
#define VELQUOR_CERTIFICATE_MEMBERS(X, ...)                                  \
  X(EffectiveDate, EFFECTIVEDATE, kString, ReadOnly, __VA_ARGS__)            \
  X(ExpirationDate, EXPIRATIONDATE, kString, ReadOnly, __VA_ARGS__)          \
  X(ExtendedKeyUsage, EXTENDEDKEYUSAGE, kString, ReadOnly, __VA_ARGS__)      \
  X(Fingerprint, FINGERPRINT, kString, ReadOnly, __VA_ARGS__)                \
  X(FingerprintSHA1, FINGERPRINTSHA1, kString, ReadOnly, __VA_ARGS__)        \
  X(FingerprintSHA256, FINGERPRINTSHA256, kString, ReadOnly, __VA_ARGS__)    \
  X(Issuer, ISSUER, kString, ReadOnly, __VA_ARGS__)                          \
  X(PrivateKey, PRIVATEKEY, kString, ReadOnly, __VA_ARGS__)                  \
  X(PrivateKeyAvailable, PRIVATEKEYAVAILABLE, kBool, ReadOnly, __VA_ARGS__)  \
  X(PrivateKeyContainer, PRIVATEKEYCONTAINER, kString, ReadOnly, __VA_ARGS__) \
  X(PublicKey, PUBLICKEY, kString, ReadOnly, __VA_ARGS__)                    \
  X(PublicKeyAlgorithm, PUBLICKEYALGORITHM, kString, ReadOnly, __VA_ARGS__)  \
  X(PublicKeyLength, PUBLICKEYLENGTH, kInt, ReadOnly, __VA_ARGS__)           \
  X(SerialNumber, SERIALNUMBER, kString, ReadOnly, __VA_ARGS__)              \
  X(SignatureAlgorithm, SIGNATUREALGORITHM, kString, ReadOnly, __VA_ARGS__)  \
  X(Store, STORE, kBytes, Writable, __VA_ARGS__)                             \
  X(StorePassword, STOREPASSWORD, kString, Writable, __VA_ARGS__)            \
  X(StoreType, STORETYPE, kInt, Writable, __VA_ARGS__)                       \
  X(SubjectAltNames, SUBJECTALTNAMES, kString, ReadOnly, __VA_ARGS__)        \
  X(ThumbprintMD5, THUMBPRINTMD5, kString, ReadOnly, __VA_ARGS__)            \
  X(ThumbprintSHA1, THUMBPRINTSHA1, kString, ReadOnly, __VA_ARGS__)          \
  X(ThumbprintSHA256, THUMBPRINTSHA256, kString, ReadOnly, __VA_ARGS__)      \
  X(Usage, USAGE, kString, ReadOnly, __VA_ARGS__)                            \
  X(UsageFlags, USAGEFLAGS, kInt, ReadOnly, __VA_ARGS__)                     \
  X(Version, VERSION, kString, ReadOnly, __VA_ARGS__)                        \
  X(Subject, SUBJECT, kString, Writable, __VA_ARGS__)                        \
  X(Encoded, ENCODED, kBytes, Writable, __VA_ARGS__)

namespace velquor {

#define VELQUOR_CERTIFICATE_ENUM_(Member, MEMBER, kind, access, ...) k##Member,
enum class CertificateProperty : int { VELQUOR_CERTIFICATE_MEMBERS(VELQUOR_CERTIFICATE_ENUM_) };
#undef VELQUOR_CERTIFICATE_ENUM_

#define VELQUOR_CERTIFICATE_COUNT_(Member, MEMBER, kind, access, ...) +1
constexpr int kCertificatePropertyCount = 0 VELQUOR_CERTIFICATE_MEMBERS(VELQUOR_CERTIFICATE_COUNT_);
#undef VELQUOR_CERTIFICATE_COUNT_

#define VELQUOR_CERTIFICATE_NAME_(Member, MEMBER, kind, access, ...) #Member,
constexpr const char* kCertificatePropertyNames[kCertificatePropertyCount] = {
    VELQUOR_CERTIFICATE_MEMBERS(VELQUOR_CERTIFICATE_NAME_)};
#undef VELQUOR_CERTIFICATE_NAME_

// The answer of one member: a text (never null), bytes with their length or
// a number, read from the handle. A getter's code (282 from Encoded) or 0.
int GetCertificateProperty(CertificateHandle& handle, CertificateProperty member, PropertyValue& out);
// Writes one of the writable members (Store, StorePassword, StoreType,
// Subject, Encoded); a failed selection's text is copied into the engine's
// last-error text. 0, the handle's code, or -1 for a read-only member.
int SetCertificateProperty(CertificateHandle& handle, ComponentBase& engine, CertificateProperty member,
                           const PropertyValue& in);
// The answer of one member of a handle that is not made: that of a handle on
// defaultStore (null for none) with nothing selected, built in out.scratch.
int GetDefaultCertificateProperty(const char* defaultStore, CertificateProperty member, PropertyValue& out);
// The same for a client's own certificate, whose store cannot be a security
// key: StoreType 20 or 23 fails with 278 and keeps the type held.
int SetClientCertificateProperty(CertificateHandle& handle, ComponentBase& engine, CertificateProperty member,
                                 const PropertyValue& in);

namespace certificate_property_detail {

// What reach gives: a handle (reference) or a set made on demand (object).
template <class Engine, class Reach>
constexpr bool kReachesHandle = std::is_lvalue_reference_v<std::invoke_result_t<Reach, Engine&>>;

// The getter of a member of the set that reach gives.
template <class Engine, class Reach>
int GetMember(Engine& engine, Reach reach, CertificateProperty member, PropertyValue& out) {
  if constexpr (kReachesHandle<Engine, Reach>) {
    return GetCertificateProperty(std::invoke(reach, engine), member, out);
  } else {
    const auto set = std::invoke(reach, engine);
    if (CertificateHandle* held = set.Held()) return GetCertificateProperty(*held, member, out);
    return GetDefaultCertificateProperty(set.DefaultStore(), member, out);
  }
}

// The handle that a setter writes, made first when the set is made on
// demand; null when memory runs out.
template <class Engine, class Reach>
CertificateHandle* HandleToWrite(Engine& engine, Reach reach) {
  if constexpr (kReachesHandle<Engine, Reach>) {
    return &std::invoke(reach, engine);
  } else {
    return std::invoke(reach, engine).Make();
  }
}

// The writer of a set spliced without one: every member as SetCertificateProperty does it.
inline int StandardWrite(ComponentBase& engine, CertificateHandle& handle, CertificateProperty member,
                         const PropertyValue& in) {
  return SetCertificateProperty(handle, engine, member, in);
}
// The writer of a client's own certificate set.
inline int ClientWrite(ComponentBase& engine, CertificateHandle& handle, CertificateProperty member,
                       const PropertyValue& in) {
  return SetClientCertificateProperty(handle, engine, member, in);
}

}  // namespace certificate_property_detail

}  // namespace velquor

// One row of a set: its number and name from the prefix and the member, and
// thin functions that reach the handle and call the getter dispatcher or the
// set's writer.
#define VELQUOR_CERTIFICATE_SETTER_ReadOnly(Member, write, ...) nullptr
#define VELQUOR_CERTIFICATE_SETTER_Writable(Member, write, ...)                                          \
  [](auto& engine, int, const ::velquor::PropertyValue& in) {                                           \
    ::velquor::CertificateHandle* handle =                                                              \
        ::velquor::certificate_property_detail::HandleToWrite(engine, __VA_ARGS__);                     \
    if (handle == nullptr) return static_cast<int>(::velquor::kOutOfMemory);                            \
    return static_cast<int>((write)(engine, *handle, ::velquor::CertificateProperty::k##Member, in));   \
  }
#define VELQUOR_CERTIFICATE_ROW_(Member, MEMBER, kind, access, Comp, PREFIX, prefix, write, ...)        \
  VELQUOR_CERTIFICATE_ROW_AS_(Member, MEMBER, kind, access, Comp, PREFIX, prefix, write, __VA_ARGS__)
#define VELQUOR_CERTIFICATE_READONLY_ROW_(Member, MEMBER, kind, access, Comp, PREFIX, prefix, write, ...) \
  VELQUOR_CERTIFICATE_ROW_AS_(Member, MEMBER, kind, ReadOnly, Comp, PREFIX, prefix, write, __VA_ARGS__)
#define VELQUOR_CERTIFICATE_ROW_AS_(Member, MEMBER, kind, access, Comp, PREFIX, prefix, write, ...)     \
  {VELQUOR_PROP(Comp, PREFIX##MEMBER, prefix #Member), ::velquor::PropertyKind::kind,                   \
   [](auto& engine, int, ::velquor::PropertyValue& out) {                                               \
     return ::velquor::certificate_property_detail::GetMember(engine, __VA_ARGS__,                      \
                                                              ::velquor::CertificateProperty::k##Member, out); \
   },                                                                                                   \
   VELQUOR_CERTIFICATE_SETTER_##access(Member, write, __VA_ARGS__), nullptr},

// The 27 rows of a certificate set of component Comp (as in VELQUOR_PROP),
// named prefix + member and numbered by VELQUOR_<Comp>_PROP_<PREFIX><MEMBER>.
#define VELQUOR_CERTIFICATE_PROPERTIES(Comp, PREFIX, prefix, ...)                                     \
  VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(Comp, PREFIX, prefix,                                       \
                                            ::velquor::certificate_property_detail::StandardWrite, __VA_ARGS__)
// The same rows with the writable members written through write.
#define VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(Comp, PREFIX, prefix, write, ...) \
  VELQUOR_CERTIFICATE_MEMBERS(VELQUOR_CERTIFICATE_ROW_, Comp, PREFIX, prefix, write, __VA_ARGS__)
// The same rows, every one read only (a certificate received from a peer).
#define VELQUOR_CERTIFICATE_READONLY_PROPERTIES(Comp, PREFIX, prefix, ...) \
  VELQUOR_CERTIFICATE_MEMBERS(VELQUOR_CERTIFICATE_READONLY_ROW_, Comp, PREFIX, prefix, nullptr, __VA_ARGS__)
// The rows of a client's own certificate (SetClientCertificateProperty).
#define VELQUOR_CLIENT_CERTIFICATE_PROPERTIES(Comp, PREFIX, prefix, ...)                                \
  VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(Comp, PREFIX, prefix,                                       \
                                            ::velquor::certificate_property_detail::ClientWrite, __VA_ARGS__)
