/* What every component of the exported C interface shares: the export
 * attribute, the host's event sink, the shared numbers and result codes, the
 * free functions and VELQUOR_DECLARE_COMPONENT, which each component's header
 * uses to declare its fourteen functions. */
#ifndef VELQUOR_COMMON_H
#define VELQUOR_COMMON_H

#include <stdint.h>

#if defined(_WIN32)
#define VELQUOR_API __declspec(dllexport)
#else
#define VELQUOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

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

/* Threads. One object is used from one thread at a time: its calls, and the
 * events it raises from inside them, never overlap (a host that moves an
 * object to another thread orders the hand-over itself). Distinct objects,
 * of one component or of several, may be created, used and destroyed on
 * distinct threads at the same time: they share no state but counters the
 * library updates atomically and the process-wide settings "ZeroMemory" and
 * "UseInternalCryptoAPI".
 *
 * Waiting. A socket component's DoEvents runs one wait step: it delivers
 * what is already queued, then waits for socket events at most
 * "SelectWaitMillis" milliseconds (20 unless set) and raises them. The
 * methods that block (GetTime, PingHost, TraceTo, GetFile ...) run such
 * steps until they end, raising their events from inside the call.
 *
 * System errors. A failure the operating system reports comes, in every
 * component, as its BSD number whatever the platform numbers it, with the
 * text "[N] " and the system's text: 13 permission denied, 22 invalid
 * argument, 35 would block, 40 message too long, 48 address in use, 49
 * address not available, 51 network unreachable, 54 connection reset, 55 no
 * buffer space, 60 timed out, 61 connection refused, 65 host unreachable.
 *
 * Config names that every component answers (the Config method takes
 * "Name=Value" to set, "Name" to query; names ignore ASCII case):
 *   "CodePage"              code page of the texts (0 UTF-8)
 *   "CharsetMode"           how texts are converted to and from the code page
 *                           (1: Shift_JIS; MIME writes name parameters as
 *                           ISO-2022-JP, XML reads Shift_JIS lead bytes)
 *   "LogLevel"              detail of the component's log (0-3)
 *   "LogDebugFile"          file the debug log lines are written to
 *   "LogDebugOption"        what the debug log writes
 *   "LastError"             query: the last error text
 *   "BuildInfo", "MajorVersion"  query only
 *   "UseFIPSCompliantAPI"   not supported on this platform: fails with -1
 *   "ZeroMemory"            process-wide: released memory is cleared first
 *   "UseInternalCryptoAPI"  process-wide: the library's own cryptography
 * and those of every socket component (UDP, MCast, ICMP, Ping, TraceRoute,
 * NetClock, IPInfo, TFTPClient, TFTPServer and the TCP components):
 *   "SelectWaitMillis"      milliseconds of one wait step (20)
 *   "TimeoutInMilliseconds" the Timeout property in ms instead of seconds
 *   "AbsoluteTimeout"       traffic does not restart the Timeout deadline
 *   "UseIPv6"               True: IPv6 addresses and sockets (a RemoteHost
 *                           that is an IPv6 address is one either way)
 *   "UseIPv6Int"            0 IPv4, 1 IPv6, 2 IPv6 with IPv4 at name
 *                           resolution, 3 IPv4 with an IPv6 attempt first
 *   "UseGetAddrInfo"        resolve names with getaddrinfo (True) or the
 *                           host database
 *   "IgnoreExternalEvents", "ProcessIdleEvents"  wait-step behaviour
 *   "RecordToFile", "RecordToString"  record the traffic to a file or a
 *                           text ("RecordToString" queried gives it)
 *   "WinsockStatus", "UseSystemSSPI"  kept for compatibility (0, False)
 *   "SSLEnabledProtocols", "SSLEnableRenegotiation", "SSLIncludeCertChain",
 *   "SSLSecurityFlags", "UsePlatformCertVerification",
 *   "UseInternalSecurityAPI", "KerberosSPN"  the TLS and authentication
 *                           settings of the components that use them */

/* Numbers that every component shares. Get takes a property number N, and
 * N + 10000 and N + 20000 as other names of the same property (numbering
 * schemes of hosts that add an offset); Set takes N only. Do takes a method
 * number M and M + 10000 alike. */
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
#define VELQUOR_ERR_OUT_OF_RANGE 435        /* Set of a count or time that the property cannot hold (the value stays) */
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

/* The last error. Set and Do store their code (0 on success) and the text
 * of a failure; a Get that answers clears both, code and text, so read
 * GetLastError and GetLastErrorCode right after the call that failed. A Set
 * of a read-only or unknown property returns -1 and leaves the last error
 * as it was. */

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

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_COMMON_H */
