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
 * Config names beside those of UDP (udp.h) and of every socket component
 * (common.h):
 *   "DoHMethod"          0 POST of the wire form, 1 GET with ?dns=, 2 GET of the JSON form
 *   "DoHCheckingDisabled" the JSON form asks with cd=1 (validation off); "False" by default
 *   "ResponseTruncated"  read only: the TC bit of the last answer ("True" or "False")
 *   "UseIDNs"            names with bytes of 0x80 and above go out in their ASCII form */
#define VELQUOR_DNS_PROP_DNSPORT 1
#define VELQUOR_DNS_PROP_DNSSERVER 2       /* address or name; an https:// URL becomes the DoH URL */
#define VELQUOR_DNS_PROP_IDLE 3            /* bool, read only */
#define VELQUOR_DNS_PROP_LOCALHOST 4
#define VELQUOR_DNS_PROP_PROTOCOL 5        /* 0 UDP, 1 TCP, 2 TLS, 3 HTTPS */
#define VELQUOR_DNS_PROP_QUERYTYPE 6       /* record type; 100 reverse lookup (then 12) */
#define VELQUOR_DNS_PROP_RECORDCOUNT 7     /* read only: records of RecordSource's section */
#define VELQUOR_DNS_PROP_RECORDDOMAIN 8    /* indexed, read only */
#define VELQUOR_DNS_PROP_RECORDFIELDCOUNT 9
#define VELQUOR_DNS_PROP_RECORDFIELDINDEX 10 /* indexed; one index for all records */
#define VELQUOR_DNS_PROP_RECORDFIELDNAME 11
#define VELQUOR_DNS_PROP_RECORDFIELDVALUE 12 /* bytes */
#define VELQUOR_DNS_PROP_RECORDDATA 13       /* bytes: the raw RDATA (the data text of a JSON answer) */
#define VELQUOR_DNS_PROP_RECORDTYPE 14
#define VELQUOR_DNS_PROP_RECORDTYPENAME 15
#define VELQUOR_DNS_PROP_RECORDTTL 16
#define VELQUOR_DNS_PROP_RECORDSOURCE 17 /* 0 answers, 1 authority records, 2 additional records */
#define VELQUOR_DNS_PROP_RECURSIVE 18
#define VELQUOR_DNS_PROP_REQUESTID 19    /* id of the next query (written values AND 0xFFFF) */
#define VELQUOR_DNS_PROP_STATUS 20
#define VELQUOR_DNS_PROP_STATUSCODE 21   /* the response code; 100 no records */
#define VELQUOR_DNS_PROP_TIMEOUT 22      /* seconds (default 60); 0 returns at once */

#define VELQUOR_DNS_METHOD_CONFIG 2
#define VELQUOR_DNS_METHOD_DOEVENTS 3
#define VELQUOR_DNS_METHOD_GETFIELDVALUE 4 /* argv[0] record index, argv[1] field name; value in argv[2] */
#define VELQUOR_DNS_METHOD_INTERRUPT 5
#define VELQUOR_DNS_METHOD_QUERY 6         /* argv[0] domain, or the address of a reverse lookup */
#define VELQUOR_DNS_METHOD_RESET 7

#define VELQUOR_DNS_EVENT_ERROR 1    /* errorCode, description */
#define VELQUOR_DNS_EVENT_LOG 2      /* logLevel, message, logType */
#define VELQUOR_DNS_EVENT_RESPONSE 3 /* requestId, domain, statusCode, description, authoritative */
#define VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION 4 /* remoteAddress, remotePort, certEncoded, certSubject, certIssuer, status, accept */
#define VELQUOR_DNS_EVENT_SSLSTATUS 5 /* remoteAddress, remotePort, message */

#define VELQUOR_DNS_ERR_BAD_RECORD 220    /* "Invalid record index (out of range).", "Error indexing packet." or "Malformed answer (a name or a record does not fit the message)." */
#define VELQUOR_DNS_ERR_NO_FIELD 221      /* "Invalid field index for record type." or "No matching field value found in results." */
#define VELQUOR_DNS_ERR_RECORD_SOURCE 222 /* "Invalid record source." */
#define VELQUOR_DNS_ERR_UNKNOWN_TYPE 223  /* "Unknown record type (can't parse fields)." */
#define VELQUOR_DNS_ERR_INVALID_NAME 224  /* "Invalid domain name (empty label, or label or name too long)." */
#define VELQUOR_DNS_ERR_NO_DNS_SERVER 290 /* "Could not determine DNS Server address. Please supply in DNSServer property." */

VELQUOR_DECLARE_COMPONENT(DNS)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_DNS_H */
