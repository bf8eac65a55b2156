// The text routines with which the MIME engine takes message and part headers
// apart: one header at a time out of a header block, the transfer-encoding
// table, one parameter value, RFC 2231 parameters (continuations and
// charset-tagged values) turned into plain quoted ones, and safe file names.
// They work in place on NUL-terminated buffers and keep no state.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class StringList;

// Transfer encoding codes; kMimeEncodingUnrecognised has no name.
enum MimeTransferEncoding : int {
  kMime7Bit = 0,
  kMimeQuotedPrintable = 1,
  kMimeBase64 = 2,
  kMime8Bit = 3,
  kMimeBinary = 4,
  kMimeUuencode = 5,
  kMimeUnknown = 6,
  kMimeEncodingUnrecognised = 7,
};

// The value of code 0-6 followed by CR LF ("7bit\r\n" ...); null for other codes.
const char* MimeEncodingLine(int code);

// Splits the first header off the block, in place: the block becomes the
// header's name (cut at its first ':' outside double quotes), *value its value
// with folded line breaks kept, *params (when asked for) the text after the
// value's first ';', and *rest the headers that follow. The outputs point into
// the block (or at an empty text). 1 when a header with a value was found, 0
// for an empty block or a header without a value.
int ParseNextHeader(char* block, char** value, char** params, char** rest);

// The code 0-7 of a Content-Transfer-Encoding value (blanks ignored, case
// ignored, an abbreviation takes the first row it begins).
int ClassifyTransferEncoding(const char* value);

// The value of one parameter, given the text just after "name=": a quoted
// string (backslash escapes resolved) or the text up to the next ';'. Works
// in place; the result points into text.
char* ExtractParamValue(char* text);

// The parameter `name` of a parameter text ("a=1; b=\"x\""): names match
// whole and in any case, blanks may stand around '=', and the first
// parameter of that name decides its form: a plain value (quotes and escapes
// resolved), or an RFC 2231 one (name*=charset'language'%XX, or numbered
// sections name*0, name*1* ... joined in number order) decoded into the code
// page. found is false when there is none; extended tells an RFC 2231 value.
// 0 or 200.
int FindMimeParameter(const char* params, const char* name, int codePage, ByteString& value, bool& found,
                      bool& extended);

// Reads the parameters of a header value into the name and value lists (when
// given). When a name ends in '*' or holds "*0" the flag is set and out gets
// every parameter once, as FindMimeParameter resolves it, as a quoted string:
// base="value"; base="value" ... Otherwise out is left as it was. 0, 200.
int ExpandRfc2231Params(const char* headerValue, ByteString& out, int codePage, bool& foundExtended,
                        StringList* names, StringList* values);

// Replaces bytes below 32, '"' and \ / : ? * < > | by '_'; 0.
int SanitizeFileName(ByteString& name);

}  // namespace velquor
