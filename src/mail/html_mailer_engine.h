// HtmlMailerEngine: the FileMailer engine sending an HTML document. The HTML
// (a string or a file) is walked once by the markup parser: the walk writes
// the plain-text alternative and the HTML again, with every local image and
// style-sheet reference turned into "cid:" and the file recorded for its own
// part. Composition builds multipart/alternative (text, HTML) with one MIME
// encoder and multipart/related (the alternative, then the images and
// resources) with another, and hands the result to the FileMailer level,
// which adds the attachments and runs the SMTP transaction or the queue.
//
// Files named by the HTML are read only below BaseDirectory (the folder of
// the HTML file): a reference that is absolute, climbs out with "..", or
// leads out through a link is left as written and gets no part, unless the
// host turns "AllowAbsolutePaths" on.
#pragma once

#include <cstdint>

#include "foundation/strings/name_value_table.h"
#include "foundation/strings/packed_string_list.h"
#include "mail/file_mailer_engine.h"
#include "xml/xml_parser.h"

namespace velquor {

class HtmlMailerEngine : public FileMailerEngine, public XmlSaxHandler {
 public:
  static constexpr int kBadImageIndex = 169;
  static constexpr int kCantOpenHtmlFile = 302;
  static constexpr const char* kNoImagesText = "No images available.";
  static constexpr const char* kBadImageIndexText = "Invalid image index.";
  // Marker bytes that stand for the five entities while text is walked.
  enum : char { kMarkLt = 1, kMarkGt = 2, kMarkAmp = 3, kMarkNbsp = 4, kMarkQuot = 5 };

  HtmlMailerEngine();
  ~HtmlMailerEngine() override = default;

  // The FileMailer reset, then this level's defaults; 1, or 0 when a base
  // level failed. The images, texts and HTML stay.
  int Reset();
  int ResetComponent() override { return Reset() ? 0 : 1; }
  int Config(ConfigSetting* setting, const char*& result) override;
  int Interrupt() override { return PerformHtmlAction(0); }

  // 0 interrupts; 1 composes and sends. 166 while a send runs.
  int PerformHtmlAction(int action);
  // Composes and writes the queue file (for a folder "*" the data).
  int QueueHtmlMessage(const char* queueDir, ByteString& fileName);
  // The attachments and the SMTP message emptied.
  int ResetHtmlHeaders();

  // Loads the HTML (RawHtml, then HtmlFile) and walks it: PlainText,
  // MessageHtml and the image lists are made anew. 302 when the file cannot
  // be opened; the parser's code when a chunk does not parse.
  int CalcMessageText();
  int SetMessageHtml(const char* text);
  // BaseDirectory becomes the file's folder; the empty text only stores.
  int SetHtmlFile(const char* path);
  int SetPlainText(const char* text) { return PlainText.Assign(text != nullptr ? text : ""); }
  // Null or "" gives ".".
  int SetBaseDirectory(const char* dir);

  // Builds the message into the FileMailer and SMTP levels.
  int ComposeHtmlMessage(char* tempPath, int alwaysMultipart);
  virtual bool HasAdditionalParts() { return false; }

  // ---- Images ----------------------------------------------------------------
  int ImageCount() const { return static_cast<int>(ImageTable.Count()); }
  // Clears the last error; 169 with "No images available." or "Invalid
  // image index." for an index outside the list.
  int CheckImageIndex(int i);
  int SetImageCount(int n);
  int SetImageFile(int i, const char* text);
  int SetImageId(int i, const char* text);
  int SetImageType(int i, const char* text);
  // A value made only of hexadecimal digits is decoded; others are stored.
  int SetImageData(int i, const char* data, int length);
  const char* GetImageFile(int i);
  const char* GetImageId(int i);
  const char* GetImageType(int i);
  int GetImageData(int i, const char*& data, int& length);

  // Letters and digits kept, every other byte as its decimal value.
  static void MakeContentId(const char* text, ByteString& out);
  // Ends in .jpg, .jpeg, .bmp, .png or .gif (any case, spaces around).
  static bool IsImageFile(const char* name);
  // A base64 data: URL becomes an image entry; 1, or 0 when it is no such URL.
  int DataUrlToCid(const char* url, ByteString& cid);
  // The file of a reference: trimmed, joined to BaseDirectory and made
  // canonical. 0, or -1 when it lies outside BaseDirectory (and that is not
  // allowed); 200.
  int ResolveImagePath(const char* name, ByteString& out);

  // ---- The walk (XmlSaxHandler) -------------------------------------------
  // Both bases have the operation: the Error event of the mailer.
  int FireError(int code, const char* text) override { return FileMailerEngine::FireError(code, text); }
  int Characters(const char* text) override;
  int Comment(const char* text) override;
  int EndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override;
  int EvalEntity(const char* entity, ByteString& value) override;
  int IgnorableWhitespace(const char* text) override;
  int Meta(const char* text) override;
  int PI(const char* text) override;
  int SpecialSection(const char* section, const char* text) override;
  int StartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override;

  // ---- Fields (values after Reset) -----------------------------------------
  bool HtmlBusy = false;  // a send runs
  bool ParseHtml = true;
  bool InPre = false;
  bool RemoveStyleContent = false;
  bool InStyle = false;
  bool ConvertImgData2CID = false;
  bool SkipEmptyPlaintextPart = false;
  bool AllowAbsolutePaths = false;
  ByteString BaseHref;
  PackedStringList ExcludeTags;
  ByteString CurrentExcludedTag;
  // Kept by Reset.
  NameValueTable ImageTable;  // lookup name -> Content-ID
  PackedStringList ImageTypes;
  PackedStringList ImageData;
  NameValueTable LinkedResources;
  EncodedWordText PlainText;
  ByteString MessageHtml;
  ByteString RawHtml;
  ByteString HtmlFile;
  ByteString BaseDirectory;
  MimeEngine AlternativeBuilder;
  MimeEngine RelatedBuilder;
  XmlParser Parser;
  ByteString ExcludeTagsText;

 private:
  int LoadHtml();
  int FeedParser(const char* data, int length);
  // Clean-up after a send or queue, restoring CharsetMode.
  void FinishMessage(char* tempPath, int charsetMode);
  int ComposeRelatedParts(int images, int resources);
  // Writes one attribute value (rewritten or as it stands) into MessageHtml.
  int WriteAttribute(const char* element, const char* name, const char* value);
  int RewriteReference(const char* element, const char* name, const char* value, ByteString& written, bool& rewritten);
  // The Content-ID of lookup name in the table, adding it when new.
  int AddReference(NameValueTable& table, const char* lookupName, bool image, ByteString& cid);
  // The Content-ID is unique across both tables: a clash gets "-2", "-3" ...
  int UniqueContentId(const char* lookupName, ByteString& cid);
  bool ContentIdInUse(const char* cid) const;
  int ImageIndexError(int i);
  void AppendEscaped(const char* text);
};

}  // namespace velquor
