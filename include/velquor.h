/* Velquor: the exported C interface.
 *
 * Every component is reached through fourteen functions,
 * Velquor_<Component>_<Operation>, that take the handle returned by
 * Velquor_<Component>_Create. Properties are read and written by number,
 * methods are called by number with an argument vector, and events come back
 * through the sink function given at creation. Strings are NUL-terminated
 * bytes in the component's code page (UTF-8 by default).
 *
 * This header includes them all: velquor/common.h, what every component
 * shares, and one header per component, velquor/<family>/<component>.h (the
 * name in lower case, in the folder of its family: data, net, http, pki, web,
 * mail, transfer, messaging, directory), with its numbers, its result codes
 * and its functions. A host
 * may include only the component headers it uses. */
#ifndef VELQUOR_H
#define VELQUOR_H

#include "velquor/web/caldav.h"
#include "velquor/web/carddav.h"
#include "velquor/pki/certmgr.h"
#include "velquor/common.h"
#include "velquor/directory/dns.h"
#include "velquor/mail/filemailer.h"
#include "velquor/transfer/ftp.h"
#include "velquor/web/grpc.h"
#include "velquor/mail/htmlmailer.h"
#include "velquor/http/http.h"
#include "velquor/net/icmp.h"
#include "velquor/mail/imap.h"
#include "velquor/net/ipinfo.h"
#include "velquor/data/json.h"
#include "velquor/directory/ldap.h"
#include "velquor/net/mcast.h"
#include "velquor/data/mime.h"
#include "velquor/directory/mx.h"
#include "velquor/net/netclock.h"
#include "velquor/data/netcode.h"
#include "velquor/web/oauth.h"
#include "velquor/web/odata.h"
#include "velquor/net/ping.h"
#include "velquor/mail/pop.h"
#include "velquor/transfer/rcp.h"
#include "velquor/web/rest.h"
#include "velquor/web/rss.h"
#include "velquor/web/s3.h"
#include "velquor/messaging/smpp.h"
#include "velquor/mail/smtp.h"
#include "velquor/web/soap.h"
#include "velquor/messaging/syslog.h"
#include "velquor/net/tcpclient.h"
#include "velquor/net/tcpserver.h"
#include "velquor/transfer/telnet.h"
#include "velquor/transfer/tftpclient.h"
#include "velquor/transfer/tftpserver.h"
#include "velquor/net/traceroute.h"
#include "velquor/net/udp.h"
#include "velquor/web/webdav.h"
#include "velquor/web/webform.h"
#include "velquor/web/webupload.h"
#include "velquor/http/wsclient.h"
#include "velquor/http/wsserver.h"
#include "velquor/data/xml.h"
#include "velquor/messaging/xmpp.h"

/* ---- Every component --------------------------------------------------- */

/* The components this library exports, for hosts and tests that walk them
 * all: VELQUOR_COMPONENTS(X) expands X(Comp) once per component. */
#define VELQUOR_COMPONENTS(X) \
  X(JSON)                     \
  X(XML)                      \
  X(MIME)                     \
  X(NetCode)                  \
  X(UDP)                      \
  X(MCast)                    \
  X(IPInfo)                   \
  X(ICMP)                     \
  X(TraceRoute)               \
  X(Ping)                     \
  X(NetClock)                 \
  X(TFTPClient)               \
  X(TFTPServer)               \
  X(TCPClient)                \
  X(SMTP)                     \
  X(LDAP)                     \
  X(FileMailer)               \
  X(POP)                      \
  X(FTP)                      \
  X(HTMLMailer)               \
  X(XMPP)                     \
  X(DNS)                      \
  X(MX)                       \
  X(RCP)                      \
  X(Telnet)                   \
  X(TCPServer)                \
  X(HTTP)                     \
  X(SysLog)                   \
  X(IMAP)                     \
  X(CertMgr)                  \
  X(WSClient)                 \
  X(WSServer)                 \
  X(REST)                     \
  X(RSS)                      \
  X(SOAP)                     \
  X(OData)                    \
  X(SMPP)                     \
  X(OAuth)                    \
  X(GRPC)                     \
  X(WebForm)                  \
  X(WebUpload)                \
  X(S3)                       \
  X(WebDAV)                   \
  X(CardDAV)                  \
  X(CalDAV)

#endif /* VELQUOR_H */
