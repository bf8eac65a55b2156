/* VelquorGRPC: the unary gRPC client for Objective-C hosts. The write
 * methods build a protobuf message, post: sends it over HTTP/2 and the read
 * methods walk the response message.
 *
 *   VelquorGRPC* rpc = [VelquorGRPC grpc];
 *   [rpc beginWriteMessage];
 *   [rpc writeFieldNumber:1];
 *   [rpc writeString:@"hello"];
 *   [rpc endWriteMessage];
 *   [rpc post:@"http://127.0.0.1:50051/pkg.Service/Method"];
 *
 * A request method blocks until the call has ended; its socket is served
 * from the run loop of the calling thread meanwhile. reset leaves run-loop
 * mode: config:@"ProcessIdleEvents=true" turns it on again. onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses). */
#ifndef VELQUOR_GRPC_OBJC_H
#define VELQUOR_GRPC_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/grpc.h"

#define VELQUOR_GRPC_PROPERTIES(X)                                                                    \
  X(STR, RW, authorization, Authorization, VELQUOR_GRPC_PROP_AUTHORIZATION)                            \
  X(BOOL, RO, connected, Connected, VELQUOR_GRPC_PROP_CONNECTED)                                       \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_GRPC_PROP_FIREWALLAUTODETECT)                                      \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_GRPC_PROP_FOLLOWREDIRECTS)                      \
  X(INT, RW, GRPCTimeout, GRPCTimeout, VELQUOR_GRPC_PROP_GRPCTIMEOUT)                                  \
  X(BOOL, RO, idle, Idle, VELQUOR_GRPC_PROP_IDLE)                                                      \
  X(BYTES, RO, messageData, MessageData, VELQUOR_GRPC_PROP_MESSAGEDATA)                                \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_GRPC_PROP_OTHERHEADERS)                               \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_GRPC_PROP_PARSEDHEADERCOUNT)                \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_GRPC_PROP_PARSEDHEADERFIELD)               \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_GRPC_PROP_PARSEDHEADERVALUE)               \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_GRPC_PROP_PROXYAUTHSCHEME)                                            \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)   \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_GRPC_PROP_SSLCERTEFFECTIVEDATE, RW)                           \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_GRPC_PROP_SSLPROVIDER)                                  \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_GRPC_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)               \
  X(STR, RO, status, Status, VELQUOR_GRPC_PROP_STATUS)                                                 \
  X(STR, RO, statusDescription, StatusDescription, VELQUOR_GRPC_PROP_STATUSDESCRIPTION)                \
  X(STR, RO, statusLine, StatusLine, VELQUOR_GRPC_PROP_STATUSLINE)                                     \
  X(INT, RW, timeout, Timeout, VELQUOR_GRPC_PROP_TIMEOUT)                                              \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_GRPC_PROP_TRANSFERREDDATA)                    \
  X(I64, RW, transferredDataLimit, TransferredDataLimit, VELQUOR_GRPC_PROP_TRANSFERREDDATALIMIT)       \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_GRPC_PROP_TRANSFERREDHEADERS)             \
  X(STR, RW, URL, URL, VELQUOR_GRPC_PROP_URL)                                                          \
  X(INT, RO, XCount, XCount, VELQUOR_GRPC_PROP_XCOUNT)                                                 \
  X(STR, RW, XPath, XPath, VELQUOR_GRPC_PROP_XPATH)                                                   

#define VELQUOR_GRPC_METHODS(X)                                            \
  X(VOID, beginReadMessage, VELQUOR_GRPC_METHOD_BEGINREADMESSAGE, NONE)     \
  X(INT, beginReadPacked, VELQUOR_GRPC_METHOD_BEGINREADPACKED, INT)         \
  X(VOID, beginWriteMessage, VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE, NONE)   \
  X(VOID, beginWritePacked, VELQUOR_GRPC_METHOD_BEGINWRITEPACKED, NONE)     \
  X(VOID, calcAuthorization, VELQUOR_GRPC_METHOD_CALCAUTHORIZATION, NONE)   \
  X(STR, config, VELQUOR_GRPC_METHOD_CONFIG, STR)                           \
  X(VOID, doEvents, VELQUOR_GRPC_METHOD_DOEVENTS, NONE)                     \
  X(VOID, endReadMessage, VELQUOR_GRPC_METHOD_ENDREADMESSAGE, NONE)         \
  X(VOID, endReadPacked, VELQUOR_GRPC_METHOD_ENDREADPACKED, NONE)           \
  X(VOID, endWriteMessage, VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE, NONE)       \
  X(VOID, endWritePacked, VELQUOR_GRPC_METHOD_ENDWRITEPACKED, NONE)         \
  X(BOOL, hasXPath, VELQUOR_GRPC_METHOD_HASXPATH, STR)                      \
  X(VOID, interrupt, VELQUOR_GRPC_METHOD_INTERRUPT, NONE)                   \
  X(VOID, post, VELQUOR_GRPC_METHOD_POST, STR)                              \
  X(BOOL, readBool, VELQUOR_GRPC_METHOD_READBOOL, NONE)                     \
  X(DATA, readBytes, VELQUOR_GRPC_METHOD_READBYTES, NONE)                   \
  X(STR, readDouble, VELQUOR_GRPC_METHOD_READDOUBLE, NONE)                  \
  X(INT, readFieldNumber, VELQUOR_GRPC_METHOD_READFIELDNUMBER, NONE)        \
  X(INT, readFixed32, VELQUOR_GRPC_METHOD_READFIXED32, NONE)                \
  X(I64, readFixed64, VELQUOR_GRPC_METHOD_READFIXED64, NONE)                \
  X(STR, readFloat, VELQUOR_GRPC_METHOD_READFLOAT, NONE)                    \
  X(INT, readInt32, VELQUOR_GRPC_METHOD_READINT32, NONE)                    \
  X(I64, readInt64, VELQUOR_GRPC_METHOD_READINT64, NONE)                    \
  X(INT, readSint32, VELQUOR_GRPC_METHOD_READSINT32, NONE)                  \
  X(I64, readSint64, VELQUOR_GRPC_METHOD_READSINT64, NONE)                  \
  X(VOID, readSkip, VELQUOR_GRPC_METHOD_READSKIP, NONE)                     \
  X(STR, readString, VELQUOR_GRPC_METHOD_READSTRING, NONE)                  \
  X(VOID, reset, VELQUOR_GRPC_METHOD_RESET, NONE)                           \
  X(BOOL, tryXPath, VELQUOR_GRPC_METHOD_TRYXPATH, STR)                      \
  X(VOID, writeBool, VELQUOR_GRPC_METHOD_WRITEBOOL, BOOL)                   \
  X(VOID, writeBytes, VELQUOR_GRPC_METHOD_WRITEBYTES, DATA)                 \
  X(VOID, writeDouble, VELQUOR_GRPC_METHOD_WRITEDOUBLE, STR)                \
  X(VOID, writeFieldNumber, VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER, INT)      \
  X(VOID, writeFixed32, VELQUOR_GRPC_METHOD_WRITEFIXED32, INT)              \
  X(VOID, writeFixed64, VELQUOR_GRPC_METHOD_WRITEFIXED64, I64)              \
  X(VOID, writeFloat, VELQUOR_GRPC_METHOD_WRITEFLOAT, STR)                  \
  X(VOID, writeInt32, VELQUOR_GRPC_METHOD_WRITEINT32, INT)                  \
  X(VOID, writeInt64, VELQUOR_GRPC_METHOD_WRITEINT64, I64)                  \
  X(VOID, writeSint32, VELQUOR_GRPC_METHOD_WRITESINT32, INT)                \
  X(VOID, writeSint64, VELQUOR_GRPC_METHOD_WRITESINT64, I64)                \
  X(VOID, writeString, VELQUOR_GRPC_METHOD_WRITESTRING, STR)               

#define VELQUOR_GRPC_EVENTS(X)                                                                                \
  X(Connected, VELQUOR_GRPC_EVENT_CONNECTED, EVENT, INT, STR)                                                  \
  X(ConnectionStatus, VELQUOR_GRPC_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                               \
  X(Disconnected, VELQUOR_GRPC_EVENT_DISCONNECTED, EVENT, INT, STR)                                            \
  X(EndTransfer, VELQUOR_GRPC_EVENT_ENDTRANSFER, EVENT, INT)                                                   \
  X(Error, VELQUOR_GRPC_EVENT_ERROR, ERROR, INT, STR)                                                          \
  X(Log, VELQUOR_GRPC_EVENT_LOG, EVENT, INT, STR, STR)                                                         \
  X(MessageIn, VELQUOR_GRPC_EVENT_MESSAGEIN, EVENT, BOOL, INT)                                                 \
  X(Redirect, VELQUOR_GRPC_EVENT_REDIRECT, EVENT, STR, INTREF)                                                 \
  X(SSLServerAuthentication, VELQUOR_GRPC_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)   \
  X(SSLStatus, VELQUOR_GRPC_EVENT_SSLSTATUS, EVENT, STR)                                                       \
  X(StartTransfer, VELQUOR_GRPC_EVENT_STARTTRANSFER, EVENT, INT)                                               \
  X(Status, VELQUOR_GRPC_EVENT_STATUS, EVENT, STR, INT, STR)                                                   \
  X(Transfer, VELQUOR_GRPC_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorGRPC, GRPC, grpc, VELQUOR_GRPC_PROPERTIES, VELQUOR_GRPC_METHODS,
                          VELQUOR_GRPC_EVENTS)

#endif
