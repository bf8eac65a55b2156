// Received header text: encoded words and RFC 2231 values decoded into code
// pages, unfolding, header blocks, ISO-2022-JP words and text, and RFC 822
// dates. Each must stay inside its input, whatever the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/text/charset_converter.h"
#include "foundation/text/charset_string.h"
#include "foundation/text/date_time_format.h"
#include "foundation/text/date_time_parser.h"
#include "foundation/text/encoded_word_text.h"
#include "foundation/text/header_list.h"

using namespace velquor;

// Sends the bytes after the first through the header decoders one after another, each with its own
// output object, so a failure in one does not affect the next. The first byte sets the code page
// and the other options. Return values are mostly ignored; a run aborts only when a header line or
// header list breaks its rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 14) return 0;
  static const int kCodePages[] = {0, -1, 28591, 1252, 874, 932, 50220, 1200, 12000};
  // The modulo keeps the index inside the table: 13 % 9 = 4 picks 932.
  const int codePage = kCodePages[data[0] % (sizeof kCodePages / sizeof kCodePages[0])];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const int len = static_cast<int>(size - 1);
  const std::string text(bytes, static_cast<std::size_t>(len));  // NUL-terminated copy

  ByteString words;
  words.Assign(bytes, len);
  CharsetConverter::DecodeEncodedWords(words, codePage);

  ByteString value(text.c_str());
  CharsetConverter::DecodeRfc2231Value(value, codePage);

  CharsetString header;
  header.AssignUnfoldedHeader(bytes, len, codePage);
  // The copy holds len bytes plus a terminator, so len stays in bounds even with zero bytes
  // inside. A first byte of 13 gives 14 and "UTF-8".
  header.AssignEncodedHeader(text.c_str(), len, 1 + data[0] % 80, (data[0] & 1) ? "UTF-8" : "Shift_JIS", 0);
  CharsetString line(text.c_str());
  // Null is accepted only if the line is left empty.
  if (line.SplitHeaderLine() == nullptr && !line.IsEmpty()) std::abort();

  HeaderList list;
  list.ParseHeaders(text.c_str());
  for (int i = 0; i < list.HeaderCount(); ++i) {
    if (*list.HeaderName(i) == 0) std::abort();  // every field has a name
  }

  EncodedWordText jis;
  jis.AppendDecodedIso2022JpWords(text.c_str());
  jis.AppendJisAsShiftJis(bytes, len);
  EncodedWordText sjis;
  sjis.AppendShiftJisAsJis(bytes, len);

  DateTimeParser date;
  date.Parse(text.c_str());
  int64_t millis = 0;
  // The first '|' splits the format from the date text: "yyyy|2024" parses "2024" with "yyyy". The
  // same format then drives the output call with fixed date fields.
  const std::size_t cut = text.find('|');
  if (cut != std::string::npos) {
    DateTimeFormat::ParseToMillis(text.c_str() + cut + 1, text.substr(0, cut).c_str(), &millis);
    ByteString out;
    DateTimeFormat::FormatWithOffset(out, text.substr(0, cut).c_str(), 2024, 3, 5, 7, 8, 9, 45, data[0] % 9, 1, 30);
  }
  return 0;
}
