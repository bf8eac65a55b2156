/* The RCP component (Velquor_RCP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_RCP_H
#define VELQUOR_RCP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies one file to (PutFile) or from (GetFile) a host that runs rexec
 * (Protocol 0, port 512) or rsh (Protocol 1, port 514), with the remote
 * rcp program. Properties (Get also takes the number + 10000 and + 20000);
 * Idle is read only (Set -1).
 *
 * Calls from a handler. Interrupt from an event of a copy asks it to stop:
 * the copy ends at its next wait with 301 "Interrupted." and stays busy
 * until it has returned (a copy from the same handler is refused with 305)
 * (common.h, "Calls from a handler").
 */
#define VELQUOR_RCP_PROP_FILEMODE 1 /* text, "0600": the mode of an uploaded file, 4 characters ("0600") */
#define VELQUOR_RCP_PROP_FIREWALLAUTODETECT 2 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_RCP_PROP_FIREWALLTYPE 3 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A */
#define VELQUOR_RCP_PROP_FIREWALLHOST 4 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_RCP_PROP_FIREWALLPASSWORD 5 /* text, "": the proxy password */
#define VELQUOR_RCP_PROP_FIREWALLPORT 6 /* int, 0: the proxy port */
#define VELQUOR_RCP_PROP_FIREWALLUSER 7 /* text, "": the proxy user */
#define VELQUOR_RCP_PROP_IDLE 8 /* bool, read only: no copy runs */
#define VELQUOR_RCP_PROP_LOCALFILE 9 /* text, "": the local file */
#define VELQUOR_RCP_PROP_LOCALHOST 10 /* text: the address to bind */
#define VELQUOR_RCP_PROP_LOCALPORT 11 /* int, 0: the port to bind (0: a reserved port from 525 up) */
#define VELQUOR_RCP_PROP_PASSWORD 12 /* text, "": the password (rexec) or the remote user (rsh) */
#define VELQUOR_RCP_PROP_PROTOCOL 13 /* int, 0: 0 rexec (RemotePort 512), 1 rsh (RemotePort 514) */
#define VELQUOR_RCP_PROP_REMOTEFILE 14 /* text, "": the remote file */
#define VELQUOR_RCP_PROP_REMOTEHOST 15 /* text, "": the server */
#define VELQUOR_RCP_PROP_REMOTEPORT 16 /* int, 512: the server port */
#define VELQUOR_RCP_PROP_TIMEOUT 17 /* int, 60: seconds (60) */
#define VELQUOR_RCP_PROP_USER 18 /* text, "": the user (with Protocol 1 also the remote user) */

#define VELQUOR_RCP_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_RCP_METHOD_DOEVENTS 3 /* (): one wait step; 0 */
#define VELQUOR_RCP_METHOD_GETFILE 4 /* (): RemoteFile to LocalFile */
#define VELQUOR_RCP_METHOD_INTERRUPT 5 /* (): stops the running copy */
#define VELQUOR_RCP_METHOD_PUTFILE 6 /* (): LocalFile to RemoteFile */
#define VELQUOR_RCP_METHOD_RESET 7 /* (): 0, or 1 when the reset failed */

#define VELQUOR_RCP_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_RCP_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_RCP_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_RCP_EVENT_ERROR 4 /* (int errorCode, text description) */
#define VELQUOR_RCP_EVENT_PROGRESS 5 /* (int percentDone) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_RCP_ERR_ADDRESS_IN_USE 48   /* the local port (or every reserved port) is taken */
#define VELQUOR_RCP_ERR_BUSY_COMMAND 104    /* "Busy executing current command." */
#define VELQUOR_RCP_ERR_BAD_REMOTE_NAME 304 /* "The remote file name holds a line break." */
#define VELQUOR_RCP_ERR_BUSY 305            /* "Busy performing current action." */
#define VELQUOR_RCP_ERR_NO_LOCAL_FILE 306   /* "A valid local file is required for this operation." */
#define VELQUOR_RCP_ERR_NO_REMOTE_FILE 307  /* "A valid remote file is required for this operation." */
#define VELQUOR_RCP_ERR_SHORT_DATA 308      /* "The server closed the connection before the whole file arrived." */
#define VELQUOR_RCP_ERR_OPEN_LOCAL 309      /* "Can't open local file." */
#define VELQUOR_RCP_ERR_SERVER 311          /* the server's reply text, without rcp's status byte */

/* Config names of the command level (defaults in parentheses):
 *   "EnableStderr"  the error output comes back on its own connection
 *                   (1); off, it is mixed into the command's output
 *   "StderrPort"    the local port of that connection (0: the first free
 *                   reserved port)
 *   "MaxStdout", "MaxStderr"  bytes of output and error output kept for
 *                   the queries of the same names (-1: all)
 * Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(RCP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_RCP_H */
