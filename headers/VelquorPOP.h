/* VelquorPOP: the POP component for Objective-C hosts. Logs in to a POP3
 * server, lists the mailbox (listMessageSizes, listMessageUIDs: one
 * onMessageList::: per message), retrieves message messageNumber into the
 * message properties (retrieve; TOP with maxLines when it is not 0), deletes
 * it (delete), undoes the deletions of the session (reset: RSET) and sends
 * any command line (sendCommand:).
 *
 *   VelquorPOP* pop = [VelquorPOP pop];
 *   pop.delegate = watcher;              // onMessageList:::, onHeader:: ...
 *   pop.mailServer = @"mail.example";
 *   pop.user = @"ann";
 *   pop.password = @"secret";
 *   [pop connect];
 *   pop.messageNumber = 1;
 *   [pop retrieve];                      // pop.messageSubject, pop.messageText
 *
 * The header group (messageHeaderField:, messageHeaderValue:) and the
 * recipient group (messageRecipientAddress: ...) are read-only and take the
 * index. queryMessageSize and queryTotalSize answer long long. The message
 * stream method (18) has no selector. */
#ifndef VELQUOR_POP_OBJC_H
#define VELQUOR_POP_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/mail/pop.h"

#define VELQUOR_POP_PROPERTIES(X)                                                                       \
  X(INT, RW, authMechanism, AuthMechanism, VELQUOR_POP_PROP_AUTHMECHANISM)                              \
  X(BOOL, RO, connected, Connected, VELQUOR_POP_PROP_CONNECTED)                                         \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_POP_PROP_FIREWALLAUTODETECT)                                        \
  X(BOOL, RO, idle, Idle, VELQUOR_POP_PROP_IDLE)                                                        \
  X(BOOL, RW, includeHeaders, IncludeHeaders, VELQUOR_POP_PROP_INCLUDEHEADERS)                          \
  X(STR, RO, lastReply, LastReply, VELQUOR_POP_PROP_LASTREPLY)                                          \
  X(STR, RW, localFile, LocalFile, VELQUOR_POP_PROP_LOCALFILE)                                          \
  X(STR, RW, localHost, LocalHost, VELQUOR_POP_PROP_LOCALHOST)                                          \
  X(INT, RW, mailPort, MailPort, VELQUOR_POP_PROP_MAILPORT)                                             \
  X(STR, RW, mailServer, MailServer, VELQUOR_POP_PROP_MAILSERVER)                                       \
  X(INT, RW, maxLines, MaxLines, VELQUOR_POP_PROP_MAXLINES)                                             \
  X(BYTES, RO, message, Message, VELQUOR_POP_PROP_MESSAGE)                                              \
  X(STR, RO, messageCc, MessageCc, VELQUOR_POP_PROP_MESSAGECC)                                          \
  X(INT, RO, messageCount, MessageCount, VELQUOR_POP_PROP_MESSAGECOUNT)                                 \
  X(STR, RO, messageDate, MessageDate, VELQUOR_POP_PROP_MESSAGEDATE)                                    \
  X(STR, RO, messageFrom, MessageFrom, VELQUOR_POP_PROP_MESSAGEFROM)                                    \
  X(INT, RO, messageHeaderCount, MessageHeaderCount, VELQUOR_POP_PROP_MESSAGEHEADERCOUNT)               \
  X(STR, IRO, messageHeaderField, MessageHeaderField, VELQUOR_POP_PROP_MESSAGEHEADERFIELD)              \
  X(STR, IRO, messageHeaderValue, MessageHeaderValue, VELQUOR_POP_PROP_MESSAGEHEADERVALUE)              \
  X(STR, RO, messageHeadersString, MessageHeadersString, VELQUOR_POP_PROP_MESSAGEHEADERSSTRING)         \
  X(INT, RW, messageNumber, MessageNumber, VELQUOR_POP_PROP_MESSAGENUMBER)                              \
  X(INT, RO, messageRecipientCount, MessageRecipientCount, VELQUOR_POP_PROP_MESSAGERECIPIENTCOUNT)      \
  X(STR, IRO, messageRecipientAddress, MessageRecipientAddress, VELQUOR_POP_PROP_MESSAGERECIPIENTADDRESS) \
  X(STR, IRO, messageRecipientName, MessageRecipientName, VELQUOR_POP_PROP_MESSAGERECIPIENTNAME)        \
  X(STR, IRO, messageRecipientOptions, MessageRecipientOptions, VELQUOR_POP_PROP_MESSAGERECIPIENTOPTIONS) \
  X(INT, IRO, messageRecipientType, MessageRecipientType, VELQUOR_POP_PROP_MESSAGERECIPIENTTYPE)        \
  X(STR, RO, messageReplyTo, MessageReplyTo, VELQUOR_POP_PROP_MESSAGEREPLYTO)                           \
  X(STR, RO, messageSubject, MessageSubject, VELQUOR_POP_PROP_MESSAGESUBJECT)                           \
  X(STR, RO, messageText, MessageText, VELQUOR_POP_PROP_MESSAGETEXT)                                    \
  X(STR, RO, messageTo, MessageTo, VELQUOR_POP_PROP_MESSAGETO)                                          \
  X(STR, RW, password, Password, VELQUOR_POP_PROP_PASSWORD)                                             \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)     \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_POP_PROP_SSLCERTEFFECTIVEDATE, RW)                             \
  X(BOOL, RW, SSLEnabled, SSLEnabled, VELQUOR_POP_PROP_SSLENABLED)                                      \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_POP_PROP_SSLPROVIDER)                                    \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_POP_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                 \
  X(INT, RW, SSLStartMode, SSLStartMode, VELQUOR_POP_PROP_SSLSTARTMODE)                                 \
  X(INT, RW, timeout, Timeout, VELQUOR_POP_PROP_TIMEOUT)                                                \
  X(STR, RW, user, User, VELQUOR_POP_PROP_USER)

/* delete, retrieve, retrieveHeaders, queryMessageSize and queryMessageUID act
 * on messageNumber; queryMessageSize (LIST n) and queryTotalSize (STAT)
 * answer through the 64-bit result. */
#define VELQUOR_POP_METHODS(X)                                              \
  X(STR, config, VELQUOR_POP_METHOD_CONFIG, STR)                            \
  X(VOID, connect, VELQUOR_POP_METHOD_CONNECT, NONE)                        \
  X(VOID, delete, VELQUOR_POP_METHOD_DELETE, NONE)                          \
  X(VOID, disconnect, VELQUOR_POP_METHOD_DISCONNECT, NONE)                  \
  X(VOID, doEvents, VELQUOR_POP_METHOD_DOEVENTS, NONE)                      \
  X(VOID, interrupt, VELQUOR_POP_METHOD_INTERRUPT, NONE)                    \
  X(VOID, listMessageSizes, VELQUOR_POP_METHOD_LISTMESSAGESIZES, NONE)      \
  X(VOID, listMessageUIDs, VELQUOR_POP_METHOD_LISTMESSAGEUIDS, NONE)        \
  X(STR, localizeDate, VELQUOR_POP_METHOD_LOCALIZEDATE, STR)                \
  X(I64, queryMessageSize, VELQUOR_POP_METHOD_QUERYMESSAGESIZE, NONE)       \
  X(STR, queryMessageUID, VELQUOR_POP_METHOD_QUERYMESSAGEUID, NONE)         \
  X(I64, queryTotalSize, VELQUOR_POP_METHOD_QUERYTOTALSIZE, NONE)           \
  X(VOID, reset, VELQUOR_POP_METHOD_RESET, NONE)                            \
  X(VOID, retrieve, VELQUOR_POP_METHOD_RETRIEVE, NONE)                      \
  X(VOID, retrieveHeaders, VELQUOR_POP_METHOD_RETRIEVEHEADERS, NONE)        \
  X(VOID, sendCommand, VELQUOR_POP_METHOD_SENDCOMMAND, STR)

/* onMessageList::: gets the number, the unique id (empty in a size listing)
 * and the size (0 in a unique-id listing); onTransfer::::: the direction, the
 * bytes so far, the percentage, the text and whether a line ended there. */
#define VELQUOR_POP_EVENTS(X)                                                                             \
  X(ConnectionStatus, VELQUOR_POP_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                           \
  X(EndTransfer, VELQUOR_POP_EVENT_ENDTRANSFER, EVENT, INT)                                               \
  X(Error, VELQUOR_POP_EVENT_ERROR, ERROR, INT, STR)                                                      \
  X(Header, VELQUOR_POP_EVENT_HEADER, EVENT, STR, STR)                                                    \
  X(MessageList, VELQUOR_POP_EVENT_MESSAGELIST, EVENT, INT, STR, INT)                                     \
  X(PITrail, VELQUOR_POP_EVENT_PITRAIL, EVENT, INT, STR)                                                  \
  X(SSLServerAuthentication, VELQUOR_POP_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_POP_EVENT_SSLSTATUS, EVENT, STR)                                                   \
  X(StartTransfer, VELQUOR_POP_EVENT_STARTTRANSFER, EVENT, INT)                                           \
  X(Transfer, VELQUOR_POP_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA, BOOL)

VELQUOR_BINDING_INTERFACE(VelquorPOP, POP, pop, VELQUOR_POP_PROPERTIES, VELQUOR_POP_METHODS,
                          VELQUOR_POP_EVENTS)

#endif
