// MimeEngine: one MIME message and the list of its parts. It decodes a
// message (from a file, from text in memory or from a caller's stream) into
// parts, lazily: a decode only records where each body lies, and a body is
// decoded when the host first asks for it; and it encodes its parts into a
// multipart or single-part message. Settings, the message header list, the
// per-part operations, the extension table and the resets live here;
// decoding is in mime_decoding.cpp and encoding in mime_encoding.cpp.
#pragma once

#include <cstdint>

#include "codec/mime/mime_header_parsing.h"
#include "codec/mime/mime_part.h"
#include "foundation/containers/object_list.h"
#include "foundation/frame/component_base.h"
#include "foundation/frame/component_event.h"
#include "foundation/strings/string_list.h"
#include "foundation/text/charset_string.h"
#include "velquor/data/mime.h"

namespace velquor {

class CodecStream;
class DataStream;

namespace mime_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(MIME, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Bytes> kHeader{VELQUOR_EVENT(MIME, HEADER, "Header")};
inline constexpr Event<Int> kProgress{VELQUOR_EVENT(MIME, PROGRESS, "Progress")};
inline constexpr EventInfo kAll[] = {kError.Info(), kHeader.Info(), kProgress.Info()};
}  // namespace mime_events

// The engine's own result codes.
enum MimeResult : int {
  kMimeInvalidPartIndex = VELQUOR_MIME_ERR_INVALID_PART_INDEX,
  kMimeUnknownType = VELQUOR_MIME_ERR_UNKNOWN_TYPE,
  kMimeNoBoundary = VELQUOR_MIME_ERR_NO_BOUNDARY,
  kMimeFileNotFound = VELQUOR_MIME_ERR_FILE_NOT_FOUND,
  kMimeLineBreak = VELQUOR_MIME_ERR_LINE_BREAK,
  kMimeTempFile = VELQUOR_MIME_ERR_TEMP_FILE,
  kMimeReadMessage = VELQUOR_MIME_ERR_READ_MESSAGE,
  kMimeStreamNotSeekable = VELQUOR_MIME_ERR_STREAM_NOT_SEEKABLE,
  kMimeHeadersTooLong = VELQUOR_MIME_ERR_HEADERS_TOO_LONG,
  kMimeTooMany = VELQUOR_MIME_ERR_TOO_MANY,
};

inline constexpr char kMimeTooManyPartsText[] = "More than 10000 parts.";

// PerformAction's actions.
enum MimeAction : int {
  kMimeDecodeFile = 1,
  kMimeDecodeString = 2,
  kMimeEncodeFile = 3,
  kMimeEncodeString = 4,
  kMimeResetData = 5,
  kMimeDecodeStream = 6,
  kMimeEncodeStream = 7,
};

// Where the last decode read its message.
enum MimeSourceKind : uint8_t { kMimeSourceNone = 0, kMimeSourceFile = 1, kMimeSourceText = 2, kMimeSourceStream = 6 };

class MimeEngine : public ComponentBase {
 public:
  MimeEngine();
  ~MimeEngine();

  int Config(ConfigSetting* setting, const char*& result) override;

  // Message fields. Null texts count as empty; 0 or 200. The texts written
  // into header lines (Boundary, ContentType, ContentTypeAttr) are refused
  // with 284 when they hold a CR or LF that does not fold the line.
  int SetBoundary(const char* text);  // cut to 80 bytes
  int SetContentType(const char* text) { return StoreHeaderText(ContentType, text); }
  int SetContentTypeDirect(const char* text) { return StoreHeaderText(ContentType, text); }
  int SetContentTypeAttr(const char* text) { return StoreHeaderText(ContentTypeAttr, text); }
  // The host's header block: a decode then reads no header block of its own.
  int SetMessageHeadersString(const char* text);
  int SetCharset(const char* text) { return Store(Charset, text); }
  int SetMessage(const void* bytes, int length);

  // The message header list, a view of MessageHeadersString.
  int GetMessageHeaderCount();
  // 0, or 432 with "Invalid message header index.".
  int CheckMessageHeaderIndex(int i);
  const char* GetMessageHeaderField(int i);
  const char* GetMessageHeaderValue(int i);
  // 284 for a text with a line break that does not fold it.
  int SetMessageHeaderField(int i, const char* text);
  int SetMessageHeaderValue(int i, const char* text);
  // 288 above VELQUOR_MIME_MAX_MESSAGE_HEADERS.
  int SetMessageHeaderCount(int n);

  // Parts. Each per-part operation clears the last error first; an index
  // outside the list gives 280 with "Invalid PartIdx" (getters: "", 0, null).
  // The setters of header texts (content type, disposition, their
  // parameters, content id) refuse a line break that does not fold with 284.
  // A part is made when it is first used; 288 above VELQUOR_MIME_MAX_PARTS.
  int SetPartCount(int n);
  int GetPartCount() const { return parts.Count(); }
  int SetPartContentType(int i, const char* text);
  int SetPartContentTypeAttr(int i, const char* text);
  int SetPartContentDisposition(int i, const char* text);
  int SetPartContentDispositionAttr(int i, const char* text);
  int SetPartContentId(int i, const char* text);
  int SetPartEncoding(int i, int code);
  int SetPartFileName(int i, const char* text);
  int SetPartName(int i, const char* text);
  int SetPartHeaders(int i, const char* text);
  const char* GetPartContentType(int i);
  const char* GetPartContentTypeAttr(int i);
  const char* GetPartContentDisposition(int i);
  const char* GetPartContentDispositionAttr(int i);
  const char* GetPartContentId(int i);
  int GetPartEncoding(int i);
  const char* GetPartFileName(int i);
  const char* GetPartName(int i);
  const char* GetPartHeaders(int i);
  int64_t GetPartSize(int i);

  // 283 with "File not found: <path>" when the file cannot be opened.
  int SetPartDecodedFile(int i, const char* path);
  // Stores the bytes as the part's content and, for a part without encoding
  // and type, classifies them (text/plain 7bit, quoted-printable with DEL,
  // application/octet-stream base64 for binary bytes).
  int SetPartDecodedString(int i, const void* bytes, int length);
  // Reads the stream to its end (a failed read ends it as the end does).
  int SetPartDecodedStringFromStream(int i, DataStream* stream);
  int SetPartInputStream(int i, DataStream* stream);
  // Encoding and content type from the extension table (base64
  // application/octet-stream when it has none), name and file name, and
  // disposition "attachment".
  int SetPartDefaultsFromFileName(int i, const char* name);
  // The content type of an extension ("." optional); "application/binary"
  // when unknown; null for a null or empty text.
  static const char* ContentTypeForExtension(const char* extension);

  // The decoded content of a part, decoded on first use. The result code;
  // data and length stay owned by the part.
  int GetPartDecodedString(int i, const char*& data, int& length);
  // The path of the part's decoded file (a new temporary file in
  // TempFilePath on first use), "" on error with the code in lastErrorCode.
  // The files made here are removed when the engine goes.
  const char* GetPartDecodedFile(int i);

  // Decode and encode actions (MimeAction); 8 and above do nothing. From
  // an event of a decode or an encode (Header, Progress), an action is
  // refused with 143 before anything changes.
  int PerformAction(int action);
  // Null clears the stream and returns 0; a stream that cannot seek is 290.
  int DecodeFromStream(DataStream* stream);
  // Null clears the stream and returns 0.
  int EncodeToStream(DataStream* stream);

  // Settings and message fields back to their defaults; the parts and the
  // boundary counter stay.
  int ResetComponent();
  int ResetData() { return PerformAction(kMimeResetData); }

  // Raise the events (nothing without a component object); 0.
  int FireError(int code, const char* description);
  int FireHeader(int partIndex, const char* field, char* value, int valueLength);
  int FireProgress(int percent);

  // Fields.
  uint8_t decodeSourceKind = kMimeSourceNone;
  uint8_t ForceMultipart = 1;
  uint8_t IncludeHeaders = 0;
  uint8_t SpaceAroundBoundary = 0;
  uint8_t RequireVersionHeader = 0;
  uint8_t IgnoreInvalidQPEncoding = 0;
  uint8_t AllowMissingBoundary = 0;
  ByteString Boundary;
  ByteString Message;
  ByteString MessageHeadersString;
  ByteString ContentType;
  ByteString ContentTypeAttr;
  ByteString TempFilePath;
  ByteString headerValueScratch;
  uint32_t boundaryCounter = 0;
  ByteString Charset;
  int32_t SanitizeFilename = 0;
  int32_t DecodeMessageHeaders = 0;
  DataStream* decodeInputStream = nullptr;   // not owned
  DataStream* encodeOutputStream = nullptr;  // not owned
  ByteString boundaryPrefix;
  ObjectList<MimePart> parts;
  int32_t currentPartIndex = 0;
  CharsetString headerScratch;

 private:
  bool running_ = false;  // a decode or an encode runs
  static int Store(ByteString& field, const char* text);
  // Store, refusing a line break that does not fold (284).
  int StoreHeaderText(ByteString& field, const char* text);
  // The part at i, made when its slot is still empty; null when out of range
  // or out of memory.
  MimePart* PartSlot(int i) { return parts.Materialize(i); }
  // The part at i after clearing the last error; null (280 set) when out of range.
  MimePart* PartAt(int i, int* code = nullptr);
  // Sets a text field of part i and rebuilds its header block.
  int SetPartText(int i, ByteString MimePart::*field, const char* text);
  int RebuildHeaders(MimePart& part);

  // Decoding (mime_decoding.cpp).
  int Decode(int action);
  int ReadHeaderBlock(CodecStream& source);
  int InterpretMessageHeaders(bool& sawVersion);
  int InterpretPartHeaders(MimePart& part);
  int WalkMultipart(CodecStream& source, int64_t streamStart);
  // Appends a piece of a header line to a header block; 287 past its limit.
  int AppendHeaderPiece(ByteString& block, const char* line, int n);
  // Sets target from the parameter `name` of params when there is one (an
  // RFC 2231 value as decoded, a plain one with its encoded words decoded).
  int TakeParameter(const char* params, const char* name, EncodedWordText& target, bool* found = nullptr);
  // A Content-Disposition: the disposition, its parameters, file name and name.
  int TakeDisposition(MimePart& part, const char* main, const char* params);
  int OpenPartBody(MimePart& part, CodecStream*& source, ByteString& tempName);
  int DecodePartBody(int code, CodecStream& source, CodecStream& sink);
  static void OnProgress(void* context, int percent);
  // Copies the source to the sink in blocks of 2048 bytes; 0 or the first failure.
  static int CopyBody(CodecStream& source, CodecStream& sink);

  // Encoding (mime_encoding.cpp).
  int Encode(int action);
  int GenerateBoundary();
  int BuildMessageHeaders();
  // The message once, with the current boundary, into the sink of the
  // action; holdsBoundary is set when a part's data held the boundary.
  int WriteMessage(int action, bool& holdsBoundary);
  // One part; *holdsBoundary (when given) is set when its body holds the boundary.
  int WritePart(CodecStream& sink, int i, bool multipart, bool* holdsBoundary = nullptr);

  int progressAction_ = 0;
  int64_t streamStart_ = 0;  // where the decode input stream stood when the decode began
  // MessageHeadersString came out of Message (read by a decode, or written
  // into it by an encode with IncludeHeaders): the next decode reads the
  // headers of its message afresh instead of keeping these.
  bool headersFromMessage_ = false;
  // The parts came from a decode of a message without a boundary: it is
  // written back as one part, whatever ForceMultipart says, until the host
  // sets the part count.
  bool decodedSinglePart_ = false;
  bool IsSinglePart() const { return parts.Count() == 1 && (ForceMultipart == 0 || decodedSinglePart_); }
  StringList madeFiles_;  // the decoded files made by GetPartDecodedFile
};

// True when text holds a CR or LF other than a CR LF followed by a blank or
// tab (a folded line).
bool HasBareLineBreak(const char* text);

// The size of the decoded body estimated from its encoded length.
int64_t MimeSizeEstimate(int encoding, int64_t encodedLength, int64_t unchanged);

}  // namespace velquor
