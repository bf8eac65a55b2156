// The writer of a listening server's own certificate set (spliced with
// VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY, or called by an engine that
// owns a server): a subject selects through the server, which keeps the
// handle's text; the other members as a client's own set (security-key
// store types refused).
#pragma once

#include "net/server/tcp_server_base.h"
#include "pki/store/certificate_property_block.h"

namespace velquor {

inline int WriteServerCert(TcpServerBase& server, CertificateHandle& handle, CertificateProperty member,
                           const PropertyValue& in) {
  if (member == CertificateProperty::kSubject) return server.SetSslCertSubject(in.data);
  return SetClientCertificateProperty(handle, server, member, in);
}

}  // namespace velquor
