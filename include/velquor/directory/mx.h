/* The MX component (Velquor_MX_*): its property, method and event numbers,
 * its result codes and its fourteen functions. */
#ifndef VELQUOR_MX_H
#define VELQUOR_MX_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The mail exchangers of a domain, by one MX query over UDP to DNSServer.
 * Only an answer from the server's address and port carrying the id and
 * the question of the query, QR set and opcode QUERY, is read; ids are 16
 * bits drawn at random. A malformed answer ends the lookup with 220 (an
 * asynchronous one raises it as Error). Config names: those of UDP
 * (udp.h) and of every socket component (common.h). */
#define VELQUOR_MX_PROP_DNSPORT 1    /* default 53 */
#define VELQUOR_MX_PROP_DNSSERVER 2  /* address or name; reads back as the numeric address; "" keeps the last */
#define VELQUOR_MX_PROP_IDLE 3       /* bool, read only */
#define VELQUOR_MX_PROP_LOCALHOST 4
#define VELQUOR_MX_PROP_MAILSERVER 5 /* read only: the exchange of the lowest preference below 65535 */
#define VELQUOR_MX_PROP_REQUESTID 6  /* id of the next query (16 bits; written values AND 0xFFFF) */
#define VELQUOR_MX_PROP_STATUS 7     /* read only: "OK", the response code's text or "No mail servers were found." */
#define VELQUOR_MX_PROP_TIMEOUT 8    /* seconds (default 60); 0 returns at once and the answer comes through DoEvents */

#define VELQUOR_MX_METHOD_CONFIG 2
#define VELQUOR_MX_METHOD_DOEVENTS 3
#define VELQUOR_MX_METHOD_INTERRUPT 4
#define VELQUOR_MX_METHOD_RESET 5
#define VELQUOR_MX_METHOD_RESOLVE 6 /* argv[0] domain or e-mail address */

#define VELQUOR_MX_EVENT_ERROR 1    /* errorCode, description */
#define VELQUOR_MX_EVENT_RESPONSE 2 /* requestId, domain, mailServer, precedence, timeToLive, statusCode, description, authoritative */

#define VELQUOR_MX_ERR_MALFORMED_ANSWER 220 /* "Malformed answer (a name or a record does not fit the message)." */
#define VELQUOR_MX_ERR_INVALID_NAME 224 /* "Invalid domain name (empty label, or label or name too long)." */
#define VELQUOR_MX_ERR_NO_DNS_SERVER 290 /* "Could not determine DNS Server address. Please supply in DNSServer property." */

VELQUOR_DECLARE_COMPONENT(MX)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_MX_H */
