/*
 * Turns HTML from a string or a file into plain text and rewritten HTML, then builds both, with
 * the images and resources, into a message that is sent or queued. CalcMessageText clears the
 * results of the previous walk and lets LoadHtml feed the parser, which reports back to this
 * object as its handler. PerformHtmlAction and QueueHtmlMessage choose how to compose, call the
 * SMTP level and end in FinishMessage. CharsetMode is shared by these steps: composing HTML sets
 * it to 0, so both entry points save it beforehand and FinishMessage restores it. During
 * composition the first nonzero code makes the later steps be skipped.
 */
#include "mail/html_mailer_engine.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "foundation/io/file_handle.h"

namespace velquor {

namespace {
constexpr int kTempPathSize = 1024;
// HtmlFile is read in pieces of this size, so the read buffer stays the same however large the
// file is.
constexpr int kChunkSize = 2048;

// Accepts "true" and "yes" in any case and exactly "1". Anything else, such as "on", "2" or an
// empty value, counts as false.
bool IsTrueWord(const ByteString& value) {
  const char* v = value.CStr();
  return strcasecmp(v, "TRUE") == 0 || strcasecmp(v, "yes") == 0 || std::strcmp(v, "1") == 0;
}
}  // namespace

// Reset also makes this object the parser's handler, so a new engine can walk HTML at once.
HtmlMailerEngine::HtmlMailerEngine() { Reset(); }

// Success is 1 here, the opposite of the result codes used elsewhere; ResetComponent converts it.
// When the base level fails, nothing at this level has been changed yet.
int HtmlMailerEngine::Reset() {
  if (!FileMailerEngine::Reset()) return 0;
  HtmlBusy = false;
  ParseHtml = true;
  InPre = false;
  InStyle = false;
  RemoveStyleContent = false;
  SkipEmptyPlaintextPart = false;
  AllowAbsolutePaths = false;
  BaseHref.Clear();
  ExcludeTags.Clear();
  CurrentExcludedTag.Clear();
  ExcludeTagsText.Clear();
  UseTempFile = false;
  // Both builders start out alike, but ForceMultipart is only a starting value: ComposeHtmlMessage
  // sets it again for each builder.
  for (MimeEngine* b : {&AlternativeBuilder, &RelatedBuilder}) {
    b->ResetData();
    b->ClearLastError();
    b->boundaryPrefix.Assign("--boundary");
    b->ForceMultipart = 1;
  }
  // The parser reads HTML: no validation, no namespaces, comments as HTML
  // writes them, references left for EvalEntity.
  Parser.handler = this;
  Parser.htmlComments = 1;
  Parser.validate = 0;
  Parser.validateLessThanSign = 0;
  Parser.processNamespace = 0;
  Parser.keepOriginalText = 0;
  Parser.flushOnEol = 0;
  Parser.buildDom = 0;
  Parser.stringProcessingOptions = 0;
  return 1;
}

int HtmlMailerEngine::SetBaseDirectory(const char* dir) {
  return BaseDirectory.Assign(dir != nullptr && dir[0] != '\0' ? dir : ".");
}

// The given text is kept in RawHtml, while MessageHtml receives what the walk writes, so reading
// MessageHtml back gives the rewritten HTML. HtmlFile is not cleared: if one is set, its content
// is walked after this text.
int HtmlMailerEngine::SetMessageHtml(const char* text) {
  if (int rc = RawHtml.Assign(text != nullptr ? text : "")) return rc;
  return CalcMessageText();
}

// RawHtml is not cleared either, so HTML set as a string still comes before the file's content. An
// empty path returns early and leaves BaseDirectory and the results of the last walk as they were.
int HtmlMailerEngine::SetHtmlFile(const char* path) {
  if (path == nullptr) path = "";
  if (int rc = HtmlFile.Assign(path)) return rc;
  if (path[0] == '\0') return 0;
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    // Both kinds of slash separate folders, whatever the platform.
    if (*p == '/' || *p == '\\') last = p;
  }
  int rc = 0;
  if (last == nullptr) {
    rc = SetBaseDirectory(".");
  } else if (last == path) {
    // The root itself.
    rc = BaseDirectory.Assign(path, 1);
  } else {
    // The separator itself is left out: for "mail/news/a.html" the last one is at offset 9, so the
    // base becomes "mail/news". "a.html" gives "." and "/a.html" gives "/".
    rc = BaseDirectory.Assign(path, static_cast<int>(last - path));
  }
  if (rc) return rc;
  return CalcMessageText();
}

// ---- Loading and walking ------------------------------------------------------

int HtmlMailerEngine::FeedParser(const char* data, int length) {
  // New bytes go behind the input still buffered, and the whole buffer is then offered to the
  // parser, so a tag split between two chunks can be finished by the second.
  if (Parser.CompactAndAppendInput(data, static_cast<uint32_t>(length)) != 0) {
    return SetError(kOutOfMemory, "Out of memory.");
  }
  const int rc = Parser.ProcessInput(Parser.InputLength());
  // The parser's code and text become the engine's last error, and the parser's own code is what
  // callers get.
  if (rc != 0) SetError(rc, Parser.ErrorText());
  return rc;
}

int HtmlMailerEngine::CalcMessageText() {
  // Text a failed parse left pending is dropped, not delivered.
  Parser.handler = nullptr;
  Parser.Clear();
  Parser.handler = this;
  // ImageTable, ImageTypes and ImageData are matched by index during composition, so they must be
  // emptied together; otherwise an old type or old data would end up on a new image. Images the
  // host added by hand are dropped as well.
  PlainText.Clear();
  MessageHtml.Clear();
  ImageTable.Clear(0);
  ImageTypes.Clear();
  ImageData.Clear();
  LinkedResources.Clear(0);
  // A walk that stopped halfway can leave these states set, and the next document must not start
  // inside them.
  InPre = false;
  InStyle = false;
  BaseHref.Clear();
  CurrentExcludedTag.Clear();
  // Without parsing, the HTML is passed on exactly as given: HtmlFile is not read, PlainText stays
  // empty and no images are collected.
  if (!ParseHtml) return MessageHtml.CopyFrom(RawHtml);
  if (RawHtml.Length() == 0 && HtmlFile.Length() == 0) return 0;
  // References are resolved against BaseDirectory, and HTML set only as a string never went
  // through SetHtmlFile, which would have chosen a folder.
  if (BaseDirectory.Length() == 0) SetBaseDirectory(".");
  const int rc = LoadHtml();
  // A byte order mark in the file may have switched the encoding, so it is set back even when
  // loading failed.
  Parser.SetEncoding("ASCII");
  return rc;
}

// The string and the file are fed into one parser run with a single FinishParse at the end, so
// together they form one document.
int HtmlMailerEngine::LoadHtml() {
  Parser.SetEncoding("ASCII");
  if (RawHtml.Length() > 0) {
    if (int rc = FeedParser(RawHtml.Data(), RawHtml.Length())) return rc;
  }
  if (HtmlFile.Length() > 0) {
    FileHandle file;
    if (file.OpenForRead(HtmlFile.CStr(), 0) != 0) return SetError(kCantOpenHtmlFile, "Can't open HTMLFile.");
    char chunk[kChunkSize];
    bool first = true;
    for (;;) {
      int got = 0;
      if (int rc = file.ReadSome(chunk, kChunkSize, got)) return SetError(rc, "Can't read HTMLFile.");
      if (got <= 0) break;
      int mark = 0;
      // Only the first read can hold a byte order mark. A file starting EF BB BF 3C sets UTF-8 and
      // mark to 3, so feeding begins at the 3C. The length tests keep a very short file from being
      // compared beyond the bytes read.
      if (first) {
        // Plain char may be signed, and then a byte such as 0xEF would be negative and never equal
        // the constant.
        const auto* b = reinterpret_cast<const unsigned char*>(chunk);
        if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
          Parser.SetEncoding("UTF-8");
          mark = 3;
        } else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
          Parser.SetEncoding("UTF-16BE");
          mark = 2;
        } else if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
          Parser.SetEncoding("UTF-16LE");
          mark = 2;
        }
        first = false;
      }
      // The mark chose the encoding; fed, it would be text (U+FEFF).
      if (int rc = FeedParser(chunk + mark, got - mark)) return rc;
    }
  }
  Parser.FinishParse(0);
  // The conversion needs a second buffer because PlainText is its source as well as its
  // destination.
  if (CharsetMode == 1) {
    EncodedWordText converted;
    if (int rc = converted.AppendShiftJisAsJis(PlainText.Data(), PlainText.Length())) return rc;
    if (int rc = PlainText.CopyFrom(converted)) return rc;
  }
  return 0;
}

// ---- Composition --------------------------------------------------------------

int HtmlMailerEngine::ComposeRelatedParts(int images, int resources) {
  MimeEngine& r = RelatedBuilder;
  // Part 0 is the message body, filled by the caller. The counter runs on through both loops: with
  // two images and one resource, the images are parts 1 and 2 and the resource is part 3.
  int part = 1;
  ByteString name, path, cid;
  for (int i = 0; i < images; ++i, ++part) {
    // The tables hold the Content-ID bare, as a "cid:" reference uses it; the header form needs
    // the angle brackets.
    if (int rc = cid.Format("<%s>", ImageTable.GetValue(static_cast<uint32_t>(i)))) return rc;
    int rc = 0;
    // An image without stored data is read from its file. Its name comes from a URL, so it is
    // percent-decoded first: "my%20logo.png" means the file "my logo.png". An image with data
    // never touches the disk here.
    if (ImageData.GetItemLength(i) == 0) {
      rc = name.Assign(ImageTable.GetName(static_cast<uint32_t>(i)));
      if (rc == 0) rc = name.PercentDecode(1);
      if (rc == 0) rc = ResolveImagePath(name.CStr(), path);
      // A file outside BaseDirectory stops the whole composition. The message shows the name as
      // the table holds it, before decoding.
      if (rc == kFailed) {
        ByteString text;
        text.Format("Image file outside BaseDirectory: %s", ImageTable.GetName(static_cast<uint32_t>(i)));
        return SetError(kMimeFileNotFound, text.CStr());
      }
      if (rc == 0) rc = r.SetPartDecodedFile(part, path.CStr());
    } else {
      rc = r.SetPartDecodedString(part, ImageData.GetItem(i), ImageData.GetItemLength(i));
    }
    if (rc == 0) rc = r.SetPartContentId(part, cid.CStr());
    if (rc == 0) rc = r.SetPartEncoding(part, kMimeBase64);
    if (rc == 0 && ImageTypes.GetItemLength(i) > 0) rc = r.SetPartContentType(part, ImageTypes.GetItem(i));
    if (rc == 0) rc = r.SetPartContentDisposition(part, "inline");
    if (rc) return rc;
  }
  // Resources come from files only and pass the same BaseDirectory check as images. No type,
  // encoding or disposition is set for them here.
  for (int i = 0; i < resources; ++i, ++part) {
    if (int rc = cid.Format("<%s>", LinkedResources.GetValue(static_cast<uint32_t>(i)))) return rc;
    int rc = name.Assign(LinkedResources.GetName(static_cast<uint32_t>(i)));
    if (rc == 0) rc = name.PercentDecode(1);
    if (rc == 0) rc = ResolveImagePath(name.CStr(), path);
    if (rc == kFailed) {
      ByteString text;
      text.Format("Resource file outside BaseDirectory: %s", LinkedResources.GetName(static_cast<uint32_t>(i)));
      return SetError(kMimeFileNotFound, text.CStr());
    }
    if (rc == 0) rc = r.SetPartDecodedFile(part, path.CStr());
    if (rc == 0) rc = r.SetPartContentId(part, cid.CStr());
    if (rc) return rc;
  }
  return 0;
}

// Works from the inside out: the alternative builder encodes text and HTML into a string, that
// string becomes part 0 of the related builder, and the related result becomes MailerText for
// ComposeMessage. alwaysMultipart affects the alternative builder alone.
int HtmlMailerEngine::ComposeHtmlMessage(char* tempPath, int alwaysMultipart) {
  ClearLastError();
  MimeEngine& a = AlternativeBuilder;
  MimeEngine& r = RelatedBuilder;
  const bool japanese = CharsetMode == 1;
  int rc = 0;
  for (MimeEngine* b : {&a, &r}) {
    // The builders are separate engines, so the charset, code page and temp folder are copied for
    // every message; the host may have changed them since the last one.
    if (rc == 0) rc = b->TempFilePath.CopyFrom(TempFilePath);
    if (rc == 0) rc = b->SetCharset(Charset.CStr());
    b->CodePage = CodePage;
  }
  ByteString type;
  const bool haveHtml = MessageHtml.Length() > 0;
  // The alternative body: the text, then the HTML.
  if (rc == 0) rc = a.ResetData();
  if (rc == 0) rc = a.SetPartCount(haveHtml ? 2 : 1);
  // Without HTML there is only one part. Forcing the multipart form keeps the result in line with
  // the multipart/alternative header it is given below.
  a.ForceMultipart = static_cast<uint8_t>(alwaysMultipart != 0);
  if (rc == 0) rc = a.SetContentType("multipart/alternative");
  if (rc == 0) {
    if (japanese) {
      EncodedWordText jis;
      rc = jis.AppendShiftJisAsJis(PlainText.Data(), PlainText.Length());
      if (rc == 0) rc = a.SetPartDecodedString(0, jis.Data(), jis.Length());
      if (rc == 0) rc = type.Assign("text/plain; charset=\"iso-2022-jp\"");
    } else {
      rc = a.SetPartDecodedString(0, PlainText.Data(), PlainText.Length());
      if (rc == 0) rc = type.Assign("text/plain");
      if (rc == 0) rc = AppendCharsetParameter(type, Charset, PlainText.Data(), PlainText.Length());
    }
  }
  if (rc == 0) rc = a.SetPartEncoding(0, MessageTextEncoding);
  if (rc == 0) rc = a.SetPartContentType(0, type.CStr());
  if (rc == 0 && haveHtml) {
    if (japanese) {
      // Labelled ISO-2022-JP, the HTML is converted as the text is.
      EncodedWordText jis;
      rc = jis.AppendShiftJisAsJis(MessageHtml.Data(), MessageHtml.Length());
      if (rc == 0) rc = a.SetPartDecodedString(1, jis.Data(), jis.Length());
    } else {
      rc = a.SetPartDecodedString(1, MessageHtml.Data(), MessageHtml.Length());
    }
    if (rc == 0) rc = a.SetPartEncoding(1, MessageTextEncoding);
    if (rc == 0) rc = type.Assign(japanese ? "text/html; charset=\"iso-2022-jp\"" : "text/html");
    if (rc == 0 && !japanese) rc = AppendCharsetParameter(type, Charset, MessageHtml.Data(), MessageHtml.Length());
    if (rc == 0) rc = a.SetPartContentType(1, type.CStr());
  }
  // Must run before the related builder is filled, since that step uses the Message and
  // ContentTypeAttr produced here.
  if (rc == 0) rc = a.PerformAction(kMimeEncodeString);
  // The related message around it.
  const int images = ImageCount();
  const int resources = static_cast<int>(LinkedResources.Count());
  if (rc == 0) rc = r.ResetData();
  if (rc == 0) rc = r.SetContentType("multipart/related");
  r.ForceMultipart = 0;
  if (rc == 0) rc = r.SetPartCount(images + resources + 1 < 2 ? 2 : images + resources + 1);
  if (rc == 0) {
    // With no text to offer, the HTML itself becomes part 0 and the alternative result is not
    // used.
    if (SkipEmptyPlaintextPart && PlainText.Length() == 0 && haveHtml) {
      rc = r.SetPartDecodedString(0, MessageHtml.Data(), MessageHtml.Length());
      if (rc == 0) rc = r.SetPartEncoding(0, MessageTextEncoding);
      if (rc == 0) rc = type.Assign("text/html");
      if (rc == 0) rc = AppendCharsetParameter(type, Charset, MessageHtml.Data(), MessageHtml.Length());
      if (rc == 0) rc = r.SetPartContentType(0, type.CStr());
    } else {
      rc = r.SetPartDecodedString(0, a.Message.Data(), a.Message.Length());
      // The nested multipart is already encoded, so it goes in unchanged; a second transfer
      // encoding would hide its boundaries from mail readers.
      if (rc == 0) rc = r.SetPartEncoding(0, kMimeBinary);
      // The attribute comes from the encoding just done, because the header has to name the very
      // boundary that appears in that body.
      if (rc == 0) rc = type.Format("Content-Type: multipart/alternative; %s\r\n", a.ContentTypeAttr.CStr());
      if (rc == 0) rc = r.SetPartHeaders(0, type.CStr());
    }
  }
  if (rc == 0) rc = ComposeRelatedParts(images, resources);
  // The count was set to at least 2 above. With neither images nor resources it drops to 1 before
  // encoding and, as ForceMultipart is 0 here, the body need not be wrapped in multipart/related.
  if (rc == 0 && images + resources == 0) rc = r.SetPartCount(1);
  if (rc == 0) rc = r.PerformAction(kMimeEncodeString);
  // The bodies already have their final charset, so the levels below must not convert them again.
  // The caller puts the old mode back through FinishMessage.
  CharsetMode = 0;
  if (rc == 0) {
    // The related (or single) entity becomes the FileMailer's text: the
    // body of the message, or its first part before the attachments.
    const bool multipart = r.GetPartCount() > 1;
    ByteString body;
    // The preamble belongs only where this multipart is the whole message body, not where it is
    // the first part before attachments.
    if (AttachmentCount() < 1 && multipart) rc = body.Assign(kMimePreamble);
    if (rc == 0) rc = body.AppendBytes(r.Message.Data(), r.Message.Length());
    if (rc == 0) rc = MailerText.CopyFrom(body);
    ByteString headers;
    if (rc == 0) rc = headers.CopyFrom(r.MessageHeadersString);
    if (rc == 0 && AttachmentCount() > 0) rc = headers.AppendText("\r\n");
    if (rc == 0) rc = ComposeMessage(tempPath, headers.CStr());
  }
  // An error raised inside a builder is recorded there, so its text is copied up, the alternative
  // builder's first. This has to happen before FinishMessage resets the builders.
  if (rc != 0 && lastErrorText.Length() == 0) {
    lastErrorText.CopyFrom(a.lastErrorText.Length() > 0 ? a.lastErrorText : r.lastErrorText);
  }
  return rc;
}

// Called after success and failure alike. The last error is set aside while the builders are
// emptied, so the host can still read why the send or queue failed.
void HtmlMailerEngine::FinishMessage(char* tempPath, int charsetMode) {
  CleanUp(tempPath);
  CharsetMode = static_cast<int8_t>(charsetMode);
  ByteString kept;
  kept.CopyFrom(lastErrorText);
  const int32_t code = lastErrorCode;
  AlternativeBuilder.ResetData();
  RelatedBuilder.ResetData();
  lastErrorText.CopyFrom(kept);
  lastErrorCode = code;
}

int HtmlMailerEngine::PerformHtmlAction(int action) {
  ClearLastError();
  const int charsetMode = CharsetMode;
  // Handled before the busy test, because an interrupt is wanted precisely while a send is
  // running.
  if (action == 0) {
    HtmlBusy = false;
    return PerformMailerAction(0);
  }
  // Returns without FinishMessage, which would otherwise empty the builders and clean up under the
  // send in progress.
  if (HtmlBusy || SendingMail) return Busy();
  if (action != 1) return 0;
  HtmlBusy = true;
  char tempPath[kTempPathSize] = {};
  int rc = 0;
  // A message of text alone needs neither builder: the text goes straight to the FileMailer level.
  if (MessageHtml.Length() == 0 && AttachmentCount() == 0 && !HasAdditionalParts()) {
    rc = SetMailerText(PlainText.CStr());
    if (rc == 0) rc = ComposeMessage(tempPath, nullptr);
  } else {
    rc = ComposeHtmlMessage(tempPath, 1);
  }
  if (rc == 0) rc = SmtpClientEngine::PerformAction(3);
  FinishMessage(tempPath, charsetMode);
  HtmlBusy = false;
  return rc;
}

int HtmlMailerEngine::QueueHtmlMessage(const char* queueDir, ByteString& fileName) {
  ClearLastError();
  // Cleared before the busy test, so a refused call does not leave the name of an earlier file
  // behind.
  fileName.Clear();
  if (HtmlBusy || SendingMail) return Busy();
  const int charsetMode = CharsetMode;
  char tempPath[kTempPathSize] = {};
  int rc = 0;
  const bool noParts = AttachmentCount() == 0 && ImageCount() == 0 && !HasAdditionalParts();
  if (MessageHtml.Length() == 0 && noParts) {
    rc = SetMailerText(PlainText.CStr());
    if (rc == 0) rc = ComposeMessage(tempPath, nullptr);
  } else if (SkipEmptyPlaintextPart && PlainText.Length() == 0 && noParts) {
    rc = MailerText.CopyFrom(MessageHtml);
    CharsetMode = 0;
    if (rc == 0) rc = ComposeMessage(tempPath, nullptr);
  } else {
    rc = ComposeHtmlMessage(tempPath, 1);
  }
  if (rc == 0) rc = SmtpClientEngine::QueueMessage(queueDir, fileName);
  FinishMessage(tempPath, charsetMode);
  return rc;
}

int HtmlMailerEngine::ResetHtmlHeaders() {
  OtherHeaders.Clear();
  return ResetMailerHeaders();
}

// ---- Settings -----------------------------------------------------------------

int HtmlMailerEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  // Pairs a setting name with a pointer to its bool field, so one loop both reads and writes the
  // flags; another flag of this kind needs only a row.
  struct Flag {
    const char* name;
    bool HtmlMailerEngine::*field;
  };
  static constexpr Flag kFlags[] = {
      {"ConvertImgData2CID", &HtmlMailerEngine::ConvertImgData2CID},
      {"RemoveStyleContent", &HtmlMailerEngine::RemoveStyleContent},
      {"SkipEmptyPlaintextPart", &HtmlMailerEngine::SkipEmptyPlaintextPart},
      {"AllowAbsolutePaths", &HtmlMailerEngine::AllowAbsolutePaths},
  };
  for (const Flag& f : kFlags) {
    if (!setting->NameIs(f.name)) continue;
    if (query) return ReturnConfigValue(result, this->*f.field ? "True" : "False");
    this->*f.field = IsTrueWord(setting->value);
    return 0;
  }
  // Kept out of the table because its value is read by the setting's own IsTrue, not by
  // IsTrueWord.
  if (setting->NameIs("UseTempFile")) {
    if (query) return ReturnConfigValue(result, UseTempFile ? "True" : "False");
    UseTempFile = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("ExcludeTags")) {
    // "b,i" is stored as two items, and a query joins them with commas again. The joined text is
    // built in a field because a local string would be gone once the call returns.
    if (!query) return ExcludeTags.Split(setting->value.CStr(), ",", 0);
    ExcludeTagsText.Clear();
    for (int i = 0; i < ExcludeTags.Count(); ++i) {
      if (i > 0) ExcludeTagsText.AppendChar(',');
      ExcludeTagsText.AppendText(ExcludeTags.GetItem(i));
    }
    return ReturnConfigValue(result, ExcludeTagsText.CStr());
  }
  // Names not matched above are left to the base level.
  return FileMailerEngine::Config(setting, result);
}

}  // namespace velquor
