/* VelquorMIME: the MIME component for Objective-C hosts. Decodes a message
 * (from a string or a file) into parts whose bodies are decoded on first use,
 * and encodes parts into a multipart or single-part message.
 *
 * Part members take the part index first, the message header members the
 * header index. message and partDecodedString have NSData forms (messageB,
 * partDecodedStringB). The stream methods (4, 10) and PartInputStream (21)
 * have no selector. */
#ifndef VELQUOR_MIME_OBJC_H
#define VELQUOR_MIME_OBJC_H

#import "VelquorBinding.h"
#include "velquor/data/mime.h"

#define VELQUOR_MIME_PROPERTIES(X)                                                                        \
  X(STR, RW, boundary, Boundary, VELQUOR_MIME_PROP_BOUNDARY)                                              \
  X(STR, RW, contentType, ContentType, VELQUOR_MIME_PROP_CONTENTTYPE)                                     \
  X(STR, RW, contentTypeAttr, ContentTypeAttr, VELQUOR_MIME_PROP_CONTENTTYPEATTR)                         \
  X(BYTES, RW, message, Message, VELQUOR_MIME_PROP_MESSAGE)                                               \
  X(INT, RW, messageHeaderCount, MessageHeaderCount, VELQUOR_MIME_PROP_MESSAGEHEADERCOUNT)                \
  X(STR, IRW, messageHeaderField, MessageHeaderField, VELQUOR_MIME_PROP_MESSAGEHEADERFIELD)               \
  X(STR, IRW, messageHeaderValue, MessageHeaderValue, VELQUOR_MIME_PROP_MESSAGEHEADERVALUE)               \
  X(STR, RW, messageHeadersString, MessageHeadersString, VELQUOR_MIME_PROP_MESSAGEHEADERSSTRING)          \
  X(INT, RW, partCount, PartCount, VELQUOR_MIME_PROP_PARTCOUNT)                                           \
  X(STR, IRW, partContentDisposition, PartContentDisposition, VELQUOR_MIME_PROP_PARTCONTENTDISPOSITION)   \
  X(STR, IRW, partContentDispositionAttr, PartContentDispositionAttr,                                     \
    VELQUOR_MIME_PROP_PARTCONTENTDISPOSITIONATTR)                                                         \
  X(STR, IRW, partContentId, PartContentId, VELQUOR_MIME_PROP_PARTCONTENTID)                              \
  X(STR, IRW, partContentType, PartContentType, VELQUOR_MIME_PROP_PARTCONTENTTYPE)                        \
  X(STR, IRW, partContentTypeAttr, PartContentTypeAttr, VELQUOR_MIME_PROP_PARTCONTENTTYPEATTR)            \
  X(STR, IRW, partDecodedFile, PartDecodedFile, VELQUOR_MIME_PROP_PARTDECODEDFILE)                        \
  X(BYTES, IRW, partDecodedString, PartDecodedString, VELQUOR_MIME_PROP_PARTDECODEDSTRING)                \
  X(INT, IRW, partEncoding, PartEncoding, VELQUOR_MIME_PROP_PARTENCODING)                                 \
  X(STR, IRW, partFileName, PartFileName, VELQUOR_MIME_PROP_PARTFILENAME)                                 \
  X(STR, IRW, partHeaders, PartHeaders, VELQUOR_MIME_PROP_PARTHEADERS)                                    \
  X(STR, IRW, partName, PartName, VELQUOR_MIME_PROP_PARTNAME)                                             \
  X(INT, IRO, partSize, PartSize, VELQUOR_MIME_PROP_PARTSIZE)

/* decodePart: and decodePartToFile: take the part index. */
#define VELQUOR_MIME_METHODS(X)                                              \
  X(STR, config, VELQUOR_MIME_METHOD_CONFIG, STR)                            \
  X(VOID, decodeFromFile, VELQUOR_MIME_METHOD_DECODEFROMFILE, NONE)          \
  X(VOID, decodeFromString, VELQUOR_MIME_METHOD_DECODEFROMSTRING, NONE)      \
  X(DATA, decodePart, VELQUOR_MIME_METHOD_DECODEPART, INT)                   \
  X(STR, decodePartToFile, VELQUOR_MIME_METHOD_DECODEPARTTOFILE, INT)        \
  X(VOID, encodeToFile, VELQUOR_MIME_METHOD_ENCODETOFILE, NONE)              \
  X(VOID, encodeToString, VELQUOR_MIME_METHOD_ENCODETOSTRING, NONE)          \
  X(VOID, reset, VELQUOR_MIME_METHOD_RESET, NONE)                            \
  X(VOID, resetData, VELQUOR_MIME_METHOD_RESETDATA, NONE)

/* onHeader::: gets the part index, the field and the value's bytes. */
#define VELQUOR_MIME_EVENTS(X)                                 \
  X(Error, VELQUOR_MIME_EVENT_ERROR, ERROR, INT, STR)          \
  X(Header, VELQUOR_MIME_EVENT_HEADER, EVENT, INT, STR, DATA)  \
  X(Progress, VELQUOR_MIME_EVENT_PROGRESS, EVENT, INT)

VELQUOR_BINDING_INTERFACE(VelquorMIME, MIME, mime, VELQUOR_MIME_PROPERTIES, VELQUOR_MIME_METHODS, VELQUOR_MIME_EVENTS)

#endif
