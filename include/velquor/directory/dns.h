/* The DNS component (Velquor_DNS_*): its property, method and event numbers,
 * its result codes and its fourteen functions. */
#ifndef VELQUOR_DNS_H
#define VELQUOR_DNS_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Queries for records of any type over UDP, TCP, TLS (DNS over TLS) or
 * HTTPS (DNS over HTTPS, wire form or JSON), with every record's fields
 * readable by index or name. Only an answer carrying the id and the
 * question of the query, QR set and opcode QUERY, is read (over UDP only
 * from the server's address and port); ids are 16 bits drawn at random
 * (HTTPS sends id 0). A UDP answer with the TC bit is asked for again over
 * TCP (the truncated answer is kept where TCP brings none). A malformed
 * answer (a name or record that does not fit the message or its RDATA, a
 * length byte of 0x40-0xBF) fails the query with 220; an asynchronous query
 * raises it as Error. A TXT record's fields are TXT, its character-strings
 * joined, then STRING1, STRING2 ... one for each string.
 *
 * Calls from the events. Reset, or a change of Protocol, from an event of a
 * running Query or DoEvents is done once that call has returned to the
 * host (the answer it reads lies in buffers the reset frees); the answer
 * being read is read no further (no more Log lines or Response from it),
 * and a Query under it fails with 301 "Interrupted." (after a Reset the
 * outermost call fails so too: common.h, "Calls from a handler"). Protocol
 * set to the protocol it has keeps the transport. A Query from an event
 * runs only where it need not wait: from an event of DoEvents with Timeout
 * 0 (the answer being read is then dropped for the new query). From an
 * event of a running Query, or of DoEvents with a Timeout, it fails with
 * 312 and the running query goes on: the socket delivers nothing more
 * while the event runs, so it could not get its answer.
 *
 * Fields of GetFieldValue and RecordFieldName, by record type (in the order
 * of RecordFieldIndex):
 *   1 A "ADDRESS"; 28 AAAA "ADDRESS"; 2 NS "DNAME"; 3 MD, 4 MF, 7 MB
 *   "MADNAME"; 5 CNAME "CNAME"; 6 SOA "MNAME", "RNAME", "SERIAL", "REFRESH",
 *   "RETRY", "EXPIRE", "MINIMUM"; 8 MG "MGMNAME"; 9 MR "NEWNAME"; 10 NULL
 *   none; 11 WKS "ADDRESS", "PROTOCOL", "SERVICEMAP"; 12 PTR "PTRDNAME";
 *   13 HINFO "CPU", "OS"; 14 MINFO "RMAILBX", "EMAILBX"; 15 MX "PREFERENCE",
 *   "EXCHANGE"; 16 TXT "TXT", "STRING1", "STRING2" ...; 17 RP "MBOXDNAME", "TXTDNAME"; 18 AFSDB
 *   "SUBTYPE", "HOSTNAME"; 19 X25 "PSDNADDRESS"; 20 ISDN "ISDNADDRESS";
 *   21 RT "PREFERENCE", "INTERMEDIATE"; 33 SRV "PRIORITY", "WEIGHT", "PORT",
 *   "TARGET". Other types have no fields (223); RecordData holds their
 *   bytes.
 *
 * Results: 0 or the codes below, [connection codes] over TCP, TLS and HTTPS,
 * and the system errors (common.h) over UDP.
 *
 * Config names: [component settings], [socket settings], [UDP settings]
 * and the DNS ones:
 *   "DoHMethod"          0 POST of the wire form, 1 GET with ?dns=, 2 GET of the JSON form
 *   "DoHCheckingDisabled" the JSON form asks with cd=1 (validation off); "False" by default
 *   "ResponseTruncated"  read only: the TC bit of the last answer ("True" or "False")
 *   "UseIDNs"            names with bytes of 0x80 and above go out in their ASCII form */
#define VELQUOR_DNS_PROP_DNSPORT 1 /* int, 53: the server's port (853 is usual for TLS, 443 for HTTPS) */
#define VELQUOR_DNS_PROP_DNSSERVER 2 /* text, "": the server's address or name (Query fails with 290 while it is ""); an https:// URL is kept as the URL of Protocol 3 */
#define VELQUOR_DNS_PROP_IDLE 3 /* bool, read only: no query is waiting for its answer (true) */
#define VELQUOR_DNS_PROP_LOCALHOST 4 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_DNS_PROP_PROTOCOL 5 /* int, 0: 0 UDP, 1 TCP, 2 TLS (DNS over TLS), 3 HTTPS (DNS over HTTPS, "DoHMethod"); a Set resets the connection (from an event: see "Calls from the events") */
#define VELQUOR_DNS_PROP_QUERYTYPE 6 /* int, 1: the record type asked for (1 A, 2 NS, 5 CNAME, 6 SOA, 12 PTR, 15 MX, 16 TXT, 28 AAAA, 33 SRV, 255 all ...); 100 a reverse lookup of the address given to Query (sent as 12 PTR) */
#define VELQUOR_DNS_PROP_RECORDCOUNT 7 /* int, read only: records of RecordSource's section of the last answer (at most 256 kept) */
#define VELQUOR_DNS_PROP_RECORDDOMAIN 8 /* text, read only, indexed 0..RecordCount-1: the record's owner name */
#define VELQUOR_DNS_PROP_RECORDFIELDCOUNT 9 /* int, read only, indexed: the record's fields (see the table above) */
#define VELQUOR_DNS_PROP_RECORDFIELDINDEX 10 /* int, indexed: the field that RecordFieldName and RecordFieldValue read, one index shared by all records (0); GetFieldValue sets it */
#define VELQUOR_DNS_PROP_RECORDFIELDNAME 11 /* text, read only, indexed: the name of the record's field RecordFieldIndex */
#define VELQUOR_DNS_PROP_RECORDFIELDVALUE 12 /* bytes, read only, indexed: the value of that field as text (names dotted, numbers decimal, addresses in their text form) */
#define VELQUOR_DNS_PROP_RECORDDATA 13 /* bytes, read only, indexed: the raw RDATA (the data text of a JSON answer) */
#define VELQUOR_DNS_PROP_RECORDTYPE 14 /* int, read only, indexed: the record's type number */
#define VELQUOR_DNS_PROP_RECORDTYPENAME 15 /* text, read only, indexed: its name ("A", "MX" ...; "" for a type outside the table above) */
#define VELQUOR_DNS_PROP_RECORDTTL 16 /* int, read only, indexed: its time to live in seconds */
#define VELQUOR_DNS_PROP_RECORDSOURCE 17 /* int, 0: the section the Record properties read: 0 answers, 1 authority records, 2 additional records (else 222) */
#define VELQUOR_DNS_PROP_RECURSIVE 18 /* bool, true: the query asks for recursion (RD) */
#define VELQUOR_DNS_PROP_REQUESTID 19 /* int: the id of the next query, drawn at random (16 bits; a Set is ANDed with 0xFFFF; HTTPS sends 0) */
#define VELQUOR_DNS_PROP_STATUS 20 /* text, read only: the response code's text: "OK", "Format error", "Server failure", "Name error", "Not implemented", "Refused", "Unknown Error" */
#define VELQUOR_DNS_PROP_STATUSCODE 21 /* int, read only: the response code (0 OK, 3 no such name ...); 100 no records */
#define VELQUOR_DNS_PROP_TIMEOUT 22 /* int, 60: seconds (ms with "TimeoutInMilliseconds") Query waits for its answer, over every Protocol, whatever else the server sends (answers thrown away, with another id or question, do not extend it); 0: Query returns at once and the answer comes by DoEvents (the Response event) */

#define VELQUOR_DNS_METHOD_CONFIG 2 /* (string "Name=Value" or "Name") -> string: the settings above, [UDP settings] and [socket settings] */
#define VELQUOR_DNS_METHOD_DOEVENTS 3 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_DNS_METHOD_GETFIELDVALUE 4 /* (int recordIndex, string fieldName) -> string: the field of the record named as in the table above (any case; RecordFieldIndex goes to it); 220 bad index, 221 no such field */
#define VELQUOR_DNS_METHOD_INTERRUPT 5 /* (): a waiting Query ends with 301 "Interrupted." */
#define VELQUOR_DNS_METHOD_QUERY 6 /* (string domain): asks for QueryType records of the domain (or of the address, QueryType 100) and, with Timeout, waits for the answer; 301 "Timeout." without one, 301 "Interrupted." when reset from an event, 224 for a bad name, 290 without a server, 312 from an event where it cannot wait */
#define VELQUOR_DNS_METHOD_RESET 7 /* (): every property and setting back to its default (from an event of a running call: once it has returned) */

#define VELQUOR_DNS_EVENT_ERROR 1 /* (int errorCode, text description): an error outside a call's result */
#define VELQUOR_DNS_EVENT_LOG 2 /* (int logLevel, text message, text logType): a log line at LogLevel 1 and above */
#define VELQUOR_DNS_EVENT_RESPONSE 3 /* (int requestId, text domain, int statusCode, text description, bool authoritative): the answer of a query arrived (records readable now) */
#define VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION 4 /* (text remoteAddress, int remotePort, bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept): the server's certificate of TLS and HTTPS ([TLS]) */
#define VELQUOR_DNS_EVENT_SSLSTATUS 5 /* (text remoteAddress, int remotePort, text message): a step of the TLS handshake */

#define VELQUOR_DNS_ERR_BAD_RECORD 220    /* "Invalid record index (out of range).", "Error indexing packet." or "Malformed answer (a name or a record does not fit the message)." */
#define VELQUOR_DNS_ERR_NO_FIELD 221      /* "Invalid field index for record type." or "No matching field value found in results." */
#define VELQUOR_DNS_ERR_RECORD_SOURCE 222 /* "Invalid record source." */
#define VELQUOR_DNS_ERR_UNKNOWN_TYPE 223  /* "Unknown record type (can't parse fields)." */
#define VELQUOR_DNS_ERR_INVALID_NAME 224  /* "Invalid domain name (empty label, or label or name too long)." */
#define VELQUOR_DNS_ERR_NO_DNS_SERVER 290 /* "Could not determine DNS Server address. Please supply in DNSServer property." */
#define VELQUOR_DNS_ERR_BUSY 312          /* "Busy performing current query.": Query from an event where it cannot wait (see "Calls from the events") */

VELQUOR_DECLARE_COMPONENT(DNS)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_DNS_H */
