/* VelquorTCPClient: the TCPClient component for Objective-C hosts. One TCP
 * connection, with TLS, a proxy or firewall when asked, that hands what it
 * receives to the delegate in blocks, in lines ending at EOL or in records
 * of recordLength bytes.
 *
 *   VelquorTCPClient* tcp = [VelquorTCPClient tcpclient];
 *   tcp.delegate = receiver;            // onDataIn::, onDisconnected:: ...
 *   tcp.timeout = 10;
 *   [tcp connectTo:@"127.0.0.1" :7000];
 *   [tcp sendLine:@"hello"];            // "hello" CR LF
 *   NSString* reply = [tcp getLine];    // needs a positive timeout
 *
 * The connection is served from the run loop of the thread that connects.
 * send: and sendBytes: send every byte of their NSData; sendText: and
 * sendLine: send the text up to a U+0000 it may hold (nil sends nothing, or
 * CR LF alone). onDataIn:: gets NSData over the component's buffer, valid
 * until the method returns; onSSLServerAuthentication::::: answers through
 * its int* (0 refuses the certificate). Methods 18 and 19 of the component
 * have no selector. */
#ifndef VELQUOR_TCPCLIENT_OBJC_H
#define VELQUOR_TCPCLIENT_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/net/tcpclient.h"

#define VELQUOR_TCPCLIENT_PROPERTIES(X)                                                                \
  X(BOOL, RO, acceptData, AcceptData, VELQUOR_TCPCLIENT_PROP_ACCEPTDATA)                              \
  X(INT, RO, bytesSent, BytesSent, VELQUOR_TCPCLIENT_PROP_BYTESSENT)                                  \
  X(BOOL, RO, connected, Connected, VELQUOR_TCPCLIENT_PROP_CONNECTED)                                 \
  X(BYTES, RW, EOL, EOL, VELQUOR_TCPCLIENT_PROP_EOL)                                                  \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_TCPCLIENT_PROP_FIREWALLAUTODETECT)                                \
  X(BOOL, RW, keepAlive, KeepAlive, VELQUOR_TCPCLIENT_PROP_KEEPALIVE)                                 \
  X(BOOL, RW, linger, Linger, VELQUOR_TCPCLIENT_PROP_LINGER)                                          \
  X(STR, RW, localHost, LocalHost, VELQUOR_TCPCLIENT_PROP_LOCALHOST)                                  \
  X(INT, RW, localPort, LocalPort, VELQUOR_TCPCLIENT_PROP_LOCALPORT)                                  \
  X(BOOL, RO, readyToSend, ReadyToSend, VELQUOR_TCPCLIENT_PROP_READYTOSEND)                           \
  X(INT, RO, recordLength, RecordLength, VELQUOR_TCPCLIENT_PROP_RECORDLENGTH)                         \
  X(STR, RW, remoteHost, RemoteHost, VELQUOR_TCPCLIENT_PROP_REMOTEHOST)                               \
  X(INT, RW, remotePort, RemotePort, VELQUOR_TCPCLIENT_PROP_REMOTEPORT)                               \
  X(BOOL, RW, singleLineMode, SingleLineMode, VELQUOR_TCPCLIENT_PROP_SINGLELINEMODE)                  \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW) \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_TCPCLIENT_PROP_SSLCERTEFFECTIVEDATE, RW)                     \
  X(BOOL, RW, SSLEnabled, SSLEnabled, VELQUOR_TCPCLIENT_PROP_SSLENABLED)                              \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_TCPCLIENT_PROP_SSLPROVIDER)                            \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)         \
  X(INT, RW, SSLStartMode, SSLStartMode, VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE)                         \
  X(INT, RW, timeout, Timeout, VELQUOR_TCPCLIENT_PROP_TIMEOUT)

/* changeRecordLength: takes the record length (0 back to lines or blocks);
 * connectTo:: the host and the port; getLine answers the next line (nil
 * when none came). */
#define VELQUOR_TCPCLIENT_METHODS(X)                                                 \
  X(VOID, changeRecordLength, VELQUOR_TCPCLIENT_METHOD_CHANGERECORDLENGTH, INT)      \
  X(STR, config, VELQUOR_TCPCLIENT_METHOD_CONFIG, STR)                               \
  X(VOID, connect, VELQUOR_TCPCLIENT_METHOD_CONNECT, NONE)                           \
  X(VOID, connectTo, VELQUOR_TCPCLIENT_METHOD_CONNECTTO, STR, INT)                   \
  X(VOID, disconnect, VELQUOR_TCPCLIENT_METHOD_DISCONNECT, NONE)                     \
  X(VOID, doEvents, VELQUOR_TCPCLIENT_METHOD_DOEVENTS, NONE)                         \
  X(STR, getLine, VELQUOR_TCPCLIENT_METHOD_GETLINE, NONE)                            \
  X(VOID, interrupt, VELQUOR_TCPCLIENT_METHOD_INTERRUPT, NONE)                       \
  X(VOID, pauseData, VELQUOR_TCPCLIENT_METHOD_PAUSEDATA, NONE)                       \
  X(VOID, processData, VELQUOR_TCPCLIENT_METHOD_PROCESSDATA, NONE)                   \
  X(VOID, reset, VELQUOR_TCPCLIENT_METHOD_RESET, NONE)                               \
  X(VOID, send, VELQUOR_TCPCLIENT_METHOD_SEND, DATA)                                 \
  X(VOID, sendBytes, VELQUOR_TCPCLIENT_METHOD_SENDBYTES, DATA)                       \
  X(VOID, sendFile, VELQUOR_TCPCLIENT_METHOD_SENDFILE, STR)                          \
  X(VOID, sendLine, VELQUOR_TCPCLIENT_METHOD_SENDLINE, STR)                          \
  X(VOID, sendText, VELQUOR_TCPCLIENT_METHOD_SENDTEXT, STR)                          \
  X(VOID, startSSL, VELQUOR_TCPCLIENT_METHOD_STARTSSL, NONE)

/* onDataIn:: gets the bytes and whether they ended a line or record;
 * onSSLServerAuthentication::::: the certificate, its subject and issuer,
 * the check's status and the accept flag by reference. */
#define VELQUOR_TCPCLIENT_EVENTS(X)                                                                    \
  X(Connected, VELQUOR_TCPCLIENT_EVENT_CONNECTED, EVENT, INT, STR)                                    \
  X(ConnectionStatus, VELQUOR_TCPCLIENT_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                 \
  X(DataIn, VELQUOR_TCPCLIENT_EVENT_DATAIN, EVENT, DATA, BOOL)                                        \
  X(Disconnected, VELQUOR_TCPCLIENT_EVENT_DISCONNECTED, EVENT, INT, STR)                              \
  X(Error, VELQUOR_TCPCLIENT_EVENT_ERROR, ERROR, INT, STR)                                            \
  X(ReadyToSend, VELQUOR_TCPCLIENT_EVENT_READYTOSEND, EVENT, NONE)                                    \
  X(SSLServerAuthentication, VELQUOR_TCPCLIENT_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_TCPCLIENT_EVENT_SSLSTATUS, EVENT, STR)

VELQUOR_BINDING_INTERFACE(VelquorTCPClient, TCPClient, tcpclient, VELQUOR_TCPCLIENT_PROPERTIES,
                          VELQUOR_TCPCLIENT_METHODS, VELQUOR_TCPCLIENT_EVENTS)

#endif
