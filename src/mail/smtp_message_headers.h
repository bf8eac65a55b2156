// SmtpMessageHeaders: the header block and body text of an outgoing message,
// shared by the SMTP engine and the mailers built on it. BuildHeaders writes
// the headers in a fixed order (To, From, Subject, Reply-To, Date,
// Message-Id, Cc, Bcc, the notification and priority headers, the caller's
// OtherHeaders, Content-Type) into MessageHeaders (name and value alternating)
// and MessageHeadersString. Values never carry a line break that starts a new header:
// a CR or LF that is not part of a fold becomes a fold. Operations return 0
// or 200 when memory runs out.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/text/charset_string.h"
#include "mail/mail_address_list.h"

namespace velquor {

class SmtpMessageHeaders {
 public:
  SmtpMessageHeaders() = default;
  virtual ~SmtpMessageHeaders() = default;

  // The inputs back to their defaults; the recipients emptied.
  void ResetMessageDefaults();

  // Fills MessageHeaders and MessageHeadersString. forSending generates a fresh Message-Id.
  int BuildHeaders(bool forSending);
  // Appends one pair; length -1: the C-string length. An empty value adds
  // nothing. When Charset is set, bytes outside printable ASCII are written
  // as B-encoded words of Charset of at most 75 characters: in address
  // headers whole display names, elsewhere runs of words, never touching
  // plain text. With Charset empty the same happens in UTF-8 when
  // BuildHeaders found RawEightBitHeaders false, and always, in UTF-8 or
  // Charset, to a word of text too long for a line of 998 characters
  // (not in the structured headers: Date, Message-Id, the Content ones...).
  // The value is folded at blanks past MaxHeaderLength.
  int AddHeader(const char* name, const char* value, int length);
  // OtherHeaders, normalised to end with one CR LF, as pairs.
  int AddOtherHeaders();
  // The Date value: the current UTC time when MessageDate is "*" (kept as
  // "*" + the value), else the caller's text.
  const char* GetMessageDate();
  // The Message-Id value: generated when MessageId begins with "*", else the
  // caller's text put in angle brackets with the domain of From.
  const char* GetMessageId();
  // The text of MessageId for display: without a leading "*", a lone "*" as is.
  const char* MessageIdText() const;

  // Appends the charset parameter of a text part to its content type:
  // `charset` when it is set; with none, "UTF-8" when the text holds a byte
  // of 128 or more (the header text of such a message goes out in UTF-8
  // too), so that a reader does not take it for ASCII; else nothing.
  static int AppendCharsetParameter(ByteString& type, const ByteString& charset, const char* text, int length);

  // The body text: converted to ISO-2022-JP in CharsetMode 1, dot-stuffed
  // when AddExtraDot is on (then BodyStuffed is set).
  int SetMessageText(const char* text);
  int AppendMessageText(const char* text, int length);
  // The body bytes unchanged (the Message property); the sender stuffs them.
  int SetMessage(const char* data, int length);

  // The process-wide count of generated ids and the instance identity that
  // seed Message-Id; the clock reading is a hook for tests.
  virtual uint64_t NowMicroseconds() const;
  // The header text mode (1: ISO-2022-JP); the engine answers its
  // component's CharsetMode.
  virtual int MessageCharsetMode() const { return 0; }
  // Whether header text outside ASCII may go out as raw bytes with Charset
  // empty; the engine answers for the server it sends to.
  virtual bool RawEightBitHeaders(bool) const { return true; }

  MailAddressList Recipients;
  ByteString From;
  ByteString Subject;
  ByteString ReplyTo;
  CharsetString MessageDate = "*";
  CharsetString MessageId = "*";
  ByteString ReadReceiptTo;
  ByteString DeliveryNotificationTo;
  int Priority = 0;     // 0 none, 1 normal, 2 urgent, 3 non-urgent
  int Importance = 0;   // 0 none, 1 high, 2 normal, 3 low
  int Sensitivity = 0;  // 0 none, 1 personal, 2 private, 3 company-confidential
  ByteString OtherHeaders;
  bool AddBCcHeader = false;
  ByteString Charset;
  ByteString MessageIdAlgorithm = "SHA1";
  bool AddExtraDot = true;
  uint16_t MaxHeaderLength = 72;

  PackedStringList MessageHeaders;
  ByteString MessageHeadersString;
  CharsetString MessageText;
  // Set when MessageText is already dot-stuffed.
  bool BodyStuffed = false;

 private:
  int AddRecipientHeader(const char* name, int type);
  int AppendBodyText(const char* text, int length);
  uint32_t callCount_ = 0;
  // The charset of the encoded words of the block being built.
  ByteString headerCharset_;
};

}  // namespace velquor
