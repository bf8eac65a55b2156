/* The GRPC component (Velquor_GRPC_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_GRPC_H
#define VELQUOR_GRPC_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A gRPC client for unary calls over HTTP/2 (TLS with ALPN h2, or plain TCP
 * with prior knowledge) whose protobuf messages the host writes and reads
 * field by field, without schemas: BeginWriteMessage, WriteFieldNumber, a
 * value write, ..., EndWriteMessage frame the request; Post sends it; the
 * response message becomes MessageData (event MessageIn) and is read with
 * BeginReadMessage, ReadFieldNumber, the value reads and EndReadMessage, or
 * by path (XPath: "/2/1" the field 1 of the message in field 2, "/1[2]" the
 * second field 1, "/4#v[3]" the third varint of the packed field 4, "../"
 * and "./" relative steps). A non-zero grpc-status is no failure of Post:
 * the host reads Status and StatusDescription. An answer that breaks gRPC's
 * framing is: a message frame cut short, a second message in the unary
 * answer, an answer that ends with no grpc-status, or a compressed message
 * with no grpc-encoding make Post fail with 151 and that reason as its text,
 * Status "13" (INTERNAL) and the same reason as StatusDescription, and
 * MessageData empty (a message announced by MessageIn before the answer
 * broke is dropped). After every call, failed or not, the request is gone:
 * MessageData holds the answer's message, or nothing when none came or the
 * call failed for any reason (a message MessageIn announced before the
 * failure is dropped), and the next BeginWriteMessage starts an empty
 * message.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432, CheckIndex 280. Each certificate
 * set has the same 27 members in the same order; of SSLAcceptServerCert and
 * SSLCert only Store, StorePassword, StoreType, Subject and Encoded are
 * writable.
 *
 * Config names beside those of the HTTP component (http.h):
 * "CompressData" (TRUE, yes or 1 on, any other value off; answers "True" or
 * "False": the request is still sent uncompressed, with the Error event 1003
 * and the frame's flag 0), "MessageDataHex" (hex digits that replace the
 * message buffer, reading starts at its first byte; answers the buffer in
 * lower-case hex), "ContentType" (of the request, default
 * "application/grpc+proto"), "UserAgent" (default "grpc-cpp/24.0").
 * "KeepAlive" and "TcpNoDelay" are on by default: calls share one
 * connection and their frames go out without waiting.
 *
 * Calls from a handler. Post from an event of a running call is refused
 * with 143 before its status, message or anything else changes; Reset there
 * follows once the call has returned, which then fails with 301
 * "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_GRPC_PROP_AUTHORIZATION 1 /* text, "": the Authorization value; a Set makes the scheme 2 (the text as it is) */
#define VELQUOR_GRPC_PROP_CONNECTED 2 /* bool, read only: the connection stands */
#define VELQUOR_GRPC_PROP_FIREWALLAUTODETECT 3 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_GRPC_PROP_FIREWALLTYPE 4 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A (FirewallPort 0 becomes 80 or 1080) */
#define VELQUOR_GRPC_PROP_FIREWALLHOST 5 /* text, "": reads back as its resolved IPv4 address */
#define VELQUOR_GRPC_PROP_FIREWALLPASSWORD 6 /* text, "": (at most 255 characters) */
#define VELQUOR_GRPC_PROP_FIREWALLPORT 7 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_GRPC_PROP_FIREWALLUSER 8 /* text, "": (at most 255 characters) */
#define VELQUOR_GRPC_PROP_FOLLOWREDIRECTS 9 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_GRPC_PROP_GRPCTIMEOUT 10 /* int, 0: seconds sent as grpc-timeout ("<n>S") when above 0; any value is kept */
#define VELQUOR_GRPC_PROP_IDLE 11 /* bool, read only: no call runs */
#define VELQUOR_GRPC_PROP_MESSAGEDATA 12 /* bytes, read only: the message being written, or after a call the message received ("" when none came or the call failed); the "MessageDataHex" setting loads it */
#define VELQUOR_GRPC_PROP_OTHERHEADERS 13 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_GRPC_PROP_PARSEDHEADERCOUNT 14 /* int, read only: the header fields of the last response, trailers included */
#define VELQUOR_GRPC_PROP_PARSEDHEADERFIELD 15 /* text, read only, indexed: the name of a response header */
#define VELQUOR_GRPC_PROP_PARSEDHEADERVALUE 16 /* text, read only, indexed: the value of a response header */
#define VELQUOR_GRPC_PROP_PROXYAUTHSCHEME 17 /* int, 0: 0 Basic, 1 Digest, 4 NTLM, for the proxy */
#define VELQUOR_GRPC_PROP_PROXYAUTODETECT 18 /* bool, false: a Set clears ProxyServer and sets ProxyPort to the URL scheme's port */
#define VELQUOR_GRPC_PROP_PROXYPASSWORD 19 /* text, "": the password for the HTTP proxy */
#define VELQUOR_GRPC_PROP_PROXYPORT 20 /* int: default 80 */
#define VELQUOR_GRPC_PROP_PROXYSERVER 21 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_GRPC_PROP_PROXYSSL 22 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_GRPC_PROP_PROXYUSER 23 /* text, "": the user name for the HTTP proxy */
/* 24-50: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 24
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 25
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 26
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTFINGERPRINT 27
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 28
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 29
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTISSUER 30
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 31
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 32
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 33
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTPUBLICKEY 34
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 35
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 36
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 37
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 38
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTSTORE 39
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 40
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTSTORETYPE 41
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 42
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 43
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 44
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 45
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTUSAGE 46
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 47
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTVERSION 48
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTSUBJECT 49
#define VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTENCODED 50
/* 51-77: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_GRPC_PROP_SSLCERTEFFECTIVEDATE 51
#define VELQUOR_GRPC_PROP_SSLCERTEXPIRATIONDATE 52
#define VELQUOR_GRPC_PROP_SSLCERTEXTENDEDKEYUSAGE 53
#define VELQUOR_GRPC_PROP_SSLCERTFINGERPRINT 54
#define VELQUOR_GRPC_PROP_SSLCERTFINGERPRINTSHA1 55
#define VELQUOR_GRPC_PROP_SSLCERTFINGERPRINTSHA256 56
#define VELQUOR_GRPC_PROP_SSLCERTISSUER 57
#define VELQUOR_GRPC_PROP_SSLCERTPRIVATEKEY 58
#define VELQUOR_GRPC_PROP_SSLCERTPRIVATEKEYAVAILABLE 59
#define VELQUOR_GRPC_PROP_SSLCERTPRIVATEKEYCONTAINER 60
#define VELQUOR_GRPC_PROP_SSLCERTPUBLICKEY 61
#define VELQUOR_GRPC_PROP_SSLCERTPUBLICKEYALGORITHM 62
#define VELQUOR_GRPC_PROP_SSLCERTPUBLICKEYLENGTH 63
#define VELQUOR_GRPC_PROP_SSLCERTSERIALNUMBER 64
#define VELQUOR_GRPC_PROP_SSLCERTSIGNATUREALGORITHM 65
#define VELQUOR_GRPC_PROP_SSLCERTSTORE 66
#define VELQUOR_GRPC_PROP_SSLCERTSTOREPASSWORD 67
#define VELQUOR_GRPC_PROP_SSLCERTSTORETYPE 68
#define VELQUOR_GRPC_PROP_SSLCERTSUBJECTALTNAMES 69
#define VELQUOR_GRPC_PROP_SSLCERTTHUMBPRINTMD5 70
#define VELQUOR_GRPC_PROP_SSLCERTTHUMBPRINTSHA1 71
#define VELQUOR_GRPC_PROP_SSLCERTTHUMBPRINTSHA256 72
#define VELQUOR_GRPC_PROP_SSLCERTUSAGE 73
#define VELQUOR_GRPC_PROP_SSLCERTUSAGEFLAGS 74
#define VELQUOR_GRPC_PROP_SSLCERTVERSION 75
#define VELQUOR_GRPC_PROP_SSLCERTSUBJECT 76
#define VELQUOR_GRPC_PROP_SSLCERTENCODED 77
#define VELQUOR_GRPC_PROP_SSLPROVIDER 78 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 79-105: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_GRPC_PROP_SSLSERVERCERTEFFECTIVEDATE 79
#define VELQUOR_GRPC_PROP_SSLSERVERCERTEXPIRATIONDATE 80
#define VELQUOR_GRPC_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 81
#define VELQUOR_GRPC_PROP_SSLSERVERCERTFINGERPRINT 82
#define VELQUOR_GRPC_PROP_SSLSERVERCERTFINGERPRINTSHA1 83
#define VELQUOR_GRPC_PROP_SSLSERVERCERTFINGERPRINTSHA256 84
#define VELQUOR_GRPC_PROP_SSLSERVERCERTISSUER 85
#define VELQUOR_GRPC_PROP_SSLSERVERCERTPRIVATEKEY 86
#define VELQUOR_GRPC_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 87
#define VELQUOR_GRPC_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 88
#define VELQUOR_GRPC_PROP_SSLSERVERCERTPUBLICKEY 89
#define VELQUOR_GRPC_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 90
#define VELQUOR_GRPC_PROP_SSLSERVERCERTPUBLICKEYLENGTH 91
#define VELQUOR_GRPC_PROP_SSLSERVERCERTSERIALNUMBER 92
#define VELQUOR_GRPC_PROP_SSLSERVERCERTSIGNATUREALGORITHM 93
#define VELQUOR_GRPC_PROP_SSLSERVERCERTSTORE 94
#define VELQUOR_GRPC_PROP_SSLSERVERCERTSTOREPASSWORD 95
#define VELQUOR_GRPC_PROP_SSLSERVERCERTSTORETYPE 96
#define VELQUOR_GRPC_PROP_SSLSERVERCERTSUBJECTALTNAMES 97
#define VELQUOR_GRPC_PROP_SSLSERVERCERTTHUMBPRINTMD5 98
#define VELQUOR_GRPC_PROP_SSLSERVERCERTTHUMBPRINTSHA1 99
#define VELQUOR_GRPC_PROP_SSLSERVERCERTTHUMBPRINTSHA256 100
#define VELQUOR_GRPC_PROP_SSLSERVERCERTUSAGE 101
#define VELQUOR_GRPC_PROP_SSLSERVERCERTUSAGEFLAGS 102
#define VELQUOR_GRPC_PROP_SSLSERVERCERTVERSION 103
#define VELQUOR_GRPC_PROP_SSLSERVERCERTSUBJECT 104
#define VELQUOR_GRPC_PROP_SSLSERVERCERTENCODED 105
#define VELQUOR_GRPC_PROP_STATUS 106 /* text, read only: the last grpc-status value of the call's headers or trailers ("0" success); "" before a call and emptied when Post starts */
#define VELQUOR_GRPC_PROP_STATUSDESCRIPTION 107 /* text, read only: the last grpc-message value, as received; emptied when Post starts */
#define VELQUOR_GRPC_PROP_STATUSLINE 108 /* text, read only: the status line of the last response */
#define VELQUOR_GRPC_PROP_TIMEOUT 109 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_GRPC_PROP_TRANSFERREDDATA 110 /* bytes, read only: what the response body held after the last message frame taken from it */
#define VELQUOR_GRPC_PROP_TRANSFERREDDATALIMIT 111 /* int64, 0: through the value pointer: the most bytes the answer's message may hold (its frame's 5-byte prefix not counted; a longer one fails with 166), 0 no limit, a negative one keeps none of the body */
#define VELQUOR_GRPC_PROP_TRANSFERREDHEADERS 112 /* text, read only: the header block of the last response */
#define VELQUOR_GRPC_PROP_URL 113 /* text, "": the URL of the call (Post sets it) */
#define VELQUOR_GRPC_PROP_XCOUNT 114 /* int, read only: the fields the current path covers (the elements of a packed step; 1 after an index); 0 without a path */
#define VELQUOR_GRPC_PROP_XPATH 115 /* text, "": the current path of field numbers; a Set moves the reader there (1002 when it does not resolve, the path unchanged) */

/* Methods (Do also takes the number + 10000). Results go into the argument
 * vector after the arguments; the three 64-bit reads put theirs in the
 * 64-bit result slot and fail with -1 without one; 64-bit writes take a
 * pointer to the value. Float and double values are decimal texts both
 * ways. */
#define VELQUOR_GRPC_METHOD_BEGINREADMESSAGE 2 /* (): the whole buffer at top level, or the nested message of the field just read */
#define VELQUOR_GRPC_METHOD_BEGINREADPACKED 3 /* (int elementWireType: 0 varint, 1 fixed64, 5 fixed32) -> int: the element count, -1 with 1001 on a bad length */
#define VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE 4 /* (): a message at top level (after a received one the buffer starts empty), or a nested one for the field number given */
#define VELQUOR_GRPC_METHOD_BEGINWRITEPACKED 5 /* (): a packed field for the field number given */
#define VELQUOR_GRPC_METHOD_CALCAUTHORIZATION 6 /* (): the Authorization value computed now */
#define VELQUOR_GRPC_METHOD_CONFIG 7 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_GRPC_METHOD_DOEVENTS 8 /* (): one wait step; 0 */
#define VELQUOR_GRPC_METHOD_ENDREADMESSAGE 9 /* (): 1001 "EndReadMessage has left bytes." before the message's end */
#define VELQUOR_GRPC_METHOD_ENDREADPACKED 10 /* (): 1001 "EndReadPacked has left bytes" before the packed field's end */
#define VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE 11 /* (): ends a nested message, or the outermost one, which becomes the framed request body */
#define VELQUOR_GRPC_METHOD_ENDWRITEPACKED 12 /* (): ends the packed field */
#define VELQUOR_GRPC_METHOD_HASXPATH 13 /* (string path) -> bool: 1 when the path resolves; nothing moves; the call returns 0 */
#define VELQUOR_GRPC_METHOD_INTERRUPT 14 /* (): the running call ends with 301 */
#define VELQUOR_GRPC_METHOD_POST 15 /* (string url): the unary call to http[s]://host:port/package.Service/Method with the written message; the grpc outcome is in Status */
#define VELQUOR_GRPC_METHOD_READBOOL 16 /* () -> int: 0 or 1 */
#define VELQUOR_GRPC_METHOD_READBYTES 17 /* () -> bytes: pointer in the result entry, length in the length vector's */
#define VELQUOR_GRPC_METHOD_READDOUBLE 18 /* () -> string: the shortest text that reads back as the same double ("2.5", "1e-09"); 1001 for an infinity or NaN */
#define VELQUOR_GRPC_METHOD_READFIELDNUMBER 19 /* () -> int: the next field's number, 0 at the end of the message; 1001 "Invalid field number." for a tag of field 0 or one beyond 32 bits (the tag stays unread) */
#define VELQUOR_GRPC_METHOD_READFIXED32 20 /* () -> int; 1001 "Message truncated." when fewer than 4 bytes are left (also ReadFloat) */
#define VELQUOR_GRPC_METHOD_READFIXED64 21 /* () -> int64 in the 64-bit result slot; 1001 "Message truncated." when fewer than 8 bytes are left (also ReadDouble) */
#define VELQUOR_GRPC_METHOD_READFLOAT 22 /* () -> string: the shortest text that reads back as the same float; 1001 for an infinity or NaN */
#define VELQUOR_GRPC_METHOD_READINT32 23 /* () -> int */
#define VELQUOR_GRPC_METHOD_READINT64 24 /* () -> int64 in the 64-bit result slot */
#define VELQUOR_GRPC_METHOD_READSINT32 25 /* () -> int: zigzag decoded */
#define VELQUOR_GRPC_METHOD_READSINT64 26 /* () -> int64 in the 64-bit result slot: zigzag decoded */
#define VELQUOR_GRPC_METHOD_READSKIP 27 /* (): passes the field just read (1001 for the group wire types 3 and 4, and 6 and 7) */
#define VELQUOR_GRPC_METHOD_READSTRING 28 /* () -> string */
#define VELQUOR_GRPC_METHOD_RESET 29 /* (): the state of creation again (HTTP/2, "application/grpc+proto", "grpc-cpp/24.0", KeepAlive and TcpNoDelay on, GRPCTimeout 0, empty message); 0, or 1 */
#define VELQUOR_GRPC_METHOD_TRYXPATH 30 /* (string path) -> bool: 1 and moved when the path resolves; the call returns 0 */
#define VELQUOR_GRPC_METHOD_WRITEBOOL 31 /* (int value: 1 true, 0 false) */
#define VELQUOR_GRPC_METHOD_WRITEBYTES 32 /* (bytes value) */
#define VELQUOR_GRPC_METHOD_WRITEDOUBLE 33 /* (string value): a decimal number, an optional sign, digits with at most one ".", an optional exponent ("-2.25", "5e-324", "1.5E+3"; "" and "." are 0), rounded to the nearest double; 1000 for any other text or a number beyond the double range (underflow included): nothing is written and the field is dropped, so the next WriteFieldNumber starts a new one (inside a packed field the field stays open) */
#define VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER 34 /* (int fieldNumber): the field the next value, message or packed field is written to */
#define VELQUOR_GRPC_METHOD_WRITEFIXED32 35 /* (int value) */
#define VELQUOR_GRPC_METHOD_WRITEFIXED64 36 /* (int64 value) */
#define VELQUOR_GRPC_METHOD_WRITEFLOAT 37 /* (string value): as WriteDouble, rounded once to the nearest float; beyond the float range refused */
#define VELQUOR_GRPC_METHOD_WRITEINT32 38 /* (int value): sign-extended (a negative value takes ten bytes) */
#define VELQUOR_GRPC_METHOD_WRITEINT64 39 /* (int64 value) */
#define VELQUOR_GRPC_METHOD_WRITESINT32 40 /* (int value): zigzag encoded */
#define VELQUOR_GRPC_METHOD_WRITESINT64 41 /* (int64 value): zigzag encoded */
#define VELQUOR_GRPC_METHOD_WRITESTRING 42 /* (string value) */

/* Events. */
#define VELQUOR_GRPC_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_GRPC_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_GRPC_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_GRPC_EVENT_ENDTRANSFER 4 /* (int direction) */
#define VELQUOR_GRPC_EVENT_ERROR 5 /* (int errorCode, text description): also 1003 for a compressed message received or CompressData set */
#define VELQUOR_GRPC_EVENT_LOG 6 /* (int logLevel, text message, text logType) */
#define VELQUOR_GRPC_EVENT_MESSAGEIN 7 /* (bool compressed, int length): a response message became MessageData */
#define VELQUOR_GRPC_EVENT_REDIRECT 8 /* (text location, bool& accept): a redirect (URL reads the location meanwhile); accept false refuses it and puts URL back */
#define VELQUOR_GRPC_EVENT_SSLSERVERAUTHENTICATION 9 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_GRPC_EVENT_SSLSTATUS 10 /* (text message) */
#define VELQUOR_GRPC_EVENT_STARTTRANSFER 11 /* (int direction) */
#define VELQUOR_GRPC_EVENT_STATUS 12 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_GRPC_EVENT_TRANSFER 13 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_GRPC_ERR_PROTOCOL 151 /* the server's error status, a response that breaks HTTP/2, or an answer that breaks gRPC's framing ("The answer ended inside a message frame.", "The unary answer holds a second message.", "The answer ended with no grpc-status.", "A compressed message came with no grpc-encoding.", each with Status "13"; "The answer's grpc-status is not a number.", with Status "2") */
#define VELQUOR_GRPC_ERR_MESSAGE_TOO_LARGE 166 /* a message whose length (as its prefix gives it, the 5-byte prefix not counted) is above a TransferredDataLimit set ("The answer's message is larger than TransferredDataLimit."): refused as soon as its prefix arrives, the connection closed, MessageData ""; memory is taken only as a message's bytes arrive, never from its prefix */
#define VELQUOR_GRPC_ERR_BAD_VALUE 202 /* an SSLProvider out of range */
#define VELQUOR_GRPC_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_GRPC_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */
#define VELQUOR_GRPC_ERR_WRITER 1000 /* the message writer: the operation's name in the wrong state ("WriteInt32", "EndPackedMessage" ...), "Failed to Write double value '<text>'.", "Failed to Write float value '<text>'.", or the "packed" string refusal */
#define VELQUOR_GRPC_ERR_READER 1001 /* the message reader: "Message truncated.", "Message varint length overflow.", "Packed value overflow.", "Parse packed value length failed.", "EndReadMessage has left bytes.", "Unknown wire type '<n>'.", "Invalid field number.", "The float value is not finite.", "The double value is not finite." or the operation's name in the wrong state */
#define VELQUOR_GRPC_ERR_PATH 1002 /* an XPath that does not resolve: a syntax error, a missing field, field or index 0, "../" above the root, a packed step entered */
#define VELQUOR_GRPC_ERR_COMPRESSION 1003 /* Error event only: "Compressed message is not supported now.", "Compress data is not supported now." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(GRPC)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_GRPC_H */
