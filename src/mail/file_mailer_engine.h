// FileMailerEngine: the SMTP engine sending a MIME message made of a text
// part and attachments (files, data of the host, or host streams). Send and
// Queue compose the message with the MIME encoder into a temporary file
// (created exclusively, mode 0600) that the upload streams dot-stuffed, so a
// large attachment is never held in memory whole; then they run the SMTP
// transaction or write the queue file, and clean up on every path: no
// temporary file is left, the message text is empty and OtherHeaders reads
// as the host set it.
#pragma once

#include <cstdint>

#include "codec/mime/mime_engine.h"
#include "foundation/containers/object_list.h"
#include "mail/smtp_client_engine.h"

namespace velquor {

class DataStream;

class FileMailerEngine : public SmtpClientEngine {
 public:
  static constexpr int kBadAttachmentIndex = 169;
  static constexpr int kTempFileFailed = 170;
  static constexpr const char* kBadAttachmentIndexText = "Invalid attachment index (out of range).";
  static constexpr const char* kMimePreamble = "\r\nThis is a message encoded in MIME format.\r\n\r\n";

  // One attachment: its content comes from data when not empty, else from
  // the stream, else from the file.
  struct Attachment {
    ByteString fileName;
    ByteString name;
    ByteString data;
    ByteString type;
    ByteString encoding;  // decimal text of a transfer encoding code, or empty
    DataStream* stream = nullptr;
  };

  FileMailerEngine();
  ~FileMailerEngine() override = default;

  // This level's defaults (the attachment list stays), then the SMTP reset
  // and its result: 1, or 0 when it failed.
  int Reset();
  int ResetComponent() override { return Reset() ? 0 : 1; }
  int Config(ConfigSetting* setting, const char*& result) override;
  int Interrupt() override { return PerformMailerAction(0); }

  // 0 interrupts (the pending message is dropped); 1 composes and sends.
  // 166 while a send runs; other numbers do nothing.
  int PerformMailerAction(int action);
  // Builds the message into the SMTP level: without attachments the text is
  // the body; with them the MIME tree goes to a temporary file named in
  // tempPath (1024 bytes, zeroed by the caller) and OtherHeaders gains the
  // MIME headers. partZeroHeaders, when given, are the header lines of a
  // text that is a MIME entity of its own (the HTML mailer's): with
  // attachments its part's header block (the text copied unchanged),
  // without them lines added to OtherHeaders. Nothing when a message is
  // pending.
  int ComposeMessage(char* tempPath, const char* partZeroHeaders);
  // Composes, then writes the queue file (or the data for a folder "*").
  int QueueMailerMessage(const char* queueDir, ByteString& fileName);

  // The text part. 166 for a non-empty text while a message is pending.
  int SetMailerText(const char* text);
  // OtherHeaders, ending with CR LF when not empty. 0.
  int SetMailerOtherHeaders(const char* text);
  // The attachments emptied, then the SMTP level's header reset.
  int ResetMailerHeaders();

  // ---- The attachment list -------------------------------------------------
  int AttachmentCount() const { return attachments_.Count(); }
  // Clears the last error; 169 with its text for an index outside the list.
  int CheckAttachmentIndex(int i);
  // 166 while a message is pending; 200.
  int AddAttachment(const char* fileName);
  int SetAttachmentCount(int n);
  // 166 while pending, 169 for a bad index; null is the empty text.
  int SetAttachmentFileName(int i, const char* text);
  int SetAttachmentName(int i, const char* text);
  int SetAttachmentInputStream(int i, DataStream* stream);
  // Not refused while pending; a negative length empties the data.
  int SetAttachmentData(int i, const char* data, int length);
  // Hexadecimal text; an index equal to the count adds an attachment.
  int SetAttachmentDataHex(int i, const char* hexText);
  // The empty text after a failed index check.
  const char* GetAttachmentFileName(int i);
  const char* GetAttachmentName(int i);
  // The index check's code; data and length of attachment i.
  int GetAttachmentData(int i, const char*& data, int& length);

  // ---- Fields (values after Reset) -----------------------------------------
  uint8_t SendingMail = 0;
  bool MessageComposed = false;
  bool UseTempFile = true;
  bool OverrideFilename = false;
  int32_t MessageTextEncoding = 1;
  ByteString TempFilePath;
  EncodedWordText MailerText;
  DataStream* MessageTextStream = nullptr;
  MimeEngine Mime;

 protected:
  int Busy() { return SetError(166, "Busy performing current action."); }
  // After a send or queue: the pending state, the message text and the
  // message data dropped, the temporary file removed, OtherHeaders back to
  // the host's text; the error text is kept.
  void CleanUp(const char* tempPath);

 private:
  Attachment* AttachmentAt(int i) { return attachments_.At(i); }
  int ComposeParts(char* tempPath, const char* partZeroHeaders, int charsetMode, ByteString& headers);

  ObjectList<Attachment> attachments_;
  // The host's OtherHeaders while a composed message carries its MIME headers.
  ByteString hostOtherHeaders_;
  bool haveHostOtherHeaders_ = false;
};

}  // namespace velquor
