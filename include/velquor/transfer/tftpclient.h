/* The TFTPClient component (Velquor_TFTPClient_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_TFTPCLIENT_H
#define VELQUOR_TFTPCLIENT_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Downloads (GetFile) or uploads (PutFile) one file per call over TFTP;
 * TFTPServer and RemoteFile must be set. A GET writes LocalFile through a
 * temporary file beside it, renamed over LocalFile only when the transfer
 * succeeds; with LocalFile empty the data comes only through Transfer
 * events. In netascii mode LocalFile is converted (LF and CR locally, CR LF
 * and CR NUL on the wire); Transfer events carry the bytes as on the wire.
 *
 * Config names beside those of UDP (udp.h) and of every socket component
 * (common.h):
 *   "TransferMode"        1 netascii, anything else octet
 *   "BlockSize"           8 to 65464 (512: no "blksize" option sent)
 *   "RollOverNumber"      0 or 1: the block number after 65535
 *   "SendRolloverOption"  send the "rollover" option ("1" or "0")
 *   "TimeoutOption"       value of the "timeout" option, 0 none
 *
 * Calls from a handler. From an event of a transfer, GetFile and PutFile are
 * refused with 130 before anything changes; Reset there follows once the
 * transfer has returned, which then fails with 301 "Interrupted." (common.h,
 * "Calls from a handler").
 */
#define VELQUOR_TFTPCLIENT_PROP_IDLE 1 /* bool, read only: no transfer runs */
#define VELQUOR_TFTPCLIENT_PROP_LOCALFILE 2 /* text, "": the local file of GetFile and PutFile ("": the Transfer events only) */
#define VELQUOR_TFTPCLIENT_PROP_LOCALHOST 3 /* text: address to bind */
#define VELQUOR_TFTPCLIENT_PROP_MAXRETRANSMITS 4 /* int: default 3 */
#define VELQUOR_TFTPCLIENT_PROP_REMOTEFILE 5 /* text, "": the name sent in the request */
#define VELQUOR_TFTPCLIENT_PROP_RETRANSMITTIMEOUT 6 /* int: seconds, default 5 */
#define VELQUOR_TFTPCLIENT_PROP_TFTPPORT 7 /* int: default 69 */
#define VELQUOR_TFTPCLIENT_PROP_TFTPSERVER 8 /* text, "": resolved when set, reads back as an address */
#define VELQUOR_TFTPCLIENT_PROP_TIMEOUT 9 /* int: seconds (ms with "TimeoutInMilliseconds"), default 60 */

#define VELQUOR_TFTPCLIENT_METHOD_CONFIG 2 /* (string "Name=Value" or "Name") -> string: the settings named above */
#define VELQUOR_TFTPCLIENT_METHOD_DOEVENTS 3 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_TFTPCLIENT_METHOD_GETFILE 4 /* (): reads RemoteFile from the server into LocalFile (or the Transfer events); blocks until done or Timeout */
#define VELQUOR_TFTPCLIENT_METHOD_INTERRUPT 5 /* (): a running transfer ends with 301 "Interrupted." */
#define VELQUOR_TFTPCLIENT_METHOD_PUTFILE 6 /* (): writes LocalFile to RemoteFile on the server; blocks until done or Timeout */
#define VELQUOR_TFTPCLIENT_METHOD_RESET 7 /* (): every property and setting back to its default */

/* Direction 1 for GET, 0 for PUT. */
#define VELQUOR_TFTPCLIENT_EVENT_ENDTRANSFER 1 /* (int direction) */
#define VELQUOR_TFTPCLIENT_EVENT_ERROR 2 /* (int errorCode, text description) */
#define VELQUOR_TFTPCLIENT_EVENT_STARTTRANSFER 3 /* (int direction) */
#define VELQUOR_TFTPCLIENT_EVENT_TRANSFER 4 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

#define VELQUOR_TFTPCLIENT_ERR_NOT_ACTIVE 109           /* an interrupt closed the socket */
#define VELQUOR_TFTPCLIENT_ERR_NO_SERVER 120            /* "TFTPServer must be set before a transfer." */
#define VELQUOR_TFTPCLIENT_ERR_NO_REMOTE_FILE 121       /* "RemoteFile must be set before a transfer." */
#define VELQUOR_TFTPCLIENT_ERR_PACKET_TOO_LARGE 122     /* Error event only */
#define VELQUOR_TFTPCLIENT_ERR_WRONG_RESPONSE 123       /* GET: the reply is not DATA */
#define VELQUOR_TFTPCLIENT_ERR_SERVER_ERROR 124         /* "Server error: [code] message." */
#define VELQUOR_TFTPCLIENT_ERR_INVALID_RESPONSE 125     /* PUT: neither OACK nor the awaited ACK */
#define VELQUOR_TFTPCLIENT_ERR_NO_LOCAL_FILE 126        /* PUT without LocalFile */
#define VELQUOR_TFTPCLIENT_ERR_CANNOT_OPEN 127          /* "Can't open local file." */
#define VELQUOR_TFTPCLIENT_ERR_CANNOT_WRITE 128         /* "Can't write to local file." */
#define VELQUOR_TFTPCLIENT_ERR_BUSY 130                 /* "Busy performing current transfer." */
#define VELQUOR_TFTPCLIENT_ERR_BLOCK_SIZE 131           /* BlockSize setting or the OACK's blksize */
#define VELQUOR_TFTPCLIENT_ERR_ROLLOVER 132             /* "RollOverNumber must be 1 or 0 " */

/* Config names of this component: [component settings], [socket settings],
 * [UDP settings] (common.h, udp.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(TFTPClient)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_TFTPCLIENT_H */
