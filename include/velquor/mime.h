/* The MIME component (Velquor_MIME_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_MIME_H
#define VELQUOR_MIME_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Properties. Indexed properties take the message header index (6, 7) or the
 * part index (10 to 22). PartInputStream is written with a pointer-sized
 * value: 0 none, 1 the component's callback stream for that part (stream
 * number (index << 16) + 21 + 0x40000000 in the host's stream events), any
 * other value a host stream object. */
#define VELQUOR_MIME_PROP_BOUNDARY 1                    /* at most 80 bytes */
#define VELQUOR_MIME_PROP_CONTENTTYPE 2
#define VELQUOR_MIME_PROP_CONTENTTYPEATTR 3
#define VELQUOR_MIME_PROP_MESSAGE 4                     /* bytes: the message, or its file name */
#define VELQUOR_MIME_PROP_MESSAGEHEADERCOUNT 5
#define VELQUOR_MIME_PROP_MESSAGEHEADERFIELD 6          /* (i) */
#define VELQUOR_MIME_PROP_MESSAGEHEADERVALUE 7          /* (i) */
#define VELQUOR_MIME_PROP_MESSAGEHEADERSSTRING 8
#define VELQUOR_MIME_PROP_PARTCOUNT 9
#define VELQUOR_MIME_PROP_PARTCONTENTDISPOSITION 10     /* (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTDISPOSITIONATTR 11 /* (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTID 12              /* (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTTYPE 13            /* (i) */
#define VELQUOR_MIME_PROP_PARTCONTENTTYPEATTR 14        /* (i) */
#define VELQUOR_MIME_PROP_PARTDECODEDFILE 15            /* (i) read: decodes into a temporary file */
#define VELQUOR_MIME_PROP_PARTDECODEDSTRING 16          /* (i) bytes; read: decodes into memory */
#define VELQUOR_MIME_PROP_PARTENCODING 17               /* (i) VELQUOR_MIME_ENCODING_* */
#define VELQUOR_MIME_PROP_PARTFILENAME 18               /* (i) */
#define VELQUOR_MIME_PROP_PARTHEADERS 19                /* (i) the raw header block */
#define VELQUOR_MIME_PROP_PARTNAME 20                   /* (i) */
#define VELQUOR_MIME_PROP_PARTINPUTSTREAM 21            /* (i) write only: stream */
#define VELQUOR_MIME_PROP_PARTSIZE 22                   /* (i) read only */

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
#define VELQUOR_MIME_METHOD_CONFIG 2
#define VELQUOR_MIME_METHOD_DECODEFROMFILE 3
#define VELQUOR_MIME_METHOD_DECODEFROMSTREAM 4
#define VELQUOR_MIME_METHOD_DECODEFROMSTRING 5
#define VELQUOR_MIME_METHOD_DECODEPART 6
#define VELQUOR_MIME_METHOD_DECODEPARTTOFILE 7
#define VELQUOR_MIME_METHOD_ENCODETOFILE 9
#define VELQUOR_MIME_METHOD_ENCODETOSTREAM 10
#define VELQUOR_MIME_METHOD_ENCODETOSTRING 11
#define VELQUOR_MIME_METHOD_RESET 12
#define VELQUOR_MIME_METHOD_RESETDATA 13

/* Events. */
#define VELQUOR_MIME_EVENT_ERROR 1    /* errorCode, description */
#define VELQUOR_MIME_EVENT_HEADER 2   /* partIndex, field, value (bytes) */
#define VELQUOR_MIME_EVENT_PROGRESS 3 /* percentDone */

/* Result codes. */
#define VELQUOR_MIME_ERR_INVALID_PART_INDEX 280   /* "Invalid PartIdx" */
#define VELQUOR_MIME_ERR_UNKNOWN_TYPE 281         /* "Unknown MIME type." */
#define VELQUOR_MIME_ERR_NO_BOUNDARY 282          /* "No MIME-boundary found", "Could not find final boundary." */
#define VELQUOR_MIME_ERR_FILE_NOT_FOUND 283       /* "File not found: " + path */
#define VELQUOR_MIME_ERR_TEMP_FILE 285            /* "Could not create a temporary file to decode the data" */
#define VELQUOR_MIME_ERR_READ_MESSAGE 286         /* "Can't read from Message file", a body of 2 GiB or more */
#define VELQUOR_MIME_ERR_STREAM_NOT_SEEKABLE 290  /* "InputStream must have seeking enabled." */

VELQUOR_DECLARE_COMPONENT(MIME)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_MIME_H */
