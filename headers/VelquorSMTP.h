/* VelquorSMTP: the SMTP component for Objective-C hosts. Sends one message,
 * built from the header properties, the recipients and messageText, to
 * mailServer; writes it into a queue folder instead (queue:) and later sends
 * every message queued there (processQueue:); asks the server to verify or
 * expand an address; sends any command line (sendCommand:).
 *
 *   VelquorSMTP* smtp = [VelquorSMTP smtp];
 *   smtp.delegate = watcher;            // onPITrail::, onExpand:, ...
 *   smtp.mailServer = @"mail.example";
 *   smtp.from = @"ann@example.org";
 *   smtp.sendTo = @"bob@example.org";
 *   smtp.subject = @"Hello";
 *   smtp.messageText = @"Hi Bob.";
 *   [smtp send];
 *
 * The header group (messageHeaderField:, messageHeaderValue:) and the
 * recipient group (messageRecipientAddress: ...) take the index first. The
 * message stream method (17) has no selector. */
#ifndef VELQUOR_SMTP_OBJC_H
#define VELQUOR_SMTP_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/mail/smtp.h"

#define VELQUOR_SMTP_PROPERTIES(X)                                                                      \
  X(BOOL, RW, allowExtensions, AllowExtensions, VELQUOR_SMTP_PROP_ALLOWEXTENSIONS)                      \
  X(INT, RW, authMechanism, AuthMechanism, VELQUOR_SMTP_PROP_AUTHMECHANISM)                             \
  X(STR, RW, BCc, BCc, VELQUOR_SMTP_PROP_BCC)                                                           \
  X(STR, RW, cc, Cc, VELQUOR_SMTP_PROP_CC)                                                              \
  X(BOOL, RO, connected, Connected, VELQUOR_SMTP_PROP_CONNECTED)                                        \
  X(STR, RW, deliveryNotificationTo, DeliveryNotificationTo, VELQUOR_SMTP_PROP_DELIVERYNOTIFICATIONTO)  \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_SMTP_PROP_FIREWALLAUTODETECT)                                       \
  X(STR, RW, from, From, VELQUOR_SMTP_PROP_FROM)                                                        \
  X(BOOL, RO, idle, Idle, VELQUOR_SMTP_PROP_IDLE)                                                       \
  X(INT, RW, importance, Importance, VELQUOR_SMTP_PROP_IMPORTANCE)                                      \
  X(STR, RO, lastReply, LastReply, VELQUOR_SMTP_PROP_LASTREPLY)                                         \
  X(STR, RW, localHost, LocalHost, VELQUOR_SMTP_PROP_LOCALHOST)                                         \
  X(INT, RW, mailPort, MailPort, VELQUOR_SMTP_PROP_MAILPORT)                                            \
  X(STR, RW, mailServer, MailServer, VELQUOR_SMTP_PROP_MAILSERVER)                                      \
  X(BYTES, RW, message, Message, VELQUOR_SMTP_PROP_MESSAGE)                                             \
  X(STR, RW, messageDate, MessageDate, VELQUOR_SMTP_PROP_MESSAGEDATE)                                   \
  X(INT, RO, messageHeaderCount, MessageHeaderCount, VELQUOR_SMTP_PROP_MESSAGEHEADERCOUNT)              \
  X(STR, IRO, messageHeaderField, MessageHeaderField, VELQUOR_SMTP_PROP_MESSAGEHEADERFIELD)             \
  X(STR, IRO, messageHeaderValue, MessageHeaderValue, VELQUOR_SMTP_PROP_MESSAGEHEADERVALUE)             \
  X(STR, RO, messageHeadersString, MessageHeadersString, VELQUOR_SMTP_PROP_MESSAGEHEADERSSTRING)        \
  X(STR, RW, messageId, MessageId, VELQUOR_SMTP_PROP_MESSAGEID)                                         \
  X(INT, RW, messageRecipientCount, MessageRecipientCount, VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT)     \
  X(STR, IRW, messageRecipientAddress, MessageRecipientAddress, VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS) \
  X(STR, IRW, messageRecipientName, MessageRecipientName, VELQUOR_SMTP_PROP_MESSAGERECIPIENTNAME)       \
  X(STR, IRW, messageRecipientOptions, MessageRecipientOptions, VELQUOR_SMTP_PROP_MESSAGERECIPIENTOPTIONS) \
  X(INT, IRW, messageRecipientType, MessageRecipientType, VELQUOR_SMTP_PROP_MESSAGERECIPIENTTYPE)       \
  X(STR, RW, messageText, MessageText, VELQUOR_SMTP_PROP_MESSAGETEXT)                                   \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_SMTP_PROP_OTHERHEADERS)                                \
  X(STR, RW, password, Password, VELQUOR_SMTP_PROP_PASSWORD)                                            \
  X(INT, RW, priority, Priority, VELQUOR_SMTP_PROP_PRIORITY)                                            \
  X(STR, RW, readReceiptTo, ReadReceiptTo, VELQUOR_SMTP_PROP_READRECEIPTTO)                             \
  X(STR, RW, replyTo, ReplyTo, VELQUOR_SMTP_PROP_REPLYTO)                                               \
  X(STR, RW, returnPath, ReturnPath, VELQUOR_SMTP_PROP_RETURNPATH)                                      \
  X(STR, RW, sendTo, SendTo, VELQUOR_SMTP_PROP_SENDTO)                                                  \
  X(INT, RW, sensitivity, Sensitivity, VELQUOR_SMTP_PROP_SENSITIVITY)                                   \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)    \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_SMTP_PROP_SSLCERTEFFECTIVEDATE, RW)                            \
  X(BOOL, RW, SSLEnabled, SSLEnabled, VELQUOR_SMTP_PROP_SSLENABLED)                                     \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_SMTP_PROP_SSLPROVIDER)                                   \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_SMTP_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                \
  X(INT, RW, SSLStartMode, SSLStartMode, VELQUOR_SMTP_PROP_SSLSTARTMODE)                                \
  X(STR, RW, subject, Subject, VELQUOR_SMTP_PROP_SUBJECT)                                               \
  X(INT, RW, timeout, Timeout, VELQUOR_SMTP_PROP_TIMEOUT)                                               \
  X(STR, RW, user, User, VELQUOR_SMTP_PROP_USER)

/* config:, expand:, processQueue:, queue:, sendCommand: and verify: take one
 * string; queue: answers the path of the file it wrote (or, for a folder
 * "*", the queued message itself). */
#define VELQUOR_SMTP_METHODS(X)                                                            \
  X(STR, config, VELQUOR_SMTP_METHOD_CONFIG, STR)                                          \
  X(VOID, connect, VELQUOR_SMTP_METHOD_CONNECT, NONE)                                      \
  X(VOID, disconnect, VELQUOR_SMTP_METHOD_DISCONNECT, NONE)                                \
  X(VOID, doEvents, VELQUOR_SMTP_METHOD_DOEVENTS, NONE)                                    \
  X(VOID, expand, VELQUOR_SMTP_METHOD_EXPAND, STR)                                         \
  X(VOID, interrupt, VELQUOR_SMTP_METHOD_INTERRUPT, NONE)                                  \
  X(VOID, processQueue, VELQUOR_SMTP_METHOD_PROCESSQUEUE, STR)                             \
  X(STR, queue, VELQUOR_SMTP_METHOD_QUEUE, STR)                                            \
  X(VOID, reset, VELQUOR_SMTP_METHOD_RESET, NONE)                                          \
  X(VOID, resetHeaders, VELQUOR_SMTP_METHOD_RESETHEADERS, NONE)                            \
  X(VOID, send, VELQUOR_SMTP_METHOD_SEND, NONE)                                            \
  X(VOID, sendCommand, VELQUOR_SMTP_METHOD_SENDCOMMAND, STR)                               \
  X(VOID, sendToTerminalAndEmail, VELQUOR_SMTP_METHOD_SENDTOTERMINALANDEMAIL, NONE)        \
  X(VOID, sendToTerminalOnly, VELQUOR_SMTP_METHOD_SENDTOTERMINALONLY, NONE)                \
  X(VOID, sendToTerminalOrEmail, VELQUOR_SMTP_METHOD_SENDTOTERMINALOREMAIL, NONE)          \
  X(VOID, verify, VELQUOR_SMTP_METHOD_VERIFY, STR)

/* onSSLServerAuthentication::::: gets the certificate, its subject and
 * issuer, the check's status and the accept flag by reference; onTransfer::::
 * the direction, the bytes sent so far, the percentage and the text sent. */
#define VELQUOR_SMTP_EVENTS(X)                                                                       \
  X(ConnectionStatus, VELQUOR_SMTP_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                     \
  X(EndTransfer, VELQUOR_SMTP_EVENT_ENDTRANSFER, EVENT, INT)                                         \
  X(Error, VELQUOR_SMTP_EVENT_ERROR, ERROR, INT, STR)                                                \
  X(Expand, VELQUOR_SMTP_EVENT_EXPAND, EVENT, STR)                                                   \
  X(PITrail, VELQUOR_SMTP_EVENT_PITRAIL, EVENT, INT, STR)                                            \
  X(SSLServerAuthentication, VELQUOR_SMTP_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_SMTP_EVENT_SSLSTATUS, EVENT, STR)                                             \
  X(StartTransfer, VELQUOR_SMTP_EVENT_STARTTRANSFER, EVENT, INT)                                     \
  X(Transfer, VELQUOR_SMTP_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorSMTP, SMTP, smtp, VELQUOR_SMTP_PROPERTIES, VELQUOR_SMTP_METHODS,
                          VELQUOR_SMTP_EVENTS)

#endif
