/* The SMPP component (Velquor_SMPP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_SMPP_H
#define VELQUOR_SMPP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An SMS gateway client of a short-message centre, speaking SMPP 5.0, 3.4
 * or 3.3 (Protocol 0) or CIMD2 (Protocol 1) over TCP, optionally with TLS.
 * connectTo binds (SMPP) or logs in (CIMD2); sendMessage submits a text to
 * the recipients (submit_sm for one address, submit_multi otherwise; texts
 * of 255 bytes and more in message_payload) and, with "SplitLargeMessages",
 * splits a long text into concatenated parts; a send while not bound binds
 * first and unbinds afterwards (sendData too): a message the centre took
 * returns 0 with its id, and a failure of the unbind after it (the centre
 * hanging up, say) is raised as the Error event with its code and text
 * instead, so that an accepted message is never sent twice. While a
 * request waits for its response,
 * enquire_link and deliver_sm from the centre are answered at once and
 * raise their events (also from doEvents). A request made from an event
 * handler while another one waits is sent and waits in turn, each ending
 * with the response of its own sequence number; at most 16 wait inside one
 * another, a further one ends with VELQUOR_ERR_FAILED "Too many requests
 * wait inside one another.". A logon (ConnectTo, or the one a send makes
 * while not bound) from an event of a logon is refused with 143 before
 * anything changes; Reset from an event follows once the call has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls
 * from a handler"). A response with a request's sequence number
 * but another command id (or a generic_nack with status 0) fails the
 * request with 660 "SMPP protocol error (<response> received for
 * <request>)."; a request past its deadline fails with 301 "Timeout.". A
 * request from the centre with a command id SMPP does not define is
 * answered by generic_nack with status 3 (ESME_RINVCMDID). Every PDU is
 * raised as PITrail,
 * the bind password as stars. A PDU whose command_length is below 16 or
 * above 69632 is answered by generic_nack (status 2) and the link closed:
 * the waiting request ends with 660; a link lost while a request waits ends
 * it with 671 "Server disconnected."; a deliver_sm that cannot be read is
 * answered with status 1 and dropped (Error event 660). Incoming text by
 * data_coding: 0 and others GSM 7-bit, one code a byte, decoded to Latin-1
 * ('?' for characters beyond it); 1 (IA5) and 3 (Latin-1) and 8-bit data
 * (bit 0x04) as received; UCS-2 (bit 0x08) as UTF-8. MessageIn carries the
 * text as bytes with their length. With esm_class bit 0x40 a user data
 * header that holds a concatenation element (8-bit or 16-bit reference,
 * wherever it stands) gives MessagePart, MessagePartCount and
 * MessagePartReference and is removed from the text; other headers stay.
 *
 * Long messages ("SplitLargeMessages"): with "UseGSM7bitEncoding" septets
 * count against the octets of one message, packed or one code a byte
 * alike: MaxSMSLength * 8 / 7 septets (160 in 140 octets) whole, 7 fewer
 * in a part with a user data header (153); an extension character counts
 * two and is never cut. Otherwise bytes count against MaxSMSLength (a
 * part: MaxSMSLength - 6); UCS-2 text (DataCoding bit 0x08 without 0x04)
 * is cut on code-unit boundaries, never after a high surrogate: a limit
 * that leaves room for one code unit a part refuses a text with a
 * surrogate pair (664 "message length limit must leave room for a
 * surrogate pair") and sends nothing.
 * "DoSplitLargeMessages" shows the split a send makes. A character without
 * a GSM 7-bit code (the escape 0x1B itself among them) fails the send with
 * -1 "The text holds a character that GSM 7-bit cannot encode (0x<code> at
 * offset <n>)." and nothing is sent.
 *
 * CIMD2: a response no request waits for is dropped and an operation the
 * client does not take is answered by a general error response (98) with
 * error code 1; nothing is queued beyond one response per waiting request.
 * Incoming user text (parameter 033) is decoded from its CIMD2 forms
 * ("_Oa" '@', "_XX(" '{', "_L-" '\xa3', ...) to Latin-1 as GSM 7-bit text
 * is; parameter 044 of a part says 1 while more parts follow.
 *
 * Properties (Get also takes the number + 10000 and + 20000). Read only
 * (Set -1): Connected, Idle, MessageId, the SSLServerCert members and every
 * SSLAcceptServerCert and SSLCert member but Store, StorePassword,
 * StoreType, Subject and Encoded. A Recipient index outside the list: Get
 * "" or 0 and Set with 432 "Recipient index out of bounds.".
 *
 * Config names beside those of every socket component (common.h); booleans
 * read "True" or "False":
 *   "AddressRange"                the bind's address_range ("")
 *   "ANSISpecificFeatures"        query only: esm_class bits 4-3 (during MessageIn: the message's)
 *   "BinaryDataCoding"            CIMD2: a nonzero DataCoding sends binary user data (True)
 *   "BindAsReceiver"              bind_receiver (False: bind_transceiver)
 *   "BindAsTransmitter"           bind_transmitter (False: bind_transceiver)
 *   "CustomTLV"                   hexadecimal TLVs appended to every submit ("")
 *   "DataCoding"                  data_coding of outgoing messages (0)
 *   "DecodeHexStrings"            sendCommand's payload and message texts are hexadecimal (False)
 *   "DestinationNPI"              dest_addr_npi (0)
 *   "DestinationTON"              dest_addr_ton (0)
 *   "DetectCIMDUDH"               CIMD2: a text that begins with a user data header sends it as one (False)
 *   "DoSplitLargeMessages"        set only: the parts of the value as "header,data" in hexadecimal, joined by ";" (empty when it fits); nothing is sent
 *   "GSMSpecificFeatures"         esm_class bits 7-6, 0 to 3 (0); else 664
 *   "HexString"                   set only: the hexadecimal value sent as binary data; the message id
 *   "IncomingDestinationAddress", "MessageInDestinationAddress"  query only: the destination of the message in MessageIn
 *   "IntermediateNotification"    registered_delivery bit 4 (False)
 *   "MaxCIMDSMSLength"            the longest CIMD2 message (160; with UseGSM7bitEncoding in septets)
 *   "MaxSMSLength"                the longest SMPP short message in octets (140); a split needs more than the 6-byte header (else 664)
 *   "MCReceipt"                   registered_delivery bits 1-0, 0 to 3 (0); else 664
 *   "MessageInDataCoding"         query only: data_coding of the message in MessageIn
 *   "MessageInReceiptedMessageId" query only: receipted_message_id of the message in MessageIn
 *   "MessageInTimestamp"          CIMD2: the centre's time stamp of the message in MessageIn
 *   "MessageMode"                 query only: esm_class bits 1-0
 *   "MessageType"                 query only: 1 during MessageIn of a delivery receipt
 *   "ParseIncomingMessagePDU"     set only: a hexadecimal deliver_sm read as if received (MessageIn)
 *   "PDUFormat"                   PITrail's PDU: 0 the bytes, 1 hexadecimal, 2 a hex dump (0); else 664
 *   "ProtocolId"                  protocol_id of outgoing messages (0)
 *   "ReplaceIfPresent"            replace_if_present_flag (False)
 *   "SenderAddress"               as the property
 *   "SendSubmitPDU"               False: sendMessage builds the PDU and returns it in hexadecimal as the id (True)
 *   "SMEAcknowledgement"          registered_delivery bits 3-2, 0 to 3 (0); else 664
 *   "SourceNPI"                   addr_npi and source_addr_npi (1)
 *   "SourceTON"                   addr_ton and source_addr_ton (0)
 *   "SplitLargeMessages"          texts longer than MaxSMSLength go as concatenated parts (False)
 *   "SplitMessageMethod"          0 a user data header in each part, 1 the SAR TLVs, 2 neither (0)
 *   "StatusReportRequest"         CIMD2 parameter 056 (0)
 *   "SubAddr"                     CIMD2 login subaddress (0)
 *   "SynchronousSendCommand"      sendCommand waits for the response (True)
 *   "SynchronousSendMessage"      sends wait for the response; False: the id is the sequence number (True)
 *   "UseGSM7bitEncoding"          texts are sent as GSM 7-bit codes (False)
 *   "UseGSM7bitEncodingCompression"  the codes are packed, data_coding 0x20 (True)
 *   "WaitForBanner"               CIMD2: a text awaited from the centre before login ("") */
#define VELQUOR_SMPP_PROP_CONNECTED 1 /* bool, read only: the connection is open and bound */
#define VELQUOR_SMPP_PROP_FIREWALLAUTODETECT 2 /* bool, false: always false ([firewall]) */
#define VELQUOR_SMPP_PROP_FIREWALLTYPE 3 /* int, 0: the proxy type ([firewall]) */
#define VELQUOR_SMPP_PROP_FIREWALLHOST 4 /* text, "": the proxy's name or address ([firewall]) */
#define VELQUOR_SMPP_PROP_FIREWALLPASSWORD 5 /* text, "": the proxy password ([firewall]) */
#define VELQUOR_SMPP_PROP_FIREWALLPORT 6 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_SMPP_PROP_FIREWALLUSER 7 /* text, "": the proxy user ([firewall]) */
#define VELQUOR_SMPP_PROP_IDLE 8 /* bool, read only: no request waits for its response */
#define VELQUOR_SMPP_PROP_LOCALHOST 9 /* text: the local address to bind */
#define VELQUOR_SMPP_PROP_MESSAGEEXPIRATION 10 /* text, "": validity_period of outgoing messages */
#define VELQUOR_SMPP_PROP_MESSAGEID 11 /* text, read only: the id of the last message sent (parts joined by a blank) or queried */
#define VELQUOR_SMPP_PROP_MESSAGEPRIORITY 12 /* int, 1: priority_flag, 0 to 3 (else 664) */
#define VELQUOR_SMPP_PROP_PASSWORD 13 /* text, "": the bind password; refused while bound (662) */
#define VELQUOR_SMPP_PROP_PROTOCOL 14 /* int, 0: 0 SMPP, 1 CIMD2 (stored as given; others fail with 668) */
#define VELQUOR_SMPP_PROP_RECIPIENTCOUNT 15 /* int, 0: the recipients, 0 to 255 (else 664); new ones are empty, type 0 */
#define VELQUOR_SMPP_PROP_RECIPIENTADDRESS 16 /* text, indexed: the address of recipient i */
#define VELQUOR_SMPP_PROP_RECIPIENTTYPE 17 /* int, indexed: 0 an address, 1 a distribution list name (else 664) */
#define VELQUOR_SMPP_PROP_SCHEDULEDDELIVERY 18 /* text, "": schedule_delivery_time of outgoing messages */
#define VELQUOR_SMPP_PROP_SENDERADDRESS 19 /* text, "": source_addr; "localhost" sends the local host */
#define VELQUOR_SMPP_PROP_SERVICETYPE 20 /* int, 0: service_type 0 "", 1 CMT, 2 CPT, 3 VMN, 4 VMA, 5 WAP, 6 USSD, 7 CBS (else 664) */
#define VELQUOR_SMPP_PROP_SMPPPORT 21 /* int, 2775: the centre's port */
#define VELQUOR_SMPP_PROP_SMPPSERVER 22 /* text, "": the centre's name or address */
#define VELQUOR_SMPP_PROP_SMPPVERSION 23 /* int, 1: 0 SMPP 5.0, 1 3.4, 2 3.3 (else 665); refused while bound (663) */
/* 24-50: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 24
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 25
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 26
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 27
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 28
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 29
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTISSUER 30
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 31
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 32
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 33
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 34
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 35
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 36
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 37
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 38
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTSTORE 39
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 40
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTSTORETYPE 41
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 42
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 43
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 44
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 45
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTUSAGE 46
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 47
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTVERSION 48
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTSUBJECT 49
#define VELQUOR_SMPP_PROP_SSLACCEPTSERVERCERTENCODED 50
/* 51-77: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_SMPP_PROP_SSLCERTEFFECTIVEDATE 51
#define VELQUOR_SMPP_PROP_SSLCERTEXPIRATIONDATE 52
#define VELQUOR_SMPP_PROP_SSLCERTEXTENDEDKEYUSAGE 53
#define VELQUOR_SMPP_PROP_SSLCERTFINGERPRINT 54
#define VELQUOR_SMPP_PROP_SSLCERTFINGERPRINTSHA1 55
#define VELQUOR_SMPP_PROP_SSLCERTFINGERPRINTSHA256 56
#define VELQUOR_SMPP_PROP_SSLCERTISSUER 57
#define VELQUOR_SMPP_PROP_SSLCERTPRIVATEKEY 58
#define VELQUOR_SMPP_PROP_SSLCERTPRIVATEKEYAVAILABLE 59
#define VELQUOR_SMPP_PROP_SSLCERTPRIVATEKEYCONTAINER 60
#define VELQUOR_SMPP_PROP_SSLCERTPUBLICKEY 61
#define VELQUOR_SMPP_PROP_SSLCERTPUBLICKEYALGORITHM 62
#define VELQUOR_SMPP_PROP_SSLCERTPUBLICKEYLENGTH 63
#define VELQUOR_SMPP_PROP_SSLCERTSERIALNUMBER 64
#define VELQUOR_SMPP_PROP_SSLCERTSIGNATUREALGORITHM 65
#define VELQUOR_SMPP_PROP_SSLCERTSTORE 66
#define VELQUOR_SMPP_PROP_SSLCERTSTOREPASSWORD 67
#define VELQUOR_SMPP_PROP_SSLCERTSTORETYPE 68
#define VELQUOR_SMPP_PROP_SSLCERTSUBJECTALTNAMES 69
#define VELQUOR_SMPP_PROP_SSLCERTTHUMBPRINTMD5 70
#define VELQUOR_SMPP_PROP_SSLCERTTHUMBPRINTSHA1 71
#define VELQUOR_SMPP_PROP_SSLCERTTHUMBPRINTSHA256 72
#define VELQUOR_SMPP_PROP_SSLCERTUSAGE 73
#define VELQUOR_SMPP_PROP_SSLCERTUSAGEFLAGS 74
#define VELQUOR_SMPP_PROP_SSLCERTVERSION 75
#define VELQUOR_SMPP_PROP_SSLCERTSUBJECT 76
#define VELQUOR_SMPP_PROP_SSLCERTENCODED 77
#define VELQUOR_SMPP_PROP_SSLENABLED 78 /* bool, false: SSLStartMode is not 3 */
#define VELQUOR_SMPP_PROP_SSLPROVIDER 79 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 80-106: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_SMPP_PROP_SSLSERVERCERTEFFECTIVEDATE 80
#define VELQUOR_SMPP_PROP_SSLSERVERCERTEXPIRATIONDATE 81
#define VELQUOR_SMPP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 82
#define VELQUOR_SMPP_PROP_SSLSERVERCERTFINGERPRINT 83
#define VELQUOR_SMPP_PROP_SSLSERVERCERTFINGERPRINTSHA1 84
#define VELQUOR_SMPP_PROP_SSLSERVERCERTFINGERPRINTSHA256 85
#define VELQUOR_SMPP_PROP_SSLSERVERCERTISSUER 86
#define VELQUOR_SMPP_PROP_SSLSERVERCERTPRIVATEKEY 87
#define VELQUOR_SMPP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 88
#define VELQUOR_SMPP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 89
#define VELQUOR_SMPP_PROP_SSLSERVERCERTPUBLICKEY 90
#define VELQUOR_SMPP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 91
#define VELQUOR_SMPP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 92
#define VELQUOR_SMPP_PROP_SSLSERVERCERTSERIALNUMBER 93
#define VELQUOR_SMPP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 94
#define VELQUOR_SMPP_PROP_SSLSERVERCERTSTORE 95
#define VELQUOR_SMPP_PROP_SSLSERVERCERTSTOREPASSWORD 96
#define VELQUOR_SMPP_PROP_SSLSERVERCERTSTORETYPE 97
#define VELQUOR_SMPP_PROP_SSLSERVERCERTSUBJECTALTNAMES 98
#define VELQUOR_SMPP_PROP_SSLSERVERCERTTHUMBPRINTMD5 99
#define VELQUOR_SMPP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 100
#define VELQUOR_SMPP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 101
#define VELQUOR_SMPP_PROP_SSLSERVERCERTUSAGE 102
#define VELQUOR_SMPP_PROP_SSLSERVERCERTUSAGEFLAGS 103
#define VELQUOR_SMPP_PROP_SSLSERVERCERTVERSION 104
#define VELQUOR_SMPP_PROP_SSLSERVERCERTSUBJECT 105
#define VELQUOR_SMPP_PROP_SSLSERVERCERTENCODED 106
#define VELQUOR_SMPP_PROP_SSLSTARTMODE 107 /* int, 3: 0 automatic (TLS on every port but 2775, the plain SMPP port), 1 implicit (TLS), 2 explicit and 3 none (plain: SMPP has no STARTTLS) */
#define VELQUOR_SMPP_PROP_SYSTEMTYPE 108 /* text, "": the bind's system_type, at most 12 bytes (else 664) */
#define VELQUOR_SMPP_PROP_TIMEOUT 109 /* int, 60: seconds a request waits for its response, at most 2147483 */
#define VELQUOR_SMPP_PROP_USERID 110 /* text, "": the bind's system_id; refused while bound (661) */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_SMPP_METHOD_ADDRECIPIENT 2 /* (int type, string address): a recipient more (664 beyond 255) */
#define VELQUOR_SMPP_METHOD_CANCELMESSAGE 3 /* (string messageId): cancel_sm to recipient 0 */
#define VELQUOR_SMPP_METHOD_CHECKLINK 4 /* (): enquire_link (CIMD2: alive) */
#define VELQUOR_SMPP_METHOD_CHECKMESSAGESTATUS 5 /* (string messageId): query_sm; the MessageStatus event */
#define VELQUOR_SMPP_METHOD_CONFIG 6 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_SMPP_METHOD_CONNECT 7 /* (): opens the connection without binding */
#define VELQUOR_SMPP_METHOD_CONNECTTO 8 /* (string userId, string password): connects when needed and binds */
#define VELQUOR_SMPP_METHOD_DISCONNECT 9 /* (): unbinds when bound and closes the connection */
#define VELQUOR_SMPP_METHOD_DOEVENTS 10 /* (): one wait step; 0 */
#define VELQUOR_SMPP_METHOD_INTERRUPT 11 /* (): disconnects; the waiting request ends */
#define VELQUOR_SMPP_METHOD_REPLACEMESSAGE 12 /* (string messageId, string text): replace_sm, a text below 256 bytes (else 667) */
#define VELQUOR_SMPP_METHOD_RESET 13 /* (): every property and setting back to its default; the connection closed */
#define VELQUOR_SMPP_METHOD_SENDCOMMAND 14 /* (int commandId, bytes payload) -> bytes: one request PDU; the response body */
#define VELQUOR_SMPP_METHOD_SENDDATA 15 /* (bytes data) -> string: data_sm to recipient 0; the message id */
#define VELQUOR_SMPP_METHOD_SENDMESSAGE 16 /* (string text) -> string: submits the text; the message id */

/* Events. */
#define VELQUOR_SMPP_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_SMPP_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_SMPP_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_SMPP_EVENT_ERROR 4 /* (int errorCode, text description) */
#define VELQUOR_SMPP_EVENT_MESSAGEIN 5 /* (text sourceAddress, text scheduleDeliveryTime, text validityPeriod, bytes text, int messagePart, int messagePartCount, int messagePartReference, text destinationAddress, int& responseErrorCode) */
#define VELQUOR_SMPP_EVENT_MESSAGESTATUS 6 /* (text messageId, int messageState, int errorCode, text finalDate) */
#define VELQUOR_SMPP_EVENT_PITRAIL 7 /* (int direction, bytes pdu, int commandLength, int commandId, text commandDescription, text commandStatus, int sequenceNumber) */
#define VELQUOR_SMPP_EVENT_READYTOSEND 8 /* () */
#define VELQUOR_SMPP_EVENT_SSLSERVERAUTHENTICATION 9 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_SMPP_EVENT_SSLSTATUS 10 /* (text message) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_SMPP_ERR_STORE_TYPE 278          /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_SMPP_ERR_PDU_LENGTH 508          /* "pdu is of invalid length. Header missing." */
#define VELQUOR_SMPP_ERR_PROTOCOL 660            /* "SMPP protocol error (<status text>).": a response's command_status, or a PDU the centre may not send */
#define VELQUOR_SMPP_ERR_USERID_BOUND 661        /* "You cannot change UserId while connected." */
#define VELQUOR_SMPP_ERR_PASSWORD_BOUND 662      /* "You cannot change Password while connected." */
#define VELQUOR_SMPP_ERR_VERSION_BOUND 663       /* "You cannot change SMPPVersion while connected." */
#define VELQUOR_SMPP_ERR_OUT_OF_RANGE 664        /* "Field value out of range (<detail>)." */
#define VELQUOR_SMPP_ERR_VERSION 665             /* "Unsupported SMPP Version." */
#define VELQUOR_SMPP_ERR_RECIPIENT_INDEX 666     /* "Recipient index out of bounds." */
#define VELQUOR_SMPP_ERR_TOO_LONG 667            /* "Message parameter too long (<detail>).": a body of 64 KiB, a part count above 255 */
#define VELQUOR_SMPP_ERR_PROTOCOL_CHOICE 668     /* "Invalid protocol." or "This feature is not supported for current protocol." */
#define VELQUOR_SMPP_ERR_DISCONNECTED 671        /* "Server disconnected.": the link went while a request waited */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(SMPP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_SMPP_H */
