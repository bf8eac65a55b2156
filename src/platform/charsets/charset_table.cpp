// The one charset table of the library: IANA names and aliases and code-page
// numbers (the usual Windows identifiers) to the iconv name of each charset.
#include <cstring>

#include "platform/charsets/charsets.h"
#include "platform/charsets/charsets_internal.h"

namespace velquor {
namespace platform {
namespace {

// Aliases are separated by '|' and compared without regard to ASCII case; the
// MIME name itself always matches.
const CharsetEntry kCharsets[] = {
    {"UTF-8", "UTF-8", {65001, 0, 0}, CharsetKind::kUtf8, "utf8|unicode-1-1-utf-8|x-unicode20utf8", 4},
    {"US-ASCII", "ASCII", {20127, 0, 0}, CharsetKind::kSingleByte,
     "ascii|ansi_x3.4-1968|ansi_x3.4-1986|iso646-us|iso_646.irv:1991|us|ibm367|cp367|iso-ir-6|csascii", 1},
    {"ISO-8859-1", "ISO-8859-1", {28591, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-1|iso_8859-1|iso_8859-1:1987|latin1|l1|iso-ir-100|ibm819|cp819|csisolatin1", 5},
    {"ISO-8859-2", "ISO-8859-2", {28592, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-2|iso_8859-2|iso_8859-2:1987|latin2|l2|iso-ir-101|csisolatin2", 9},
    {"ISO-8859-3", "ISO-8859-3", {28593, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-3|iso_8859-3|iso_8859-3:1988|latin3|l3|iso-ir-109|csisolatin3", 0},
    {"ISO-8859-4", "ISO-8859-4", {28594, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-4|iso_8859-4|iso_8859-4:1988|latin4|l4|iso-ir-110|csisolatin4", 0},
    {"ISO-8859-5", "ISO-8859-5", {28595, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-5|iso_8859-5|iso_8859-5:1988|cyrillic|iso-ir-144|csisolatincyrillic", 0},
    {"ISO-8859-6", "ISO-8859-6", {28596, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-6|iso_8859-6|iso_8859-6:1987|arabic|iso-ir-127|ecma-114|asmo-708|csisolatinarabic", 0},
    {"ISO-8859-7", "ISO-8859-7", {28597, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-7|iso_8859-7|iso_8859-7:1987|greek|greek8|iso-ir-126|ecma-118|elot_928|csisolatingreek", 0},
    {"ISO-8859-8", "ISO-8859-8", {28598, 38598, 0}, CharsetKind::kSingleByte,
     "iso8859-8|iso_8859-8|iso_8859-8:1988|hebrew|iso-ir-138|iso-8859-8-i|csisolatinhebrew", 0},
    {"ISO-8859-9", "ISO-8859-9", {28599, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-9|iso_8859-9|iso_8859-9:1989|latin5|l5|iso-ir-148|csisolatin5", 0},
    {"ISO-8859-10", "ISO-8859-10", {0, 0, 0}, CharsetKind::kSingleByte,
     "iso8859-10|iso_8859-10:1992|latin6|l6|iso-ir-157|csisolatin6", 0},
    {"ISO-8859-13", "ISO-8859-13", {28603, 0, 0}, CharsetKind::kSingleByte, "iso8859-13|latin7", 0},
    {"ISO-8859-14", "ISO-8859-14", {0, 0, 0}, CharsetKind::kSingleByte, "iso8859-14|latin8|iso-ir-199|l8", 0},
    {"ISO-8859-15", "ISO-8859-15", {28605, 0, 0}, CharsetKind::kSingleByte, "iso8859-15|iso_8859-15|latin-9|latin9", 0},
    {"ISO-8859-16", "ISO-8859-16", {0, 0, 0}, CharsetKind::kSingleByte, "iso8859-16|latin10|l10|iso-ir-226", 0},
    {"windows-1250", "CP1250", {1250, 0, 0}, CharsetKind::kSingleByte, "cp1250|x-cp1250", 15},
    {"windows-1251", "CP1251", {1251, 0, 0}, CharsetKind::kSingleByte, "cp1251|x-cp1251", 11},
    {"windows-1252", "CP1252", {1252, 0, 0}, CharsetKind::kSingleByte, "cp1252|x-cp1252", 12},
    {"windows-1253", "CP1253", {1253, 0, 0}, CharsetKind::kSingleByte, "cp1253", 13},
    {"windows-1254", "CP1254", {1254, 0, 0}, CharsetKind::kSingleByte, "cp1254", 14},
    {"windows-1255", "CP1255", {1255, 0, 0}, CharsetKind::kSingleByte, "cp1255", 0},
    {"windows-1256", "CP1256", {1256, 0, 0}, CharsetKind::kSingleByte, "cp1256", 0},
    {"windows-1257", "CP1257", {1257, 0, 0}, CharsetKind::kSingleByte, "cp1257", 0},
    {"windows-1258", "CP1258", {1258, 0, 0}, CharsetKind::kSingleByte, "cp1258", 0},
    {"windows-874", "CP874", {874, 0, 0}, CharsetKind::kSingleByte, "cp874|x-windows-874|dos-874", 0},
    {"TIS-620", "TIS-620", {0, 0, 0}, CharsetKind::kSingleByte, "tis620|iso-8859-11|iso8859-11", 0},
    {"KOI8-R", "KOI8-R", {20866, 0, 0}, CharsetKind::kSingleByte, "koi8r|cskoi8r|koi", 0},
    {"KOI8-U", "KOI8-U", {21866, 0, 0}, CharsetKind::kSingleByte, "koi8u|koi8-ru", 0},
    {"IBM437", "IBM437", {437, 0, 0}, CharsetKind::kSingleByte, "cp437|437|cspc8codepage437", 0},
    {"IBM850", "IBM850", {850, 0, 0}, CharsetKind::kSingleByte, "cp850|850|cspc850multilingual", 0},
    {"IBM852", "IBM852", {852, 0, 0}, CharsetKind::kSingleByte, "cp852|852|cspcp852", 0},
    {"IBM866", "IBM866", {866, 0, 0}, CharsetKind::kSingleByte, "cp866|866|csibm866", 0},
    {"macintosh", "MACINTOSH", {10000, 0, 0}, CharsetKind::kSingleByte, "mac|x-mac-roman|csmacintosh", 0},
    {"Shift_JIS", "CP932", {932, 0, 0}, CharsetKind::kMultiByte,
     "shift-jis|sjis|x-sjis|ms_kanji|csshiftjis|windows-31j|cswindows31j|cp932|ms932|x-ms-cp932", 8},
    {"EUC-JP", "EUC-JP", {20932, 51932, 0}, CharsetKind::kMultiByte,
     "eucjp|x-euc-jp|x-euc|cseucpkdfmtjapanese|extended_unix_code_packed_format_for_japanese", 3},
    {"ISO-2022-JP", "ISO-2022-JP", {50220, 50221, 50222}, CharsetKind::kStateful, "csiso2022jp|jis|jis7", 21},
    {"ISO-2022-JP-2", "ISO-2022-JP-2", {0, 0, 0}, CharsetKind::kStateful, "csiso2022jp2", 0},
    {"GBK", "GBK", {936, 0, 0}, CharsetKind::kMultiByte,
     "cp936|ms936|windows-936|x-gbk|gb2312|csgb2312|gb_2312-80|chinese|iso-ir-58|euc-cn|x-euc-cn|cn-gb", 0},
    {"GB18030", "GB18030", {54936, 0, 0}, CharsetKind::kMultiByte, "gb-18030", 0},
    {"Big5", "CP950", {950, 0, 0}, CharsetKind::kMultiByte, "big-5|big5-tw|cn-big5|csbig5|x-x-big5|cp950|ms950", 0},
    {"Big5-HKSCS", "BIG5-HKSCS", {951, 0, 0}, CharsetKind::kMultiByte, "big5hkscs", 0},
    {"KS_C_5601-1987", "CP949", {949, 0, 0}, CharsetKind::kMultiByte,
     "ks_c_5601-1989|ks_c_5601|ksc_5601|ksc5601|korean|iso-ir-149|csksc56011987|cp949|uhc|windows-949", 0},
    {"EUC-KR", "EUC-KR", {51949, 0, 0}, CharsetKind::kMultiByte, "euckr|cseuckr|x-euc-kr", 0},
    {"ISO-2022-KR", "ISO-2022-KR", {50225, 0, 0}, CharsetKind::kStateful, "csiso2022kr", 0},
    {"UTF-16LE", "UTF-16LE", {1200, 0, 0}, CharsetKind::kWide, "utf16le|unicodelittleunmarked", 0x94000100u},
    {"UTF-16BE", "UTF-16BE", {1201, 0, 0}, CharsetKind::kWide, "utf16be|unicodebigunmarked", 0x90000100u},
    {"UTF-16", "UTF-16", {0, 0, 0}, CharsetKind::kWide, "utf16|csunicode|ucs-2|iso-10646-ucs-2", 0},
    {"UTF-32LE", "UTF-32LE", {12000, 0, 0}, CharsetKind::kWide, "utf32le", 0},
    {"UTF-32BE", "UTF-32BE", {12001, 0, 0}, CharsetKind::kWide, "utf32be", 0},
    {"UTF-32", "UTF-32", {0, 0, 0}, CharsetKind::kWide, "utf32|csucs4|iso-10646-ucs-4|ucs-4", 0},
    {"UTF-7", "UTF-7", {65000, 0, 0}, CharsetKind::kStateful, "utf7|csutf7|unicode-1-1-utf-7", 0},
};

// A charset number is the index of its row here, so UTF-8 is 0, US-ASCII is 1 and ISO-8859-1 is 2.
// Inserting or moving a row renumbers the rows after it, and a number held from before would then
// name another charset.
constexpr int kCharsetCount = static_cast<int>(sizeof(kCharsets) / sizeof(kCharsets[0]));

// Folds by adding 32 to A-Z alone ('A' 65 becomes 'a' 97). Every other value passes unchanged and
// the locale plays no part, so a byte above 127 matches only itself.
int LowerAscii(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Compares name[0..length) with the NUL- or '|'-terminated word without regard to case.
bool SameName(const char* name, std::size_t length, const char* word, std::size_t* wordLength) {
  // The loop runs to the end of the word even after a mismatch, because the caller uses
  // *wordLength to step to the next alias. Stopping early would leave it in the middle of a word.
  std::size_t i = 0;
  bool same = true;
  for (; word[i] != 0 && word[i] != '|'; ++i) {
    // The length test comes first, so name is not read past its end when the word is longer. With
    // "latin1" against "latin10", i reaches 6, the words differ, and *wordLength still becomes 7.
    if (i >= length || LowerAscii(static_cast<unsigned char>(name[i])) != LowerAscii(static_cast<unsigned char>(word[i]))) {
      same = false;
    }
  }
  *wordLength = i;
  // The second test rejects a name that merely begins with the word: "utf8x" agrees with "utf8" in
  // all four characters, but 4 is not 5.
  return same && i == length;
}

}  // namespace

// Turns a number into its row, with null for anything outside the table. kNoCharset is negative
// and so gives null too, which lets the functions below pass a lookup result on without testing
// it. The row is static and is not to be freed.
const CharsetEntry* CharsetAt(int charset) {
  return charset >= 0 && charset < kCharsetCount ? &kCharsets[charset] : nullptr;
}

// Cuts the name down to the part that counts, then tries each row's MIME name before its aliases.
// "us-ascii*en" is cut to 8 characters and returns 1; "Latin1 " loses its blank and returns 2
// through an alias. Leading blanks are kept, so " utf-8" is not found.
int CharsetFromName(const char* name) {
  if (name == nullptr) return kNoCharset;
  // The name is cut at the '*' first and trimmed after that, so in "utf-8 *en" the blank before
  // the suffix goes as well.
  std::size_t length = 0;
  while (name[length] != 0 && name[length] != '*') ++length;  // "*lang" of RFC 2231
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\t')) --length;
  // Reached with length 0 by "", by blanks alone and by a bare suffix such as "*en".
  if (length == 0) return kNoCharset;
  for (int i = 0; i < kCharsetCount; ++i) {
    std::size_t used = 0;
    if (SameName(name, length, kCharsets[i].mimeName, &used)) return i;
    // Walks the list in place: alias points at the start of a word on each pass, and the NUL that
    // ends the list ends the loop.
    for (const char* alias = kCharsets[i].aliases; *alias != 0;) {
      if (SameName(name, length, alias, &used)) return i;
      // SameName has set used to the full length of this word, so alias now stands on its '|' or
      // on the final NUL. For "utf8|unicode-1-1-utf-8" it moves by 4 to the '|'.
      alias += used;
      // Only a separator is stepped over. After the last word alias stays on the NUL, and moving
      // past it would read beyond the string.
      if (*alias == '|') ++alias;
    }
  }
  return kNoCharset;
}

// Searches all three slots of each row, so several numbers can lead to one charset: 50220, 50221
// and 50222 all give ISO-2022-JP.
int CharsetFromCodePage(int codePage) {
  // Zero has to be replaced before the search, since in the table it marks an unused slot and not
  // a code page.
  if (codePage == 0) codePage = 65001;
  if (codePage < 0) return kNoCharset;
  for (int i = 0; i < kCharsetCount; ++i) {
    for (int cp : kCharsets[i].codePages) {
      if (cp != 0 && cp == codePage) return i;
    }
  }
  return kNoCharset;
}

// The result has the table's spelling whatever alias led to the charset: "sjis" comes back as
// "Shift_JIS". It points into the static table.
const char* CharsetMimeName(int charset) {
  const CharsetEntry* e = CharsetAt(charset);
  return e != nullptr ? e->mimeName : nullptr;
}

// Reports the first slot only, so the preferred number of a row must stand first. A number need
// not survive the round trip: 50222 leads to ISO-2022-JP, which answers 50220. Rows with an empty
// first slot, such as ISO-8859-10, give -1.
int CharsetCodePage(int charset) {
  const CharsetEntry* e = CharsetAt(charset);
  return e != nullptr && e->codePages[0] != 0 ? e->codePages[0] : -1;
}

// An unknown charset gives 0 just as a wide one does, so 0 alone does not show that the charset is
// UTF-16 or UTF-32.
int CharsetIsAsciiCompatible(int charset) {
  const CharsetEntry* e = CharsetAt(charset);
  return e != nullptr && e->kind != CharsetKind::kWide;
}

int CharsetIsUtf8(int charset) {
  const CharsetEntry* e = CharsetAt(charset);
  return e != nullptr && e->kind == CharsetKind::kUtf8;
}

// Goes from code page to row to encoding, falling back to the number itself both when no row has
// it and when the row's encoding is 0. So 1253 gives 13, 50222 gives 21 through its shared row,
// and 1255, whose row has 0, gives 1255.
unsigned int StringEncodingOfCodePage(int codePage) {
  constexpr unsigned int kIsoLatin1 = 5;
  // Must come before the cast at the end, which would turn -1 into 4294967295.
  if (codePage < 0) return kIsoLatin1;
  const CharsetEntry* e = CharsetAt(CharsetFromCodePage(codePage));
  return e != nullptr && e->stringEncoding != 0 ? e->stringEncoding : static_cast<unsigned int>(codePage);
}

}  // namespace platform
}  // namespace velquor
