# The layers of the library, from the bottom up. Each is a folder of src/ (or
# a folder inside one) and may include its own files, the exported headers of
# include/, the layers named after USES and everything those may include, and
# nothing else: the build checks every include of a layer's files before it
# compiles them, and stops at one that runs up or sideways. A layer names only
# layers above it in this list, so the includes form no cycle. Where a lower
# layer needs a higher one, it declares an interface that the higher one
# implements (the TLS engine's bridge below: net implements the owner side).
#
# A new folder of src/ gets a line here, in its place; the build refuses
# sources that lie in no layer. cmake/layer_rules.cmake has the mechanics.
include(${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)

# The operating system: character sets, paths, sockets, name resolution, the
# platform security services; its Objective-C stand-ins for the binding.
velquor_layer(platform)
velquor_layer(platform/objc)
# Strings, containers, streams, text, DER, the component frame, JSON.
velquor_layer(foundation USES platform)
velquor_layer(xml USES foundation)
velquor_layer(crypto USES foundation)
# Certificates, keys, their formats and stores.
velquor_layer(pki USES crypto xml)
# The TLS engine: suites, then messages, key schedule, the engine frame.
velquor_layer(tls/suites USES crypto)
velquor_layer(tls/messages USES tls/suites)
velquor_layer(tls/keys USES tls/messages pki)
velquor_layer(tls/engine USES tls/keys)
# The connection layer: authentication, the socket base and TCP client (which
# reach the TLS engine only through its bridge and take certificates from
# pki), the TLS-capable and command clients on them, then the other engines.
velquor_layer(net/auth USES crypto)
velquor_layer(net USES net/auth pki tls/engine/tls_engine_bridge.h)
velquor_layer(net/client USES net)
velquor_layer(net/tcpclient USES net/client)
velquor_layer(net/datagram USES net)
velquor_layer(net/icmp USES net)
velquor_layer(net/ip_info USES net)
velquor_layer(net/netclock USES net/datagram)
velquor_layer(net/server USES net/ip_info)
velquor_layer(net/tcpserver USES net/server)
velquor_layer(kerberos USES net/datagram net/client crypto)
# Directory clients: the LDAP engine, its requests, filters and controls.
velquor_layer(directory/ldap USES kerberos)
# Codecs: compression, streams, the encodings, MIME and NetCode.
velquor_layer(codec/compression USES crypto)
velquor_layer(codec/streams USES codec/compression)
velquor_layer(codec/encodings USES codec/streams crypto)
velquor_layer(codec/mime USES codec/encodings)
velquor_layer(codec/netcode USES codec/encodings)
# Mail: the recipient list, headers and the engines of the mail components.
velquor_layer(mail USES net/client codec/mime)
velquor_layer(http USES net/client kerberos codec/compression)
velquor_layer(pki/certmgr USES http)
velquor_layer(http/wsserver USES http net/server)
velquor_layer(web USES xml)
# Web services: the members the web-service components share, REST.
velquor_layer(web/services USES http xml)
# Forms: the WebForm and WebUpload engines, their bodies composed by MIME.
velquor_layer(web/forms USES web/services codec/mime)
# Cloud storage: the transfer and XML response levels, then the S3 engine.
velquor_layer(web/cloud USES http xml codec/encodings)
velquor_layer(web/s3 USES web/cloud web/services)
# OData: the engine's requests, schema model and responses, and the component
# on the shared web-service members.
velquor_layer(web/odata USES http xml web/services)
# WebDAV: the engine and the multistatus reader.
velquor_layer(web/dav USES http xml web/services)
# OAuth: the engine, its token requests, JWT assertions and the component.
velquor_layer(web/oauth USES web/services net/server)
velquor_layer(transfer USES net/datagram net/client codec/compression)
# Messaging: the XMPP client (Jabber IDs, stream cutting, authentication).
velquor_layer(messaging/xmpp USES net/client codec/compression xml crypto)
# Syslog: message formats, TCP framing and the engine on the UDP level.
velquor_layer(messaging/syslog USES net/datagram net/server net/client)
# SMPP and CIMD2: the GSM 7-bit codec, the SMS gateway engine on the messaging client.
velquor_layer(messaging/smpp USES messaging/xmpp net/client)
# DNS and MX: queries and answers, the UDP engines, the TCP, TLS and HTTPS transports.
velquor_layer(directory/dns USES net/datagram http crypto)
# The Objective-C classes, on the exported interface and the stand-ins.
velquor_layer(headers FOLDER ${PROJECT_SOURCE_DIR}/headers USES platform/objc)

velquor_add_layers()
