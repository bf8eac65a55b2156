// The writers of the two certificate sets that a connecting component's
// host fills (spliced with VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY):
// Subject and Encoded go through the socket level, which keeps what the
// TLS engine uses; the other members as any set (the client set refuses
// security-key store types).
#pragma once

#include "net/tcp_client_socket.h"
#include "pki/store/certificate_property_block.h"

namespace velquor {

// The certificate accepted from the server without validation.
inline int WriteAcceptServerCert(TcpClientSocket& e, CertificateHandle& handle, CertificateProperty member,
                                 const PropertyValue& in) {
  switch (member) {
    case CertificateProperty::kSubject: return e.SetSslAcceptServerCertSubject(in.data);
    case CertificateProperty::kEncoded: return e.SetSslAcceptServerCertEncoded(in.data, in.length);
    default: return SetCertificateProperty(handle, e, member, in);
  }
}

// The client certificate (a certificate chosen by subject must come with
// its private key).
inline int WriteSslCert(TcpClientSocket& e, CertificateHandle& handle, CertificateProperty member,
                        const PropertyValue& in) {
  switch (member) {
    case CertificateProperty::kSubject: return e.SetSslCertSubject(in.data);
    case CertificateProperty::kEncoded: return e.SetSslCertEncoded(in.data, in.length);
    default: return SetClientCertificateProperty(handle, e, member, in);
  }
}

}  // namespace velquor
