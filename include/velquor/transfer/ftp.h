/* The FTP component (Velquor_FTP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_FTP_H
#define VELQUOR_FTP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An FTP client: plain, implicit-TLS or explicit-TLS sessions, passive or
 * active data connections (TLS after PROT P, MODE Z), downloads, uploads,
 * listings parsed into DirList, and the file and directory commands. A
 * RemoteHost of the form ftp://user:password@host:port/dir/file;type=i (or
 * ftps://, port 990) sets the pieces it names.
 *
 * A command or argument holding CR or LF is refused with -1 "A command
 * holds a line break." before anything is sent. A reply line longer than
 * 1 MiB, or a reply of more than 10000 lines or 8 MiB, fails with 141 and
 * closes the connection; a multi-line reply that takes longer than Timeout
 * fails with 301. EPSV connects to the control connection's host, whatever
 * address the reply names. The data connection stands idle from its connect
 * (passive) or accept (active, also when the server connects on PORT)
 * until the transfer command's preliminary reply (150 or 125): only then
 * does its TLS handshake start (PROT P) and an upload's data go. In active
 * mode only a connection from the server's address is taken: any other is
 * closed and raised as Error 311 "Refused a data connection from <address>:
 * not the server's address.", and the listening goes on, also after the
 * final reply, until the server's own connection comes (at most 100 steps
 * without waiting there). TransferMode 1 (ASCII) turns the network's CR LF
 * into LF when downloading and LF into CR LF when uploading; a SIZE the
 * server refuses leaves a download without a percentage (0).
 *
 * Properties (Get also takes the number + 10000 and + 20000). Connected,
 * DirListCount, the DirList members, Idle, LastReply, TransferMode and every
 * certificate member but Store, StorePassword, StoreType, Subject and Encoded
 * of SSLAcceptServerCert and SSLCert are read only (Set -1); the
 * SSLServerCert members are all read only. DirList members outside the
 * list: Get "" (or 0) and 432, CheckIndex 280. Method 7 is Config.
 *
 * The methods that talk to the server block until the reply (or Timeout),
 * return 0 or the code, and raise their events from inside the call: a
 * command the server refuses (4xx, 5xx) gives 141 with "FTP protocol error: "
 * and the reply line as the text; besides the codes below, those of
 * [connection codes].
 *
 * Config names: [component settings], [socket settings], [connection
 * settings] and the FTP ones (defaults in parentheses):
 *   passive data connections:
 *   "UseEPSV", "UseEPRT"        EPSV instead of PASV, EPRT instead of PORT
 *                               (False, False)
 *   "BlockConnectOnPASV"        a passive transfer waits until the data
 *                               connection stands (False)
 *   "UseRemoteHostAddressForPassive"  the data connection goes to the
 *                               control connection's address, whatever PASV
 *                               answers (False)
 *   "AutoSelectDataIP"          a private PASV address from a public server
 *                               is replaced by the server's address (True)
 *   active data connections:
 *   "PortRange"                 "first-last": the local ports to listen on
 *                               ("": any); "PortRangeLastPort" the last one
 *                               used (0)
 *   "DILocalPort"               the one local port to listen on (0: any)
 *   "ActiveModeIP"              the address sent in PORT or EPRT ("": the
 *                               control connection's local address)
 *   "ActiveModePORTAddress"     the whole PORT argument, sent as it is ("")
 *   the data connection's socket (defaults of [connection settings]):
 *   "InBufferSize", "OutBufferSize", "MaxLineLength", "MaxTransferRate",
 *   "DILinger", "DILingerTime", "DIDataBufferSize" (the block size of a
 *   transfer, 0: OutBufferSize)
 *   TLS:
 *   "UseProtWhenImplicit"       PBSZ 0 and PROT P at logon in implicit and
 *                               automatic TLS (True)
 *   "UseOldAUTHSSL"             AUTH SSL instead of AUTH TLS (False)
 *   "UseClearDataChannel"       PBSZ 0 and PROT C: data in the clear (False)
 *   "UseClearChannel"           CCC after the logon: the control connection
 *                               goes on in the clear (False)
 *   "ReuseSSLSessionInDI", "ReusePISSLSessionInDI"  the data connection's TLS
 *                               resumes the control connection's session
 *                               (True, True)
 *   transfers:
 *   "AppendToLocalFile"         a download appends to LocalFile (False)
 *   "CalculatePercentDone"      SIZE before each download, for percentDone
 *                               (1)
 *   "PreserveFileTime"          a download takes the file's time (MDTM), an
 *                               upload gives it (MFMT) (0)
 *   "UseModeZ", "ModeZCompressionLevel"  MODE Z: compressed transfers at
 *                               this zlib level (False, 7)
 *   "RealTimeUpload", "RealTimeUploadAgeLimit"  an upload of a growing file
 *                               ends once it has not grown for the limit's
 *                               seconds (0, 1)
 *   listings:
 *   "UseMLSD", "UseMLST"        ListDirectoryLong uses MLSD, or MLST (False)
 *   "CheckTotalEntry"           the "total N" line of a LIST is skipped (True)
 *   "IgnoreEntries"             ","-separated line starts of entries to skip
 *   "ApplyFileMaskLocally"      listings are asked without RemoteFile and
 *                               filtered by it here (False)
 *   "FileTimeFormat"            the form of QueryFileTime ("M/d/yyyy
 *                               hh:mm:ss tt"; "": the server's text)
 *   commands:
 *   "SingleLineCommandResponse" SendCommand takes a 1xx reply as the end of
 *                               the reply (False)
 *   "VirtualHostName"           HOST with this name after the greeting ("")
 *
 * Calls from a handler. Reset is refused with 143 while the control
 * connection stands, so from every event (it is not deferred here); another
 * action from an event of a running one is refused with 143 too, but
 * Interrupt and Abort (common.h, "Calls from a handler").
 */

#define VELQUOR_FTP_PROP_ACCOUNT 1 /* string, "": the account sent with ACCT when the server asks for one */
#define VELQUOR_FTP_PROP_CONNECTED 2 /* bool, read only: the control connection stands; a Set of false is no way to close it (Disconnect) */
#define VELQUOR_FTP_PROP_DIRLISTCOUNT 3 /* int, read only: the entries of the last listing */
#define VELQUOR_FTP_PROP_DIRLISTENTRY 4 /* string, read only, indexed 0..DirListCount-1: the entry's line as the server sent it */
#define VELQUOR_FTP_PROP_DIRLISTFILENAME 5 /* string, read only, indexed: the entry's file name */
#define VELQUOR_FTP_PROP_DIRLISTFILESIZE 6 /* int64, read only, indexed: its size in bytes (in the 64-bit value of Get) */
#define VELQUOR_FTP_PROP_DIRLISTFILETIME 7 /* string, read only, indexed: its time as the listing gives it */
#define VELQUOR_FTP_PROP_DIRLISTISDIR 8 /* bool, read only, indexed: the entry is a directory */
/* 9-14: the [firewall] properties of the control and data connections. */
#define VELQUOR_FTP_PROP_FIREWALLAUTODETECT 9
#define VELQUOR_FTP_PROP_FIREWALLTYPE 10
#define VELQUOR_FTP_PROP_FIREWALLHOST 11
#define VELQUOR_FTP_PROP_FIREWALLPASSWORD 12
#define VELQUOR_FTP_PROP_FIREWALLPORT 13
#define VELQUOR_FTP_PROP_FIREWALLUSER 14
#define VELQUOR_FTP_PROP_IDLE 15 /* bool, read only: no action runs (true) */
#define VELQUOR_FTP_PROP_LASTREPLY 16 /* string, read only: the last reply line of the server */
#define VELQUOR_FTP_PROP_LOCALFILE 17 /* string, "": the local file of Download, Upload, Append and StoreUnique; "" with a stream set by methods 26 and 27, or the data only through the Transfer event */
#define VELQUOR_FTP_PROP_LOCALHOST 18 /* string: the local address to bind (the machine's name until set) */
#define VELQUOR_FTP_PROP_OVERWRITE 19 /* bool, false: a download may replace an existing LocalFile (else 148) */
#define VELQUOR_FTP_PROP_PASSIVE 20 /* bool, true: data connections are opened by the client (PASV or EPSV); false: the server connects back (PORT or EPRT) */
#define VELQUOR_FTP_PROP_PASSWORD 21 /* string, "": the password sent with PASS */
#define VELQUOR_FTP_PROP_REMOTEFILE 22 /* string, "": the remote file of the transfers, CheckFileExists, QueryFileSize and QueryFileTime, and the mask of the listings */
#define VELQUOR_FTP_PROP_REMOTEHOST 23 /* string, "": the server's name or address; a URL ftp://user:password@host:port/dir/file;type=i (ftps://: port 990, implicit TLS) sets the pieces it names */
#define VELQUOR_FTP_PROP_REMOTEPORT 24 /* int, 21: the server's control port */
/* 25-51: SSLAcceptServerCert, a [certificate] set: the server certificate
 * taken without the checks (compared byte for byte); "" checks as usual. */
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 25
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 26
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 27
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 28
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 29
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 30
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTISSUER 31
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 32
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 33
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 34
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 35
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 36
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 37
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 38
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 39
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTSTORE 40
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 41
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTSTORETYPE 42
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 43
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 44
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 45
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 46
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTUSAGE 47
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 48
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTVERSION 49
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTSUBJECT 50
#define VELQUOR_FTP_PROP_SSLACCEPTSERVERCERTENCODED 51
/* 52-78: SSLCert, a [certificate] set: the client's own certificate for TLS. */
#define VELQUOR_FTP_PROP_SSLCERTEFFECTIVEDATE 52
#define VELQUOR_FTP_PROP_SSLCERTEXPIRATIONDATE 53
#define VELQUOR_FTP_PROP_SSLCERTEXTENDEDKEYUSAGE 54
#define VELQUOR_FTP_PROP_SSLCERTFINGERPRINT 55
#define VELQUOR_FTP_PROP_SSLCERTFINGERPRINTSHA1 56
#define VELQUOR_FTP_PROP_SSLCERTFINGERPRINTSHA256 57
#define VELQUOR_FTP_PROP_SSLCERTISSUER 58
#define VELQUOR_FTP_PROP_SSLCERTPRIVATEKEY 59
#define VELQUOR_FTP_PROP_SSLCERTPRIVATEKEYAVAILABLE 60
#define VELQUOR_FTP_PROP_SSLCERTPRIVATEKEYCONTAINER 61
#define VELQUOR_FTP_PROP_SSLCERTPUBLICKEY 62
#define VELQUOR_FTP_PROP_SSLCERTPUBLICKEYALGORITHM 63
#define VELQUOR_FTP_PROP_SSLCERTPUBLICKEYLENGTH 64
#define VELQUOR_FTP_PROP_SSLCERTSERIALNUMBER 65
#define VELQUOR_FTP_PROP_SSLCERTSIGNATUREALGORITHM 66
#define VELQUOR_FTP_PROP_SSLCERTSTORE 67
#define VELQUOR_FTP_PROP_SSLCERTSTOREPASSWORD 68
#define VELQUOR_FTP_PROP_SSLCERTSTORETYPE 69
#define VELQUOR_FTP_PROP_SSLCERTSUBJECTALTNAMES 70
#define VELQUOR_FTP_PROP_SSLCERTTHUMBPRINTMD5 71
#define VELQUOR_FTP_PROP_SSLCERTTHUMBPRINTSHA1 72
#define VELQUOR_FTP_PROP_SSLCERTTHUMBPRINTSHA256 73
#define VELQUOR_FTP_PROP_SSLCERTUSAGE 74
#define VELQUOR_FTP_PROP_SSLCERTUSAGEFLAGS 75
#define VELQUOR_FTP_PROP_SSLCERTVERSION 76
#define VELQUOR_FTP_PROP_SSLCERTSUBJECT 77
#define VELQUOR_FTP_PROP_SSLCERTENCODED 78
#define VELQUOR_FTP_PROP_SSLENABLED 79 /* bool, false: TLS is used; true sets SSLStartMode 0 (automatic), false sets 3 (none) */
#define VELQUOR_FTP_PROP_SSLPROVIDER 80 /* int, 0: the TLS provider ([TLS]) */
/* 81-107: SSLServerCert, a [certificate] set, read only: the server's
 * certificate of the control connection. */
#define VELQUOR_FTP_PROP_SSLSERVERCERTEFFECTIVEDATE 81
#define VELQUOR_FTP_PROP_SSLSERVERCERTEXPIRATIONDATE 82
#define VELQUOR_FTP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 83
#define VELQUOR_FTP_PROP_SSLSERVERCERTFINGERPRINT 84
#define VELQUOR_FTP_PROP_SSLSERVERCERTFINGERPRINTSHA1 85
#define VELQUOR_FTP_PROP_SSLSERVERCERTFINGERPRINTSHA256 86
#define VELQUOR_FTP_PROP_SSLSERVERCERTISSUER 87
#define VELQUOR_FTP_PROP_SSLSERVERCERTPRIVATEKEY 88
#define VELQUOR_FTP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 89
#define VELQUOR_FTP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 90
#define VELQUOR_FTP_PROP_SSLSERVERCERTPUBLICKEY 91
#define VELQUOR_FTP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 92
#define VELQUOR_FTP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 93
#define VELQUOR_FTP_PROP_SSLSERVERCERTSERIALNUMBER 94
#define VELQUOR_FTP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 95
#define VELQUOR_FTP_PROP_SSLSERVERCERTSTORE 96
#define VELQUOR_FTP_PROP_SSLSERVERCERTSTOREPASSWORD 97
#define VELQUOR_FTP_PROP_SSLSERVERCERTSTORETYPE 98
#define VELQUOR_FTP_PROP_SSLSERVERCERTSUBJECTALTNAMES 99
#define VELQUOR_FTP_PROP_SSLSERVERCERTTHUMBPRINTMD5 100
#define VELQUOR_FTP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 101
#define VELQUOR_FTP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 102
#define VELQUOR_FTP_PROP_SSLSERVERCERTUSAGE 103
#define VELQUOR_FTP_PROP_SSLSERVERCERTUSAGEFLAGS 104
#define VELQUOR_FTP_PROP_SSLSERVERCERTVERSION 105
#define VELQUOR_FTP_PROP_SSLSERVERCERTSUBJECT 106
#define VELQUOR_FTP_PROP_SSLSERVERCERTENCODED 107
#define VELQUOR_FTP_PROP_SSLSTARTMODE 108 /* int, 3: 0 automatic (explicit, AUTH TLS, on port 21, else implicit), 1 implicit, 2 explicit (AUTH TLS), 3 none ([TLS]) */
#define VELQUOR_FTP_PROP_STARTBYTE 109 /* string, "": the decimal offset a transfer restarts at (REST); "" from the start */
#define VELQUOR_FTP_PROP_TIMEOUT 110 /* int, 60: seconds (ms with "TimeoutInMilliseconds") a blocking call waits for the server; 0: methods return at once, the work goes on in DoEvents */
#define VELQUOR_FTP_PROP_TRANSFERMODE 111 /* int, read only: 0 not set, 1 ASCII (TYPE A), 2 binary (TYPE I); changed by ChangeTransferMode */
#define VELQUOR_FTP_PROP_USER 112 /* string, "": the user name sent with USER */
#define VELQUOR_FTP_METHOD_ABORT 2 /* (): sends ABOR and ends the running transfer */
#define VELQUOR_FTP_METHOD_APPEND 3 /* (): appends LocalFile (or the upload stream) to RemoteFile (APPE); 145, 146 */
#define VELQUOR_FTP_METHOD_CHANGEREMOTEPATH 4 /* (string path): CWD to path (".." CDUP) */
#define VELQUOR_FTP_METHOD_CHANGETRANSFERMODE 5 /* (int mode): 1 ASCII, 2 binary (the low byte counts); sends TYPE and sets TransferMode */
#define VELQUOR_FTP_METHOD_CHECKFILEEXISTS 6 /* () -> bool: RemoteFile exists on the server (SIZE or the listing); returns 0 */
#define VELQUOR_FTP_METHOD_CONFIG 7 /* (string "Name=Value" or "Name") -> string: the settings above, then [connection settings] */
#define VELQUOR_FTP_METHOD_CONNECT 8 /* (): opens the control connection (TLS as SSLStartMode says) and reads the greeting; the logon follows with Logon */
#define VELQUOR_FTP_METHOD_DELETEFILE 9 /* (string file): DELE */
#define VELQUOR_FTP_METHOD_DISCONNECT 10 /* (): closes the control connection without QUIT */
#define VELQUOR_FTP_METHOD_DOEVENTS 11 /* (): one wait step of "SelectWaitMillis"; returns 0 */
#define VELQUOR_FTP_METHOD_DOWNLOAD 12 /* (): RemoteFile to LocalFile (or the download stream, or only the Transfer event); 148 when LocalFile exists and Overwrite is false; 147 when the data connection does not come */
#define VELQUOR_FTP_METHOD_INTERRUPT 13 /* (): ends the running action with 301 "Interrupted." */
#define VELQUOR_FTP_METHOD_LISTDIRECTORY 14 /* (): NLST of RemoteFile (a mask, "" all): a DirList event and a DirList entry per name */
#define VELQUOR_FTP_METHOD_LISTDIRECTORYLONG 15 /* (): LIST (or MLSD with "UseMLSD") of RemoteFile: entries parsed into name, size, time and kind */
#define VELQUOR_FTP_METHOD_LOGOFF 16 /* (): QUIT, then closes the connection */
#define VELQUOR_FTP_METHOD_LOGON 17 /* (): connects when not connected, then USER, PASS (and ACCT), the TLS commands of SSLStartMode and TYPE */
#define VELQUOR_FTP_METHOD_MAKEDIRECTORY 18 /* (string directory): MKD */
#define VELQUOR_FTP_METHOD_QUERYFILESIZE 19 /* () -> int64 (through the result argument): the size of RemoteFile (SIZE); 141 when refused, -1 without a result argument */
#define VELQUOR_FTP_METHOD_QUERYFILETIME 20 /* () -> string: the time of RemoteFile (MDTM) in the "FileTimeFormat" form; 141 when refused */
#define VELQUOR_FTP_METHOD_QUERYREMOTEPATH 21 /* () -> string: the current remote directory (PWD); returns 0 */
#define VELQUOR_FTP_METHOD_REMOVEDIRECTORY 22 /* (string directory): RMD */
#define VELQUOR_FTP_METHOD_RENAMEFILE 23 /* (string newName): RNFR RemoteFile, RNTO newName */
#define VELQUOR_FTP_METHOD_RESET 24 /* (): every property and setting back to its default; 143 while connected */
#define VELQUOR_FTP_METHOD_SENDCOMMAND 25 /* (string command): sends the line and reads the reply (LastReply, the PITrail event); 141 for a 4xx or 5xx reply */
#define VELQUOR_FTP_METHOD_SETDOWNLOADSTREAM 26 /* (pointer stream): downloads go to a stream instead of LocalFile: 0 none, 1 the host sink's stream events 500-509, else a stream object (Velquor_Stream); empties LocalFile */
#define VELQUOR_FTP_METHOD_SETUPLOADSTREAM 27 /* (pointer stream): uploads come from a stream, as method 26 */
#define VELQUOR_FTP_METHOD_STOREUNIQUE 28 /* (): STOU: uploads under a name the server picks (in LastReply) */
#define VELQUOR_FTP_METHOD_UPLOAD 29 /* (): LocalFile (or the upload stream) to RemoteFile (STOR); 145 without a local file, 146 without RemoteFile */
#define VELQUOR_FTP_EVENT_CONNECTIONSTATUS 1 /* (string connectionEvent, int statusCode, string description): a step of the connection (resolved, connected, TLS, closed) */
#define VELQUOR_FTP_EVENT_DIRLIST 2 /* (string dirEntry, string fileName, bool isDir, int64& fileSize, string fileTime): one listing entry */
#define VELQUOR_FTP_EVENT_ENDTRANSFER 3 /* (int direction): a transfer ended: 0 client to server, 1 server to client */
#define VELQUOR_FTP_EVENT_ERROR 4 /* (int errorCode, string description): an error outside a call's result */
#define VELQUOR_FTP_EVENT_PITRAIL 5 /* (int direction, string message): a line of the control connection: 0 a command sent, 1 a reply received, 2 an information of the client */
#define VELQUOR_FTP_EVENT_SSLSERVERAUTHENTICATION 6 /* (bytes certEncoded, string certSubject, string certIssuer, string status, bool& accept): the server's certificate ([TLS]) */
#define VELQUOR_FTP_EVENT_SSLSTATUS 7 /* (string message): a step of the TLS handshake */
#define VELQUOR_FTP_EVENT_STARTTRANSFER 8 /* (int direction): a transfer starts (directions of EndTransfer) */
#define VELQUOR_FTP_EVENT_TRANSFER 9 /* (int direction, int64& bytesTransferred, int percentDone, bytes text): a block of data moved; percentDone -1 when the size is unknown */

/* Result codes beside the shared ones and [connection codes]. */
#define VELQUOR_FTP_ERR_REPLY 141             /* "FTP protocol error: <reply>" (a refused command), or "Unexpected server reply." */
#define VELQUOR_FTP_ERR_BUSY 143              /* "Busy performing current action." (also Reset while connected) */
#define VELQUOR_FTP_ERR_NO_LOCAL_FILE 145     /* "Please specify a local file for upload." */
#define VELQUOR_FTP_ERR_NO_REMOTE_FILE 146    /* "Please specify a remote file for upload." */
#define VELQUOR_FTP_ERR_DATA_CONNECT 147      /* "DI Connect timeout." */
#define VELQUOR_FTP_ERR_LOCAL_FILE_EXISTS 148 /* "LocalFile already exists and Overwrite is False." */

VELQUOR_DECLARE_COMPONENT(FTP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_FTP_H */
