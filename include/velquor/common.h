/* What every component of the exported C interface shares: the export
 * attribute, the host's event sink, the shared numbers and result codes, the
 * free functions and VELQUOR_DECLARE_COMPONENT, which each component's header
 * uses to declare its fourteen functions. */
#ifndef VELQUOR_COMMON_H
#define VELQUOR_COMMON_H

#include <stdint.h>

#if defined(_WIN32)
#define VELQUOR_API __declspec(dllexport)
#else
#define VELQUOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The host's event sink: context is the pointer given at creation, id the
 * event number (or an internal id: 500-509 stream callbacks, 2000 wait,
 * 2001 watch socket, 2002 unwatch socket, 2004 platform request), argv one
 * pointer-sized slot per argument and lens one length per argument. A nonzero
 * result reports a failure of the handler.
 *
 * Event arguments in argv: an integer or boolean as its value; a string as a
 * pointer to NUL-terminated bytes (never NULL); a byte array as a pointer with
 * its byte count in lens (the byte after the last one reads as NUL while the
 * sink runs); a 64-bit integer as a pointer through which the sink may read
 * and write it; an integer passed by reference as its value, which the sink
 * may overwrite in argv; a string passed by reference as a slot for
 * Velquor_EvtStr. argv holds one slot more than the arguments, set to 0.
 *
 * Host hooks: 2000 (argc 1) argv[0] the wait in milliseconds, the host may
 * write back the time it hands back, -1 to interrupt; 2001 (argc 3) socket,
 * interest mask (1 read, 2 write, 8 accept, 16 connect, 32 close) and the
 * host's handle, which it may write into argv[2]; 2002 (argc 1) the handle.
 *
 * A handler that fails returns nonzero: unless it stored an event error with
 * _SetEventErrorAndCode, the component stores "An unhandled error occurred in
 * the <event> event handler" as the event error and raises its Error event
 * once (never for the Error event itself).
 *
 * Calls from a handler. A handler (of an event or of a host hook) may call
 * the object it serves, with any method or property: no such call corrupts
 * memory or the call under way. The outermost call is the call into the
 * object that raised the event (the method, DoEvents, or the run loop's
 * dispatch 2002). In every component:
 * - Get of any property answers; Set of a writable property is taken, or
 *   refused by the rule below.
 * - A call that would start a second action of the object while one runs (a
 *   request, a transaction, a command, a parse, a listing) or change what the
 *   running one reads is refused as busy before it changes anything: the
 *   running call goes on and ends as if it had not been made. The code is
 *   143 VELQUOR_ERR_BUSY "Busy performing current action." unless the
 *   component's header names its own (SMTP, FileMailer and HTMLMailer 166,
 *   POP 174, IMAP, DNS, MX and TraceRoute 312, LDAP 334, RCP 305,
 *   TFTPClient 130; a connection that stands answers its own codes, such
 *   as 101 or 104 of [connection codes], and Ping's and NetClock's query
 *   their 114 while its socket is active). Where Disconnect is an action
 *   (SMTP, FileMailer and HTMLMailer, POP, IMAP: the QUIT or LOGOUT
 *   exchange) it is refused so too.
 * - Reset returns 0 and is deferred: the operation under way is asked to
 *   stop, and the reset runs once the outermost call has returned.
 *   Interrupt (the method without arguments) runs at once, asking the
 *   operation to stop. Either way the outermost call then fails with 301
 *   "Interrupted.", never 0 with a partial or empty result.
 * - Destroy returns 0 and frees the object when the outermost call returns,
 *   with that call's own result (a Get then answers NULL); from Destroy on
 *   no event or host hook reaches the sink, the operation under way is
 *   interrupted, and the handle is not to be used once the handler has
 *   returned.
 * - A call that succeeds leaves no failure text: when the outermost call
 *   ends with 0 (a Get: answers with GetLastErrorCode 0) after a call from
 *   one of its handlers failed, GetLastError reads "" as GetLastErrorCode
 *   reads 0.
 * The exceptions, which each component's header states too:
 * - Reset is refused from an event instead, before anything changes: by
 *   WebForm, WebUpload, WebDAV and FTP with 143; POP's Reset is the RSET
 *   command, refused with 174 as every command during an action.
 * - Calls that run from an event: SMPP's requests, each of which awaits its
 *   own response inside the running wait (a logon is refused with 143); the
 *   wait step DoEvents and the sends of the servers (TCPServer, WSServer,
 *   TFTPServer) and of the datagram components; the Interrupt of a
 *   connection of TCPServer and WSServer (connectionId), which stops that
 *   connection's blocking send and fails no call.
 * - DNS takes a change of Protocol from an event of a running call once that
 *   call has returned (its transport is in use until then). */
typedef int (*VelquorSink)(void* context, int id, int argc, void** argv, int* lens);

#define VELQUOR_VERSION_TEXT "VELQUOR_VERSION_24_0_9357"

/* Threads. One object is used from one thread at a time: its calls, and the
 * events it raises from inside them, never overlap (a host that moves an
 * object to another thread orders the hand-over itself). Distinct objects,
 * of one component or of several, may be created, used and destroyed on
 * distinct threads at the same time: they share no state but counters the
 * library updates atomically and the process-wide settings "ZeroMemory" and
 * "UseInternalCryptoAPI".
 *
 * Waiting. A socket component's DoEvents runs one wait step: it delivers
 * what is already queued, then waits for socket events at most
 * "SelectWaitMillis" milliseconds (20 unless set) and raises them. The
 * methods that block (GetTime, PingHost, TraceTo, GetFile ...) run such
 * steps until they end, raising their events from inside the call.
 *
 * System errors. A failure the operating system reports comes, in every
 * component, as its BSD number whatever the platform numbers it, with the
 * text "[N] " and the system's text: 13 permission denied, 22 invalid
 * argument, 35 would block, 40 message too long, 48 address in use, 49
 * address not available, 51 network unreachable, 54 connection reset, 55 no
 * buffer space, 60 timed out, 61 connection refused, 65 host unreachable.
 * Name resolution is no system call: its failures keep the resolver's own
 * negative codes and texts ([connection codes]).
 *
 * [component settings] Config names that every component answers (the
 * Config method takes "Name=Value" to set, "Name" to query; names ignore
 * ASCII case):
 *   "CodePage"              code page of the texts (0 UTF-8)
 *   "CharsetMode"           how texts are converted to and from the code page
 *                           (0; 1: Shift_JIS; MIME writes name parameters as
 *                           ISO-2022-JP, XML reads Shift_JIS lead bytes)
 *   "LogLevel"              detail of the component's log (0-3; 1)
 *   "LogDebugFile"          file the debug log lines are written to ("": none)
 *   "LogDebugOption"        what the debug log writes (0)
 *   "LastError"             query: the last error text
 *   "BuildInfo", "MajorVersion"  query only
 *   "UseFIPSCompliantAPI"   not supported on this platform: fails with -1
 *   "ZeroMemory"            process-wide: released memory is cleared first
 *                           (False)
 *   "UseInternalCryptoAPI"  process-wide: the library's own cryptography
 *                           (False)
 * [socket settings] Config names of every socket component (UDP, MCast,
 * ICMP, Ping, TraceRoute, NetClock, IPInfo, TFTPClient, TFTPServer and the
 * TCP components):
 *   "SelectWaitMillis"      milliseconds of one wait step (20)
 *   "TimeoutInMilliseconds" the Timeout property in ms instead of seconds (0)
 *   "AbsoluteTimeout"       traffic does not restart the Timeout deadline
 *                           (False)
 *   "UseIPv6"               True: IPv6 addresses and sockets (False; a
 *                           RemoteHost that is an IPv6 address is one either
 *                           way)
 *   "UseIPv6Int"            0 IPv4, 1 IPv6, 2 IPv6 with IPv4 at name
 *                           resolution, 3 IPv4 with an IPv6 attempt first (0)
 *   "UseGetAddrInfo"        resolve names with getaddrinfo (True) or the
 *                           host database
 *   "IgnoreExternalEvents", "ProcessIdleEvents"  wait-step behaviour (False)
 *   "RecordToFile", "RecordToString"  record the traffic to a file or a
 *                           text ("RecordToString" queried gives it; "")
 *   "WinsockStatus", "UseSystemSSPI"  kept for compatibility (0, False)
 *   "SSLEnabledProtocols", "SSLEnableRenegotiation", "SSLIncludeCertChain",
 *   "SSLSecurityFlags", "UsePlatformCertVerification",
 *   "UseInternalSecurityAPI", "KerberosSPN"  the TLS and authentication
 *                           settings of the components that use them
 *                           ([TLS] gives the values of the first four;
 *                           SSLEnabledProtocols 0x3C00, TLS 1.2 and 1.3, by
 *                           default; the bits of a version are 0x0C0 TLS 1.0,
 *                           0x300 1.1, 0xC00 1.2, 0x3000 1.3)
 * The TLS defaults of the library's engine in both roles: no 3DES suite
 * unless named in SSLEnabledCipherSuites; TLS12SupportedGroups with X25519
 * and X448 beside the NIST curves; TLS12SignatureAlgorithms with the EdDSA
 * and RSA-PSS schemes by name (ed25519, rsa_pss_sha256, rsa_pss_pss_sha256,
 * ...) first and no SHA-224 pair, the SHA-1 pairs last;
 * TLS13SignatureAlgorithms with rsa_pss_pss_*; TLS13KeyShareGroups
 * "ecdhe_x25519,ecdhe_secp256r1" (the other offered groups through a
 * HelloRetryRequest). */

/* [connection settings] Config names of every component that connects over
 * TCP (TCPClient and the protocol clients built on it), beside [socket
 * settings]. Flags take True/False (or 1/0, yes/no); numbers are decimal or
 * 0x hexadecimal. Defaults in parentheses.
 *   "LocalHost", "LocalPort"   the address and port to bind ("" and 0: the
 *                              system's choice)
 *   "ShareLocalPort"           SO_REUSEADDR (and SO_REUSEPORT) on the socket
 *                              (False)
 *   "KeepAlive", "TCPKeepAlive"  SO_KEEPALIVE (0)
 *   "KeepAliveTime", "KeepAliveInterval"  ms of idle time before the first
 *                              probe and between probes (0: the system's);
 *                              setting either turns keep-alive on
 *   "KeepAliveProbes", "KeepAliveRetryCount"  probes before the connection
 *                              counts as lost (0: the system's)
 *   "Linger", "LingerTime"     a close waits up to LingerTime seconds for
 *                              unsent data (1, 0: the system's way); Linger
 *                              0 resets the connection at close
 *   "TcpNoDelay"               TCP_NODELAY: no Nagle delay (False)
 *   "InBufferSize", "OutBufferSize"  the socket's receive and send buffers
 *                              in bytes: SO_RCVBUF and SO_SNDBUF when above
 *                              0. TCP sockets: 0, the kernel's own, which
 *                              Linux grows with the link (autotuning, which
 *                              a size set turns off); UDP sockets: 65536
 *   "MaxLineLength"            longest line the connection collects before
 *                              it hands the bytes on unsplit (2048)
 *   "SplitCRLF"                lines end at CR or LF alone as well (False)
 *   "MaxReceiveDataTime", "MaxReadTime"  ms one receive run may take before
 *                              other sockets get their turn (50)
 *   "MaxTransferRate"          bytes per second sent at most (0: no limit)
 *   "ConnectionTimeout"        the limit of a connect, in Timeout's unit
 *                              (0: Timeout)
 *   "CloseStreamAfterTransfer" a host stream set for a transfer is closed
 *                              when the transfer ends (True)
 *   "TransferText"             query: the block of the running transfer
 *   "MaskSensitiveData", "MaskSensitive"  passwords and credentials are
 *                              masked in the logs (1)
 *   "UseNTLMV2"                NTLM authentication uses NTLMv2 (1)
 *   "UseExtendedDST"           dates convert with the system's zone rules (1)
 *   "SocketHandle"             query: the socket's descriptor (-1: none)
 *   "RemoteHostName"           query: the host name given for RemoteHost
 *   "BindIPv6Address"          an IPv6 socket binds LocalHost (True)
 * The firewall ([firewall] gives the types and defaults):
 *   "FirewallType", "FirewallHost", "FirewallPort", "FirewallUser",
 *   "FirewallPassword"         the firewall properties by name
 *   "FirewallAutoDetect"       False; a value is accepted and ignored
 *   "FirewallTunnelAuthScheme" the authentication of an HTTP CONNECT
 *                              tunnel: 1 Digest, 3 none (3), 4 NTLM, 5
 *                              Negotiate (sets FirewallType 6, 0, 4 or 5)
 *   "FirewallTunnelDigestAuthURI"  the URI of the tunnel's Digest answer
 *   "FirewallData"             "" (kept for compatibility)
 *   "ProxyExceptionsList"      ";"-separated hosts (with "*" wildcards and
 *                              an optional ":port"), ports or "scheme://"
 *                              that connect directly ("")
 * TLS of the connection ([TLS] gives the protocol and flag bits):
 *   "SSLEnabledCipherSuites", "SSLAlgorithmList"  ";"-separated cipher
 *                              suite names ("*": all the engine has)
 *   "TLS12SignatureAlgorithms", "TLS13SignatureAlgorithms",
 *   "TLS12SupportedGroups", "TLS13SupportedGroups", "TLS13KeyShareGroups"
 *                              ","-separated lists offered in the handshake
 *                              (a query on a new object gives the default
 *                              list); an unknown name fails with 202
 *   "CACerts", "SSLCACerts"    extra trusted CA certificates as text ("")
 *   "CACertFilePaths", "SSLCACertFilePaths"  ";"-separated CA bundle files
 *                              tried in turn (the usual system bundles)
 *   "SSLServerCACerts"         ";"-separated CA files, folders or texts that
 *                              alone are trusted for the server ("")
 *   "SSLExcludedCACerts"       ","-separated SHA-256 thumbprints of chain
 *                              certificates to drop
 *   "SSLKeyLogFile"            file the session keys are appended to, in
 *                              the NSS key log form ("": none)
 *   "LogSSLPackets"            the Log event shows the TLS records (0)
 *   "SSLUseExtendedMasterSecret"  offer the extended master secret (True)
 *   "IgnoreUnsupportedTLSVersions"  TLS 1.3 is dropped from the enabled
 *                              protocols where the provider lacks it (False)
 *   "GracefullyShutDownSSL"    a close sends close_notify first (False)
 *   "MaxEarlyDataSize"         bytes of TLS 1.3 early data taken (0)
 *   "ALPNExtension"            the protocols offered by ALPN ("")
 *   "CheckCRL", "SSLCheckCRL", "CheckOCSP", "SSLCheckOCSP"  0; any value
 *                              fails with 202 (not supported here)
 *   "SSLNegotiatedVersion", "SSLNegotiatedCipherSuite",
 *   "SSLNegotiatedCipher", "SSLNegotiatedCipherEncAlg",
 *   "SSLNegotiatedKeySize", "SSLNegotiatedKeyExchange",
 *   "SSLNegotiatedKeyExchangeSize"  query: what the last handshake agreed
 *                              ("" and 0 before one) */

/* [TLS] Values shared by the components that speak TLS.
 *   SSLStartMode (int)         0 automatic (explicit on the protocol's
 *                              plain port, implicit TLS on any other: each
 *                              component's header names its ports, such as
 *                              SMTP 25 and 587, POP 110, IMAP 143, FTP 21),
 *                              1 implicit (TLS from the first byte), 2
 *                              explicit (the protocol's STARTTLS command),
 *                              3 none; SSLEnabled reads True for any mode
 *                              but 3
 *   SSLProvider (int)          0 automatic (the library's own), 1 the
 *                              platform's TLS (on Linux the system's
 *                              libssl.so.3, opened when first needed; 202
 *                              when it cannot be loaded), 2 the library's
 *                              own
 *   "SSLEnabledProtocols" (int) one bit pair per version: 0x0C SSL 2.0,
 *                              0x30 SSL 3.0 (both refused with 278), 0xC0
 *                              TLS 1.0, 0x300 TLS 1.1, 0xC00 TLS 1.2,
 *                              0x3000 TLS 1.3 (default 0x3C00: TLS 1.2 and
 *                              1.3; 0xFC0: TLS 1.0 to 1.2)
 *   "SSLSecurityFlags" (int)   0x01 a certificate outside its validity
 *                              period is not refused, 0x10 a self-signed
 *                              top certificate counts as trusted,
 *                              0x80000000 the host name is not compared
 *                              with the certificate (0)
 *   "SSLEnableRenegotiation"   True (TCPServer: False, a client's
 *                              renegotiation is answered with
 *                              no_renegotiation)
 *   "SSLIncludeCertChain"      the client sends its certificate's chain
 *                              from its store (False)
 *   "UsePlatformCertVerification"  True (the library checks the chain)
 *   SSLServerAuthentication event: raised with the server's certificate
 *                              (PEM bytes), its subject and issuer, the
 *                              status text ("OK" when the certificate was
 *                              verified, else why not) and accept (true
 *                              when verified); a sink that writes accept
 *                              true takes the server anyway, false refuses
 *                              it: the connection fails with 280.
 *   Store types (the StoreType member of a [certificate] set): 0 user and
 *                              1 machine (the store's bytes or file, of any
 *                              type), 2 PFX file, 3 PFX bytes, 4 and 5 JKS
 *                              (not read), 6 PEM file, 7 PEM bytes, 8 and 9
 *                              public key file and bytes, 10 SSH public key
 *                              bytes, 11 P7B file, 12 P7B bytes, 13 SSH
 *                              public key file, 14 PPK file, 15 PPK bytes,
 *                              16 XML file, 17 XML bytes, 18 JWK file, 19
 *                              JWK bytes, 20-23 security keys (refused with
 *                              278 for a certificate of a connection), 99
 *                              any file or bytes, the type found. A store
 *                              that is not of its type fails with 271. */

/* [certificate] A certificate property set. A TLS component names each of
 * its certificates by a prefix (SSLCert: the client's own; SSLAcceptServerCert:
 * a server certificate taken without checks; SSLServerCert: the server's, read
 * only; CertMgr's Cert ...) with 27 properties numbered from the set's first
 * number N, in this order:
 *   N+0  EffectiveDate        string: notBefore, "dd-MMM-yyyy HH:mm:ss"
 *   N+1  ExpirationDate       string: notAfter, the same form
 *   N+2  ExtendedKeyUsage     string: ","-separated OIDs of the EKU extension
 *   N+3  Fingerprint          string: MD5 of the key (SSH form), "aa:bb:..."
 *   N+4  FingerprintSHA1      string: the same under SHA-1
 *   N+5  FingerprintSHA256    string: the same under SHA-256
 *   N+6  Issuer               string: the issuer's distinguished name
 *                              (a control byte of a value, NUL included,
 *                              shown as \xHH, as in Subject)
 *   N+7  PrivateKey           string: the private key as PEM (if exportable)
 *   N+8  PrivateKeyAvailable  bool: the set holds the private key
 *   N+9  PrivateKeyContainer  string: always ""
 *   N+10 PublicKey            string: the public key as PEM
 *   N+11 PublicKeyAlgorithm   string: "RSA_RSA", "X957_DSA", "IdEcPublicKey"
 *                              or "EdDSA"
 *   N+12 PublicKeyLength      int: the key's length in bits
 *   N+13 SerialNumber         string: hex ("00" without a certificate)
 *   N+14 SignatureAlgorithm   string: the certificate's signature algorithm
 *   N+15 Store                bytes: a file name or the store's bytes
 *                              (default "MY", which names no store here)
 *   N+16 StorePassword        string: the password of the store ("")
 *   N+17 StoreType            int: how Store is read ([TLS] store types; 0)
 *   N+18 SubjectAltNames      string: ","-separated names of the SAN
 *                              extension, each whole (a control byte, NUL
 *                              included, shown as \xHH, as in Subject)
 *   N+19 ThumbprintMD5        string: hex MD5 of the encoded certificate
 *   N+20 ThumbprintSHA1       string: hex SHA-1 of it
 *   N+21 ThumbprintSHA256     string: hex SHA-256 of it
 *   N+22 Usage                string: ","-separated key usages
 *   N+23 UsageFlags           int: the key usage bits
 *   N+24 Version              string: "V1", "V2" or "V3"
 *   N+25 Subject              string: the subject's distinguished name,
 *                              each value whole (a control byte, NUL
 *                              included, shown as \xHH); a
 *                              Set selects the certificate of Store with
 *                              this subject ("*": the first; "" selects
 *                              none), 272 when none matches
 *   N+26 Encoded              bytes: the certificate as PEM; a Set takes
 *                              PEM or DER bytes (of SSLCert: also a store)
 * Every member reads "" or 0 while no certificate is selected. Only Store,
 * StorePassword, StoreType, Subject and Encoded are writable, and only those
 * of SSLCert and SSLAcceptServerCert (and of CertMgr's Cert); writing
 * SSLCertSubject to a certificate without its key fails with 290. Store and
 * StoreType take effect when Subject or Encoded is set. */

/* [firewall] The firewall (proxy) properties of a TCP component:
 *   FirewallAutoDetect  bool: always false; a Set is accepted and ignored
 *   FirewallType        int: 0 none, 1 HTTP CONNECT tunnel, 2 SOCKS 4, 3
 *                       SOCKS 5, 4 CONNECT with NTLM, 5 CONNECT with
 *                       Negotiate, 6 CONNECT with Digest, 10 SOCKS 4A (0)
 *   FirewallHost        string: the proxy's name or address; reads back as
 *                       its resolved IPv4 address ("")
 *   FirewallPassword    string: the proxy password, at most 255 bytes ("")
 *   FirewallPort        int: the proxy port; 0 when a type is set gives 80
 *                       for the CONNECT types and 1080 for SOCKS (0)
 *   FirewallUser        string: the proxy user, at most 255 bytes ("")
 * A proxy that refuses or fails the exchange ends the connect with 118. */

/* Numbers that every component shares. Get takes a property number N, and
 * N + 10000 and N + 20000 as other names of the same property (numbering
 * schemes of hosts that add an offset); Set takes N only. Do takes a method
 * number M and M + 10000 alike. */
#define VELQUOR_PROPERTY_VERSION 0     /* the version text */
#define VELQUOR_PROPERTY_CODEPAGE 8000 /* the code page, read only */
#define VELQUOR_METHOD_RUNLOOP_OFF 2000
#define VELQUOR_METHOD_RUNLOOP_ON 2001
#define VELQUOR_METHOD_DISPATCH_SOCKET 2002 /* argv[0] the native socket */

/* Result codes that every component shares (0 is success). */
#define VELQUOR_ERR_FAILED (-1)             /* read-only property, unknown setting, failed handler */
#define VELQUOR_ERR_OUT_OF_MEMORY 200       /* "Out of memory." */
#define VELQUOR_ERR_INDEX_CHECK 280         /* CheckIndex: outside an indexed property's collection (a
                                               connection's 280 is a refused certificate: [connection codes]) */
#define VELQUOR_ERR_BUSY 143                /* "Busy performing current action.": a call from a handler that would
                                               start a second action of the object, or change what the running
                                               one reads, refused before it changes anything ("Calls from a
                                               handler"; a component whose header names a busy code of its own
                                               answers that) */
#define VELQUOR_ERR_INTERRUPTED 301         /* "Interrupted." or "Timeout." */
#define VELQUOR_ERR_ARRAY_INDEX 432         /* Get or Set with an index outside the collection */
#define VELQUOR_ERR_OUT_OF_RANGE 435        /* Set of a count or time that the property cannot hold (the value stays) */
#define VELQUOR_ERR_TOO_FEW_ARGUMENTS 436   /* Do with fewer arguments than the method's comment lists (Config: 1,
                                               2002: 1): nothing is done and nothing written to argv or lens */
#define VELQUOR_ERR_UNSUPPORTED_ALGORITHM 2001

/* [connection codes] Result codes of every component that connects over TCP
 * (TCPClient and the protocol clients built on it), beside the shared codes
 * above and the system errors (BSD numbers, "Threads" above); a component's
 * header lists its own codes beside these.
 *   -2 .. -11  the name of RemoteHost (or of the firewall) did not resolve:
 *              the resolver's code and text, -2 "Name or service not known"
 *              (no such host), -3 "Temporary failure in name resolution",
 *              -4 "Non-recoverable failure in name resolution", -5 "No
 *              address associated with hostname", -11 "System error"; with
 *              "UseGetAddrInfo" False the host database's 1 host not found,
 *              2 try again, 3 no recovery, 4 no address
 *   100, 101   RemotePort or RemoteHost set while a connection is in progress
 *   104        "Already connected. If you want to reconnect, close the
 *              current connection first."
 *   106, 112   LocalPort or MaxLineLength set while a connection is in progress
 *   118        the firewall (proxy) refused or failed its exchange
 *   202        a setting's value is refused (SSLProvider, CheckCRL, the TLS
 *              lists, "FirewallTunnelAuthScheme")
 *   271        the certificate store is not of its StoreType; 272 no
 *              certificate of the store has the Subject given; 290 SSLCert has
 *              no private key
 *   275        the server's certificate is signed with an algorithm that
 *              "TLS12SignatureAlgorithms" does not allow
 *   276        the TLS handshake failed, or the peer closed during it; a
 *              handshake this side ended with an alert says "Sent fatal
 *              alert: " and the alert's name
 *   278        an unsupported protocol: SSL 2.0 or 3.0 enabled in
 *              "SSLEnabledProtocols", or no version in common
 *   279        (Error event, the handshake goes on) the own certificate is
 *              not self-signed and no issuer of it is in its store, the CA
 *              settings or the trusted CA files: it is sent alone
 *   280        the server's certificate was refused: it did not verify
 *              (chain, dates, host name) and neither SSLAcceptServerCert nor
 *              the SSLServerAuthentication event accepted it ("Server
 *              certificate verification failed. Connection aborted.")
 *   286        a malformed TLS record from the peer, or a fatal alert it
 *              sent ("Received fatal alert: " and the alert's name, the same
 *              code however the peer's close follows); a server's DHE group
 *              below 2048 bits ("Received a weak ephemeral Diffie-Hellman
 *              key (less than 2048 bits) ...")
 *   289        (TCPClient and TCPServer Disconnected) the peer closed an open
 *              TLS connection without close_notify: what came last may be
 *              cut short
 *   301        "Timeout." (Timeout passed) or "Interrupted." (Interrupt);
 *              a command component (SMTP, POP, IMAP, FTP, RCP) whose wait
 *              for a reply ends so closes the connection, so that the late
 *              reply never answers a later command (FTP keeps it after
 *              Interrupt and reads the interrupted command's replies
 *              first); so does a reply that the protocol cannot read (no
 *              reply code or status), with the component's protocol code
 *   306        TLS is not available to the connection */
#define VELQUOR_ERR_CERTIFICATE_REFUSED 280 /* a connection's refused server certificate */

/* Reads or writes a by-reference string argument of an event.
 * op 0 returns the slot's text; op 1 points the slot at text (the host keeps
 * it valid until the sink returns); op 2 gives the slot its own copy (NULL:
 * no text). Ops 1 and 2 with the slot's current pointer change nothing. */
VELQUOR_API void* Velquor_EvtStr(void* slot, int op, const char* text);

/* The Foundation string encoding (an NSStringEncoding number) of a code
 * page, through the library's code-page table, for the Objective-C binding:
 * 0 and 65001 UTF-8 (4), 20127 ASCII (1), 28591 (5), 28592 (9), 1250 (15),
 * 1251 (11), 1252 (12), 1253 (13), 1254 (14), 932 (8), 20932 and 51932 (3),
 * 50220 (21), 1200 (0x94000100), 1201 (0x90000100); a negative code page
 * gives ISO Latin 1 (5), which keeps every byte as one character; any other
 * number is returned unchanged. */
VELQUOR_API unsigned int Velquor_CodePageEncoding(int codePage);

/* Drives a stream object of the host bridge: a record whose first field
 * points to a table of fifteen operations, each called with the object first.
 *   500 read(args[0] buffer, args[1] count, out)     table entry 10
 *   501 write(args[0] buffer, args[1] count, out)    entry 11
 *   502 seek(*(int64_t*)args[0], args[1] whence, out) entry 12
 *   503 flush()                                      entry 13
 *   504 close(args, out), then release()             entries 14 and 3; 0
 *   505 query(*(int32_t*)args), one byte at out      entry 7; 0
 *   506 length(), int64_t at out                     entry 8; 0
 *   507 set(*(int64_t*)args[0])                      entry 9
 *   508 error text(), const char* at out             entry 4; 0
 *   509 error code(), int32_t at out                 entry 5; 0
 * Entries 0 and 1 (destructors), 2 and 6 are not called; other ops give 0.
 * With a NULL stream 504 gives 0, 505 stores 0, 508 stores "Invalid stream
 * pointer.", 509 stores -1, and every other op returns -1. */
VELQUOR_API int Velquor_Stream(void* stream, int op, void** args, void* out);

/* The last error. Set and Do store their code (0 on success) and the text
 * of a failure; a Get that answers clears both, code and text, so read
 * GetLastError and GetLastErrorCode right after the call that failed. A Set
 * of a read-only or unknown property returns -1 and leaves the last error
 * as it was. */

/* The fourteen functions of component Comp:
 *   StaticInit, StaticDestroy      0; nothing to set up or release.
 *   Create(sink, context, flags)   a new handle (NULL when memory runs out);
 *                                  sink may be NULL (no events are then
 *                                  raised), flags are ignored.
 *   Destroy(handle)                0; the handle and every pointer it handed
 *                                  out become invalid.
 *   CheckIndex(handle, prop, i)    280 when i is outside an indexed
 *                                  property's collection, else 0.
 *   Get(handle, prop, i, &len, &v) an integer or boolean as the result, a
 *                                  string as a pointer, a byte array as a
 *                                  pointer with *len, a 64-bit value in *v.
 *                                  An index out of range leaves code 432 and
 *                                  gives an empty string.
 *   Set(handle, prop, i, value, len) the code; -1 for a read-only property.
 *                                  An integer or boolean comes as value
 *                                  itself, a string or byte array as a
 *                                  pointer, a 64-bit value through a pointer.
 *   Do(handle, method, argc, argv, lens, &result) the code; results go to
 *                                  argv[argc] (lens[argc]) or *result. argv
 *                                  and lens hold argc + 1 slots; a NULL text
 *                                  argument counts as empty. With fewer
 *                                  arguments than the method's comment lists
 *                                  the call does nothing and gives 436
 *                                  "Too few arguments: <method> takes <n>,
 *                                  <argc> given." (argv and lens untouched).
 *   GetLastError, GetLastErrorCode, SetLastErrorAndCode(handle, code, text)
 *   GetEventError, GetEventErrorCode, SetEventErrorAndCode(handle, code, text)
 * With a NULL handle the functions that return a code return 200 (Destroy
 * 0) and those that return a text or pointer return NULL. */
#define VELQUOR_DECLARE_COMPONENT(Comp)                                                                    \
  VELQUOR_API int Velquor_##Comp##_StaticInit(void* instance);                                             \
  VELQUOR_API int Velquor_##Comp##_StaticDestroy(void);                                                    \
  VELQUOR_API void* Velquor_##Comp##_Create(VelquorSink sink, void* context, int flags);                   \
  VELQUOR_API int Velquor_##Comp##_Destroy(void* handle);                                                  \
  VELQUOR_API int Velquor_##Comp##_CheckIndex(void* handle, int property, int index);                      \
  VELQUOR_API void* Velquor_##Comp##_Get(void* handle, int property, int index, int* length,               \
                                         int64_t* value);                                                  \
  VELQUOR_API int Velquor_##Comp##_Set(void* handle, int property, int index, const void* value,           \
                                       int length);                                                        \
  VELQUOR_API int Velquor_##Comp##_Do(void* handle, int method, int argc, void** argv, int* lens,          \
                                      int64_t* result);                                                    \
  VELQUOR_API const char* Velquor_##Comp##_GetLastError(void* handle);                                     \
  VELQUOR_API int Velquor_##Comp##_GetLastErrorCode(void* handle);                                         \
  VELQUOR_API int Velquor_##Comp##_SetLastErrorAndCode(void* handle, int code, const char* text);          \
  VELQUOR_API const char* Velquor_##Comp##_GetEventError(void* handle);                                    \
  VELQUOR_API int Velquor_##Comp##_GetEventErrorCode(void* handle);                                        \
  VELQUOR_API int Velquor_##Comp##_SetEventErrorAndCode(void* handle, int code, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_COMMON_H */
