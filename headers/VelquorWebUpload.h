/* VelquorWebUpload: the multipart file uploader for Objective-C hosts.
 * upload sends the form and file variables to URL as multipart/form-data
 * (uploadTo: sets URL first); onUploadProgress: reports the body going out.
 *
 *   VelquorWebUpload* up = [VelquorWebUpload webupload];
 *   [up addFileVar:@"file" :@"/tmp/report.pdf"];
 *   [up uploadTo:@"http://127.0.0.1:8080/upload"];
 *
 * A request method blocks until the request has ended; its socket is served
 * from the run loop of the calling thread meanwhile; a second request of the
 * same object meanwhile fails with 143. onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses).
 * Indexed members take the index first; an index outside the collection
 * fails with 432. The input data of a file is write-only:
 * fileVarInputData: and fileVarInputDataB: answer nil. */
#ifndef VELQUOR_WEBUPLOAD_OBJC_H
#define VELQUOR_WEBUPLOAD_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/webupload.h"

#define VELQUOR_WEBUPLOAD_PROPERTIES(X)                                                                    \
  X(STR, RW, accept, Accept, VELQUOR_WEBUPLOAD_PROP_ACCEPT)                                                 \
  X(STR, RW, authorization, Authorization, VELQUOR_WEBUPLOAD_PROP_AUTHORIZATION)                            \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_WEBUPLOAD_PROP_AUTHSCHEME)                                     \
  X(BOOL, RO, connected, Connected, VELQUOR_WEBUPLOAD_PROP_CONNECTED)                                       \
  X(STR, RW, contentType, ContentType, VELQUOR_WEBUPLOAD_PROP_CONTENTTYPE)                                  \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_WEBUPLOAD_PROP_COOKIECOUNT)                                               \
  X(INT, RW, fileCount, FileCount, VELQUOR_WEBUPLOAD_PROP_FILECOUNT)                                        \
  X(STR, IRW, fileVarContentType, FileVarContentType, VELQUOR_WEBUPLOAD_PROP_FILEVARCONTENTTYPE)            \
  X(STR, IRW, fileVarFileName, FileVarFileName, VELQUOR_WEBUPLOAD_PROP_FILEVARFILENAME)                     \
  X(BYTES, IWO, fileVarInputData, FileVarInputData, VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA)                \
  X(STR, IRW, fileVarName, FileVarName, VELQUOR_WEBUPLOAD_PROP_FILEVARNAME)                                 \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_WEBUPLOAD_PROP_FIREWALLAUTODETECT)                                      \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_WEBUPLOAD_PROP_FOLLOWREDIRECTS)                      \
  X(INT, RW, formVarCount, FormVarCount, VELQUOR_WEBUPLOAD_PROP_FORMVARCOUNT)                               \
  X(STR, IRW, formVarContentType, FormVarContentType, VELQUOR_WEBUPLOAD_PROP_FORMVARCONTENTTYPE)            \
  X(STR, IRW, formVarName, FormVarName, VELQUOR_WEBUPLOAD_PROP_FORMVARNAME)                                 \
  X(STR, IRW, formVarValue, FormVarValue, VELQUOR_WEBUPLOAD_PROP_FORMVARVALUE)                              \
  X(STR, RW, from, From, VELQUOR_WEBUPLOAD_PROP_FROM)                                                       \
  X(BOOL, RO, idle, Idle, VELQUOR_WEBUPLOAD_PROP_IDLE)                                                      \
  X(STR, RW, localFile, LocalFile, VELQUOR_WEBUPLOAD_PROP_LOCALFILE)                                        \
  X(STR, RW, localHost, LocalHost, VELQUOR_WEBUPLOAD_PROP_LOCALHOST)                                        \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_WEBUPLOAD_PROP_OTHERHEADERS)                               \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_WEBUPLOAD_PROP_PARSEDHEADERCOUNT)                \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_WEBUPLOAD_PROP_PARSEDHEADERFIELD)               \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_WEBUPLOAD_PROP_PARSEDHEADERVALUE)               \
  X(STR, RW, password, Password, VELQUOR_WEBUPLOAD_PROP_PASSWORD)                                           \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_WEBUPLOAD_PROP_PROXYAUTHSCHEME)                                            \
  X(STR, RW, referer, Referer, VELQUOR_WEBUPLOAD_PROP_REFERER)                                              \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)   \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_WEBUPLOAD_PROP_SSLCERTEFFECTIVEDATE, RW)                           \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_WEBUPLOAD_PROP_SSLPROVIDER)                                  \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)               \
  X(STR, RO, statusLine, StatusLine, VELQUOR_WEBUPLOAD_PROP_STATUSLINE)                                     \
  X(INT, RW, timeout, Timeout, VELQUOR_WEBUPLOAD_PROP_TIMEOUT)                                              \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_WEBUPLOAD_PROP_TRANSFERREDDATA)                    \
  X(I64, RW, transferredDataLimit, TransferredDataLimit, VELQUOR_WEBUPLOAD_PROP_TRANSFERREDDATALIMIT)       \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_WEBUPLOAD_PROP_TRANSFERREDHEADERS)             \
  X(STR, RW, URL, URL, VELQUOR_WEBUPLOAD_PROP_URL)                                                          \
  X(STR, RW, user, User, VELQUOR_WEBUPLOAD_PROP_USER)                                                      

#define VELQUOR_WEBUPLOAD_METHODS(X)                                  \
  X(VOID, addCookie, VELQUOR_WEBUPLOAD_METHOD_ADDCOOKIE, STR, STR)     \
  X(VOID, addFileVar, VELQUOR_WEBUPLOAD_METHOD_ADDFILEVAR, STR, STR)   \
  X(VOID, addFormVar, VELQUOR_WEBUPLOAD_METHOD_ADDFORMVAR, STR, STR)   \
  X(STR, config, VELQUOR_WEBUPLOAD_METHOD_CONFIG, STR)                 \
  X(VOID, doEvents, VELQUOR_WEBUPLOAD_METHOD_DOEVENTS, NONE)           \
  X(VOID, interrupt, VELQUOR_WEBUPLOAD_METHOD_INTERRUPT, NONE)         \
  X(VOID, reset, VELQUOR_WEBUPLOAD_METHOD_RESET, NONE)                 \
  X(VOID, upload, VELQUOR_WEBUPLOAD_METHOD_UPLOAD, NONE)               \
  X(VOID, uploadTo, VELQUOR_WEBUPLOAD_METHOD_UPLOADTO, STR)           

#define VELQUOR_WEBUPLOAD_EVENTS(X)                                                                                \
  X(Connected, VELQUOR_WEBUPLOAD_EVENT_CONNECTED, EVENT, INT, STR)                                                  \
  X(ConnectionStatus, VELQUOR_WEBUPLOAD_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                               \
  X(Disconnected, VELQUOR_WEBUPLOAD_EVENT_DISCONNECTED, EVENT, INT, STR)                                            \
  X(EndTransfer, VELQUOR_WEBUPLOAD_EVENT_ENDTRANSFER, EVENT, INT)                                                   \
  X(Error, VELQUOR_WEBUPLOAD_EVENT_ERROR, ERROR, INT, STR)                                                          \
  X(Header, VELQUOR_WEBUPLOAD_EVENT_HEADER, EVENT, STR, STR)                                                        \
  X(Log, VELQUOR_WEBUPLOAD_EVENT_LOG, EVENT, INT, STR, STR)                                                         \
  X(Redirect, VELQUOR_WEBUPLOAD_EVENT_REDIRECT, EVENT, STR, INTREF)                                                 \
  X(SetCookie, VELQUOR_WEBUPLOAD_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                             \
  X(SSLServerAuthentication, VELQUOR_WEBUPLOAD_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)   \
  X(SSLStatus, VELQUOR_WEBUPLOAD_EVENT_SSLSTATUS, EVENT, STR)                                                       \
  X(StartTransfer, VELQUOR_WEBUPLOAD_EVENT_STARTTRANSFER, EVENT, INT)                                               \
  X(Status, VELQUOR_WEBUPLOAD_EVENT_STATUS, EVENT, STR, INT, STR)                                                   \
  X(Transfer, VELQUOR_WEBUPLOAD_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)                                         \
  X(UploadProgress, VELQUOR_WEBUPLOAD_EVENT_UPLOADPROGRESS, EVENT, INT)

VELQUOR_BINDING_INTERFACE(VelquorWebUpload, WebUpload, webupload, VELQUOR_WEBUPLOAD_PROPERTIES, VELQUOR_WEBUPLOAD_METHODS,
                          VELQUOR_WEBUPLOAD_EVENTS)

#endif
