/* VelquorSOAP: the SOAP component for Objective-C hosts. sendRequest builds
 * an envelope from method, methodURI and the parameters, posts it to URL and
 * reads the response parameters and document.
 *
 *   VelquorSOAP* soap = [VelquorSOAP soap];
 *   soap.URL = @"http://127.0.0.1:8080/service";
 *   soap.method = @"GetPrice";
 *   soap.methodURI = @"urn:prices";
 *   [soap addParam:@"item" :@"apple"];
 *   [soap sendRequest];
 *
 * A request method blocks until the request has ended; its socket is served
 * from the run loop of the calling thread meanwhile. onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses);
 * onTransfer::: has no block argument. Indexed members take the index
 * first; an index outside the collection fails with 432. */
#ifndef VELQUOR_SOAP_OBJC_H
#define VELQUOR_SOAP_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/soap.h"

#define VELQUOR_SOAP_PROPERTIES(X)                                                                    \
  X(STR, RW, accept, Accept, VELQUOR_SOAP_PROP_ACCEPT)                                                 \
  X(STR, RW, actionURI, ActionURI, VELQUOR_SOAP_PROP_ACTIONURI)                                        \
  X(STR, RW, authorization, Authorization, VELQUOR_SOAP_PROP_AUTHORIZATION)                            \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_SOAP_PROP_AUTHSCHEME)                                     \
  X(BOOL, RO, connected, Connected, VELQUOR_SOAP_PROP_CONNECTED)                                       \
  X(STR, RW, contentType, ContentType, VELQUOR_SOAP_PROP_CONTENTTYPE)                                  \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_SOAP_PROP_COOKIECOUNT)                                               \
  X(STR, RO, faultActor, FaultActor, VELQUOR_SOAP_PROP_FAULTACTOR)                                     \
  X(STR, RO, faultCode, FaultCode, VELQUOR_SOAP_PROP_FAULTCODE)                                        \
  X(STR, RO, faultString, FaultString, VELQUOR_SOAP_PROP_FAULTSTRING)                                  \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_SOAP_PROP_FIREWALLAUTODETECT)                                      \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_SOAP_PROP_FOLLOWREDIRECTS)                      \
  X(BOOL, RO, idle, Idle, VELQUOR_SOAP_PROP_IDLE)                                                      \
  X(STR, RW, ifModifiedSince, IfModifiedSince, VELQUOR_SOAP_PROP_IFMODIFIEDSINCE)                      \
  X(STR, RW, localFile, LocalFile, VELQUOR_SOAP_PROP_LOCALFILE)                                        \
  X(STR, RW, localHost, LocalHost, VELQUOR_SOAP_PROP_LOCALHOST)                                        \
  X(STR, RW, method, Method, VELQUOR_SOAP_PROP_METHOD)                                                 \
  X(STR, RW, methodURI, MethodURI, VELQUOR_SOAP_PROP_METHODURI)                                        \
  X(INT, RW, namespaceCount, NamespaceCount, VELQUOR_SOAP_PROP_NAMESPACECOUNT)                         \
  X(STR, IRW, namespacePrefix, NamespacePrefix, VELQUOR_SOAP_PROP_NAMESPACEPREFIX)                     \
  X(STR, IRW, namespaceURI, NamespaceURI, VELQUOR_SOAP_PROP_NAMESPACEURI)                              \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_SOAP_PROP_OTHERHEADERS)                               \
  X(INT, RW, paramCount, ParamCount, VELQUOR_SOAP_PROP_PARAMCOUNT)                                     \
  X(STR, IRW, paramAttrs, ParamAttrs, VELQUOR_SOAP_PROP_PARAMATTRS)                                    \
  X(STR, IRW, paramName, ParamName, VELQUOR_SOAP_PROP_PARAMNAME)                                       \
  X(STR, IRW, paramValue, ParamValue, VELQUOR_SOAP_PROP_PARAMVALUE)                                    \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_SOAP_PROP_PARSEDHEADERCOUNT)                \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_SOAP_PROP_PARSEDHEADERFIELD)               \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_SOAP_PROP_PARSEDHEADERVALUE)               \
  X(STR, RW, password, Password, VELQUOR_SOAP_PROP_PASSWORD)                                           \
  X(STR, RW, pragma, Pragma, VELQUOR_SOAP_PROP_PRAGMA)                                                 \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_SOAP_PROP_PROXYAUTHSCHEME)                                            \
  X(STR, RW, referer, Referer, VELQUOR_SOAP_PROP_REFERER)                                              \
  X(STR, RO, returnValue, ReturnValue, VELQUOR_SOAP_PROP_RETURNVALUE)                                  \
  X(STR, RW, SOAPEncoding, SOAPEncoding, VELQUOR_SOAP_PROP_SOAPENCODING)                               \
  X(STR, RW, SOAPHeader, SOAPHeader, VELQUOR_SOAP_PROP_SOAPHEADER)                                     \
  X(STR, RW, SOAPPacket, SOAPPacket, VELQUOR_SOAP_PROP_SOAPPACKET)                                     \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)   \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_SOAP_PROP_SSLCERTEFFECTIVEDATE, RW)                           \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_SOAP_PROP_SSLPROVIDER)                                  \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_SOAP_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)               \
  X(STR, RO, statusLine, StatusLine, VELQUOR_SOAP_PROP_STATUSLINE)                                     \
  X(INT, RW, timeout, Timeout, VELQUOR_SOAP_PROP_TIMEOUT)                                              \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_SOAP_PROP_TRANSFERREDDATA)                    \
  X(I64, RW, transferredDataLimit, TransferredDataLimit, VELQUOR_SOAP_PROP_TRANSFERREDDATALIMIT)       \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_SOAP_PROP_TRANSFERREDHEADERS)             \
  X(STR, RW, URL, URL, VELQUOR_SOAP_PROP_URL)                                                          \
  X(STR, RW, user, User, VELQUOR_SOAP_PROP_USER)                                                       \
  X(INT, RW, valueFormat, ValueFormat, VELQUOR_SOAP_PROP_VALUEFORMAT)                                  \
  X(INT, RO, attrCount, AttrCount, VELQUOR_SOAP_PROP_ATTRCOUNT)                                        \
  X(STR, IRO, attrName, AttrName, VELQUOR_SOAP_PROP_ATTRNAME)                                          \
  X(STR, IRO, attrNamespace, AttrNamespace, VELQUOR_SOAP_PROP_ATTRNAMESPACE)                           \
  X(STR, IRO, attrPrefix, AttrPrefix, VELQUOR_SOAP_PROP_ATTRPREFIX)                                    \
  X(STR, IRO, attrValue, AttrValue, VELQUOR_SOAP_PROP_ATTRVALUE)                                       \
  X(INT, RO, XChildCount, XChildCount, VELQUOR_SOAP_PROP_XCHILDCOUNT)                                  \
  X(STR, IRO, XChildName, XChildName, VELQUOR_SOAP_PROP_XCHILDNAME)                                    \
  X(STR, IRO, XChildNamespace, XChildNamespace, VELQUOR_SOAP_PROP_XCHILDNAMESPACE)                     \
  X(STR, IRO, XChildPrefix, XChildPrefix, VELQUOR_SOAP_PROP_XCHILDPREFIX)                              \
  X(STR, IRO, XChildXText, XChildXText, VELQUOR_SOAP_PROP_XCHILDXTEXT)                                 \
  X(STR, RO, XElement, XElement, VELQUOR_SOAP_PROP_XELEMENT)                                           \
  X(STR, RO, XNamespace, XNamespace, VELQUOR_SOAP_PROP_XNAMESPACE)                                     \
  X(STR, RO, XParent, XParent, VELQUOR_SOAP_PROP_XPARENT)                                              \
  X(STR, RW, XPath, XPath, VELQUOR_SOAP_PROP_XPATH)                                                    \
  X(STR, RO, XPrefix, XPrefix, VELQUOR_SOAP_PROP_XPREFIX)                                              \
  X(STR, RO, XText, XText, VELQUOR_SOAP_PROP_XTEXT)                                                   

#define VELQUOR_SOAP_METHODS(X)                                      \
  X(VOID, addCookie, VELQUOR_SOAP_METHOD_ADDCOOKIE, STR, STR)         \
  X(VOID, addNamespace, VELQUOR_SOAP_METHOD_ADDNAMESPACE, STR, STR)   \
  X(VOID, addParam, VELQUOR_SOAP_METHOD_ADDPARAM, STR, STR)           \
  X(STR, attr, VELQUOR_SOAP_METHOD_ATTR, STR)                         \
  X(VOID, buildPacket, VELQUOR_SOAP_METHOD_BUILDPACKET, NONE)         \
  X(STR, config, VELQUOR_SOAP_METHOD_CONFIG, STR)                     \
  X(VOID, doEvents, VELQUOR_SOAP_METHOD_DOEVENTS, NONE)               \
  X(VOID, evalPacket, VELQUOR_SOAP_METHOD_EVALPACKET, NONE)           \
  X(BOOL, hasXPath, VELQUOR_SOAP_METHOD_HASXPATH, STR)                \
  X(VOID, interrupt, VELQUOR_SOAP_METHOD_INTERRUPT, NONE)             \
  X(VOID, reset, VELQUOR_SOAP_METHOD_RESET, NONE)                     \
  X(VOID, sendPacket, VELQUOR_SOAP_METHOD_SENDPACKET, NONE)           \
  X(VOID, sendRequest, VELQUOR_SOAP_METHOD_SENDREQUEST, NONE)         \
  X(BOOL, tryXPath, VELQUOR_SOAP_METHOD_TRYXPATH, STR)                \
  X(STR, value, VELQUOR_SOAP_METHOD_VALUE, STR)                      

#define VELQUOR_SOAP_EVENTS(X)                                                                                \
  X(Connected, VELQUOR_SOAP_EVENT_CONNECTED, EVENT, INT, STR)                                                  \
  X(ConnectionStatus, VELQUOR_SOAP_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                               \
  X(Disconnected, VELQUOR_SOAP_EVENT_DISCONNECTED, EVENT, INT, STR)                                            \
  X(EndTransfer, VELQUOR_SOAP_EVENT_ENDTRANSFER, EVENT, INT)                                                   \
  X(Error, VELQUOR_SOAP_EVENT_ERROR, ERROR, INT, STR)                                                          \
  X(Header, VELQUOR_SOAP_EVENT_HEADER, EVENT, STR, STR)                                                        \
  X(Log, VELQUOR_SOAP_EVENT_LOG, EVENT, INT, STR, STR)                                                         \
  X(Redirect, VELQUOR_SOAP_EVENT_REDIRECT, EVENT, STR, INTREF)                                                 \
  X(SetCookie, VELQUOR_SOAP_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                             \
  X(SSLServerAuthentication, VELQUOR_SOAP_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)   \
  X(SSLStatus, VELQUOR_SOAP_EVENT_SSLSTATUS, EVENT, STR)                                                       \
  X(StartTransfer, VELQUOR_SOAP_EVENT_STARTTRANSFER, EVENT, INT)                                               \
  X(Status, VELQUOR_SOAP_EVENT_STATUS, EVENT, STR, INT, STR)                                                   \
  X(Transfer, VELQUOR_SOAP_EVENT_TRANSFER, EVENT, INT, I64, INT)

VELQUOR_BINDING_INTERFACE(VelquorSOAP, SOAP, soap, VELQUOR_SOAP_PROPERTIES, VELQUOR_SOAP_METHODS,
                          VELQUOR_SOAP_EVENTS)

#endif
