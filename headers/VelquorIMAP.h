/* VelquorIMAP: the IMAP component for Objective-C hosts. Logs in to an IMAP4
 * server, lists, creates, renames, subscribes and deletes mailboxes, selects
 * or examines one (mailbox), fetches the information, headers, text or parts
 * of the messages of messageSet (retrieveMessageInfo: one onMessageInfo::::::
 * and onMessagePart::::::::: per entry of the message-info and message-part
 * groups), searches and sorts, stores flags, copies, moves, appends, reads
 * and changes access rights (onMailboxACL::: per user) and idles on the
 * mailbox (startIdle; onIdleInfo:: per line, whose cancel pointer ends it).
 *
 *   VelquorIMAP* imap = [VelquorIMAP imap];
 *   imap.delegate = watcher;               // onMessageInfo::::::, onIdleInfo:: ...
 *   imap.mailServer = @"mail.example";
 *   imap.user = @"ann";
 *   imap.password = @"secret";
 *   [imap connect];
 *   imap.mailbox = @"INBOX";
 *   [imap selectMailbox];
 *   imap.messageSet = @"1:*";
 *   [imap retrieveMessageInfo];            // [imap messageInfoSubject:0] ...
 *
 * startByte and endByte (counted from 1, both included) ask for a window of
 * the message; messageInfoSize:, messagePartSize:, messageSize and the size
 * parameters of the events are long long. message/messageB and messageText
 * are the same buffer (messageText up to the first NUL). The header group
 * (messageHeaderCount, messageHeaderField:, messageHeaderValue:,
 * messageHeadersString) is writable. The Transfer event carries its text as
 * an NSString. The message stream method (36) has no selector. */
#ifndef VELQUOR_IMAP_OBJC_H
#define VELQUOR_IMAP_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/mail/imap.h"

#define VELQUOR_IMAP_PROPERTIES(X)                                                                           \
  X(INT, RW, authMechanism, AuthMechanism, VELQUOR_IMAP_PROP_AUTHMECHANISM)                                  \
  X(BOOL, RW, autoDecodeParts, AutoDecodeParts, VELQUOR_IMAP_PROP_AUTODECODEPARTS)                           \
  X(BOOL, RO, connected, Connected, VELQUOR_IMAP_PROP_CONNECTED)                                             \
  X(I64, RW, endByte, EndByte, VELQUOR_IMAP_PROP_ENDBYTE)                                                    \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_IMAP_PROP_FIREWALLAUTODETECT)                                            \
  X(BOOL, RO, idle, Idle, VELQUOR_IMAP_PROP_IDLE)                                                            \
  X(STR, RO, lastReply, LastReply, VELQUOR_IMAP_PROP_LASTREPLY)                                              \
  X(STR, RW, localFile, LocalFile, VELQUOR_IMAP_PROP_LOCALFILE)                                              \
  X(STR, RW, localHost, LocalHost, VELQUOR_IMAP_PROP_LOCALHOST)                                              \
  X(STR, RW, mailbox, Mailbox, VELQUOR_IMAP_PROP_MAILBOX)                                                    \
  X(STR, RO, mailboxFlags, MailboxFlags, VELQUOR_IMAP_PROP_MAILBOXFLAGS)                                     \
  X(INT, RO, mailboxListCount, MailboxListCount, VELQUOR_IMAP_PROP_MAILBOXLISTCOUNT)                         \
  X(STR, IRO, mailboxListFlags, MailboxListFlags, VELQUOR_IMAP_PROP_MAILBOXLISTFLAGS)                        \
  X(STR, IRO, mailboxListName, MailboxListName, VELQUOR_IMAP_PROP_MAILBOXLISTNAME)                           \
  X(STR, IRO, mailboxListSeparator, MailboxListSeparator, VELQUOR_IMAP_PROP_MAILBOXLISTSEPARATOR)            \
  X(INT, RW, mailPort, MailPort, VELQUOR_IMAP_PROP_MAILPORT)                                                 \
  X(STR, RW, mailServer, MailServer, VELQUOR_IMAP_PROP_MAILSERVER)                                           \
  X(BYTES, RW, message, Message, VELQUOR_IMAP_PROP_MESSAGE)                                                  \
  X(STR, RO, messageContentEncoding, MessageContentEncoding, VELQUOR_IMAP_PROP_MESSAGECONTENTENCODING)       \
  X(STR, RO, messageContentType, MessageContentType, VELQUOR_IMAP_PROP_MESSAGECONTENTTYPE)                   \
  X(INT, RO, messageCount, MessageCount, VELQUOR_IMAP_PROP_MESSAGECOUNT)                                     \
  X(STR, RO, messageDate, MessageDate, VELQUOR_IMAP_PROP_MESSAGEDATE)                                        \
  X(STR, RO, messageDeliveryTime, MessageDeliveryTime, VELQUOR_IMAP_PROP_MESSAGEDELIVERYTIME)                \
  X(STR, RW, messageFlags, MessageFlags, VELQUOR_IMAP_PROP_MESSAGEFLAGS)                                     \
  X(STR, RO, messageFrom, MessageFrom, VELQUOR_IMAP_PROP_MESSAGEFROM)                                        \
  X(INT, RW, messageHeaderCount, MessageHeaderCount, VELQUOR_IMAP_PROP_MESSAGEHEADERCOUNT)                   \
  X(STR, IRW, messageHeaderField, MessageHeaderField, VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD)                  \
  X(STR, IRW, messageHeaderValue, MessageHeaderValue, VELQUOR_IMAP_PROP_MESSAGEHEADERVALUE)                  \
  X(STR, RW, messageHeadersString, MessageHeadersString, VELQUOR_IMAP_PROP_MESSAGEHEADERSSTRING)             \
  X(STR, RO, messageId, MessageId, VELQUOR_IMAP_PROP_MESSAGEID)                                              \
  X(INT, RO, messageInfoCount, MessageInfoCount, VELQUOR_IMAP_PROP_MESSAGEINFOCOUNT)                         \
  X(STR, IRO, messageInfoDate, MessageInfoDate, VELQUOR_IMAP_PROP_MESSAGEINFODATE)                           \
  X(STR, IRO, messageInfoFlags, MessageInfoFlags, VELQUOR_IMAP_PROP_MESSAGEINFOFLAGS)                        \
  X(STR, IRO, messageInfoFrom, MessageInfoFrom, VELQUOR_IMAP_PROP_MESSAGEINFOFROM)                           \
  X(STR, IRO, messageInfoMessageId, MessageInfoMessageId, VELQUOR_IMAP_PROP_MESSAGEINFOMESSAGEID)            \
  X(I64, IRO, messageInfoSize, MessageInfoSize, VELQUOR_IMAP_PROP_MESSAGEINFOSIZE)                           \
  X(STR, IRO, messageInfoSubject, MessageInfoSubject, VELQUOR_IMAP_PROP_MESSAGEINFOSUBJECT)                  \
  X(STR, RO, messageInReplyTo, MessageInReplyTo, VELQUOR_IMAP_PROP_MESSAGEINREPLYTO)                         \
  X(STR, RO, messageNetId, MessageNetId, VELQUOR_IMAP_PROP_MESSAGENETID)                                     \
  X(INT, RO, messagePartCount, MessagePartCount, VELQUOR_IMAP_PROP_MESSAGEPARTCOUNT)                         \
  X(STR, IRO, messagePartContentDisposition, MessagePartContentDisposition,                                  \
    VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTDISPOSITION)                                                         \
  X(STR, IRO, messagePartContentEncoding, MessagePartContentEncoding, VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTENCODING) \
  X(STR, IRO, messagePartContentId, MessagePartContentId, VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTID)            \
  X(STR, IRO, messagePartContentType, MessagePartContentType, VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTTYPE)      \
  X(STR, IRO, messagePartFileName, MessagePartFileName, VELQUOR_IMAP_PROP_MESSAGEPARTFILENAME)               \
  X(STR, IRO, messagePartId, MessagePartId, VELQUOR_IMAP_PROP_MESSAGEPARTID)                                 \
  X(STR, IRO, messagePartMultipartMode, MessagePartMultipartMode, VELQUOR_IMAP_PROP_MESSAGEPARTMULTIPARTMODE) \
  X(STR, IRO, messagePartParameters, MessagePartParameters, VELQUOR_IMAP_PROP_MESSAGEPARTPARAMETERS)         \
  X(I64, IRO, messagePartSize, MessagePartSize, VELQUOR_IMAP_PROP_MESSAGEPARTSIZE)                           \
  X(INT, RO, messageRecipientCount, MessageRecipientCount, VELQUOR_IMAP_PROP_MESSAGERECIPIENTCOUNT)          \
  X(STR, IRO, messageRecipientAddress, MessageRecipientAddress, VELQUOR_IMAP_PROP_MESSAGERECIPIENTADDRESS)   \
  X(STR, IRO, messageRecipientName, MessageRecipientName, VELQUOR_IMAP_PROP_MESSAGERECIPIENTNAME)            \
  X(STR, IRO, messageRecipientOptions, MessageRecipientOptions, VELQUOR_IMAP_PROP_MESSAGERECIPIENTOPTIONS)   \
  X(INT, IRO, messageRecipientType, MessageRecipientType, VELQUOR_IMAP_PROP_MESSAGERECIPIENTTYPE)            \
  X(STR, RO, messageReplyTo, MessageReplyTo, VELQUOR_IMAP_PROP_MESSAGEREPLYTO)                               \
  X(STR, RO, messageSender, MessageSender, VELQUOR_IMAP_PROP_MESSAGESENDER)                                  \
  X(STR, RW, messageSet, MessageSet, VELQUOR_IMAP_PROP_MESSAGESET)                                           \
  X(I64, RO, messageSize, MessageSize, VELQUOR_IMAP_PROP_MESSAGESIZE)                                        \
  X(STR, RO, messageSubject, MessageSubject, VELQUOR_IMAP_PROP_MESSAGESUBJECT)                               \
  X(STR, RW, messageText, MessageText, VELQUOR_IMAP_PROP_MESSAGETEXT)                                        \
  X(BOOL, RW, overwrite, Overwrite, VELQUOR_IMAP_PROP_OVERWRITE)                                             \
  X(STR, RW, password, Password, VELQUOR_IMAP_PROP_PASSWORD)                                                 \
  X(BOOL, RW, peekMode, PeekMode, VELQUOR_IMAP_PROP_PEEKMODE)                                                \
  X(INT, RO, recentMessageCount, RecentMessageCount, VELQUOR_IMAP_PROP_RECENTMESSAGECOUNT)                   \
  X(STR, RW, sortCriteria, SortCriteria, VELQUOR_IMAP_PROP_SORTCRITERIA)                                     \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)         \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_IMAP_PROP_SSLCERTEFFECTIVEDATE, RW)                                 \
  X(BOOL, RW, SSLEnabled, SSLEnabled, VELQUOR_IMAP_PROP_SSLENABLED)                                          \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_IMAP_PROP_SSLPROVIDER)                                        \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_IMAP_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                     \
  X(INT, RW, SSLStartMode, SSLStartMode, VELQUOR_IMAP_PROP_SSLSTARTMODE)                                     \
  X(I64, RW, startByte, StartByte, VELQUOR_IMAP_PROP_STARTBYTE)                                              \
  X(INT, RW, timeout, Timeout, VELQUOR_IMAP_PROP_TIMEOUT)                                                    \
  X(BOOL, RW, UIDMode, UIDMode, VELQUOR_IMAP_PROP_UIDMODE)                                                   \
  X(STR, RO, UIDValidity, UIDValidity, VELQUOR_IMAP_PROP_UIDVALIDITY)                                        \
  X(STR, RW, user, User, VELQUOR_IMAP_PROP_USER)

/* The mailbox methods act on mailbox, the message methods on messageSet;
 * deleteMailboxACL: and setMailboxACL:: take the user (and the rights). */
#define VELQUOR_IMAP_METHODS(X)                                                     \
  X(VOID, addMessageFlags, VELQUOR_IMAP_METHOD_ADDMESSAGEFLAGS, STR)                \
  X(VOID, appendToMailbox, VELQUOR_IMAP_METHOD_APPENDTOMAILBOX, NONE)               \
  X(VOID, checkMailbox, VELQUOR_IMAP_METHOD_CHECKMAILBOX, NONE)                     \
  X(VOID, closeMailbox, VELQUOR_IMAP_METHOD_CLOSEMAILBOX, NONE)                     \
  X(STR, config, VELQUOR_IMAP_METHOD_CONFIG, STR)                                   \
  X(VOID, connect, VELQUOR_IMAP_METHOD_CONNECT, NONE)                               \
  X(VOID, copyToMailbox, VELQUOR_IMAP_METHOD_COPYTOMAILBOX, NONE)                   \
  X(VOID, createMailbox, VELQUOR_IMAP_METHOD_CREATEMAILBOX, NONE)                   \
  X(VOID, deleteFromMailbox, VELQUOR_IMAP_METHOD_DELETEFROMMAILBOX, NONE)           \
  X(VOID, deleteMailbox, VELQUOR_IMAP_METHOD_DELETEMAILBOX, NONE)                   \
  X(VOID, deleteMailboxACL, VELQUOR_IMAP_METHOD_DELETEMAILBOXACL, STR)              \
  X(VOID, disconnect, VELQUOR_IMAP_METHOD_DISCONNECT, NONE)                         \
  X(VOID, doEvents, VELQUOR_IMAP_METHOD_DOEVENTS, NONE)                             \
  X(VOID, examineMailbox, VELQUOR_IMAP_METHOD_EXAMINEMAILBOX, NONE)                 \
  X(VOID, expungeMailbox, VELQUOR_IMAP_METHOD_EXPUNGEMAILBOX, NONE)                 \
  X(VOID, getMailboxACL, VELQUOR_IMAP_METHOD_GETMAILBOXACL, NONE)                   \
  X(VOID, interrupt, VELQUOR_IMAP_METHOD_INTERRUPT, NONE)                           \
  X(VOID, listMailboxes, VELQUOR_IMAP_METHOD_LISTMAILBOXES, NONE)                   \
  X(VOID, listSubscribedMailboxes, VELQUOR_IMAP_METHOD_LISTSUBSCRIBEDMAILBOXES, NONE) \
  X(STR, localizeDate, VELQUOR_IMAP_METHOD_LOCALIZEDATE, STR)                       \
  X(VOID, moveToMailbox, VELQUOR_IMAP_METHOD_MOVETOMAILBOX, NONE)                   \
  X(VOID, noop, VELQUOR_IMAP_METHOD_NOOP, NONE)                                     \
  X(VOID, renameMailbox, VELQUOR_IMAP_METHOD_RENAMEMAILBOX, STR)                    \
  X(VOID, reset, VELQUOR_IMAP_METHOD_RESET, NONE)                                   \
  X(VOID, resetMessageFlags, VELQUOR_IMAP_METHOD_RESETMESSAGEFLAGS, NONE)           \
  X(VOID, retrieveMessageHeaders, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEHEADERS, NONE) \
  X(VOID, retrieveMessageInfo, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEINFO, NONE)       \
  X(VOID, retrieveMessagePart, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPART, STR)        \
  X(VOID, retrieveMessagePartHeaders, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPARTHEADERS, STR) \
  X(VOID, retrieveMessageText, VELQUOR_IMAP_METHOD_RETRIEVEMESSAGETEXT, NONE)       \
  X(VOID, searchMailbox, VELQUOR_IMAP_METHOD_SEARCHMAILBOX, STR)                    \
  X(VOID, selectMailbox, VELQUOR_IMAP_METHOD_SELECTMAILBOX, NONE)                   \
  X(VOID, sendCommand, VELQUOR_IMAP_METHOD_SENDCOMMAND, STR)                        \
  X(VOID, setMailboxACL, VELQUOR_IMAP_METHOD_SETMAILBOXACL, STR, STR)               \
  X(VOID, startIdle, VELQUOR_IMAP_METHOD_STARTIDLE, NONE)                           \
  X(VOID, stopIdle, VELQUOR_IMAP_METHOD_STOPIDLE, NONE)                             \
  X(VOID, subscribeMailbox, VELQUOR_IMAP_METHOD_SUBSCRIBEMAILBOX, NONE)             \
  X(VOID, unsetMessageFlags, VELQUOR_IMAP_METHOD_UNSETMESSAGEFLAGS, NONE)           \
  X(VOID, unsubscribeMailbox, VELQUOR_IMAP_METHOD_UNSUBSCRIBEMAILBOX, NONE)

/* onIdleInfo:: gets a line the server sent while idling and a cancel
 * pointer (0 on entry; nonzero ends the idle); onMessageInfo:::::: the
 * message id, subject, date, from, flags and size; onMessagePart:::::::::
 * the part id, size, content type, file name, content encoding, parameters,
 * multipart mode, content id and disposition; onTransfer:::: the direction,
 * the bytes so far, the percentage and the text. */
#define VELQUOR_IMAP_EVENTS(X)                                                                             \
  X(ConnectionStatus, VELQUOR_IMAP_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                           \
  X(EndTransfer, VELQUOR_IMAP_EVENT_ENDTRANSFER, EVENT, INT)                                               \
  X(Error, VELQUOR_IMAP_EVENT_ERROR, ERROR, INT, STR)                                                      \
  X(Header, VELQUOR_IMAP_EVENT_HEADER, EVENT, STR, STR)                                                    \
  X(IdleInfo, VELQUOR_IMAP_EVENT_IDLEINFO, EVENT, STR, INTREF)                                             \
  X(MailboxACL, VELQUOR_IMAP_EVENT_MAILBOXACL, EVENT, STR, STR, STR)                                       \
  X(MailboxList, VELQUOR_IMAP_EVENT_MAILBOXLIST, EVENT, STR, STR, STR)                                     \
  X(MessageInfo, VELQUOR_IMAP_EVENT_MESSAGEINFO, EVENT, STR, STR, STR, STR, STR, I64)                      \
  X(MessagePart, VELQUOR_IMAP_EVENT_MESSAGEPART, EVENT, STR, I64, STR, STR, STR, STR, STR, STR, STR)       \
  X(PITrail, VELQUOR_IMAP_EVENT_PITRAIL, EVENT, INT, STR)                                                  \
  X(SSLServerAuthentication, VELQUOR_IMAP_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_IMAP_EVENT_SSLSTATUS, EVENT, STR)                                                   \
  X(StartTransfer, VELQUOR_IMAP_EVENT_STARTTRANSFER, EVENT, INT)                                           \
  X(Transfer, VELQUOR_IMAP_EVENT_TRANSFER, EVENT, INT, I64, INT, STR)

VELQUOR_BINDING_INTERFACE(VelquorIMAP, IMAP, imap, VELQUOR_IMAP_PROPERTIES, VELQUOR_IMAP_METHODS,
                          VELQUOR_IMAP_EVENTS)

#endif
