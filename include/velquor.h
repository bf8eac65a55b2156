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
 * shares, and one header per component, velquor/<component>.h (the name in
 * lower case), with its numbers, its result codes and its functions. A host
 * may include only the component headers it uses. */
#ifndef VELQUOR_H
#define VELQUOR_H

#include "velquor/certmgr.h"
#include "velquor/common.h"
#include "velquor/dns.h"
#include "velquor/filemailer.h"
#include "velquor/ftp.h"
#include "velquor/htmlmailer.h"
#include "velquor/http.h"
#include "velquor/icmp.h"
#include "velquor/imap.h"
#include "velquor/ipinfo.h"
#include "velquor/json.h"
#include "velquor/ldap.h"
#include "velquor/mcast.h"
#include "velquor/mime.h"
#include "velquor/mx.h"
#include "velquor/netclock.h"
#include "velquor/netcode.h"
#include "velquor/odata.h"
#include "velquor/ping.h"
#include "velquor/pop.h"
#include "velquor/rcp.h"
#include "velquor/rest.h"
#include "velquor/smtp.h"
#include "velquor/syslog.h"
#include "velquor/tcpclient.h"
#include "velquor/tcpserver.h"
#include "velquor/telnet.h"
#include "velquor/tftpclient.h"
#include "velquor/tftpserver.h"
#include "velquor/traceroute.h"
#include "velquor/udp.h"
#include "velquor/wsclient.h"
#include "velquor/wsserver.h"
#include "velquor/xml.h"
#include "velquor/xmpp.h"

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
  X(REST)

#endif /* VELQUOR_H */
