/* The NetCode component (Velquor_NetCode_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_NETCODE_H
#define VELQUOR_NETCODE_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encoders, decoders and digests between memory, files and streams. Format
 * selects the transform (VELQUOR_NETCODE_FORMAT_*); Encode reads DecodedData
 * (or DecodedFile, or the input stream) and writes EncodedData (or
 * EncodedFile, or the output stream); Decode goes the other way. */
#define VELQUOR_NETCODE_PROP_DECODEDDATA 1  /* bytes */
#define VELQUOR_NETCODE_PROP_DECODEDFILE 2
#define VELQUOR_NETCODE_PROP_ENCODEDDATA 3  /* bytes */
#define VELQUOR_NETCODE_PROP_ENCODEDFILE 4  /* a run of '?' names numbered part files */
#define VELQUOR_NETCODE_PROP_FILECNT 5      /* read only */
#define VELQUOR_NETCODE_PROP_FILENAME 6
#define VELQUOR_NETCODE_PROP_FORMAT 7
#define VELQUOR_NETCODE_PROP_MODE 8         /* at most 9 characters are kept */
#define VELQUOR_NETCODE_PROP_OVERWRITE 9
#define VELQUOR_NETCODE_PROP_PROGRESSSTEP 10 /* percent; 0: no Progress events */

#define VELQUOR_NETCODE_METHOD_CONFIG 2
#define VELQUOR_NETCODE_METHOD_DECODE 3
#define VELQUOR_NETCODE_METHOD_ENCODE 4
#define VELQUOR_NETCODE_METHOD_RESET 5
#define VELQUOR_NETCODE_METHOD_RESETDATA 6
/* Streams: argument 0 clears, 1 selects the component's callback stream
 * (host stream events carry the method number), any other value is a host
 * stream object. */
#define VELQUOR_NETCODE_METHOD_SETINPUTSTREAM 7
#define VELQUOR_NETCODE_METHOD_SETOUTPUTSTREAM 8

#define VELQUOR_NETCODE_EVENT_ERROR 1    /* errorCode, description */
#define VELQUOR_NETCODE_EVENT_PROGRESS 2 /* percentDone */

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

#define VELQUOR_NETCODE_ERR_NO_DECODING 19     /* "The current format does not support decoding." */
#define VELQUOR_NETCODE_ERR_BAD_FORMAT 25      /* "Output buffer length was not calculated." */
#define VELQUOR_NETCODE_ERR_BAD_HMAC 500       /* "Invalid HMACAlgorithm." */

VELQUOR_DECLARE_COMPONENT(NetCode)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_NETCODE_H */
