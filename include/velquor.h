/* Velquor: the exported C interface.
 *
 * Every component is reached through fourteen functions,
 * Velquor_<Component>_<Operation>, that take the handle returned by
 * Velquor_<Component>_Create. Properties are read and written by number,
 * methods are called by number with an argument vector, and events come back
 * through the sink function given at creation. Strings are NUL-terminated
 * bytes in the component's code page (UTF-8 by default). */
#ifndef VELQUOR_H
#define VELQUOR_H

#include <stdint.h>

#if defined(_WIN32)
#define VELQUOR_API __declspec(dllexport)
#else
#define VELQUOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Generic part -------------------------------------------------------- */

/* The host's event sink: context is the pointer given at creation, id the
 * event number (or an internal id: 500-509 stream callbacks, 2000 wait,
 * 2001 watch socket, 2002 unwatch socket, 2004 platform request), argv one
 * pointer-sized slot per argument and lens one length per argument. A nonzero
 * result reports a failure of the handler.
 *
 * Event arguments in argv: an integer or boolean as its value; a string as a
 * pointer to NUL-terminated bytes (never NULL); a byte array as a pointer with
 * its byte count in lens (the byte after the last one reads as NUL while the
 * sink runs); a 64-bit integer as a pointer through which the sink may read
 * and write it; an integer passed by reference as its value, which the sink
 * may overwrite in argv; a string passed by reference as a slot for
 * Velquor_EvtStr. argv holds one slot more than the arguments, set to 0.
 *
 * Host hooks: 2000 (argc 1) argv[0] the wait in milliseconds, the host may
 * write back the time it hands back, -1 to interrupt; 2001 (argc 3) socket,
 * interest mask (1 read, 2 write, 8 accept, 16 connect, 32 close) and the
 * host's handle, which it may write into argv[2]; 2002 (argc 1) the handle.
 *
 * A handler that fails returns nonzero: unless it stored an event error with
 * _SetEventErrorAndCode, the component stores "An unhandled error occurred in
 * the <event> event handler" as the event error and raises its Error event
 * once (never for the Error event itself). */
typedef int (*VelquorSink)(void* context, int id, int argc, void** argv, int* lens);

#define VELQUOR_VERSION_TEXT "VELQUOR_VERSION_24_0_9357"

/* Numbers that every component shares. Get also takes a property number
 * 10000 or 20000 higher, Do a method number 10000 higher. */
#define VELQUOR_PROPERTY_VERSION 0     /* the version text */
#define VELQUOR_PROPERTY_CODEPAGE 8000 /* the code page, read only */
#define VELQUOR_METHOD_RUNLOOP_OFF 2000
#define VELQUOR_METHOD_RUNLOOP_ON 2001
#define VELQUOR_METHOD_DISPATCH_SOCKET 2002 /* argv[0] the native socket */

/* Result codes that every component shares (0 is success). */
#define VELQUOR_ERR_FAILED (-1)             /* read-only property, unknown setting, failed handler */
#define VELQUOR_ERR_OUT_OF_MEMORY 200       /* "Out of memory." */
#define VELQUOR_ERR_INDEX_CHECK 280         /* CheckIndex: outside an indexed property's collection */
#define VELQUOR_ERR_INTERRUPTED 301         /* "Interrupted." or "Timeout." */
#define VELQUOR_ERR_ARRAY_INDEX 432         /* Get or Set with an index outside the collection */
#define VELQUOR_ERR_UNSUPPORTED_ALGORITHM 2001

/* Reads or writes a by-reference string argument of an event.
 * op 0 returns the slot's text; op 1 points the slot at text (the host keeps
 * it valid until the sink returns); op 2 gives the slot its own copy (NULL:
 * no text). Ops 1 and 2 with the slot's current pointer change nothing. */
VELQUOR_API void* Velquor_EvtStr(void* slot, int op, const char* text);

/* The Foundation string encoding (an NSStringEncoding number) of a code
 * page, through the library's code-page table, for the Objective-C binding:
 * 0 and 65001 UTF-8 (4), 20127 ASCII (1), 28591 (5), 28592 (9), 1250 (15),
 * 1251 (11), 1252 (12), 1253 (13), 1254 (14), 932 (8), 20932 and 51932 (3),
 * 50220 (21), 1200 (0x94000100), 1201 (0x90000100); a negative code page
 * gives ISO Latin 1 (5), which keeps every byte as one character; any other
 * number is returned unchanged. */
VELQUOR_API unsigned int Velquor_CodePageEncoding(int codePage);

/* Drives a stream object of the host bridge: a record whose first field
 * points to a table of fifteen operations, each called with the object first.
 *   500 read(args[0] buffer, args[1] count, out)     table entry 10
 *   501 write(args[0] buffer, args[1] count, out)    entry 11
 *   502 seek(*(int64_t*)args[0], args[1] whence, out) entry 12
 *   503 flush()                                      entry 13
 *   504 close(args, out), then release()             entries 14 and 3; 0
 *   505 query(*(int32_t*)args), one byte at out      entry 7; 0
 *   506 length(), int64_t at out                     entry 8; 0
 *   507 set(*(int64_t*)args[0])                      entry 9
 *   508 error text(), const char* at out             entry 4; 0
 *   509 error code(), int32_t at out                 entry 5; 0
 * Entries 0 and 1 (destructors), 2 and 6 are not called; other ops give 0.
 * With a NULL stream 504 gives 0, 505 stores 0, 508 stores "Invalid stream
 * pointer.", 509 stores -1, and every other op returns -1. */
VELQUOR_API int Velquor_Stream(void* stream, int op, void** args, void* out);

/* The fourteen functions of component Comp:
 *   StaticInit, StaticDestroy      0; nothing to set up or release.
 *   Create(sink, context, flags)   a new handle (NULL when memory runs out);
 *                                  sink may be NULL, flags are ignored.
 *   Destroy(handle)                0; the handle and every pointer it handed
 *                                  out become invalid.
 *   CheckIndex(handle, prop, i)    280 when i is outside an indexed
 *                                  property's collection, else 0.
 *   Get(handle, prop, i, &len, &v) an integer or boolean as the result, a
 *                                  string as a pointer, a byte array as a
 *                                  pointer with *len, a 64-bit value in *v.
 *                                  An index out of range leaves code 432 and
 *                                  gives an empty string.
 *   Set(handle, prop, i, value, len) the code; -1 for a read-only property.
 *                                  An integer or boolean comes as value
 *                                  itself, a string or byte array as a
 *                                  pointer, a 64-bit value through a pointer.
 *   Do(handle, method, argc, argv, lens, &result) the code; results go to
 *                                  argv[argc] (lens[argc]) or *result.
 *   GetLastError, GetLastErrorCode, SetLastErrorAndCode(handle, code, text)
 *   GetEventError, GetEventErrorCode, SetEventErrorAndCode(handle, code, text)
 * With a NULL handle the functions that return a code return 200 (Destroy
 * 0) and those that return a text or pointer return NULL. */
#define VELQUOR_DECLARE_COMPONENT(Comp)                                                                    \
  VELQUOR_API int Velquor_##Comp##_StaticInit(void* instance);                                             \
  VELQUOR_API int Velquor_##Comp##_StaticDestroy(void);                                                    \
  VELQUOR_API void* Velquor_##Comp##_Create(VelquorSink sink, void* context, int flags);                   \
  VELQUOR_API int Velquor_##Comp##_Destroy(void* handle);                                                  \
  VELQUOR_API int Velquor_##Comp##_CheckIndex(void* handle, int property, int index);                      \
  VELQUOR_API void* Velquor_##Comp##_Get(void* handle, int property, int index, int* length,               \
                                         int64_t* value);                                                  \
  VELQUOR_API int Velquor_##Comp##_Set(void* handle, int property, int index, const void* value,           \
                                       int length);                                                        \
  VELQUOR_API int Velquor_##Comp##_Do(void* handle, int method, int argc, void** argv, int* lens,          \
                                      int64_t* result);                                                    \
  VELQUOR_API const char* Velquor_##Comp##_GetLastError(void* handle);                                     \
  VELQUOR_API int Velquor_##Comp##_GetLastErrorCode(void* handle);                                         \
  VELQUOR_API int Velquor_##Comp##_SetLastErrorAndCode(void* handle, int code, const char* text);          \
  VELQUOR_API const char* Velquor_##Comp##_GetEventError(void* handle);                                    \
  VELQUOR_API int Velquor_##Comp##_GetEventErrorCode(void* handle);                                        \
  VELQUOR_API int Velquor_##Comp##_SetEventErrorAndCode(void* handle, int code, const char* text);

/* ---- JSON ---------------------------------------------------------------- */

/* Properties. Get also takes the number + 10000 and + 20000; Set only the
 * number. Indexed properties (9, 10, 11) take the child index. */
#define VELQUOR_JSON_PROP_BUILDDOM 1           /* bool, default true: build the tree */
#define VELQUOR_JSON_PROP_INPUTDATA 2          /* text parsed without file or stream */
#define VELQUOR_JSON_PROP_INPUTFILE 3          /* file to parse */
#define VELQUOR_JSON_PROP_OUTPUTDATA 4         /* written JSON without file or stream */
#define VELQUOR_JSON_PROP_OUTPUTFILE 5         /* file written (created or truncated) */
#define VELQUOR_JSON_PROP_OVERWRITE 6          /* bool, kept */
#define VELQUOR_JSON_PROP_VALIDATE 7           /* bool, kept */
#define VELQUOR_JSON_PROP_XCHILDCOUNT 8        /* children of the current element */
#define VELQUOR_JSON_PROP_XCHILDELEMENTTYPE 9  /* indexed, read only */
#define VELQUOR_JSON_PROP_XCHILDNAME 10        /* indexed, read only */
#define VELQUOR_JSON_PROP_XCHILDXTEXT 11       /* indexed, read only */
#define VELQUOR_JSON_PROP_XELEMENT 12          /* name of the current element */
#define VELQUOR_JSON_PROP_XELEMENTTYPE 13      /* type of the current element */
#define VELQUOR_JSON_PROP_XERRORPATH 14        /* a path that marks an error report */
#define VELQUOR_JSON_PROP_XPARENT 15           /* name of the parent element */
#define VELQUOR_JSON_PROP_XPATH 16             /* current path; a write selects */
#define VELQUOR_JSON_PROP_XSUBTREE 17          /* JSON text of the current element */
#define VELQUOR_JSON_PROP_XTEXT 18             /* value text of the current element */

/* Element and value types. For PutValue and PutProperty any other number
 * writes the text unchanged (raw); SetValue, InsertProperty and InsertValue
 * also take 0 object, 1 array and 6 any JSON text. */
#define VELQUOR_JSON_TYPE_OBJECT 0
#define VELQUOR_JSON_TYPE_ARRAY 1
#define VELQUOR_JSON_TYPE_STRING 2
#define VELQUOR_JSON_TYPE_NUMBER 3
#define VELQUOR_JSON_TYPE_BOOLEAN 4
#define VELQUOR_JSON_TYPE_NULL 5
#define VELQUOR_JSON_TYPE_ANY 6

/* Methods (Do also takes the number + 10000). Positions of the insert
 * methods: 0 before the current element, 1 after it, 2 first child, 3 last
 * child. HasXPath and TryXPath write their answer (0 or 1) into argv[1].
 * SetInputStream/SetOutputStream argv[0]: 1 the component's callback stream
 * (sink ids 500 read, 501 write, 504 close, 506 length, argv[0] pointing at
 * the method number 20 or 22), 0 none, anything else a host stream object. */
#define VELQUOR_JSON_METHOD_CONFIG 2 /* argv[0] "Name=Value" or "Name"; answer in argv[1] */
#define VELQUOR_JSON_METHOD_ENDARRAY 3
#define VELQUOR_JSON_METHOD_ENDOBJECT 4
#define VELQUOR_JSON_METHOD_FLUSH 5
#define VELQUOR_JSON_METHOD_HASXPATH 9        /* path */
#define VELQUOR_JSON_METHOD_INSERTPROPERTY 10 /* name, value, valueType, position */
#define VELQUOR_JSON_METHOD_INSERTVALUE 11    /* value, valueType, position */
#define VELQUOR_JSON_METHOD_PARSE 12
#define VELQUOR_JSON_METHOD_PUTNAME 13     /* name */
#define VELQUOR_JSON_METHOD_PUTPROPERTY 14 /* name, value, valueType */
#define VELQUOR_JSON_METHOD_PUTRAW 15      /* text */
#define VELQUOR_JSON_METHOD_PUTVALUE 16    /* value, valueType */
#define VELQUOR_JSON_METHOD_REMOVE 17
#define VELQUOR_JSON_METHOD_RESET 18
#define VELQUOR_JSON_METHOD_SAVE 19
#define VELQUOR_JSON_METHOD_SETINPUTSTREAM 20
#define VELQUOR_JSON_METHOD_SETNAME 21 /* name */
#define VELQUOR_JSON_METHOD_SETOUTPUTSTREAM 22
#define VELQUOR_JSON_METHOD_SETVALUE 23 /* value, valueType */
#define VELQUOR_JSON_METHOD_STARTARRAY 24
#define VELQUOR_JSON_METHOD_STARTOBJECT 25
#define VELQUOR_JSON_METHOD_TRYXPATH 26 /* path */

/* Events (sink ids; arguments by value). */
#define VELQUOR_JSON_EVENT_CHARACTERS 1          /* text */
#define VELQUOR_JSON_EVENT_ENDDOCUMENT 2
#define VELQUOR_JSON_EVENT_ENDELEMENT 3          /* element */
#define VELQUOR_JSON_EVENT_ERROR 4               /* errorCode, description */
#define VELQUOR_JSON_EVENT_IGNORABLEWHITESPACE 5 /* text */
#define VELQUOR_JSON_EVENT_JSON 6                /* text: each piece written */
#define VELQUOR_JSON_EVENT_STARTDOCUMENT 7
#define VELQUOR_JSON_EVENT_STARTELEMENT 8        /* element */

/* Result codes. */
#define VELQUOR_JSON_ERR_INVALID_ARGUMENT 202 /* tree edits and parser options */
#define VELQUOR_JSON_ERR_NO_ELEMENT 207       /* XElementType without a current element */
#define VELQUOR_JSON_ERR_INVALID 10232        /* invalid markup, a writer call out of place, a bad value */
#define VELQUOR_JSON_ERR_INVALID_XPATH 10233  /* a path that selects nothing */
#define VELQUOR_JSON_ERR_NO_TREE 10234        /* a selection or parse without a document tree */

VELQUOR_DECLARE_COMPONENT(JSON)

/* ---- XML ----------------------------------------------------------------- */

/* Properties. Get also takes the number + 10000 and + 20000; Set only the
 * number. Indexed properties (i) take an index that the reader checks: out
 * of range, Get gives an empty text with code 432, Set returns 432 and
 * CheckIndex 280. "set accepted": Set returns 0 and changes nothing. */
#define VELQUOR_XML_PROP_BUILDDOM 1                  /* bool, default true */
#define VELQUOR_XML_PROP_INPUTDATA 2                 /* text parsed without file or stream */
#define VELQUOR_XML_PROP_INPUTFILE 3                 /* file that Parse reads */
#define VELQUOR_XML_PROP_NAMESPACECOUNT 4            /* read only, set accepted */
#define VELQUOR_XML_PROP_NAMESPACEPREFIX 5           /* (i) read only, set accepted */
#define VELQUOR_XML_PROP_NAMESPACEURI 6              /* (i) read only, set accepted */
#define VELQUOR_XML_PROP_OUTPUTDATA 7                /* what the writer produced */
#define VELQUOR_XML_PROP_OUTPUTFILE 8                /* file that the writer writes */
#define VELQUOR_XML_PROP_OVERWRITE 9                 /* bool, default false */
#define VELQUOR_XML_PROP_VALIDATE 10                 /* bool, default true */
#define VELQUOR_XML_PROP_ATTRCOUNT 11                /* read only, set accepted */
#define VELQUOR_XML_PROP_ATTRNAME 12                 /* (i) read only: local name */
#define VELQUOR_XML_PROP_ATTRNAMESPACE 13            /* (i) read only */
#define VELQUOR_XML_PROP_ATTRPREFIX 14               /* (i) read only */
#define VELQUOR_XML_PROP_ATTRVALUE 15                /* (i) read only */
#define VELQUOR_XML_PROP_XCHILDCOUNT 16              /* read only, set accepted */
#define VELQUOR_XML_PROP_XCHILDNAME 17               /* (i) read only: qualified name */
#define VELQUOR_XML_PROP_XCHILDNAMESPACE 18          /* (i) read only */
#define VELQUOR_XML_PROP_XCHILDPREFIX 19             /* (i) read only */
#define VELQUOR_XML_PROP_XCHILDXTEXT 20              /* (i) read only */
#define VELQUOR_XML_PROP_XCOMMENTCOUNT 21            /* reads 0, set accepted */
#define VELQUOR_XML_PROP_XCOMMENTTEXT 22             /* reads empty, set accepted */
#define VELQUOR_XML_PROP_XELEMENT 23                 /* qualified name; set "" only (else 702) */
#define VELQUOR_XML_PROP_XMLDECLARATIONENCODING 24   /* default "utf-8"; empty: no encoding */
#define VELQUOR_XML_PROP_XMLDECLARATIONSTANDALONE 25 /* bool, default true */
#define VELQUOR_XML_PROP_XMLDECLARATIONVERSION 26    /* default "1.0"; empty: no declaration */
#define VELQUOR_XML_PROP_XNAMESPACE 27               /* as XElement */
#define VELQUOR_XML_PROP_XPARENT 28                  /* read only: parent's local name */
#define VELQUOR_XML_PROP_XPATH 29                    /* current path; a write moves */
#define VELQUOR_XML_PROP_XPREFIX 30                  /* as XElement */
#define VELQUOR_XML_PROP_XSUBTREE 31                 /* read only: input text of the element */
#define VELQUOR_XML_PROP_XTEXT 32                    /* text; a write replaces it */

/* Methods (Do also takes the number + 10000). Text and boolean results go
 * to the argument slot after the last argument. SetInputStream and
 * SetOutputStream argv[0]: 0 none, 1 the component's callback stream (sink
 * ids 500 to 509 carrying the method number 22 or 23), anything else a host
 * stream object. */
#define VELQUOR_XML_METHOD_CONFIG 2           /* setting text; answer in argv[1] */
#define VELQUOR_XML_METHOD_ENDELEMENT 3
#define VELQUOR_XML_METHOD_FLUSH 4
#define VELQUOR_XML_METHOD_GETATTR 5          /* name; value in argv[1] */
#define VELQUOR_XML_METHOD_HASXPATH 6         /* path; 0 or 1 in argv[1] */
#define VELQUOR_XML_METHOD_LOADDOM 7          /* file name */
#define VELQUOR_XML_METHOD_LOADSCHEMA 8       /* 702 */
#define VELQUOR_XML_METHOD_PARSE 9
#define VELQUOR_XML_METHOD_PUTATTR 10         /* name, namespace URI, value */
#define VELQUOR_XML_METHOD_PUTCDATA 11        /* text */
#define VELQUOR_XML_METHOD_PUTCOMMENT 12      /* text */
#define VELQUOR_XML_METHOD_PUTELEMENT 13      /* name, namespace URI, value */
#define VELQUOR_XML_METHOD_PUTRAW 14          /* text */
#define VELQUOR_XML_METHOD_PUTSTRING 15       /* text */
#define VELQUOR_XML_METHOD_REMOVEATTR 16      /* 702 */
#define VELQUOR_XML_METHOD_REMOVECHILDREN 17
#define VELQUOR_XML_METHOD_REMOVEELEMENT 18
#define VELQUOR_XML_METHOD_RESET 19
#define VELQUOR_XML_METHOD_SAVE 20
#define VELQUOR_XML_METHOD_SAVEDOM 21         /* file name */
#define VELQUOR_XML_METHOD_SETINPUTSTREAM 22  /* stream */
#define VELQUOR_XML_METHOD_SETOUTPUTSTREAM 23 /* stream */
#define VELQUOR_XML_METHOD_STARTELEMENT 24    /* name, namespace URI */
#define VELQUOR_XML_METHOD_TRYXPATH 25        /* path; 0 or 1 in argv[1] */

/* Events (sink ids). EvalEntity's value is passed by reference: the handler
 * may replace it. */
#define VELQUOR_XML_EVENT_CHARACTERS 1          /* text */
#define VELQUOR_XML_EVENT_COMMENT 2             /* text */
#define VELQUOR_XML_EVENT_ENDELEMENT 3          /* namespace URI, element, qualified name, isEmpty */
#define VELQUOR_XML_EVENT_ENDPREFIXMAPPING 4    /* prefix */
#define VELQUOR_XML_EVENT_ERROR 5               /* errorCode, description */
#define VELQUOR_XML_EVENT_EVALENTITY 6          /* entity, value (by reference) */
#define VELQUOR_XML_EVENT_IGNORABLEWHITESPACE 7 /* text */
#define VELQUOR_XML_EVENT_META 8                /* text */
#define VELQUOR_XML_EVENT_PI 9                  /* text */
#define VELQUOR_XML_EVENT_SPECIALSECTION 10     /* section, text */
#define VELQUOR_XML_EVENT_STARTELEMENT 11       /* namespace URI, element, qualified name, isEmpty */
#define VELQUOR_XML_EVENT_STARTPREFIXMAPPING 12 /* prefix, URI */
#define VELQUOR_XML_EVENT_XML 13                /* text */

/* Result codes. */
#define VELQUOR_XML_ERR_INVALID_ATTRIBUTE_INDEX 101 /* "Invalid attribute index." */
#define VELQUOR_XML_ERR_NO_ATTRIBUTES 102           /* "No attributes available." */
#define VELQUOR_XML_ERR_INVALID_NAMESPACE_INDEX 103 /* "Invalid namespace index." */
#define VELQUOR_XML_ERR_NO_NAMESPACES 104           /* "No namespaces available." */
#define VELQUOR_XML_ERR_INVALID_ELEMENT_INDEX 105   /* "Invalid element index." */
#define VELQUOR_XML_ERR_NO_ELEMENTS 106             /* "No elements available." */
#define VELQUOR_XML_ERR_NO_SUCH_ATTRIBUTE 107       /* "Attribute does not exist." */
#define VELQUOR_XML_ERR_UNBALANCED_TAG 201          /* "Unbalanced element tag." */
#define VELQUOR_XML_ERR_UNKNOWN_ELEMENT_PREFIX 202
#define VELQUOR_XML_ERR_UNKNOWN_ATTRIBUTE_PREFIX 203
#define VELQUOR_XML_ERR_INVALID_MARKUP 204          /* "Invalid XML markup." */
#define VELQUOR_XML_ERR_INVALID_END_STATE 205       /* "Invalid end state for parser." */
#define VELQUOR_XML_ERR_UNBALANCED_DOCUMENT 206
#define VELQUOR_XML_ERR_INVALID_XPATH 207           /* "Invalid XPath." */
#define VELQUOR_XML_ERR_NO_SUCH_CHILD 208           /* "No such child." */
#define VELQUOR_XML_ERR_TOP_ELEMENT_MISMATCH 209
#define VELQUOR_XML_ERR_DOM_UNAVAILABLE 210         /* no document tree: set BuildDOM and parse again */
#define VELQUOR_XML_ERR_MORE_THAN_ONE_ROOT 211
#define VELQUOR_XML_ERR_TEXT_OUTSIDE_ROOT 212
#define VELQUOR_XML_ERR_SUBTREE_UNAVAILABLE 214     /* XSubTree needs KeepOriginalText */
#define VELQUOR_XML_ERR_CANNOT_OPEN_FILE 302        /* "Can't open file for reading." */
#define VELQUOR_XML_ERR_OUTPUT_EXISTS 304           /* OutputFile exists and Overwrite is False */
#define VELQUOR_XML_ERR_UTF16_UNSUPPORTED 306       /* UTF-16 text given to Input */
#define VELQUOR_XML_ERR_WRITER_STATE 401            /* a writer call that does not fit what was written */
#define VELQUOR_XML_ERR_WRITER_NAME 402             /* an invalid element or attribute name */
#define VELQUOR_XML_ERR_REWRITE_INDEX 555           /* the path value rewriter's index */
#define VELQUOR_XML_ERR_NOT_IMPLEMENTED 702         /* "Not yet implemented." */

VELQUOR_DECLARE_COMPONENT(XML)

/* ---- MIME ---------------------------------------------------------------- */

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

/* ---- NetCode ------------------------------------------------------------- */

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

/* ---- UDP ----------------------------------------------------------------- */

/* One datagram socket. Properties (Get also takes the number + 10000 and
 * + 20000). AcceptData and Active are read only (Set -1): Activate,
 * Deactivate, PauseData and ProcessData change them. */
#define VELQUOR_UDP_PROP_ACCEPTDATA 1 /* bool: datagrams are delivered (false after PauseData) */
#define VELQUOR_UDP_PROP_ACTIVE 2     /* bool: the socket is open */
#define VELQUOR_UDP_PROP_DONTROUTE 3  /* bool: SO_DONTROUTE */
#define VELQUOR_UDP_PROP_LOCALHOST 4  /* text: address to bind; while active the bound address */
#define VELQUOR_UDP_PROP_LOCALPORT 5  /* int: port to bind (0 the system's choice); while active the bound port */
#define VELQUOR_UDP_PROP_REMOTEHOST 6 /* text: destination; reads back as its numeric address */
#define VELQUOR_UDP_PROP_REMOTEPORT 7 /* int: destination port */
#define VELQUOR_UDP_PROP_TIMETOLIVE 8 /* int: unicast hop limit, 0 the system's default */

/* Methods (Do also takes the number + 10000). Send and SendBytes take the
 * bytes in argv[0] with their count in lens[0]; SendText a text. */
#define VELQUOR_UDP_METHOD_ACTIVATE 2
#define VELQUOR_UDP_METHOD_CONFIG 3 /* argv[0] "Name=Value" or "Name"; answer in argv[1] */
#define VELQUOR_UDP_METHOD_DEACTIVATE 4
#define VELQUOR_UDP_METHOD_DOEVENTS 5 /* delivers what is queued, then one wait step; 0 */
#define VELQUOR_UDP_METHOD_PAUSEDATA 6
#define VELQUOR_UDP_METHOD_PROCESSDATA 7
#define VELQUOR_UDP_METHOD_RESET 8 /* 0, or 1 when the receive buffer cannot be allocated */
#define VELQUOR_UDP_METHOD_RESOLVEREMOTEHOST 9
#define VELQUOR_UDP_METHOD_SEND 10
#define VELQUOR_UDP_METHOD_SENDBYTES 11
#define VELQUOR_UDP_METHOD_SENDTEXT 12

/* Events. */
#define VELQUOR_UDP_EVENT_DATAIN 1      /* datagram (bytes), sourceAddress, sourcePort */
#define VELQUOR_UDP_EVENT_ERROR 2       /* errorCode, description */
#define VELQUOR_UDP_EVENT_READYTOSEND 3 /* once per activation */

/* Result codes (system errors come as their BSD numbers, e.g. 61 refused). */
#define VELQUOR_UDP_ERR_ALREADY_ACTIVE 104
#define VELQUOR_UDP_ERR_LOCALPORT_ACTIVE 106
#define VELQUOR_UDP_ERR_LOCALHOST_ACTIVE 107
#define VELQUOR_UDP_ERR_NOT_ACTIVE 109
#define VELQUOR_UDP_ERR_MAXPACKETSIZE_ACTIVE 112
#define VELQUOR_UDP_ERR_REMOTEHOST_CONNECTED 114
#define VELQUOR_UDP_ERR_REMOTEPORT_CONNECTED 115
#define VELQUOR_UDP_ERR_REMOTEPORT_ZERO 116
#define VELQUOR_UDP_ERR_USECONNECTION_ACTIVE 117

VELQUOR_DECLARE_COMPONENT(UDP)

/* ---- MCast --------------------------------------------------------------- */

/* A multicast endpoint. Properties as for UDP; MulticastGroup takes "group"
 * (joined now or at activation), "+group" (join another, active only) or
 * "-group" (leave, active only). */
#define VELQUOR_MCAST_PROP_ACCEPTDATA 1       /* bool, read only */
#define VELQUOR_MCAST_PROP_ACTIVE 2           /* bool, read only */
#define VELQUOR_MCAST_PROP_LOCALHOST 3        /* text */
#define VELQUOR_MCAST_PROP_LOCALPORT 4        /* int: the group's port when receiving */
#define VELQUOR_MCAST_PROP_LOOPBACK 5         /* bool, default true: own datagrams reach local sockets */
#define VELQUOR_MCAST_PROP_MULTICASTGROUP 6   /* text: the group joined last */
#define VELQUOR_MCAST_PROP_RECEIVEINTERFACE 7 /* text: interface address for joins */
#define VELQUOR_MCAST_PROP_REMOTEHOST 8       /* text: destination (a group to send to it) */
#define VELQUOR_MCAST_PROP_REMOTEPORT 9       /* int */
#define VELQUOR_MCAST_PROP_SENDINTERFACE 10   /* text: interface address for sending */
#define VELQUOR_MCAST_PROP_TIMETOLIVE 11      /* int, default 7: multicast hop limit (0: this host only) */

#define VELQUOR_MCAST_METHOD_ACTIVATE 2
#define VELQUOR_MCAST_METHOD_CONFIG 3
#define VELQUOR_MCAST_METHOD_DEACTIVATE 4
#define VELQUOR_MCAST_METHOD_DOEVENTS 5
#define VELQUOR_MCAST_METHOD_PAUSEDATA 6
#define VELQUOR_MCAST_METHOD_PROCESSDATA 7
#define VELQUOR_MCAST_METHOD_RESET 8
#define VELQUOR_MCAST_METHOD_RESOLVEREMOTEHOST 9
#define VELQUOR_MCAST_METHOD_SEND 10
#define VELQUOR_MCAST_METHOD_SENDBYTES 11
#define VELQUOR_MCAST_METHOD_SENDTEXT 12

#define VELQUOR_MCAST_EVENT_DATAIN 1      /* datagram (bytes), sourceAddress, sourcePort */
#define VELQUOR_MCAST_EVENT_ERROR 2       /* errorCode, description */
#define VELQUOR_MCAST_EVENT_READYTOSEND 3

#define VELQUOR_MCAST_ERR_ALREADY_ACTIVE 104
#define VELQUOR_MCAST_ERR_LOCALPORT_ACTIVE 106
#define VELQUOR_MCAST_ERR_LOCALHOST_ACTIVE 107
#define VELQUOR_MCAST_ERR_NOT_ACTIVE 109      /* also a "+" or "-" group while inactive */
#define VELQUOR_MCAST_ERR_MAXPACKETSIZE_ACTIVE 112
#define VELQUOR_MCAST_ERR_INVALID_GROUP 22    /* a group text that is no IPv4 address */

VELQUOR_DECLARE_COMPONENT(MCast)

/* ---- OData entries ------------------------------------------------------- */

#define VELQUOR_ODATA_ERR_BAD_BODY_PATH 204      /* a body item's path is empty or already written */
#define VELQUOR_ODATA_ERR_BAD_ENTRY_PATH 207     /* no member or element at the entry path */
#define VELQUOR_ODATA_ERR_EMPTY_PROPERTY_NAME 906 /* an Atom property without a name */

/* ---- IPInfo: host names, addresses and the machine's IPv4 adapters ---- */

#define VELQUOR_IPINFO_PROP_ADAPTERBROADCASTADDRESS 1
#define VELQUOR_IPINFO_PROP_ADAPTERCOUNT 2
#define VELQUOR_IPINFO_PROP_ADAPTERDESCRIPTION 3
#define VELQUOR_IPINFO_PROP_ADAPTERDEVICEINDEX 4
#define VELQUOR_IPINFO_PROP_ADAPTERDHCPENABLED 5
#define VELQUOR_IPINFO_PROP_ADAPTERDHCPSERVER 6
#define VELQUOR_IPINFO_PROP_ADAPTERDNSSERVERS 7
#define VELQUOR_IPINFO_PROP_ADAPTERGATEWAY 8
#define VELQUOR_IPINFO_PROP_ADAPTERINDEX 9
#define VELQUOR_IPINFO_PROP_ADAPTERIPADDRESS 10
#define VELQUOR_IPINFO_PROP_ADAPTERIPV6ADDRESS 11
#define VELQUOR_IPINFO_PROP_ADAPTERIPV6LINKLOCALADDRESS 12
#define VELQUOR_IPINFO_PROP_ADAPTERLEASEEXPIRES 13
#define VELQUOR_IPINFO_PROP_ADAPTERLEASEOBTAINED 14
#define VELQUOR_IPINFO_PROP_ADAPTERNAME 15
#define VELQUOR_IPINFO_PROP_ADAPTEROTHERIPADDRESSES 16
#define VELQUOR_IPINFO_PROP_ADAPTERPHYSICALADDRESS 17
#define VELQUOR_IPINFO_PROP_ADAPTERPRIMARYWINSSERVER 18
#define VELQUOR_IPINFO_PROP_ADAPTERSECONDARYWINSSERVER 19
#define VELQUOR_IPINFO_PROP_ADAPTERSTATUS 20
#define VELQUOR_IPINFO_PROP_ADAPTERSUBNETMASK 21
#define VELQUOR_IPINFO_PROP_ADAPTERTYPE 22
#define VELQUOR_IPINFO_PROP_ADAPTERUSESWINS 23
#define VELQUOR_IPINFO_PROP_ADAPTERZONEID 24
#define VELQUOR_IPINFO_PROP_ARPPROXY 25
#define VELQUOR_IPINFO_PROP_DHCPSCOPE 26
#define VELQUOR_IPINFO_PROP_DNSENABLED 27
#define VELQUOR_IPINFO_PROP_DNSSERVER 28
#define VELQUOR_IPINFO_PROP_DOMAINNAME 29
#define VELQUOR_IPINFO_PROP_HOSTADDRESS 30
#define VELQUOR_IPINFO_PROP_HOSTALIASES 31
#define VELQUOR_IPINFO_PROP_HOSTNAME 32
#define VELQUOR_IPINFO_PROP_LOCALHOST 33
#define VELQUOR_IPINFO_PROP_NODETYPE 34
#define VELQUOR_IPINFO_PROP_OTHERADDRESSES 35
#define VELQUOR_IPINFO_PROP_OTHERDNSSERVERS 36
#define VELQUOR_IPINFO_PROP_PENDINGREQUESTS 37
#define VELQUOR_IPINFO_PROP_REQUESTID 38
#define VELQUOR_IPINFO_PROP_ROUTINGENABLED 39
#define VELQUOR_IPINFO_PROP_SERVICEALIASES 40
#define VELQUOR_IPINFO_PROP_SERVICENAME 41
#define VELQUOR_IPINFO_PROP_SERVICEPORT 42
#define VELQUOR_IPINFO_PROP_SERVICEPROTOCOL 43
#define VELQUOR_IPINFO_METHOD_CONFIG 2
#define VELQUOR_IPINFO_METHOD_DHCPRELEASE 3
#define VELQUOR_IPINFO_METHOD_DHCPRENEW 4
#define VELQUOR_IPINFO_METHOD_DISPLAYDNSCACHE 5
#define VELQUOR_IPINFO_METHOD_DOEVENTS 6
#define VELQUOR_IPINFO_METHOD_FLUSHDNSCACHE 7
#define VELQUOR_IPINFO_METHOD_GETMAC 8
#define VELQUOR_IPINFO_METHOD_RESET 9
#define VELQUOR_IPINFO_METHOD_RESOLVEADDRESS 10
#define VELQUOR_IPINFO_METHOD_RESOLVENAME 11
#define VELQUOR_IPINFO_EVENT_DNSCACHEENTRY 1 /* raised by no operation */
#define VELQUOR_IPINFO_EVENT_ERROR 2
#define VELQUOR_IPINFO_EVENT_REQUESTCOMPLETE 3 /* (RequestId 0, StatusCode, Description) */
#define VELQUOR_IPINFO_ERR_ADAPTER_QUERY 132    /* an adapter query failed (Error event) */
#define VELQUOR_IPINFO_ERR_UNKNOWN_HOST 134     /* "Could not resolve remote host: No such host is known." */
#define VELQUOR_IPINFO_ERR_NO_ADAPTER_LIST 137  /* "Adapter information is unavailable." */
#define VELQUOR_IPINFO_ERR_NOT_AVAILABLE 306    /* "Feature not available." */

VELQUOR_DECLARE_COMPONENT(IPInfo)

/* ---- ICMP ---------------------------------------------------------------- */

/* Raw ICMP messages of any type and code (ICMPv6 with the UseIPv6 setting). */
#define VELQUOR_ICMP_PROP_ACCEPTDATA 1     /* bool, read only: received messages are delivered */
#define VELQUOR_ICMP_PROP_ACTIVE 2         /* bool, read only: the socket is open */
#define VELQUOR_ICMP_PROP_DONTROUTE 3      /* bool */
#define VELQUOR_ICMP_PROP_LOCALHOST 4      /* text; not while active */
#define VELQUOR_ICMP_PROP_MESSAGESUBTYPE 5 /* ICMP code byte of messages sent (low 8 bits) */
#define VELQUOR_ICMP_PROP_MESSAGETYPE 6    /* ICMP type byte of messages sent (low 8 bits) */
#define VELQUOR_ICMP_PROP_REMOTEHOST 7     /* destination; reads back as a numeric address */
#define VELQUOR_ICMP_PROP_TIMEOUT 8        /* seconds; 0: the Send methods do not wait */
#define VELQUOR_ICMP_PROP_TIMETOLIVE 9     /* 0 leaves the system's default */

#define VELQUOR_ICMP_METHOD_ACTIVATE 2
#define VELQUOR_ICMP_METHOD_CONFIG 3 /* argv[0] "Name=Value" or "Name"; answer in argv[1] */
#define VELQUOR_ICMP_METHOD_DEACTIVATE 4
#define VELQUOR_ICMP_METHOD_DOEVENTS 5
#define VELQUOR_ICMP_METHOD_PAUSEDATA 6
#define VELQUOR_ICMP_METHOD_PROCESSDATA 7
#define VELQUOR_ICMP_METHOD_RESET 8
#define VELQUOR_ICMP_METHOD_RESOLVEREMOTEHOST 9
#define VELQUOR_ICMP_METHOD_SEND 10      /* bytes (argv[0], lens[0]) */
#define VELQUOR_ICMP_METHOD_SENDBYTES 11 /* bytes (argv[0], lens[0]) */
#define VELQUOR_ICMP_METHOD_SENDTEXT 12  /* text */

#define VELQUOR_ICMP_EVENT_DATAIN 1      /* messageType, messageSubType, messageData (bytes), checksumValid, sourceAddress */
#define VELQUOR_ICMP_EVENT_ERROR 2       /* errorCode, description */
#define VELQUOR_ICMP_EVENT_READYTOSEND 3

#define VELQUOR_ICMP_ERR_INVALID_REMOTE_HOST 102      /* "The RemoteHost address is invalid." */
#define VELQUOR_ICMP_ERR_ALREADY_ACTIVE 104           /* "ICMPPort is already Active." */
#define VELQUOR_ICMP_ERR_LOCAL_HOST_WHILE_ACTIVE 107
#define VELQUOR_ICMP_ERR_NOT_ACTIVE 109               /* "ICMPPort must be Active for this operation." */
#define VELQUOR_ICMP_ERR_PACKET_SIZE_WHILE_ACTIVE 112
#define VELQUOR_ICMP_ERR_REMOTE_HOST_WITH_CONNECTION 114
#define VELQUOR_ICMP_ERR_USE_CONNECTION_WHILE_ACTIVE 117
#define VELQUOR_ICMP_ERR_MESSAGE_TOO_LONG 118
#define VELQUOR_ICMP_ERR_MESSAGE_TOO_SHORT 119
#define VELQUOR_ICMP_ERR_NO_HANDLE 120                /* the support-library modes: none on this platform */
#define VELQUOR_ICMP_ERR_IPV6_WITH_ICMP_DLL 306

VELQUOR_DECLARE_COMPONENT(ICMP)

/* ---- TraceRoute ---------------------------------------------------------- */

/* The routers on the path to a host, by echo requests with rising hop
 * limits. Properties 3-7 are indexed by hop (0 to HopCount - 1). */
#define VELQUOR_TRACEROUTE_PROP_HOPLIMIT 1            /* highest hop limit tried; 0 means 255 */
#define VELQUOR_TRACEROUTE_PROP_HOPCOUNT 2            /* read only */
#define VELQUOR_TRACEROUTE_PROP_HOPERRORCODE 3        /* 0, 17302 timed out, 17303 unreachable */
#define VELQUOR_TRACEROUTE_PROP_HOPERRORDESCRIPTION 4
#define VELQUOR_TRACEROUTE_PROP_HOPHOSTADDRESS 5      /* empty when no router answered */
#define VELQUOR_TRACEROUTE_PROP_HOPHOSTNAME 6         /* with ResolveNames */
#define VELQUOR_TRACEROUTE_PROP_HOPTIME 7             /* milliseconds; -1 timed out */
#define VELQUOR_TRACEROUTE_PROP_HOPTIMEOUT 8          /* seconds (HopTimeoutInMilliseconds: ms); 0 none */
#define VELQUOR_TRACEROUTE_PROP_IDLE 9                /* bool, read only */
#define VELQUOR_TRACEROUTE_PROP_LOCALHOST 10
#define VELQUOR_TRACEROUTE_PROP_REMOTEHOST 11         /* writing it traces the route to it */
#define VELQUOR_TRACEROUTE_PROP_RESOLVENAMES 12       /* bool */
#define VELQUOR_TRACEROUTE_PROP_TIMEOUT 13            /* seconds, the whole trace */

#define VELQUOR_TRACEROUTE_METHOD_CONFIG 2 /* argv[0] "Name=Value" or "Name"; answer in argv[1] */
#define VELQUOR_TRACEROUTE_METHOD_DOEVENTS 3
#define VELQUOR_TRACEROUTE_METHOD_INTERRUPT 4
#define VELQUOR_TRACEROUTE_METHOD_RESET 5
#define VELQUOR_TRACEROUTE_METHOD_RESOLVEREMOTEHOST 6
#define VELQUOR_TRACEROUTE_METHOD_TRACETO 7 /* host */

#define VELQUOR_TRACEROUTE_EVENT_ERROR 1       /* errorCode, description */
#define VELQUOR_TRACEROUTE_EVENT_HOP 2         /* hopNumber, hostAddress, duration */
#define VELQUOR_TRACEROUTE_EVENT_HOPRESOLVED 3 /* hopNumber, statusCode, hostName */

#define VELQUOR_TRACEROUTE_ERR_HOP_INDEX 159        /* "Invalid hop index (out of range)." */
#define VELQUOR_TRACEROUTE_ERR_BUSY 312             /* "Busy performing current trace." */
#define VELQUOR_TRACEROUTE_ERR_HOP_TIMED_OUT 17302  /* "Hop %i timed out." */
#define VELQUOR_TRACEROUTE_ERR_HOP_UNREACHABLE 17303 /* "Hop %i destination unreachable." */

VELQUOR_DECLARE_COMPONENT(TraceRoute)
/* ---- TFTPClient ---------------------------------------------------------- */

/* Downloads (GetFile) or uploads (PutFile) one file per call over TFTP. A
 * GET writes LocalFile through a temporary file beside it, renamed over
 * LocalFile only when the transfer succeeds; with LocalFile empty the data
 * comes only through Transfer events. Config names beside those of UDP:
 * "TransferMode" (1 netascii, else octet), "BlockSize" (8-65464),
 * "RollOverNumber" (0 or 1), "SendRolloverOption", "TimeoutOption". */
#define VELQUOR_TFTPCLIENT_PROP_IDLE 1              /* bool, read only: no transfer runs */
#define VELQUOR_TFTPCLIENT_PROP_LOCALFILE 2         /* text */
#define VELQUOR_TFTPCLIENT_PROP_LOCALHOST 3         /* text: address to bind */
#define VELQUOR_TFTPCLIENT_PROP_MAXRETRANSMITS 4    /* int, default 3 */
#define VELQUOR_TFTPCLIENT_PROP_REMOTEFILE 5        /* text: the name sent in the request */
#define VELQUOR_TFTPCLIENT_PROP_RETRANSMITTIMEOUT 6 /* int seconds, default 5 */
#define VELQUOR_TFTPCLIENT_PROP_TFTPPORT 7          /* int, default 69 */
#define VELQUOR_TFTPCLIENT_PROP_TFTPSERVER 8        /* text: resolved when set, reads back as an address */
#define VELQUOR_TFTPCLIENT_PROP_TIMEOUT 9           /* int seconds (ms with "TimeoutInMilliseconds"), default 60 */

#define VELQUOR_TFTPCLIENT_METHOD_CONFIG 2
#define VELQUOR_TFTPCLIENT_METHOD_DOEVENTS 3
#define VELQUOR_TFTPCLIENT_METHOD_GETFILE 4
#define VELQUOR_TFTPCLIENT_METHOD_INTERRUPT 5
#define VELQUOR_TFTPCLIENT_METHOD_PUTFILE 6
#define VELQUOR_TFTPCLIENT_METHOD_RESET 7

/* Direction 1 for GET, 0 for PUT. */
#define VELQUOR_TFTPCLIENT_EVENT_ENDTRANSFER 1   /* direction */
#define VELQUOR_TFTPCLIENT_EVENT_ERROR 2         /* errorCode, description */
#define VELQUOR_TFTPCLIENT_EVENT_STARTTRANSFER 3 /* direction */
#define VELQUOR_TFTPCLIENT_EVENT_TRANSFER 4      /* direction, bytesTransferred (int64), percentDone, text (bytes) */

#define VELQUOR_TFTPCLIENT_ERR_NOT_ACTIVE 109           /* an interrupt closed the socket */
#define VELQUOR_TFTPCLIENT_ERR_PACKET_TOO_LARGE 122     /* Error event only */
#define VELQUOR_TFTPCLIENT_ERR_WRONG_RESPONSE 123       /* GET: the reply is not DATA */
#define VELQUOR_TFTPCLIENT_ERR_SERVER_ERROR 124         /* "Server error: [code] message." */
#define VELQUOR_TFTPCLIENT_ERR_INVALID_RESPONSE 125     /* PUT: neither OACK nor the awaited ACK */
#define VELQUOR_TFTPCLIENT_ERR_NO_LOCAL_FILE 126        /* PUT without LocalFile */
#define VELQUOR_TFTPCLIENT_ERR_CANNOT_OPEN 127          /* "Can't open local file." */
#define VELQUOR_TFTPCLIENT_ERR_CANNOT_WRITE 128         /* "Can't write to local file." */
#define VELQUOR_TFTPCLIENT_ERR_BUSY 130                 /* "Busy performing current transfer." */
#define VELQUOR_TFTPCLIENT_ERR_BLOCK_SIZE 131           /* BlockSize setting or the OACK's blksize */
#define VELQUOR_TFTPCLIENT_ERR_ROLLOVER 132             /* "RollOverNumber must be 1 or 0 " */

VELQUOR_DECLARE_COMPONENT(TFTPClient)

/* ---- TFTPServer ---------------------------------------------------------- */

/* Serves read and write requests of many clients on one UDP port. Requests
 * are refused while LocalDir is empty unless the host supplies ConnLocalFile
 * or ConnFileData; file names are joined to LocalDir confined (no absolute
 * names, no ".."). Write requests are refused unless the ConnectionRequest
 * handler sets Accept to 1; a written file replaces the old one only when
 * the whole upload arrived. Every transfer times out (RetransmitTimeout x
 * (MaxRetransmits + 1) without an answer). The Conn properties are indexed
 * by ConnectionId (0 to 127); an index without a transfer gives code 432
 * and "Invalid ConnectionId.". Numbers 3 and 10 hold no property (Get 0,
 * Set -1). Config: "DefaultRollOverNumber", "ConnList", "IgnoreClientTimeout". */
#define VELQUOR_TFTPSERVER_PROP_CONNCOUNT 1
#define VELQUOR_TFTPSERVER_PROP_CONNCONNECTIONID 2
#define VELQUOR_TFTPSERVER_PROP_UNUSED3 3
#define VELQUOR_TFTPSERVER_PROP_CONNFILEDATA 4       /* bytes: data served instead of a file */
#define VELQUOR_TFTPSERVER_PROP_CONNFILENAME 5
#define VELQUOR_TFTPSERVER_PROP_CONNLOCALFILE 6      /* text: the file of the transfer */
#define VELQUOR_TFTPSERVER_PROP_CONNREMOTEHOST 7
#define VELQUOR_TFTPSERVER_PROP_CONNREMOTEPORT 8
#define VELQUOR_TFTPSERVER_PROP_CONNTRANSFERMODE 9
#define VELQUOR_TFTPSERVER_PROP_UNUSED10 10
#define VELQUOR_TFTPSERVER_PROP_LISTENING 11
#define VELQUOR_TFTPSERVER_PROP_LOCALDIR 12
#define VELQUOR_TFTPSERVER_PROP_LOCALHOST 13
#define VELQUOR_TFTPSERVER_PROP_LOCALPORT 14         /* default 69; refused while listening */
#define VELQUOR_TFTPSERVER_PROP_MAXRETRANSMITS 15
#define VELQUOR_TFTPSERVER_PROP_RETRANSMITTIMEOUT 16

#define VELQUOR_TFTPSERVER_METHOD_CONFIG 2
#define VELQUOR_TFTPSERVER_METHOD_DOEVENTS 3 /* retransmission timer, then one wait step */
#define VELQUOR_TFTPSERVER_METHOD_STARTLISTENING 4
#define VELQUOR_TFTPSERVER_METHOD_STOPLISTENING 5

#define VELQUOR_TFTPSERVER_EVENT_CONNECTED 1         /* connectionId, statusCode, description */
#define VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST 2 /* remoteHost, remotePort, fileName, transferMode, operation (0 RRQ, 1 WRQ), accept (int by reference) */
#define VELQUOR_TFTPSERVER_EVENT_DISCONNECTED 3      /* connectionId, statusCode, description */
#define VELQUOR_TFTPSERVER_EVENT_ENDTRANSFER 4       /* connectionId, direction */
#define VELQUOR_TFTPSERVER_EVENT_ERROR 5             /* errorCode, description */
#define VELQUOR_TFTPSERVER_EVENT_LOG 6               /* connectionId, logLevel, message, logType */
#define VELQUOR_TFTPSERVER_EVENT_STARTTRANSFER 7     /* connectionId, direction */
#define VELQUOR_TFTPSERVER_EVENT_TRANSFER 8          /* connectionId, direction, bytesTransferred (int64), percentDone, text (bytes) */

#define VELQUOR_TFTPSERVER_ERR_TIMEOUT 124           /* "Timeout.", also an ignored duplicate block */
#define VELQUOR_TFTPSERVER_ERR_NO_LOCAL_FILE 126     /* no valid local file for the request */
#define VELQUOR_TFTPSERVER_ERR_WRITE_FILE 128        /* "[id] Failed to write file" */
#define VELQUOR_TFTPSERVER_ERR_READ_FILE 129         /* "[id] Failed to read file: code" */
#define VELQUOR_TFTPSERVER_ERR_INVALID_CONNECTION 150 /* "Invalid ConnectionId." */

VELQUOR_DECLARE_COMPONENT(TFTPServer)

/* ---- Ping ---------------------------------------------------------------- */

/* Echo requests (blocking with a Timeout, non-blocking with Timeout 0 or to
 * 255.255.255.255) and wake-on-LAN patterns over ICMP. */
#define VELQUOR_PING_PROP_ACTIVE 1         /* bool, read only: the socket is open */
#define VELQUOR_PING_PROP_IDLE 2           /* bool, read only: closed, or Timeout 0 */
#define VELQUOR_PING_PROP_LOCALHOST 3      /* text; not while active */
#define VELQUOR_PING_PROP_PACKETSIZE 4     /* bytes of the request, header included: 8 to 65515 */
#define VELQUOR_PING_PROP_REMOTEHOST 5     /* destination; reads back as a numeric address */
#define VELQUOR_PING_PROP_REQUESTID 6      /* read only: id of the last request */
#define VELQUOR_PING_PROP_RESPONSESOURCE 7 /* read only: address of the last answering host */
#define VELQUOR_PING_PROP_RESPONSESTATUS 8 /* read only: "OK" or the unreachable text */
#define VELQUOR_PING_PROP_RESPONSETIME 9   /* read only: milliseconds; 0 after a timeout */
#define VELQUOR_PING_PROP_TIMEOUT 10       /* seconds (default 60); 0: non-blocking pings */
#define VELQUOR_PING_PROP_TIMETOLIVE 11    /* 0 leaves the system's default */
#define VELQUOR_PING_PROP_TYPEOFSERVICE 12 /* ICMP type byte of the requests (8; 128 used on IPv6) */

#define VELQUOR_PING_METHOD_ACTIVATE 2
#define VELQUOR_PING_METHOD_CONFIG 3 /* argv[0] "Name=Value" or "Name"; answer in argv[1] */
#define VELQUOR_PING_METHOD_DEACTIVATE 4
#define VELQUOR_PING_METHOD_DOEVENTS 5
#define VELQUOR_PING_METHOD_INTERRUPT 6
#define VELQUOR_PING_METHOD_PINGHOST 7          /* host */
#define VELQUOR_PING_METHOD_RESET 8
#define VELQUOR_PING_METHOD_RESOLVEREMOTEHOST 9
#define VELQUOR_PING_METHOD_WAKEONLAN 10        /* host, MAC address text */

#define VELQUOR_PING_EVENT_ERROR 1    /* errorCode, description */
#define VELQUOR_PING_EVENT_RESPONSE 2 /* requestId, responseSource, responseStatus, responseTime */

#define VELQUOR_PING_ERR_UNREACHABLE 127 /* the destination-unreachable text */
#define VELQUOR_PING_ERR_BAD_MAC 128     /* "Bad MAC address." */

VELQUOR_DECLARE_COMPONENT(Ping)

/* ---- NetClock ------------------------------------------------------------ */

/* The current time from a time server over UDP: SNTP (Protocol 1, port 123)
 * or the TIME protocol (Protocol 0, port 37). */
#define VELQUOR_NETCLOCK_PROP_IDLE 1       /* bool, read only: no query runs */
#define VELQUOR_NETCLOCK_PROP_LOCALHOST 2  /* text; not while a query runs */
#define VELQUOR_NETCLOCK_PROP_LOCALTIME 3  /* read only: "MM/DD/YYYY hh:mm:ss" in the local zone */
#define VELQUOR_NETCLOCK_PROP_PROTOCOL 4   /* 1 SNTP, 0 TIME protocol */
#define VELQUOR_NETCLOCK_PROP_SERVERTIME 5 /* read only: "MM/DD/YYYY hh:mm:ss GMT" */
#define VELQUOR_NETCLOCK_PROP_TIMEOUT 6    /* seconds (default 60) */
#define VELQUOR_NETCLOCK_PROP_TIMEPORT 7   /* 123 or 37, set by Protocol */
#define VELQUOR_NETCLOCK_PROP_TIMESERVER 8 /* host name or address; "pool.ntp.org" by default */

#define VELQUOR_NETCLOCK_METHOD_CONFIG 2 /* argv[0] "Name=Value" or "Name"; answer in argv[1] */
#define VELQUOR_NETCLOCK_METHOD_DOEVENTS 3
#define VELQUOR_NETCLOCK_METHOD_GETANDSETTIME 4 /* the query of GetTime; no clock is changed */
#define VELQUOR_NETCLOCK_METHOD_GETTIME 5
#define VELQUOR_NETCLOCK_METHOD_INTERRUPT 6
#define VELQUOR_NETCLOCK_METHOD_RESET 7

#define VELQUOR_NETCLOCK_EVENT_ERROR 1 /* errorCode, description */

#define VELQUOR_NETCLOCK_ERR_TIMESERVER_WHILE_ACTIVE 114 /* "Cannot change TimeServer when the control is Active." */
#define VELQUOR_NETCLOCK_ERR_STILL_ACTIVE 117            /* "Cannot change UseConnection option while the control is Active." */
#define VELQUOR_NETCLOCK_ERR_INVALID_PROTOCOL 119        /* "Invalid protocol." */
#define VELQUOR_NETCLOCK_ERR_NO_TIME 125                 /* the answer holds no usable time (short, zero, kiss-o'-death) */

VELQUOR_DECLARE_COMPONENT(NetClock)

/* ---- Every component --------------------------------------------------- */

/* The components this library exports, for hosts and tests that walk them
 * all: VELQUOR_COMPONENTS(X) expands X(Comp) once per component. */
#define VELQUOR_COMPONENTS(X) \
  X(JSON)                     \
  X(XML)                      \
  X(MIME)                     \
  X(NetCode)                  \
  X(UDP)                      \
  X(MCast)                    \
  X(IPInfo)                   \
  X(ICMP)                     \
  X(TraceRoute)               \
  X(Ping)                     \
  X(NetClock)                 \
  X(TFTPClient)               \
  X(TFTPServer)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_H */
