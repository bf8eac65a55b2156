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

/* Reads or writes a by-reference string argument of an event.
 * op 0 returns the slot's text; op 1 points the slot at text (the host keeps
 * it valid until the sink returns); op 2 gives the slot its own copy (NULL:
 * no text). Ops 1 and 2 with the slot's current pointer change nothing. */
VELQUOR_API void* Velquor_EvtStr(void* slot, int op, const char* text);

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

VELQUOR_DECLARE_COMPONENT(JSON)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_H */
