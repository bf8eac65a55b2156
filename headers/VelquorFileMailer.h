/* VelquorFileMailer: the FileMailer component for Objective-C hosts. Sends
 * a plain-text message (messageText) with files or in-memory bytes attached
 * (the attachment group: attachmentCount, attachmentFileName:,
 * attachmentName:, attachmentData:); queues it instead (queue:) and later
 * sends a queue folder (processQueue:).
 *
 *   VelquorFileMailer* mailer = [VelquorFileMailer filemailer];
 *   mailer.delegate = watcher;           // onPITrail::, onError:: ...
 *   mailer.mailServer = @"mail.example";
 *   mailer.from = @"ann@example.org";
 *   mailer.sendTo = @"bob@example.org";
 *   mailer.subject = @"Report";
 *   mailer.messageText = @"Attached.";
 *   [mailer addAttachment:@"report.pdf"];
 *   [mailer send];
 *
 * The indexed groups take the index first. The attachment stream property
 * (4) and the message stream method (14) have no selector. */
#ifndef VELQUOR_FILEMAILER_OBJC_H
#define VELQUOR_FILEMAILER_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/mail/filemailer.h"

#define VELQUOR_FILEMAILER_PROPERTIES(X) \
  X(INT, RW, attachmentCount, AttachmentCount, VELQUOR_FILEMAILER_PROP_ATTACHMENTCOUNT) \
  X(BYTES, IRW, attachmentData, AttachmentData, VELQUOR_FILEMAILER_PROP_ATTACHMENTDATA) \
  X(STR, IRW, attachmentFileName, AttachmentFileName, VELQUOR_FILEMAILER_PROP_ATTACHMENTFILENAME) \
  X(STR, IRW, attachmentName, AttachmentName, VELQUOR_FILEMAILER_PROP_ATTACHMENTNAME) \
  X(INT, RW, authMechanism, AuthMechanism, VELQUOR_FILEMAILER_PROP_AUTHMECHANISM) \
  X(STR, RW, BCc, BCc, VELQUOR_FILEMAILER_PROP_BCC) \
  X(STR, RW, cc, Cc, VELQUOR_FILEMAILER_PROP_CC) \
  X(BOOL, RO, connected, Connected, VELQUOR_FILEMAILER_PROP_CONNECTED) \
  X(STR, RW, deliveryNotificationTo, DeliveryNotificationTo, VELQUOR_FILEMAILER_PROP_DELIVERYNOTIFICATIONTO) \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_FILEMAILER_PROP_FIREWALLAUTODETECT) \
  X(STR, RW, from, From, VELQUOR_FILEMAILER_PROP_FROM) \
  X(BOOL, RO, idle, Idle, VELQUOR_FILEMAILER_PROP_IDLE) \
  X(INT, RW, importance, Importance, VELQUOR_FILEMAILER_PROP_IMPORTANCE) \
  X(STR, RO, lastReply, LastReply, VELQUOR_FILEMAILER_PROP_LASTREPLY) \
  X(STR, RW, localHost, LocalHost, VELQUOR_FILEMAILER_PROP_LOCALHOST) \
  X(INT, RW, mailPort, MailPort, VELQUOR_FILEMAILER_PROP_MAILPORT) \
  X(STR, RW, mailServer, MailServer, VELQUOR_FILEMAILER_PROP_MAILSERVER) \
  X(STR, RW, messageDate, MessageDate, VELQUOR_FILEMAILER_PROP_MESSAGEDATE) \
  X(STR, RW, messageId, MessageId, VELQUOR_FILEMAILER_PROP_MESSAGEID) \
  X(INT, RW, messageRecipientCount, MessageRecipientCount, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTCOUNT) \
  X(STR, IRW, messageRecipientAddress, MessageRecipientAddress, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTADDRESS) \
  X(STR, IRW, messageRecipientName, MessageRecipientName, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTNAME) \
  X(STR, IRW, messageRecipientOptions, MessageRecipientOptions, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTOPTIONS) \
  X(INT, IRW, messageRecipientType, MessageRecipientType, VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTTYPE) \
  X(STR, RW, messageText, MessageText, VELQUOR_FILEMAILER_PROP_MESSAGETEXT) \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_FILEMAILER_PROP_OTHERHEADERS) \
  X(STR, RW, password, Password, VELQUOR_FILEMAILER_PROP_PASSWORD) \
  X(INT, RW, priority, Priority, VELQUOR_FILEMAILER_PROP_PRIORITY) \
  X(STR, RW, readReceiptTo, ReadReceiptTo, VELQUOR_FILEMAILER_PROP_READRECEIPTTO) \
  X(STR, RW, replyTo, ReplyTo, VELQUOR_FILEMAILER_PROP_REPLYTO) \
  X(STR, RW, sendTo, SendTo, VELQUOR_FILEMAILER_PROP_SENDTO) \
  X(INT, RW, sensitivity, Sensitivity, VELQUOR_FILEMAILER_PROP_SENSITIVITY) \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW) \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_FILEMAILER_PROP_SSLCERTEFFECTIVEDATE, RW) \
  X(BOOL, RW, SSLEnabled, SSLEnabled, VELQUOR_FILEMAILER_PROP_SSLENABLED) \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_FILEMAILER_PROP_SSLPROVIDER) \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_FILEMAILER_PROP_SSLSERVERCERTEFFECTIVEDATE, RO) \
  X(INT, RW, SSLStartMode, SSLStartMode, VELQUOR_FILEMAILER_PROP_SSLSTARTMODE) \
  X(STR, RW, subject, Subject, VELQUOR_FILEMAILER_PROP_SUBJECT) \
  X(INT, RW, timeout, Timeout, VELQUOR_FILEMAILER_PROP_TIMEOUT) \
  X(STR, RW, user, User, VELQUOR_FILEMAILER_PROP_USER)

/* addAttachment:, config:, processQueue:, queue: and sendCommand: take one
 * string; queue: answers the path of the file it wrote (or, for a folder
 * "*", the queued message itself). */
#define VELQUOR_FILEMAILER_METHODS(X) \
  X(VOID, addAttachment, VELQUOR_FILEMAILER_METHOD_ADDATTACHMENT, STR) \
  X(STR, config, VELQUOR_FILEMAILER_METHOD_CONFIG, STR) \
  X(VOID, connect, VELQUOR_FILEMAILER_METHOD_CONNECT, NONE) \
  X(VOID, disconnect, VELQUOR_FILEMAILER_METHOD_DISCONNECT, NONE) \
  X(VOID, doEvents, VELQUOR_FILEMAILER_METHOD_DOEVENTS, NONE) \
  X(VOID, interrupt, VELQUOR_FILEMAILER_METHOD_INTERRUPT, NONE) \
  X(VOID, processQueue, VELQUOR_FILEMAILER_METHOD_PROCESSQUEUE, STR) \
  X(STR, queue, VELQUOR_FILEMAILER_METHOD_QUEUE, STR) \
  X(VOID, reset, VELQUOR_FILEMAILER_METHOD_RESET, NONE) \
  X(VOID, resetHeaders, VELQUOR_FILEMAILER_METHOD_RESETHEADERS, NONE) \
  X(VOID, send, VELQUOR_FILEMAILER_METHOD_SEND, NONE) \
  X(VOID, sendCommand, VELQUOR_FILEMAILER_METHOD_SENDCOMMAND, STR)

/* onSSLServerAuthentication::::: gets the certificate, its subject and
 * issuer, the check's status and the accept flag by reference; onTransfer::::
 * the direction, the bytes sent so far, the percentage and the text sent. */
#define VELQUOR_FILEMAILER_EVENTS(X)                                                                       \
  X(ConnectionStatus, VELQUOR_FILEMAILER_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                     \
  X(EndTransfer, VELQUOR_FILEMAILER_EVENT_ENDTRANSFER, EVENT, INT)                                         \
  X(Error, VELQUOR_FILEMAILER_EVENT_ERROR, ERROR, INT, STR)                                                \
  X(PITrail, VELQUOR_FILEMAILER_EVENT_PITRAIL, EVENT, INT, STR)                                            \
  X(SSLServerAuthentication, VELQUOR_FILEMAILER_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_FILEMAILER_EVENT_SSLSTATUS, EVENT, STR)                                             \
  X(StartTransfer, VELQUOR_FILEMAILER_EVENT_STARTTRANSFER, EVENT, INT)                                     \
  X(Transfer, VELQUOR_FILEMAILER_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorFileMailer, FileMailer, filemailer, VELQUOR_FILEMAILER_PROPERTIES,
                          VELQUOR_FILEMAILER_METHODS, VELQUOR_FILEMAILER_EVENTS)

#endif
