/* The NetCode component (Velquor_NetCode_*): its property, method and event
 * numbers, its settings, its result codes and its fourteen functions. */
#ifndef VELQUOR_NETCODE_H
#define VELQUOR_NETCODE_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encoders, decoders and digests between memory, files and streams. Format
 * selects the transform (VELQUOR_NETCODE_FORMAT_*); Encode reads DecodedData
 * (or DecodedFile, or the input stream) and writes EncodedData (or
 * EncodedFile, or the output stream); Decode goes the other way.
 *
 * Calls from a handler. From a Progress event, Encode and Decode are
 * refused with 143 before anything changes; Reset there follows once the
 * call has returned, which then fails with 301 "Interrupted." (common.h,
 * "Calls from a handler").
 */
#define VELQUOR_NETCODE_PROP_DECODEDDATA 1 /* bytes, "": the data before encoding or after decoding */
#define VELQUOR_NETCODE_PROP_DECODEDFILE 2 /* text, "": the file of that data ("": DecodedData) */
#define VELQUOR_NETCODE_PROP_ENCODEDDATA 3 /* bytes, "": the data after encoding or before decoding */
#define VELQUOR_NETCODE_PROP_ENCODEDFILE 4 /* text, "": a run of '?' names numbered part files */
#define VELQUOR_NETCODE_PROP_FILECNT 5 /* int, read only: the files of a UUencoded or yEnc text */
#define VELQUOR_NETCODE_PROP_FILENAME 6 /* text, "": the file name UUencode and yEnc carry */
#define VELQUOR_NETCODE_PROP_FORMAT 7 /* int, 0: the transform, one of VELQUOR_NETCODE_FORMAT_* below */
#define VELQUOR_NETCODE_PROP_MODE 8 /* text, "0755": UUencode "begin" mode; at most 9 characters are kept */
/* Overwrite: output files may replace existing ones. Either way a file is
 * never written through a symbolic link: with Overwrite the data goes to a
 * new file beside the target that is renamed over it when done. */
#define VELQUOR_NETCODE_PROP_OVERWRITE 9 /* bool, false: an existing output file may be replaced */
#define VELQUOR_NETCODE_PROP_PROGRESSSTEP 10 /* int, 1: percent; 0: no Progress events */

#define VELQUOR_NETCODE_METHOD_CONFIG 2 /* (string "Name=Value" or "Name") -> string: the settings named above and [component settings] */
#define VELQUOR_NETCODE_METHOD_DECODE 3 /* (): EncodedData (or the file or stream) decoded by Format into DecodedData (or DecodedFile) */
#define VELQUOR_NETCODE_METHOD_ENCODE 4 /* (): DecodedData (or DecodedFile or the stream) encoded by Format into EncodedData (or EncodedFile) */
#define VELQUOR_NETCODE_METHOD_RESET 5 /* (): every property and setting back to its default */
#define VELQUOR_NETCODE_METHOD_RESETDATA 6 /* (): empties the data and file properties, keeps Format and the settings */
/* Streams: argument 0 clears, 1 selects the component's callback stream
 * (host stream events carry the method number), any other value is a host
 * stream object. */
#define VELQUOR_NETCODE_METHOD_SETINPUTSTREAM 7 /* (pointer stream): the input comes from a stream instead of DecodedData or EncodedData */
#define VELQUOR_NETCODE_METHOD_SETOUTPUTSTREAM 8 /* (pointer stream): the result goes to a stream: 0 none, 1 the host sink's stream events 500-509, else a stream object */

#define VELQUOR_NETCODE_EVENT_ERROR 1 /* (int errorCode, text description) */
#define VELQUOR_NETCODE_EVENT_PROGRESS 2 /* (int percentDone) */

#define VELQUOR_NETCODE_FORMAT_UUENCODE 0
#define VELQUOR_NETCODE_FORMAT_BASE64 1
#define VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE 2
#define VELQUOR_NETCODE_FORMAT_URL 3
#define VELQUOR_NETCODE_FORMAT_JIS 4
#define VELQUOR_NETCODE_FORMAT_YENC 5
#define VELQUOR_NETCODE_FORMAT_MD5HASH 6
#define VELQUOR_NETCODE_FORMAT_SHA1HASH 7
#define VELQUOR_NETCODE_FORMAT_HEX 8
#define VELQUOR_NETCODE_FORMAT_HTML 9
#define VELQUOR_NETCODE_FORMAT_HMAC 10
#define VELQUOR_NETCODE_FORMAT_UTF8 11     /* code page to UTF-8; encoding only */
#define VELQUOR_NETCODE_FORMAT_UTF7 12
#define VELQUOR_NETCODE_FORMAT_BASE32 13
#define VELQUOR_NETCODE_FORMAT_BASE64URL 14
#define VELQUOR_NETCODE_FORMAT_SHA256HASH 15
#define VELQUOR_NETCODE_FORMAT_PUNYCODE 16

/* Names in the data: a UUencode encode without FileName writes the base
 * name of DecodedFile into the "begin" line, with Mode; yEnc names FileName,
 * else the base name of DecodedFile, else that of EncodedFile. Decoding
 * never takes a directory from the data. yEnc decoding checks the size and
 * the CRC-32 of each "=yend" line where the line gives them (yEnc 1.3 makes
 * the CRC optional). */

/* Config names (Config "Name=value" sets, "Name" queries; names ignore
 * ASCII case). Beside the frame's names of common.h:
 *   "MaxFileSize"  largest output file in bytes (decimal or 0x hex); a run of
 *       '?' in EncodedFile numbers the parts; 0: one file. An encode into
 *       memory sets it back to 0.
 *   "HMACKey"  key of format HMAC; "0x" and hex digits give bytes.
 *   "HMACAlgorithm"  "SHA1", "MD5", "SHA-224", "SHA-256", "SHA-384",
 *       "SHA-512" or "RIPEMD160", optionally "-" and a bit count to cut the
 *       MAC ("SHA-256-128"); default "MD5".
 *   "UseModifiedUTF7"  format UTF7 in the IMAP form (default 0).
 *   "Base64LineBreak"  formats BASE64 and BASE64URL write lines of 72
 *       characters (default 1).
 *   "UseExtendedHexBase32"  format BASE32 with the extended-hex alphabet.
 *   "RequireBase64Chars"  Base64 decoding refuses characters outside the
 *       alphabet (default 1).
 *   "URLUnreservedChars"  characters that format URL leaves as they are, beside
 *       those of RFC 3986 (default "*").
 *   "EncodeHash"  digests as lower-case hexadecimal, else raw bytes (default
 *       True). */

/* Result codes: the codec codes 1 to 30 (their texts are the last error),
 * among them those below, and the component's own. */
#define VELQUOR_NETCODE_ERR_SHORT_UU 1         /* "Short uuencoded file": no zero-length line, or no UU line at all */
#define VELQUOR_NETCODE_ERR_CANNOT_CREATE 3    /* "Can't create the file for write (illegal name ?)" */
#define VELQUOR_NETCODE_ERR_CANNOT_OPEN 4      /* "Can't open the file for read (doesn't exist?)" */
#define VELQUOR_NETCODE_ERR_FILE_EXISTS 8      /* "File exists and Overwrite is set to FALSE." */
#define VELQUOR_NETCODE_ERR_NO_DECODING 19     /* "The current format does not support decoding." */
#define VELQUOR_NETCODE_ERR_YENC_CRC 24        /* "CRC check failed when YDecoding (Corrupt data)." */
#define VELQUOR_NETCODE_ERR_BAD_FORMAT 25      /* "Output buffer length was not calculated." */
#define VELQUOR_NETCODE_ERR_INVALID_BASE64 26  /* "Invalid character in base64 data." */
#define VELQUOR_NETCODE_ERR_INVALID_BASE32 27  /* "Invalid base32 data." */
#define VELQUOR_NETCODE_ERR_ODD_HEX 28         /* "Odd number of hexadecimal digits." */
#define VELQUOR_NETCODE_ERR_YENC_NO_BEGIN 29   /* "No '=ybegin' found when YDecoding." */
#define VELQUOR_NETCODE_ERR_YENC_SIZE 30       /* "The size in '=yend' does not match the data when YDecoding." */
#define VELQUOR_NETCODE_ERR_BAD_HMAC 500       /* "Invalid HMACAlgorithm." */

/* Config names of this component: [component settings] (common.h), beside
 * those named above. */
VELQUOR_DECLARE_COMPONENT(NetCode)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_NETCODE_H */
