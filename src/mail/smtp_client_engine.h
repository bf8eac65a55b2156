// SmtpClientEngine: the SMTP client engine of the SMTP component and the base
// of the mailers. The command and reply client below it carries the
// connection, TLS, proxies and timeouts; SmtpMessageHeaders holds the
// message, its recipients and its header block. This level holds the
// session's fields with their defaults, the simple setters and the "Config"
// settings of the SMTP level.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/io/data_source.h"
#include "foundation/io/file_or_user_stream.h"
#include "foundation/strings/inline_string.h"
#include "mail/smtp_message_headers.h"
#include "net/client/upload_protocol_client.h"

namespace velquor {

class SmtpClientEngine : public UploadProtocolClient, public SmtpMessageHeaders {
 public:
  static constexpr int kDefaultPort = 25;
  static constexpr int kDefaultTimeoutSeconds = 60;
  // "SMTP protocol error.": a refused command, or a reply the protocol
  // cannot take.
  static constexpr int kProtocolError = 161;

  SmtpClientEngine() = default;
  ~SmtpClientEngine() override = default;

  // The command client's reset, then the defaults of every field below.
  // 1, or 0 when the lower reset or the line end fails.
  int Reset();
  // Reset: 0 when it succeeded, 1 when it failed.
  int ResetComponent() override { return Reset() ? 0 : 1; }
  int ProtocolErrorCode() override { return kProtocolError; }

  int Config(ConfigSetting* setting, const char*& result) override;
  int MessageCharsetMode() const override { return CharsetMode; }
  // Raw 8-bit header text goes only to a server whose EHLO answer offers
  // 8BITMIME or SMTPUTF8; a queued message's server is not known yet. The
  // MessageHeadersString query shows the text as set.
  bool RawEightBitHeaders(bool forSending) const override {
    return !forSending || (queueOut_ == nullptr && (extensions_ & (kExtensionSmtpUtf8 | kExtension8BitMime)) != 0);
  }

  // Null is the empty text; 0 or 200.
  int SetUser(const char* text) { return User.Assign(text != nullptr ? text : ""); }
  int SetPassword(const char* text) { return Password.Assign(text != nullptr ? text : ""); }
  int SetReadReceiptTo(const char* text) { return ReadReceiptTo.Assign(text != nullptr ? text : ""); }
  int SetDeliveryNotificationTo(const char* text) { return DeliveryNotificationTo.Assign(text != nullptr ? text : ""); }
  int SetMessageId(const char* text) { return MessageId.Assign(text != nullptr ? text : ""); }
  int SetReturnPath(const char* text) { return ReturnPath.Assign(text != nullptr ? text : ""); }
  int SetHello(const char* text) { return Hello.Assign(text != nullptr ? text : ""); }
  int SetMessagePreamble(const char* text) { return MessagePreamble.Assign(text != nullptr ? text : ""); }
  int SetOtherHeaders(const char* text) { return OtherHeaders.Assign(text != nullptr ? text : ""); }
  // Line breaks become spaces; a long value is folded at MaxHeaderLength.
  int SetMessageDate(const char* text);
  // Item 4i, 4i+1 or 4i+2 of Recipients; 432 when there is no such item.
  int SetRecipientAddress(int i, const char* text) { return SetRecipientItem(i, 0, text); }
  int SetRecipientName(int i, const char* text) { return SetRecipientItem(i, 1, text); }
  int SetRecipientOptions(int i, const char* text) { return SetRecipientItem(i, 2, text); }
  // The type of recipient i; 0 when there is none.
  int GetRecipientType(int i) const { return Recipients.Type(i); }

  // ---- The session ---------------------------------------------------------
  // 0 interrupts; 1 connects (greeting, EHLO or HELO, STARTTLS, AUTH); 2
  // sends QUIT and disconnects; 3 sends the message (7, 8, 9 with SAML,
  // SOML, SEND), connecting first and disconnecting again when it connected;
  // 4 empties the message; 5 EXPN and 6 VRFY of the To recipients (Expand
  // events for the lines of an EXPN reply; a VRFY reply's text joins the
  // To recipients); 10 sends Command. 5, 6 and 10 connect when needed and
  // leave the connection open. 166 while another action runs.
  int PerformAction(int action);
  int Connect() override { return PerformAction(1); }
  int Disconnect() override { return PerformAction(2); }
  int Interrupt() override { return PerformAction(0); }
  int SendCommand(const char* text) {
    if (int rc = Command.Assign(text != nullptr ? text : "")) return rc;
    return PerformAction(10);
  }
  // The To recipients become address, then VRFY (Verify) or EXPN (Expand).
  // The recipients stay replaced afterwards.
  int Verify(const char* address) { return ReplaceToAndRun(address, 6); }
  int Expand(const char* address) { return ReplaceToAndRun(address, 5); }

  // Progress of the data-source file inside the body: Transfer events
  // counted from the start of the body.
  int OnUploadProgress(int64_t bytes, int32_t code) override;

  // Events of the session; nothing here, the component raises them.
  virtual int FireExpand(const char*) { return 0; }
  virtual int FireStartTransfer(int) { return 0; }
  virtual int FireTransfer(int, int64_t, int, const char*, int) { return 0; }
  virtual int FireEndTransfer(int) { return 0; }
  // No Connected or Disconnected event here: a connect or disconnect is a
  // note of the trail ("Connected.", "Disconnected."), a failed one the Error
  // event 162 ("Failed to connect: " or "Disconnected " + the status text).
  int FireConnected(int code, const char* text) override;
  int FireDisconnected(int code, const char* text) override;

  // From and ReplyTo are kept as encoded address headers, Subject as an
  // encoded text header, each with MaxHeaderLength and CharsetMode.
  int SetAddressHeader(ByteString& field, const char* text);
  int SetSubjectHeader(const char* text);
  // The values a new SMTP or FileMailer component starts with: the reset,
  // then the message, proxy, TLS and timeout fields.
  void ApplyComponentDefaults();
  // The recipients of one type as text, for the component's Get.
  ByteString recipientText;

  // ---- The queue folder ----------------------------------------------------
  // Writes the transaction (MAIL FROM, RCPT TO, DATA, then the message data
  // as it would follow DATA, with its terminating line) into a new file
  // "<identity>l_<milliseconds>l<aa..zz>.queued" of the folder, created
  // exclusively with mode 0600; fileName is its path. A folder that begins
  // with "*" makes no file: fileName gets the message data alone (headers,
  // stuffed body, CR LF). 302 "Can't open queue file [<system text>]." when
  // no file can be made; the send checks (164, 165); the write's code (the
  // partial file is removed).
  int QueueMessage(const char* queueDir, ByteString& fileName);
  // Connects, sends every "*.queued" file of the folder in name order and
  // disconnects. The first failure stops the run and is returned (the
  // disconnect still runs); 302 "Can't open queue folder" when the folder
  // cannot be read; the connect's code. A file that is not a transaction
  // as QueueMessage writes it is sent nothing of: it becomes ".failed" with
  // 302 "Not a queue file of this mailer: <path>.".
  int ProcessQueue(const char* queueDir);
  // Sends one queued file on the open connection: it is renamed ".sending",
  // its command lines are sent up to DATA, then its data; afterwards it is
  // deleted, or renamed ".sent" with KeepQueue; on failure ".failed".
  int SendQueuedFile(const char* path);

  // ---- Steps of a send ---------------------------------------------------
  // Empties the message: recipients, From, the address texts, ReplyTo,
  // ReturnPath, Subject, OtherHeaders, the body, the notification headers,
  // the header block and the data source; MessageDate and MessageId "*".
  void ResetHeaders();
  // 164 "Please specify a sender (From)." without From; 165 "Please specify
  // a recipient (To)." without a To recipient unless AllowEmptyTo. 0.
  int CheckMessageReady();
  // verb + " FROM:<" + reverse path + ">" into CommandLine: ReturnPath when
  // set, else the mailbox of From; a From that starts with the byte 0x07
  // (after an optional "<") gives the rest verbatim.
  int FormatMailCommand(const char* verb);
  // "RCPT TO:<" + address + ">" (+ " " + options) of recipient i into
  // CommandLine.
  int FormatRecipientCommand(int i);
  // Both refuse a CR or LF in what they put on the line (it would end the
  // command and start another): kFailed with kLineBreakText.
  static constexpr const char* kLineBreakText = "Line breaks are not allowed in an SMTP command.";
  // An address with bytes outside ASCII needs the server's SMTPUTF8.
  static constexpr int kNoSmtpUtf8 = 163;
  static constexpr const char* kNoSmtpUtf8Text =
      "The server does not offer SMTPUTF8: an address with bytes outside ASCII cannot be sent.";

  // ---- Fields (values after Reset) ----------------------------------------
  uint8_t CurrentAction = 0;
  uint8_t SendingData = 0;
  bool AllowEmptyTo = false;
  ByteString SendToText;
  ByteString CcText;
  ByteString BCcText;
  DataSource MessageSource;
  ShortString Hello;
  ShortString ReturnPath;
  ByteString Command;
  ByteString User;
  ByteString Password;
  ByteString AuthorizationIdentity;
  ByteString CommandLine;
  ByteString QueuedFileName;
  bool KeepQueue = false;
  int32_t AllowExtensions = -1;
  int32_t AuthMechanism = 0;
  bool StopOnBCCErrors = false;
  bool StopOnCcErrors = true;
  bool StopOnToErrors = true;
  int64_t MessageSize = 0;
  bool SendRSET = true;
  ByteString MessagePreamble;

 private:
  // The data of a send goes to the socket, or to queueOut_ while a message
  // is queued (command lines too when queueCommands_ is set).
  int Emit(const char* data, int length);
  FileOrUserStream* queueOut_ = nullptr;
  bool queueCommands_ = false;

  // One command and its reply, multi-line replies included, each line to
  // the trail; 161 "SMTP protocol error. " + reply + "." unless it begins
  // with 2 or 3. No verb: the greeting. maskWhole shows "******".
  int SendSmtpCommand(const char* verb, const char* argument, bool maskWhole);
  // The reply loop of SendSmtpCommand after its send (rc: the send's code).
  // A line that does not start with three digits fails with 161.
  int ReadSmtpReply(int rc);
  // One keyword line of the EHLO answer (after its code).
  void NoteExtension(const char* keyword);
  // The MAIL line's SMTPUTF8 (an address outside ASCII) and BODY=8BITMIME
  // (8-bit headers or body) when the server offers them; kNoSmtpUtf8 for
  // such an address without SMTPUTF8.
  int AddMailParameters(const CharsetString& body);
  bool HasEightBitAddress() const;
  int SendHello();
  int ConnectAndGreet();
  int Authenticate();
  int OpenSession();
  int SendRecipients();
  int SendMessage(const char* verb);
  // RSET before a transaction when SendRSET is on; 0 or the reply's code.
  int SendReset();
  int Quit();
  int SetRecipientItem(int i, int item, const char* text);
  int ReplaceToAndRun(const char* address, int action);
  // EXPN or VRFY with the To recipients' header text.
  int ExpandOrVerify(int action);

  // Bytes of the message text sent before the data-source file, and the
  // body's total for the percentages (at least 1).
  int64_t bodyTextSent_ = 0;
  int64_t bodyTotal_ = 1;
  // The extensions of the last EHLO answer, and the flag that reads them.
  static constexpr uint8_t kExtensionSmtpUtf8 = 1;
  static constexpr uint8_t kExtension8BitMime = 2;
  uint8_t extensions_ = 0;
  bool readingExtensions_ = false;
};

}  // namespace velquor
