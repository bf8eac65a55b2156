#include "mail/file_mailer_engine.h"

#include <cstdio>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "foundation/io/temp_file.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {
constexpr int kTempPathSize = 1024;
}  // namespace

FileMailerEngine::FileMailerEngine() { Reset(); }

int FileMailerEngine::Reset() {
  SendingMail = 0;
  UseTempFile = true;
  MessageComposed = false;
  OverrideFilename = false;
  MessageTextEncoding = 1;
  TempFilePath.Clear();
  MessageTextStream = nullptr;
  Mime.ResetComponent();
  Mime.ClearLastError();
  return SmtpClientEngine::Reset();
}

// ---- The attachment list ----------------------------------------------------

int FileMailerEngine::CheckAttachmentIndex(int i) {
  ClearLastError();
  if (i < 0 || i >= AttachmentCount()) return SetError(kBadAttachmentIndex, kBadAttachmentIndexText);
  return 0;
}

int FileMailerEngine::AddAttachment(const char* fileName) {
  if (MessageComposed) return Busy();
  Attachment* a = attachments_.AppendNew();
  if (a == nullptr) return kOutOfMemory;
  if (a->fileName.Assign(fileName != nullptr ? fileName : "") != 0) {
    attachments_.Resize(attachments_.Count() - 1);
    return kOutOfMemory;
  }
  return 0;
}

int FileMailerEngine::SetAttachmentCount(int n) {
  if (MessageComposed) return Busy();
  if (n < 0) return kArrayIndexOutOfRange;
  return attachments_.Resize(n);
}

int FileMailerEngine::SetAttachmentFileName(int i, const char* text) {
  if (MessageComposed) return Busy();
  if (int rc = CheckAttachmentIndex(i)) return rc;
  return AttachmentAt(i)->fileName.Assign(text != nullptr ? text : "");
}

int FileMailerEngine::SetAttachmentName(int i, const char* text) {
  if (MessageComposed) return Busy();
  if (int rc = CheckAttachmentIndex(i)) return rc;
  return AttachmentAt(i)->name.Assign(text != nullptr ? text : "");
}

int FileMailerEngine::SetAttachmentInputStream(int i, DataStream* stream) {
  if (MessageComposed) return Busy();
  if (int rc = CheckAttachmentIndex(i)) return rc;
  AttachmentAt(i)->stream = stream;
  return 0;
}

int FileMailerEngine::SetAttachmentData(int i, const char* data, int length) {
  if (int rc = CheckAttachmentIndex(i)) return rc;
  if (data == nullptr || length < 0) length = 0;
  return AttachmentAt(i)->data.Assign(data != nullptr ? data : "", length);
}

int FileMailerEngine::SetAttachmentDataHex(int i, const char* hexText) {
  if (MessageComposed) return Busy();
  if (i >= 0 && i == AttachmentCount()) {
    if (int rc = SetAttachmentCount(i + 1)) return rc;
  }
  if (int rc = CheckAttachmentIndex(i)) return rc;
  ByteString bytes;
  if (int rc = bytes.AppendHexDecoded(hexText != nullptr ? hexText : "")) return rc;
  return SetAttachmentData(i, bytes.Data(), bytes.Length());
}

const char* FileMailerEngine::GetAttachmentFileName(int i) {
  return CheckAttachmentIndex(i) == 0 ? AttachmentAt(i)->fileName.CStr() : "";
}

const char* FileMailerEngine::GetAttachmentName(int i) {
  return CheckAttachmentIndex(i) == 0 ? AttachmentAt(i)->name.CStr() : "";
}

int FileMailerEngine::GetAttachmentData(int i, const char*& data, int& length) {
  data = nullptr;
  length = 0;
  if (int rc = CheckAttachmentIndex(i)) return rc;
  data = AttachmentAt(i)->data.Data();
  length = AttachmentAt(i)->data.Length();
  return 0;
}

// ---- Texts and headers --------------------------------------------------------

int FileMailerEngine::SetMailerText(const char* text) {
  if (text == nullptr) text = "";
  if (*text != '\0' && MessageComposed) return Busy();
  if (CharsetMode != 1) return MailerText.Assign(text);
  MailerText.Clear();
  return MailerText.AppendShiftJisAsJis(text);
}

int FileMailerEngine::SetMailerOtherHeaders(const char* text) {
  if (text == nullptr) text = "";
  OtherHeaders.Assign(text);
  if (*text != '\0' && !OtherHeaders.EndsWith("\r\n")) OtherHeaders.AppendText("\r\n");
  return 0;
}

int FileMailerEngine::ResetMailerHeaders() {
  SetAttachmentCount(0);
  return SmtpClientEngine::PerformAction(4);
}

// ---- Composition ------------------------------------------------------------

int FileMailerEngine::ComposeParts(char* tempPath, const char* partZeroHeaders, int charsetMode,
                                   ByteString& headers) {
  const int count = AttachmentCount();
  MimeEngine& m = Mime;
  if (int rc = m.ResetData()) return rc;
  m.MessageHeadersString.Clear();
  if (int rc = m.SetPartCount(count + 1)) return rc;
  int rc = MessageTextStream != nullptr ? m.SetPartInputStream(0, MessageTextStream)
                                        : m.SetPartDecodedString(0, MailerText.Data(), MailerText.Length());
  if (rc) return rc;
  if (partZeroHeaders != nullptr) {
    rc = m.SetPartEncoding(0, kMimeBinary);
    if (rc == 0) rc = m.SetPartHeaders(0, partZeroHeaders);
  } else if (charsetMode == 1) {
    rc = m.SetPartEncoding(0, 0);
    if (rc == 0) rc = m.SetPartContentType(0, "text/plain; charset=\"iso-2022-jp\"");
  } else {
    ByteString type;
    rc = type.Assign("text/plain");
    if (rc == 0) rc = AppendCharsetParameter(type, Charset, MailerText.Data(), MailerText.Length());
    if (rc == 0) rc = m.SetPartEncoding(0, MessageTextEncoding);
    if (rc == 0) rc = m.SetPartContentType(0, type.CStr());
  }
  for (int i = 0; rc == 0 && i < count; ++i) {
    Attachment& a = *AttachmentAt(i);
    const int part = i + 1;
    if (a.data.Length() > 0) {
      rc = m.SetPartDecodedString(part, a.data.Data(), a.data.Length());
      if (rc == 0) rc = m.SetPartDefaultsFromFileName(part, a.name.CStr());
      if (rc == 0) rc = m.SetPartFileName(part, "");
    } else if (a.stream != nullptr) {
      // A stream has no content to classify: its type and encoding come
      // from the file name, as for a file.
      rc = m.SetPartInputStream(part, a.stream);
      if (rc == 0) rc = a.name.CopyFrom(a.fileName);
      if (rc == 0) rc = m.SetPartDefaultsFromFileName(part, a.fileName.CStr());
    } else {
      rc = m.SetPartDecodedFile(part, a.fileName.CStr());
    }
    if (rc == 0) rc = m.SetPartName(part, a.name.CStr());
    if (rc == 0 && OverrideFilename) rc = m.SetPartFileName(part, a.name.CStr());
    if (rc == 0 && a.type.Length() > 0) rc = m.SetPartContentType(part, a.type.CStr());
    if (rc == 0 && a.encoding.Length() > 0) rc = m.SetPartEncoding(part, static_cast<int>(ParseInt64(a.encoding.CStr())));
  }
  if (rc == 0) rc = SmtpClientEngine::SetMessageText(kMimePreamble);
  if (rc) return rc;
  if (UseTempFile) {
    if (MakeTempFileName(tempPath, kTempPathSize, "fml", TempFilePath.CStr(), CodePage) != 0) {
      tempPath[0] = '\0';
      return SetError(kTempFileFailed, "Can't create temp file.");
    }
    rc = m.SetMessage(tempPath, static_cast<int>(std::strlen(tempPath)));
    if (rc == 0) rc = m.PerformAction(kMimeEncodeFile);
    if (rc == 0) rc = MessageSource.SetFileName(tempPath);
  } else {
    rc = m.PerformAction(kMimeEncodeString);
    if (rc == 0) rc = AppendMessageText(m.Message.Data(), m.Message.Length());
  }
  if (rc) return rc;
  if (headers.Length() > 0 && !headers.EndsWith("\r\n")) {
    if (int rc2 = headers.AppendText("\r\n")) return rc2;
  }
  return headers.AppendBytes(m.MessageHeadersString.Data(), m.MessageHeadersString.Length());
}

int FileMailerEngine::ComposeMessage(char* tempPath, const char* partZeroHeaders) {
  if (MessageComposed) return 0;
  const int charsetMode = CharsetMode;
  int rc = Mime.TempFilePath.CopyFrom(TempFilePath);
  if (rc == 0) rc = Mime.SetCharset(Charset.CStr());
  Mime.CodePage = CodePage;
  ByteString headers;
  if (rc == 0) rc = headers.CopyFrom(OtherHeaders);
  if (rc) return rc;
  MessageSource.Clear();
  // The text is converted already: the SMTP setters must not convert again.
  CharsetMode = 0;
  if (AttachmentCount() < 1) {
    rc = SmtpClientEngine::SetMessageText(MailerText.CStr());
    if (rc == 0 && partZeroHeaders != nullptr) {
      if (headers.Length() > 0 && !headers.EndsWith("\r\n")) rc = headers.AppendText("\r\n");
      if (rc == 0) rc = headers.AppendText(partZeroHeaders);
    }
  } else {
    rc = ComposeParts(tempPath, partZeroHeaders, charsetMode, headers);
  }
  if (rc == 0) {
    // The host's text comes back when the send or queue ends, so that the
    // next message does not carry these MIME headers twice.
    rc = hostOtherHeaders_.CopyFrom(OtherHeaders);
    if (rc == 0) {
      haveHostOtherHeaders_ = true;
      rc = OtherHeaders.CopyFrom(headers);
    }
    if (rc == 0) MessageComposed = true;
  }
  CharsetMode = static_cast<int8_t>(charsetMode);
  if (rc != 0 && lastErrorText.Length() == 0) lastErrorText.CopyFrom(Mime.lastErrorText);
  return rc;
}

void FileMailerEngine::CleanUp(const char* tempPath) {
  ByteString kept;
  kept.CopyFrom(lastErrorText);
  const int32_t code = lastErrorCode;
  MessageComposed = false;
  SetMailerText("");
  SmtpClientEngine::SetMessageText("");
  if (tempPath[0] != '\0') std::remove(tempPath);
  MessageSource.SetFileName("");
  if (haveHostOtherHeaders_) {
    OtherHeaders.CopyFrom(hostOtherHeaders_);
    hostOtherHeaders_.Clear();
    haveHostOtherHeaders_ = false;
  }
  // The parts hold copies of the data attachments.
  Mime.ResetData();
  lastErrorText.CopyFrom(kept);
  lastErrorCode = code;
}

int FileMailerEngine::PerformMailerAction(int action) {
  ClearLastError();
  if (action == 0) {
    SendingMail = 0;
    MessageComposed = false;
    // A running transaction may still be sending the text: the clean-up
    // of its send empties it.
    if (CurrentAction == 0) SmtpClientEngine::SetMessageText("");
    return SmtpClientEngine::PerformAction(0);
  }
  if (SendingMail) return Busy();
  if (action != 1) return 0;
  SendingMail = 1;
  char tempPath[kTempPathSize] = {};
  int rc = ComposeMessage(tempPath, nullptr);
  if (rc == 0) rc = SmtpClientEngine::PerformAction(3);
  CleanUp(tempPath);
  SendingMail = 0;
  return rc;
}

int FileMailerEngine::QueueMailerMessage(const char* queueDir, ByteString& fileName) {
  ClearLastError();
  fileName.Clear();
  // A queue from an event handler of a running send would replace its message.
  if (SendingMail) return Busy();
  char tempPath[kTempPathSize] = {};
  int rc = ComposeMessage(tempPath, nullptr);
  if (rc == 0) rc = SmtpClientEngine::QueueMessage(queueDir, fileName);
  CleanUp(tempPath);
  return rc;
}

// ---- Settings ---------------------------------------------------------------

int FileMailerEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("TempFilePath")) {
    return query ? ReturnConfigValue(result, TempFilePath.CStr()) : TempFilePath.Assign(setting->value.CStr());
  }
  if (setting->NameIs("OverrideFilename")) {
    if (query) return ReturnConfigValue(result, OverrideFilename ? "TRUE" : "FALSE");
    OverrideFilename = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("MessageTextEncoding")) {
    if (query) return ReturnConfigValue(result, MessageTextEncoding);
    MessageTextEncoding = setting->GetIntValue();
    return 0;
  }
  const int i = setting->index;
  if (setting->NameIs("AttachmentText")) {
    if (!query) return SetAttachmentDataHex(i, setting->value.CStr());
    if (int rc = CheckAttachmentIndex(i)) return rc;
    return ReturnConfigValue(result, AttachmentAt(i)->data.CStr());
  }
  if (setting->NameIs("AttachmentType")) {
    if (int rc = CheckAttachmentIndex(i)) return rc;
    if (query) return ReturnConfigValue(result, AttachmentAt(i)->type.CStr());
    return AttachmentAt(i)->type.Assign(setting->value.CStr());
  }
  if (setting->NameIs("AttachmentEncoding")) {
    if (int rc = CheckAttachmentIndex(i)) return rc;
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(ParseInt64(AttachmentAt(i)->encoding.CStr())));
    return AttachmentAt(i)->encoding.Format("%d", static_cast<int>(setting->GetIntValue()));
  }
  return SmtpClientEngine::Config(setting, result);
}

}  // namespace velquor
