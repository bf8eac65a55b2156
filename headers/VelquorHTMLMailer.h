/* VelquorHTMLMailer: the HTMLMailer component for Objective-C hosts. Sends
 * an HTML document (messageHTML, or the file HTMLFile) as a mail message
 * with a plain-text alternative made from it (messageText) and its local
 * images and style sheets carried inside (the image group: imageCount,
 * imageFile:, imageId:, imageType:, imageData:), plus any attachments;
 * queues it instead (queue:) and later sends a queue folder (processQueue:).
 *
 *   VelquorHTMLMailer* mailer = [VelquorHTMLMailer htmlmailer];
 *   mailer.delegate = watcher;           // onPITrail::, onError:: ...
 *   mailer.mailServer = @"mail.example";
 *   mailer.from = @"ann@example.org";
 *   mailer.sendTo = @"bob@example.org";
 *   mailer.subject = @"News";
 *   mailer.HTMLFile = @"letter/index.html";  // images beside it are embedded
 *   [mailer send];
 *
 * The indexed groups take the index first. The attachment stream property
 * (4) and the message stream method (15) have no selector. */
#ifndef VELQUOR_HTMLMAILER_OBJC_H
#define VELQUOR_HTMLMAILER_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/mail/htmlmailer.h"

#define VELQUOR_HTMLMAILER_PROPERTIES(X) \
  X(INT, RW, attachmentCount, AttachmentCount, VELQUOR_HTMLMAILER_PROP_ATTACHMENTCOUNT) \
  X(BYTES, IRW, attachmentData, AttachmentData, VELQUOR_HTMLMAILER_PROP_ATTACHMENTDATA) \
  X(STR, IRW, attachmentFileName, AttachmentFileName, VELQUOR_HTMLMAILER_PROP_ATTACHMENTFILENAME) \
  X(STR, IRW, attachmentName, AttachmentName, VELQUOR_HTMLMAILER_PROP_ATTACHMENTNAME) \
  X(INT, RW, authMechanism, AuthMechanism, VELQUOR_HTMLMAILER_PROP_AUTHMECHANISM) \
  X(STR, RW, BCc, BCc, VELQUOR_HTMLMAILER_PROP_BCC) \
  X(STR, RW, cc, Cc, VELQUOR_HTMLMAILER_PROP_CC) \
  X(BOOL, RO, connected, Connected, VELQUOR_HTMLMAILER_PROP_CONNECTED) \
  X(STR, RW, deliveryNotificationTo, DeliveryNotificationTo, VELQUOR_HTMLMAILER_PROP_DELIVERYNOTIFICATIONTO) \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_HTMLMAILER_PROP_FIREWALLAUTODETECT) \
  X(STR, RW, from, From, VELQUOR_HTMLMAILER_PROP_FROM) \
  X(STR, RW, HTMLFile, HTMLFile, VELQUOR_HTMLMAILER_PROP_HTMLFILE) \
  X(BOOL, RO, idle, Idle, VELQUOR_HTMLMAILER_PROP_IDLE) \
  X(INT, RW, imageCount, ImageCount, VELQUOR_HTMLMAILER_PROP_IMAGECOUNT) \
  X(BYTES, IRW, imageData, ImageData, VELQUOR_HTMLMAILER_PROP_IMAGEDATA) \
  X(STR, IRW, imageFile, ImageFile, VELQUOR_HTMLMAILER_PROP_IMAGEFILE) \
  X(STR, IRW, imageId, ImageId, VELQUOR_HTMLMAILER_PROP_IMAGEID) \
  X(STR, IRW, imageType, ImageType, VELQUOR_HTMLMAILER_PROP_IMAGETYPE) \
  X(INT, RW, importance, Importance, VELQUOR_HTMLMAILER_PROP_IMPORTANCE) \
  X(STR, RO, lastReply, LastReply, VELQUOR_HTMLMAILER_PROP_LASTREPLY) \
  X(STR, RW, localHost, LocalHost, VELQUOR_HTMLMAILER_PROP_LOCALHOST) \
  X(INT, RW, mailPort, MailPort, VELQUOR_HTMLMAILER_PROP_MAILPORT) \
  X(STR, RW, mailServer, MailServer, VELQUOR_HTMLMAILER_PROP_MAILSERVER) \
  X(STR, RW, messageDate, MessageDate, VELQUOR_HTMLMAILER_PROP_MESSAGEDATE) \
  X(STR, RW, messageHTML, MessageHTML, VELQUOR_HTMLMAILER_PROP_MESSAGEHTML) \
  X(STR, RW, messageId, MessageId, VELQUOR_HTMLMAILER_PROP_MESSAGEID) \
  X(INT, RW, messageRecipientCount, MessageRecipientCount, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTCOUNT) \
  X(STR, IRW, messageRecipientAddress, MessageRecipientAddress, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTADDRESS) \
  X(STR, IRW, messageRecipientName, MessageRecipientName, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTNAME) \
  X(STR, IRW, messageRecipientOptions, MessageRecipientOptions, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTOPTIONS) \
  X(INT, IRW, messageRecipientType, MessageRecipientType, VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTTYPE) \
  X(STR, RW, messageText, MessageText, VELQUOR_HTMLMAILER_PROP_MESSAGETEXT) \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_HTMLMAILER_PROP_OTHERHEADERS) \
  X(BOOL, RW, parseHTML, ParseHTML, VELQUOR_HTMLMAILER_PROP_PARSEHTML) \
  X(STR, RW, password, Password, VELQUOR_HTMLMAILER_PROP_PASSWORD) \
  X(INT, RW, priority, Priority, VELQUOR_HTMLMAILER_PROP_PRIORITY) \
  X(STR, RW, readReceiptTo, ReadReceiptTo, VELQUOR_HTMLMAILER_PROP_READRECEIPTTO) \
  X(STR, RW, replyTo, ReplyTo, VELQUOR_HTMLMAILER_PROP_REPLYTO) \
  X(STR, RW, sendTo, SendTo, VELQUOR_HTMLMAILER_PROP_SENDTO) \
  X(INT, RW, sensitivity, Sensitivity, VELQUOR_HTMLMAILER_PROP_SENSITIVITY) \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW) \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_HTMLMAILER_PROP_SSLCERTEFFECTIVEDATE, RW) \
  X(BOOL, RW, SSLEnabled, SSLEnabled, VELQUOR_HTMLMAILER_PROP_SSLENABLED) \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_HTMLMAILER_PROP_SSLPROVIDER) \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTEFFECTIVEDATE, RO) \
  X(INT, RW, SSLStartMode, SSLStartMode, VELQUOR_HTMLMAILER_PROP_SSLSTARTMODE) \
  X(STR, RW, subject, Subject, VELQUOR_HTMLMAILER_PROP_SUBJECT) \
  X(INT, RW, timeout, Timeout, VELQUOR_HTMLMAILER_PROP_TIMEOUT) \
  X(STR, RW, user, User, VELQUOR_HTMLMAILER_PROP_USER)

/* addAttachment:, config:, processQueue:, queue: and sendCommand: take one
 * string; queue: answers the path of the file it wrote (or, for a folder
 * "*", the queued message itself). */
#define VELQUOR_HTMLMAILER_METHODS(X) \
  X(VOID, addAttachment, VELQUOR_HTMLMAILER_METHOD_ADDATTACHMENT, STR) \
  X(VOID, calcMessageText, VELQUOR_HTMLMAILER_METHOD_CALCMESSAGETEXT, NONE) \
  X(STR, config, VELQUOR_HTMLMAILER_METHOD_CONFIG, STR) \
  X(VOID, connect, VELQUOR_HTMLMAILER_METHOD_CONNECT, NONE) \
  X(VOID, disconnect, VELQUOR_HTMLMAILER_METHOD_DISCONNECT, NONE) \
  X(VOID, doEvents, VELQUOR_HTMLMAILER_METHOD_DOEVENTS, NONE) \
  X(VOID, interrupt, VELQUOR_HTMLMAILER_METHOD_INTERRUPT, NONE) \
  X(VOID, processQueue, VELQUOR_HTMLMAILER_METHOD_PROCESSQUEUE, STR) \
  X(STR, queue, VELQUOR_HTMLMAILER_METHOD_QUEUE, STR) \
  X(VOID, reset, VELQUOR_HTMLMAILER_METHOD_RESET, NONE) \
  X(VOID, resetHeaders, VELQUOR_HTMLMAILER_METHOD_RESETHEADERS, NONE) \
  X(VOID, send, VELQUOR_HTMLMAILER_METHOD_SEND, NONE) \
  X(VOID, sendCommand, VELQUOR_HTMLMAILER_METHOD_SENDCOMMAND, STR)

/* onSSLServerAuthentication::::: gets the certificate, its subject and
 * issuer, the check's status and the accept flag by reference; onTransfer::::
 * the direction, the bytes sent so far, the percentage and the text sent. */
#define VELQUOR_HTMLMAILER_EVENTS(X)                                                                       \
  X(ConnectionStatus, VELQUOR_HTMLMAILER_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                     \
  X(EndTransfer, VELQUOR_HTMLMAILER_EVENT_ENDTRANSFER, EVENT, INT)                                         \
  X(Error, VELQUOR_HTMLMAILER_EVENT_ERROR, ERROR, INT, STR)                                                \
  X(PITrail, VELQUOR_HTMLMAILER_EVENT_PITRAIL, EVENT, INT, STR)                                            \
  X(SSLServerAuthentication, VELQUOR_HTMLMAILER_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_HTMLMAILER_EVENT_SSLSTATUS, EVENT, STR)                                             \
  X(StartTransfer, VELQUOR_HTMLMAILER_EVENT_STARTTRANSFER, EVENT, INT)                                     \
  X(Transfer, VELQUOR_HTMLMAILER_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorHTMLMailer, HTMLMailer, htmlmailer, VELQUOR_HTMLMAILER_PROPERTIES,
                          VELQUOR_HTMLMAILER_METHODS, VELQUOR_HTMLMAILER_EVENTS)

#endif
