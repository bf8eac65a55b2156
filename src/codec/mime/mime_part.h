// MimePart: one part of a MIME message held by MimeEngine: its descriptive
// fields, where its content comes from (decoded bytes, a decoded file, a
// caller's stream, or the body position in a decoded message) and the header
// block written in front of its body when a message is encoded.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/text/encoded_word_text.h"

namespace velquor {

class DataStream;

class MimePart {
 public:
  MimePart() = default;
  virtual ~MimePart() = default;
  MimePart(const MimePart&) = delete;
  MimePart& operator=(const MimePart&) = delete;

  // Rebuilds the header block from the descriptive fields: Content-Type,
  // Content-Id, Content-Disposition (also, as "attachment", for a file name
  // without a disposition) and Content-Transfer-Encoding lines, each ending
  // in CR LF. Name parameters are quoted strings; names with bytes of 128 and
  // above or control characters take the RFC 2231 form name*=UTF-8''%XX
  // (in charset mode 1 the Shift_JIS text as ISO-2022-JP, on a line of its
  // own). A code without a name (7 and beyond) gets no
  // Content-Transfer-Encoding line. 0 or 200.
  int BuildHeaders(int charsetMode);

  int32_t encoding = 0;
  int64_t size = 0;
  // Where a decode found the body in its message, and the transfer encoding
  // it is written in there: the body is read in that encoding whatever
  // encoding the part is set to go out in since.
  int64_t bodyOffset = 0;
  int64_t bodyLength = 0;
  int32_t bodyEncoding = 0;
  ByteString contentType;
  ByteString contentId;
  ByteString contentTypeParams;
  ByteString contentDisposition;
  ByteString contentDispositionParams;
  ByteString decodedFile;
  ByteString decodedContent;
  EncodedWordText fileName;
  EncodedWordText name;
  EncodedWordText headers;
  DataStream* inputStream = nullptr;  // not owned
};

}  // namespace velquor
