// Namespace and scheme URIs of the OData Atom format, as each version of the
// format publishes them.
#pragma once

namespace velquor::odata {

inline constexpr char kAtomNamespace[] = "http://www.w3.org/2005/Atom";

// OData 2.0 and 3.0.
inline constexpr char kDataNamespaceV3[] = "http://schemas.microsoft.com/ado/2007/08/dataservices";
inline constexpr char kMetadataNamespaceV3[] = "http://schemas.microsoft.com/ado/2007/08/dataservices/metadata";
inline constexpr char kSchemeV3[] = "http://schemas.microsoft.com/ado/2007/08/dataservices/scheme";
// The scheme and host that every 2.0/3.0 namespace URI shares: the rel of a
// navigation link begins with it.
inline constexpr char kNavigationRelPrefixV3[] = "http://schemas.microsoft.com";

// OData 4.0.
inline constexpr char kDataNamespaceV4[] = "http://docs.oasis-open.org/odata/ns/data";
inline constexpr char kMetadataNamespaceV4[] = "http://docs.oasis-open.org/odata/ns/metadata";
inline constexpr char kSchemeV4[] = "http://docs.oasis-open.org/odata/ns/scheme";

// Version codes: 0 OData 2.0, 1 OData 3.0, 2 OData 4.0, 3 automatic.
inline constexpr int kVersion4 = 2;

inline const char* DataNamespace(int version) { return version == kVersion4 ? kDataNamespaceV4 : kDataNamespaceV3; }
inline const char* MetadataNamespace(int version) {
  return version == kVersion4 ? kMetadataNamespaceV4 : kMetadataNamespaceV3;
}
inline const char* CategoryScheme(int version) { return version == kVersion4 ? kSchemeV4 : kSchemeV3; }

}  // namespace velquor::odata
