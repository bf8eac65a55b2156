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
 * (udp.h) and of every socket component (common.h).
 *
 * Calls from the events. Reset from an event of a running Resolve or
 * DoEvents is done once that call has returned to the host; the answer
 * being read raises no more Response events, and the call fails with 301
 * "Interrupted." (common.h, "Calls from a handler"). A Resolve from an
 * event runs only where it need not wait: from an event of DoEvents with
 * Timeout 0 (the rest of the answer being read is then dropped). From an
 * event of a running Resolve, or of DoEvents with a Timeout, it fails with
 * 312 and the running lookup goes on. */
#define VELQUOR_MX_PROP_DNSPORT 1 /* int: default 53 */
#define VELQUOR_MX_PROP_DNSSERVER 2 /* text, "": address or name; reads back as the numeric address; "" keeps the last */
#define VELQUOR_MX_PROP_IDLE 3 /* bool, read only: no action runs */
#define VELQUOR_MX_PROP_LOCALHOST 4 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_MX_PROP_MAILSERVER 5 /* text, read only: the exchange of the lowest preference below 65535 */
#define VELQUOR_MX_PROP_REQUESTID 6 /* int, 2790: id of the next query (16 bits; written values AND 0xFFFF) */
#define VELQUOR_MX_PROP_STATUS 7 /* text, read only: "OK", the response code's text or "No mail servers were found." */
#define VELQUOR_MX_PROP_TIMEOUT 8 /* int: seconds (default 60) Resolve waits for its answer, whatever else the server sends (answers thrown away, with another id or question, do not extend it); 0 returns at once and the answer comes through DoEvents */

#define VELQUOR_MX_METHOD_CONFIG 2 /* (string "Name=Value" or "Name") -> string: [UDP settings] and [socket settings] */
#define VELQUOR_MX_METHOD_DOEVENTS 3 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_MX_METHOD_INTERRUPT 4 /* (): a waiting Resolve ends with 301 "Interrupted." */
#define VELQUOR_MX_METHOD_RESET 5 /* (): every property and setting back to its default (from an event of a running call: once it has returned) */
#define VELQUOR_MX_METHOD_RESOLVE 6 /* (string domain): the mail servers of a domain or an e-mail address's domain (Response events); 301 "Timeout.", or "Interrupted." when reset from an event; 312 from an event where it cannot wait */

#define VELQUOR_MX_EVENT_ERROR 1 /* (int errorCode, text description) */
#define VELQUOR_MX_EVENT_RESPONSE 2 /* (int requestId, text domain, text mailServer, int precedence, int timeToLive, int statusCode, text description, int authoritative) */

#define VELQUOR_MX_ERR_MALFORMED_ANSWER 220 /* "Malformed answer (a name or a record does not fit the message)." */
#define VELQUOR_MX_ERR_INVALID_NAME 224 /* "Invalid domain name (empty label, or label or name too long)." */
#define VELQUOR_MX_ERR_NO_DNS_SERVER 290 /* "Could not determine DNS Server address. Please supply in DNSServer property." */
#define VELQUOR_MX_ERR_BUSY 312 /* "Busy performing current query.": Resolve from an event where it cannot wait (see "Calls from the events") */

/* Config names of this component: [component settings], [socket settings],
 * [UDP settings] (common.h, udp.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(MX)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_MX_H */
