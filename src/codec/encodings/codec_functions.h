// CodecFunctions: the encoders and decoders between two codec streams. Each
// is called as (source, sink, options...) with both streams open, sets the
// source's completion mark on entry, reads the source (blocks with Read,
// lines with ReadLine), writes the sink, takes the sink's error after each
// chunk and returns 0 or the first failure: a recorded source error (17, the
// end of a multi-part source, is none), a recorded sink error or the codec's
// own code. Any failure taken from a stream clears the source's completion
// mark. ErrorText gives the texts of the codes 1 to 26.
#pragma once

#include <cstdint>

namespace velquor {

class ByteString;
class CodecStream;

// The codecs' own result codes (the streams' codes are in codec_stream.h).
enum CodecResult : int {
  kCodecShortUuFile = 1,          // the UU data ended without a zero-length line
  kCodecUuEndMissing = 2,         // no "end" after the zero-length line
  kCodecUuNameMissing = 7,        // UU encoding without a file name
  kCodecUuBeginMissing = 18,      // no "begin " line
  kCodecNoDecoding = 19,          // the format has no decoder
  kCodecYencFormat = 21,
  kCodecYencEndMissing = 22,      // the input ended inside a yEnc block
  kCodecYencEscapeAtEnd = 23,     // a yEnc line ends with the escape character
  kCodecYencCrcMismatch = 24,     // the yEnc CRC field is not a number or differs
  kCodecNoOutputLength = 25,
  kCodecInvalidBase64 = 26,       // strict Base64 decoding met a foreign character
  kCodecInvalidBase32 = 27,       // a foreign character, or a length no Base32 text has
  kCodecOddHexDigits = 28,        // the hexadecimal digits end with half a byte
  kCodecYencBeginMissing = 29,    // input without any "=ybegin" line
  kCodecYencSizeMismatch = 30,    // the "=yend" size differs from the bytes decoded
};

class CodecFunctions {
 public:
  // Base64 (RFC 4648, standard or URL-safe alphabet). Decoding ignores blanks
  // at the start of a line and everything after a line's last alphabet
  // character; inside a line strict decoding refuses (26) any other byte,
  // blanks included, and lenient decoding skips blanks and counts other
  // bytes as the value 255.
  static int Base64Decode(CodecStream& source, CodecStream& sink, int strict, int urlSafe);
  // Lines of 72 characters joined by CR LF when lineBreaks is set; the
  // URL-safe alphabet writes neither padding nor line breaks. A nonzero
  // maxPartSize moves to the next sink part once the sink passes
  // maxPartSize - 76.
  static int Base64Encode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize, int lineBreaks, int padding,
                          int urlSafe);

  // Base32 (RFC 4648, standard or extended-hex alphabet; lower case belongs to
  // neither). Decoding skips blanks and line ends and takes "=" as padding;
  // any other byte, a character after the padding or a final group of 1, 3
  // or 6 characters is refused with 27.
  static int Base32Decode(CodecStream& source, CodecStream& sink, int extendedHex);
  // One line, padded to a multiple of eight characters.
  static int Base32Encode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize, int extendedHex);

  // Hexadecimal: digits of either case pair up across lines and separators;
  // a digit left over at the end of the input gives 28.
  static int HexDecode(CodecStream& source, CodecStream& sink);
  // Two lower-case digits per byte, no separators (maxPartSize is not used).
  static int HexEncode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize);

  // Quoted-printable (RFC 2045). Strict decoding ends with -1 at an "=" that
  // starts no escape; lenient decoding writes it as it stands. Hard line
  // breaks are written as CR LF, or with keepLineEnds as each line had its
  // own (CR LF or LF; the source then in binary mode).
  static int QuotedPrintableDecode(CodecStream& source, CodecStream& sink, int lenient, int keepLineEnds = 0);
  // Output lines of at most 76 characters; the source is read in binary mode.
  static int QuotedPrintableEncode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize);

  // URL percent-encoding: "+" decodes as a space; a "%" that starts no escape
  // of two hexadecimal digits stays as it stands.
  static int UrlDecode(CodecStream& source, CodecStream& sink);
  // The unreserved characters of RFC 3986 and the printable characters of
  // extraLiterals stay as they are; every other byte becomes "%XX".
  static int UrlEncode(CodecStream& source, CodecStream& sink, const char* extraLiterals);

  // UUencode with optional numbered parts (partCount > 0, cut at
  // maxPartSize - 235).
  static int UuEncode(CodecStream& source, CodecStream& sink, const char* fileName, const char* mode,
                      uint16_t partCount, uint64_t maxPartSize);
  // Finds the "begin" line, stores its mode (into `mode`, 10 bytes) and the
  // base name of its file name (into foundName), opens the sink under
  // outputName (which an empty one receives, and to which a directory name
  // ending in a separator adds the base name) unless sinkOpen is set, and
  // decodes the data lines. Data that ends, or reaches "end", before its
  // zero-length line, and data whose every line the line check skipped,
  // give 1.
  static int UuDecode(CodecStream& source, CodecStream& sink, ByteString* outputName, ByteString* foundName,
                      int lineCheck, char* mode, int sinkOpen);

  // yEnc 1.3, one part, lines of 128 characters, CRC-32 in the trailer; the
  // header names the base name of nameSource.
  static int YencEncode(CodecStream& source, CodecStream& sink, const char* nameSource, uint64_t maxPartSize);
  // Decodes every block of the input, checking the size (30) and the CRC
  // (24) of each "=yend" line where it gives them; the base name of the
  // "=ybegin" name goes into foundName. Input without any block gives 29.
  static int YencDecode(CodecStream& source, CodecStream& sink, ByteString* foundName);

  // HTML entities. Decoding (source in text mode) resolves "&name;" (the
  // names lt, gt, apos, quot and amp in any case, the HTML 4.01 names of the
  // ISO 8859-1 characters with exact case) and "&#N;" / "&#xH;" to their
  // character, written in codePage (0 is UTF-8); a reference that names no
  // character, or one the code page cannot write, stays as it stands.
  // Encoding writes ", &, ', < and > as references and every other character
  // of the code page text outside ASCII as "&#N;" of its code point; 434
  // for bytes that are not text of the code page.
  static int HtmlDecode(CodecStream& source, CodecStream& sink, int codePage);
  static int HtmlEncode(CodecStream& source, CodecStream& sink, int codePage);

  // UTF-7 (RFC 2152) or, with `modified`, the IMAP form of mailbox names.
  // The 8-bit side is text of codePage (0 is UTF-8). Decoding returns 26 for
  // a run that is not Base64 and 434 for one whose characters are not valid
  // UTF-16 or have no form in the code page; encoding returns 434 for bytes
  // that are not text of the code page and for a line that begins with NUL.
  static int Utf7Decode(CodecStream& source, CodecStream& sink, int modified, int codePage);
  static int Utf7Encode(CodecStream& source, CodecStream& sink, int modified, int codePage);
  // Writes a pending run of big-endian UTF-16 units as shift character,
  // Base64 without padding ("," for "/" in the modified form) and "-", and
  // empties it; 0 at once for an empty run, else 0 or the first failure.
  static int Utf7FlushRun(CodecStream& sink, ByteString& run, const char* shiftAndEnd, int modified);

  // ISO-2022-JP to Shift_JIS and back, one line (up to its LF) at a time.
  static int JisDecode(CodecStream& source, CodecStream& sink);
  static int JisEncode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize);

  // Text of codePage to UTF-8; bytes that start no character become U+FFFD,
  // and a code page the platform does not know leaves the bytes unchanged.
  static int CodePageToUtf8(CodecStream& source, CodecStream& sink, int codePage);

  // Punycode (RFC 3492) of the whole input, without "xn--". Decoding writes
  // UTF-8: -1 for text that is not Punycode or overflows, 434 when the code
  // points do not form valid text. Encoding reads UTF-8: 434 when it is not
  // valid, -1 on overflow.
  static int PunycodeDecode(CodecStream& source, CodecStream& sink);
  static int PunycodeEncode(CodecStream& source, CodecStream& sink);

  // Digests of the whole input, written as lower-case (or upper-case)
  // hexadecimal digits or as raw bytes.
  static int Md5Digest(CodecStream& source, CodecStream& sink, uint64_t maxPartSize, int hex, int upperCase);
  static int Sha1Digest(CodecStream& source, CodecStream& sink, uint64_t maxPartSize, int hex, int upperCase);
  static int Sha256Digest(CodecStream& source, CodecStream& sink, uint64_t maxPartSize, int hex, int upperCase);
  // HMAC of the whole input with a CryptoProvider HMAC id (45-51), written
  // raw: the first outputLength bytes (-1 or more than the MAC: all). A key
  // text beginning with "0x" gives the bytes of its hexadecimal digits.
  static int HmacDigest(CodecStream& source, CodecStream& sink, const ByteString& keyText, int hmacId,
                        int outputLength);

  // The character after the last '\\' or '/' of the path; the path itself
  // when it holds neither.
  static const char* BaseName(const char* path);

  // The text of a result code: codes 1 to 30 (20 has none); "" otherwise.
  static const char* ErrorText(int code);
};

}  // namespace velquor
