/* The MIME component (Velquor_MIME_*): its property, method and event
 * numbers, its settings, its result codes and its fourteen functions.
 *
 * Decoding (DecodeFromFile, DecodeFromString, DecodeFromStream) reads the
 * message headers and finds where each part's body lies; a body is decoded
 * when PartDecodedString or PartDecodedFile (DecodePart, DecodePartToFile)
 * is first read. A message is read as Python's email package and GMime read
 * it: parameters by their whole name in any case, blanks allowed around '=',
 * quoted strings with their backslash escapes, RFC 2231 values (name*=,
 * numbered sections) decoded into the code page, the first parameter of a
 * name counting; a delimiter line is "--" and the boundary, then "--" for the
 * closing one, then only blanks and tabs. Decoded bodies keep the line ends
 * of the message (LF or CR LF, quoted-printable hard line breaks included).
 * Each decode reads the headers of its own message; only headers the host
 * set in MessageHeadersString (or that an encode without IncludeHeaders
 * wrote there) are kept and describe a Message that holds the body alone.
 * Nested multiparts are not descended into: a part of type multipart/...
 * keeps its inner parts in its body; decode it by setting that body as
 * Message (with the part's headers, PartHeaders, in MessageHeadersString, or
 * in front of it) and decoding again. A body that fails to decode fails the
 * same way on every read. The files that PartDecodedFile makes (in
 * TempFilePath) are removed when the object is destroyed.
 *
 * Encoding writes PartName and PartFileName as quoted strings, or in the
 * RFC 2231 form name*=UTF-8''%XX for text with bytes of 128 and above or
 * control characters; a PartFileName without PartContentDisposition travels
 * in "Content-Disposition: attachment". Texts that go into header lines
 * (Boundary, ContentType, ContentTypeAttr, MessageHeaderField and -Value,
 * PartContentType and -Attr, PartContentDisposition and -Attr,
 * PartContentId) are refused with 284 when they hold a CR or LF that does
 * not fold the line (CR LF followed by a blank or tab).
 *
 * Encoding after a decode writes every body again from the decoded bytes. A
 * decoded body is read in the transfer encoding its message gave it, also
 * when PartEncoding has been set since: the new PartEncoding is how the part
 * is written, whether or not PartDecodedString was read first. Bytes set as
 * a decoded part's PartDecodedString (none too) take the place of its body,
 * read or not, and PartDecodedFile read after them holds them (for a part
 * the host built as well). A message decoded without a boundary (a single
 * part) is written back as a single part, until the host sets PartCount:
 * its headers are the version line, the part's headers the host set again
 * (PartEncoding, PartContentType ...) and the rest of the read headers as
 * they stand, each name once. A multipart message gets the new version and
 * Content-Type lines with the read headers after them. A body that does
 * not decode fails the encode with the decoder's code and text (26 for
 * base64, for example), and nothing is written. PartEncoding 5 writes the
 * body uuencoded ("begin 644" and PartFileName, else PartName, else
 * "data"); PartEncoding 6 and above write no body. */
#ifndef VELQUOR_MIME_H
#define VELQUOR_MIME_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Properties. Indexed properties take the message header index (6, 7) or the
 * part index (10 to 22). PartInputStream is written with a pointer-sized
 * value: 0 none, 1 the component's callback stream for that part (stream
 * number (index << 16) + 21 + 0x40000000 in the host's stream events), any
 * other value a host stream object.
 *
 * Calls from a handler. From a Header or Progress event of a decode or an
 * encode, a decode, an encode and ResetData are refused with 143 before
 * anything changes; Reset there follows once the call has returned, which
 * then fails with 301 "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_MIME_PROP_BOUNDARY 1 /* text, "": at most 80 bytes; an encode into a file or text that makes its own makes a new one while a part's data holds it */
#define VELQUOR_MIME_PROP_CONTENTTYPE 2 /* text, "": the message's Content-Type (multipart/mixed ... when parts are encoded) */
#define VELQUOR_MIME_PROP_CONTENTTYPEATTR 3 /* text, "": the parameters of Content-Type (boundary ...) */
#define VELQUOR_MIME_PROP_MESSAGE 4 /* bytes, "": the message, or its file name */
#define VELQUOR_MIME_PROP_MESSAGEHEADERCOUNT 5 /* int, 0: the number of headers */
#define VELQUOR_MIME_PROP_MESSAGEHEADERFIELD 6 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_MESSAGEHEADERVALUE 7 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_MESSAGEHEADERSSTRING 8 /* text, "": the headers as one text */
#define VELQUOR_MIME_PROP_PARTCOUNT 9 /* int, 0: the parts of the message */
#define VELQUOR_MIME_PROP_PARTCONTENTDISPOSITION 10 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTDISPOSITIONATTR 11 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTID 12 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTTYPE 13 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTTYPEATTR 14 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_PARTDECODEDFILE 15 /* text, indexed: (i) read: the part's bytes in a temporary file (the bytes it holds, else its body decoded) */
#define VELQUOR_MIME_PROP_PARTDECODEDSTRING 16 /* bytes, indexed: (i) bytes; read: decodes into memory */
#define VELQUOR_MIME_PROP_PARTENCODING 17 /* int, indexed: (i) VELQUOR_MIME_ENCODING_*: how the part is written (a decoded body is still read as its message wrote it) */
#define VELQUOR_MIME_PROP_PARTFILENAME 18 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_PARTHEADERS 19 /* text, indexed: (i) the raw header block */
#define VELQUOR_MIME_PROP_PARTNAME 20 /* text, indexed: (i) */
#define VELQUOR_MIME_PROP_PARTINPUTSTREAM 21 /* pointer, write only, indexed: (i) write only: stream */
#define VELQUOR_MIME_PROP_PARTSIZE 22 /* int, read only, indexed: the size of part i in bytes */

/* Transfer encodings (PartEncoding); decoding gives 7 for a value it does not know. */
#define VELQUOR_MIME_ENCODING_7BIT 0
#define VELQUOR_MIME_ENCODING_QUOTEDPRINTABLE 1
#define VELQUOR_MIME_ENCODING_BASE64 2
#define VELQUOR_MIME_ENCODING_8BIT 3
#define VELQUOR_MIME_ENCODING_BINARY 4
#define VELQUOR_MIME_ENCODING_UUENCODE 5
#define VELQUOR_MIME_ENCODING_UNKNOWN 6

/* Methods (Do also takes the number + 10000). DecodePart and DecodePartToFile
 * take the part index and answer in argv[1] (lens[1] the byte count);
 * DecodeFromStream and EncodeToStream take a stream as PartInputStream does
 * (0 clears it and does nothing else; 1 the callback stream, whose stream
 * number is the method number). */
#define VELQUOR_MIME_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_MIME_METHOD_DECODEFROMFILE 3 /* (): decodes the message in MessageFile into the parts and headers */
#define VELQUOR_MIME_METHOD_DECODEFROMSTREAM 4 /* (pointer stream): decodes the message a stream holds (1 the host sink's stream events, else a stream object) */
#define VELQUOR_MIME_METHOD_DECODEFROMSTRING 5 /* (): decodes the message in Message */
#define VELQUOR_MIME_METHOD_DECODEPART 6 /* (int index) -> bytes: part index of the decoded message, decoded from its transfer encoding */
#define VELQUOR_MIME_METHOD_DECODEPARTTOFILE 7 /* (int index) -> string: the file that part index was decoded into */
#define VELQUOR_MIME_METHOD_ENCODETOFILE 9 /* (): encodes the parts into MessageFile */
#define VELQUOR_MIME_METHOD_ENCODETOSTREAM 10 /* (pointer stream): encodes the parts into a stream, as DecodeFromStream */
#define VELQUOR_MIME_METHOD_ENCODETOSTRING 11 /* (): encodes the parts into Message */
#define VELQUOR_MIME_METHOD_RESET 12 /* (): every property and setting back to its default */
#define VELQUOR_MIME_METHOD_RESETDATA 13 /* (): drops the message and the parts, keeps the settings */

/* Events. */
#define VELQUOR_MIME_EVENT_ERROR 1 /* (int errorCode, text description) */
#define VELQUOR_MIME_EVENT_HEADER 2 /* (int partIndex, text field, bytes value) */
#define VELQUOR_MIME_EVENT_PROGRESS 3 /* (int percentDone) */

/* Config names (Config "Name=value" sets, "Name" queries; names ignore
 * ASCII case; booleans: "True", "yes" or "1" are true, queries answer "True"
 * or "False"). Beside the frame's names of common.h:
 *   "TempFilePath"  directory of the files of PartDecodedFile and of the body
 *       copies of file and stream decodes; empty: $TMPDIR, else /tmp.
 *   "IncludeHeaders"  encoding writes MessageHeadersString and a blank line in
 *       front of the parts (default False).
 *   "SpaceAroundBoundary"  kept for hosts that set it; blanks around the '=' of
 *       any parameter are always accepted.
 *   "RequireVersionHeader"  decoding fails with 281 without a
 *       "MIME-Version: 1.0" header.
 *   "IgnoreInvalidQPEncoding"  quoted-printable bodies decode leniently: an '='
 *       that starts no escape stays as it is.
 *   "SanitizeFilename"  decoded file names get '_' for control characters, '"'
 *       and \ / : ? * < > |.
 *   "Charset"  stored and answered; no operation reads it.
 *   "DecodeMessageHeaders"  encoded words in message header values are decoded
 *       into the code page and MessageHeadersString is rewritten with them.
 *   "AllowMissingBoundary"  a multipart message may end without its closing
 *       delimiter; the last part runs to the end. */

/* Limits: the longest header block (of the message or of one part) a
 * decode reads, and the most parts and message headers a message holds, set
 * by the host or found by a decode. */
#define VELQUOR_MIME_MAX_HEADER_BLOCK 16777216
#define VELQUOR_MIME_MAX_PARTS 10000
#define VELQUOR_MIME_MAX_MESSAGE_HEADERS 10000

/* Result codes. */
#define VELQUOR_MIME_ERR_INVALID_PART_INDEX 280   /* "Invalid PartIdx" */
#define VELQUOR_MIME_ERR_UNKNOWN_TYPE 281         /* "Unknown MIME type." */
#define VELQUOR_MIME_ERR_NO_BOUNDARY 282          /* "No MIME-boundary found", "Could not find final boundary.", or an encode whose data held eight boundaries made for it */
#define VELQUOR_MIME_ERR_FILE_NOT_FOUND 283       /* "File not found: " + path */
#define VELQUOR_MIME_ERR_LINE_BREAK 284           /* "A header value may not hold a line break." */
#define VELQUOR_MIME_ERR_TEMP_FILE 285            /* "Could not create a temporary file to decode the data" */
#define VELQUOR_MIME_ERR_READ_MESSAGE 286         /* "Can't read from Message file", a body of 2 GiB or more */
#define VELQUOR_MIME_ERR_HEADERS_TOO_LONG 287     /* "A header block is longer than 16777216 bytes." */
#define VELQUOR_MIME_ERR_TOO_MANY 288             /* "More than 10000 parts.", "More than 10000 message headers." */
#define VELQUOR_MIME_ERR_STREAM_NOT_SEEKABLE 290  /* "InputStream must have seeking enabled." */

/* Config names of this component: [component settings] (common.h), beside
 * those named above. */
VELQUOR_DECLARE_COMPONENT(MIME)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_MIME_H */
