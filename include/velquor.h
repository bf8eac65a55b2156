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
 * result reports a failure of the handler. */
typedef int (*VelquorSink)(void* context, int id, int argc, void** argv, int* lens);

#define VELQUOR_VERSION_TEXT "VELQUOR_VERSION_24_0_9357"

/* Reads or writes a by-reference string argument of an event.
 * op 0 returns the slot's text; op 1 points the slot at text (the host keeps
 * it valid until the sink returns); op 2 gives the slot its own copy. */
VELQUOR_API void* Velquor_EvtStr(void* slot, int op, const char* text);

/* Drives a stream object of the host bridge (ops 500 to 509). */
VELQUOR_API int Velquor_Stream(void* stream, int op, void** args, void* out);

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_H */
