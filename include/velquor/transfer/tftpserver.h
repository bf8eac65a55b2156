/* The TFTPServer component (Velquor_TFTPServer_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_TFTPSERVER_H
#define VELQUOR_TFTPSERVER_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Serves read and write requests of many clients on one UDP port. Requests
 * are refused while LocalDir is empty unless the host supplies ConnLocalFile
 * or ConnFileData; file names are joined to LocalDir confined (no absolute
 * names, no "..", no symbolic link that leads out of LocalDir, and for a
 * write no symbolic link as the name's last part: such a request gets
 * ERROR 1 and ends with 126). Write requests are refused unless the
 * ConnectionRequest handler sets Accept to 1; a written file replaces the
 * old one only when the whole upload arrived. The modes are "octet" and
 * "netascii" (files converted: LF and CR locally, CR LF and CR NUL on the
 * wire; no "tsize"); any other gets ERROR 0 "Unknown transfer mode.". A
 * block is sent again only by the retransmission timer, never for a
 * repeated ACK. An ACK from an address and port that is no transfer's gets
 * ERROR 5 "Unknown transfer ID." and changes no transfer (RFC 1350 section
 * 4). Every transfer times out (RetransmitTimeout x (MaxRetransmits + 1)
 * without an answer). The Conn properties are indexed by ConnectionId (0 to
 * 127); an index without a transfer gives code 432 and "Invalid
 * ConnectionId.".
 * Numbers 3 and 10 hold no property (Get 0, Set -1).
 *
 * Calls from a handler. DoEvents may be called from any event and runs
 * there (common.h, "Calls from a handler").
 *
 * Config names beside those of UDP (udp.h) and of every socket component
 * (common.h):
 *   "DefaultRollOverNumber"  block number after 65535 for clients that send
 *                            no "rollover" option
 *   "ConnList"               query: the ConnectionIds in use, blank-separated
 *   "IgnoreClientTimeout"    ignore (and do not acknowledge) "timeout" */
#define VELQUOR_TFTPSERVER_PROP_CONNCOUNT 1 /* int, read only: the transfers running */
#define VELQUOR_TFTPSERVER_PROP_CONNCONNECTIONID 2 /* int, read only, indexed: the transfer's id */
#define VELQUOR_TFTPSERVER_PROP_UNUSED3 3 /* int, read only: always 0 (kept for numbering) */
#define VELQUOR_TFTPSERVER_PROP_CONNFILEDATA 4 /* bytes, indexed: data served instead of a file */
#define VELQUOR_TFTPSERVER_PROP_CONNFILENAME 5 /* text, read only, indexed: the file asked for */
#define VELQUOR_TFTPSERVER_PROP_CONNLOCALFILE 6 /* text, indexed: the file of the transfer */
#define VELQUOR_TFTPSERVER_PROP_CONNREMOTEHOST 7 /* text, read only, indexed: the client's address */
#define VELQUOR_TFTPSERVER_PROP_CONNREMOTEPORT 8 /* int, read only, indexed: the client's port */
#define VELQUOR_TFTPSERVER_PROP_CONNTRANSFERMODE 9 /* text, read only, indexed: "octet" or "netascii" */
#define VELQUOR_TFTPSERVER_PROP_UNUSED10 10 /* int, read only: always 0 (kept for numbering) */
#define VELQUOR_TFTPSERVER_PROP_LISTENING 11 /* bool, read only: StartListening succeeded */
#define VELQUOR_TFTPSERVER_PROP_LOCALDIR 12 /* text, "": the folder the files are served from and written to */
#define VELQUOR_TFTPSERVER_PROP_LOCALHOST 13 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_TFTPSERVER_PROP_LOCALPORT 14 /* int: default 69; refused while listening */
#define VELQUOR_TFTPSERVER_PROP_MAXRETRANSMITS 15 /* int, 3: retransmissions of a block before the transfer fails */
#define VELQUOR_TFTPSERVER_PROP_RETRANSMITTIMEOUT 16 /* int, 5: seconds before a block is sent again */

#define VELQUOR_TFTPSERVER_METHOD_CONFIG 2 /* (string "Name=Value" or "Name") -> string: the settings named above */
#define VELQUOR_TFTPSERVER_METHOD_DOEVENTS 3 /* (): the retransmission timer, then one wait step */
#define VELQUOR_TFTPSERVER_METHOD_STARTLISTENING 4 /* (): binds LocalHost:LocalPort and serves requests (Listening true) */
#define VELQUOR_TFTPSERVER_METHOD_STOPLISTENING 5 /* (): stops serving; running transfers end */

#define VELQUOR_TFTPSERVER_EVENT_CONNECTED 1 /* (int connectionId, int statusCode, text description) */
#define VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST 2 /* (text remoteHost, int remotePort, text fileName, text transferMode, int operation, bool& accept) */
#define VELQUOR_TFTPSERVER_EVENT_DISCONNECTED 3 /* (int connectionId, int statusCode, text description) */
#define VELQUOR_TFTPSERVER_EVENT_ENDTRANSFER 4 /* (int connectionId, int direction) */
#define VELQUOR_TFTPSERVER_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_TFTPSERVER_EVENT_LOG 6 /* (int connectionId, int logLevel, text message, text logType) */
#define VELQUOR_TFTPSERVER_EVENT_STARTTRANSFER 7 /* (int connectionId, int direction) */
#define VELQUOR_TFTPSERVER_EVENT_TRANSFER 8 /* (int connectionId, int direction, int64& bytesTransferred, int percentDone, bytes text) */

#define VELQUOR_TFTPSERVER_ERR_TIMEOUT 124           /* "Timeout.", also an ignored duplicate block */
#define VELQUOR_TFTPSERVER_ERR_CLIENT_ABORTED 125   /* the client ended the transfer with an ERROR of code 0 (its message, or "Not defined.", as the text); an ERROR of codes 1 to 8 ends it with that code */
#define VELQUOR_TFTPSERVER_ERR_NO_LOCAL_FILE 126     /* no valid local file for the request */
#define VELQUOR_TFTPSERVER_ERR_WRITE_FILE 128        /* "[id] Failed to write file" */
#define VELQUOR_TFTPSERVER_ERR_READ_FILE 129         /* "[id] Failed to read file: code" */
#define VELQUOR_TFTPSERVER_ERR_INVALID_CONNECTION 150 /* "Invalid ConnectionId." */

/* Config names of this component: [component settings], [socket settings],
 * [UDP settings] (common.h, udp.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(TFTPServer)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_TFTPSERVER_H */
