/* The runtime of the Objective-C binding, shared by every class.
 *
 * A class Velquor<Component> is a direct NSObject subclass that owns one
 * handle of the component's exported C interface. Its members are not written
 * by hand: the class's header lists its properties, methods and events as
 * tables (X-macros), and the macros below turn each row into the declaration
 * and the implementation of its accessors, methods, delegate method, delegate
 * flag, event forwarder and sink case. The C helper functions below do the
 * work of each kind of value; every class calls the same ones.
 *
 * Rows of the tables:
 *   properties  X(KIND, ACCESS, name, Name, NUMBER)
 *               KIND STR, INT, BOOL, I64 or BYTES (an NSString form and an
 *               NSData form whose name ends in B), or HELD: bytes as BYTES
 *               that the component may keep by reference and read later, so
 *               the object holds what it passed (the converted string, or a
 *               copy of the data) until the next write, a successful RESET
 *               method or dealloc (at most one HELD row per class); ACCESS
 *               RW, RO, or IRW and IRO for members of a collection
 *               (accessors take the index), IWO for a member the component
 *               keeps write-only (its getter answers nil without asking the
 *               component), or RWQ for a read-write property whose getter
 *               stands in for a method of NSObject (description) and so
 *               never raises.
 *   methods     X(RESULT, name, NUMBER, KIND...) with RESULT VOID, STR, INT,
 *               BOOL, I64 or DATA, or RESET (void, and a success lets go of
 *               the HELD bytes, which the component then no longer refers
 *               to), and one KIND (STR, INT, BOOL, I64, DATA) per argument,
 *               NONE when there is none.
 *   events      X(Name, NUMBER, ROLE, KIND...) with ROLE EVENT or ERROR (the
 *               Error event) and one KIND (STR, INT, BOOL, I64, DATA, INTREF,
 *               STRREF) per parameter, NONE when there is none.
 *
 * A class file defines VELQUOR_CALLS as the name of its component's
 * VelquorComponentCalls before it expands the member macros. The sink ignores
 * the reserved id 2003 and answers it with the event error code, as it does
 * any id without an event; a class file that redefines
 * VELQUOR_SINK_ANSWERS_2003 as 1 has a sink that answers it with 0 at once.
 *
 * Memory: manual reference counting. Objects handed out are autoreleased;
 * NSData from B-form getters, byte-array results and event parameters wraps
 * the component's bytes without a copy and is valid until the next call that
 * changes them (for an event, until the delegate method returns). */
#ifndef VELQUOR_BINDING_H
#define VELQUOR_BINDING_H

#import <Foundation/Foundation.h>
#import <objc/runtime.h>

#include <stdint.h>

#include "velquor/common.h"
#include "platform/objc/core_foundation.h"
#include "platform/objc/foundation_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The component's exported functions --------------------------------- */

typedef struct VelquorComponentCalls {
  void* (*create)(VelquorSink sink, void* context, int flags);
  int (*destroy)(void* handle);
  void* (*get)(void* handle, int property, int index, int* length, int64_t* value);
  int (*set)(void* handle, int property, int index, const void* value, int length);
  int (*invoke)(void* handle, int method, int argc, void** argv, int* lens, int64_t* result);
  const char* (*lastError)(void* handle);
  int (*lastErrorCode)(void* handle);
  int (*eventErrorCode)(void* handle);
  int (*setEventError)(void* handle, int code, const char* text);
} VelquorComponentCalls;

#define VELQUOR_COMPONENT_CALLS(Comp)                                                                      \
  {Velquor_##Comp##_Create,       Velquor_##Comp##_Destroy,          Velquor_##Comp##_Get,              \
   Velquor_##Comp##_Set,          Velquor_##Comp##_Do,               Velquor_##Comp##_GetLastError,     \
   Velquor_##Comp##_GetLastErrorCode, Velquor_##Comp##_GetEventErrorCode, Velquor_##Comp##_SetEventErrorAndCode}

/* One object as the helpers see it: its component, handle and exception flag. */
typedef struct VelquorTarget {
  const VelquorComponentCalls* calls;
  void* handle;
  BOOL raise;
} VelquorTarget;

/* A method's hold on its object for the length of the component call: a
 * delegate that releases the host's last reference during an event then
 * deallocates the object once the component has returned, not inside it. */
static inline void VelquorReleaseHeld(id* object) { [*object release]; }
#define VELQUOR_HOLD_SELF __attribute__((cleanup(VelquorReleaseHeld), unused)) id held_self_ = [self retain]

static inline VelquorTarget VelquorMakeTarget(const VelquorComponentCalls* calls, void* handle, BOOL raise) {
  VelquorTarget t = {calls, handle, raise};
  return t;
}

/* ---- Strings, errors and exceptions ------------------------------------ */

/* Text of the exception raised for a string that the code page cannot hold. */
#define VELQUOR_CANNOT_CONVERT_TEXT @"Cannot convert string using specified encoding."

/* The NSStringEncoding of the component's "CodePage" (read anew each time),
 * through the library's code-page table. */
NSUInteger VelquorStringEncoding(VelquorTarget t);
/* The last error text (empty when none; nil without a handle). */
NSString* VelquorLastError(VelquorTarget t);
/* When the object raises: an NSException whose name and reason are both the
 * last error text. Returns when it does not raise. */
void VelquorRaiseLastError(VelquorTarget t);
/* nsstringToCString: nil gives NULL; text that the code page cannot hold
 * raises "Cannot convert string using specified encoding." when the object
 * raises, and gives NULL otherwise. */
const char* VelquorCStringArgument(VelquorTarget t, NSString* string);
/* stringWithCStringWithCheck:encoding: NULL gives nil; text invalid in the
 * encoding is read as NEXTSTEP (2), a byte that NEXTSTEP leaves undefined
 * as U+FFFD (never U+0000), nil when that fails too. */
NSString* VelquorStringWithCheck(const char* text, NSUInteger encoding);
/* getNSStringFromBytes:: bytes in the code page, then ASCII; empty for 0. */
NSString* VelquorStringFromBytes(VelquorTarget t, const void* bytes, NSUInteger length);
/* A byte count as the C interface's int: raises NSInvalidArgumentException
 * (whatever the exception flag) for 2 GiB or more, which the interface cannot
 * carry. */
int VelquorByteLength(NSUInteger length);
/* nsstringToSPtr::: the string in the code page into buffer (NUL-terminated),
 * its byte length as the result; raises "Cannot convert string using
 * specified encoding." or "Cannot convert string, too large for destination
 * buffer." whatever the exception flag. */
int VelquorStringToBuffer(VelquorTarget t, NSString* string, char* buffer, int capacity);
#define VELQUOR_TOO_LARGE_TEXT @"Cannot convert string, too large for destination buffer."

/* ---- Dates --------------------------------------------------------------- */

/* Ticks are 100 ns units since 1601-01-01 UTC; 116444736000000000 is
 * 1970-01-01. Date to ticks rounds to the nearest tick, ties to even. */
NSDate* VelquorDateFromTicks(long long ticks);
long long VelquorTicksFromDate(NSDate* date);

/* ---- Properties --------------------------------------------------------- */

NSString* VelquorGetString(VelquorTarget t, int property, int index);
int VelquorGetInt(VelquorTarget t, int property, int index);
BOOL VelquorGetBool(VelquorTarget t, int property, int index);
long long VelquorGetInt64(VelquorTarget t, int property, int index);
NSString* VelquorGetBytesString(VelquorTarget t, int property, int index);
/* Never raises. */
NSData* VelquorGetBytesData(VelquorTarget t, int property, int index);

void VelquorSetString(VelquorTarget t, int property, int index, NSString* value);
void VelquorSetInt(VelquorTarget t, int property, int index, int value);
void VelquorSetBool(VelquorTarget t, int property, int index, BOOL value);
void VelquorSetInt64(VelquorTarget t, int property, int index, long long value);
void VelquorSetBytesString(VelquorTarget t, int property, int index, NSString* value);
void VelquorSetBytesData(VelquorTarget t, int property, int index, NSData* value);
/* A HELD byte property: the bytes passed live in a new object that replaces
 * *held (released) once Set succeeded; on failure *held stays. */
void VelquorSetHeldBytesString(VelquorTarget t, int property, int index, NSString* value, id* held);
void VelquorSetHeldBytesData(VelquorTarget t, int property, int index, NSData* value, id* held);

/* ---- Methods ------------------------------------------------------------ */

#define VELQUOR_MAX_METHOD_ARGS 8

/* The argument vector of one method call; slot argc is the result slot. */
typedef struct VelquorCall {
  int number;
  int argc;
  void* argv[VELQUOR_MAX_METHOD_ARGS + 1];
  int lens[VELQUOR_MAX_METHOD_ARGS + 1];
  long long wide[VELQUOR_MAX_METHOD_ARGS];  /* 64-bit arguments, passed by address */
  long long result;                         /* 64-bit result */
  int code;                                 /* what the component's Do returned */
} VelquorCall;

void VelquorCallBegin(VelquorCall* call, int number, int argc);
void VelquorPutString(VelquorTarget t, VelquorCall* call, int i, NSString* value);
void VelquorPutInt(VelquorTarget t, VelquorCall* call, int i, int value);
void VelquorPutBool(VelquorTarget t, VelquorCall* call, int i, BOOL value);
void VelquorPutInt64(VelquorTarget t, VelquorCall* call, int i, long long value);
void VelquorPutData(VelquorTarget t, VelquorCall* call, int i, NSData* value);
/* Calls the method; raises on a nonzero code when the object raises. */
void VelquorCallInvoke(VelquorTarget t, VelquorCall* call, BOOL wideResult);
NSString* VelquorResultString(VelquorTarget t, VelquorCall* call);
int VelquorResultInt(VelquorTarget t, VelquorCall* call);
BOOL VelquorResultBool(VelquorTarget t, VelquorCall* call);
long long VelquorResultInt64(VelquorTarget t, VelquorCall* call);
NSData* VelquorResultData(VelquorTarget t, VelquorCall* call);

/* ---- Lifecycle, sink and run-loop bridge --------------------------------- */

/* init: the component with the class's sink and the object as context, put in
 * run-loop mode (method 2001); NULL when it could not be created. */
void* VelquorBindingCreate(const VelquorComponentCalls* calls, VelquorSink sink, id object,
                           CFMutableArrayRef* notifiers);
/* dealloc: destroys the component first, then invalidates and releases every
 * CFSocket of notifiers and the array. */
void VelquorBindingDestroy(const VelquorComponentCalls* calls, void** handle, CFMutableArrayRef* notifiers);

/* Event 2000: a hundredth of the slice to the host (the application's events
 * on the main thread, a sleep elsewhere); argv[0] is left as it was. */
void VelquorSinkWait(void** argv);
/* Event 2001: a new CFSocket in the current run loop (argv[2] NULL), or the
 * callbacks of the mask on the existing one. */
void VelquorSinkWatch(CFMutableArrayRef notifiers, void* handle, void** argv, CFSocketCallBack callback);
/* Event 2002: invalidates the CFSocket argv[0] (also one that notifiers
 * does not hold) and drops it from notifiers; the descriptor stays open. */
void VelquorSinkUnwatch(CFMutableArrayRef notifiers, void** argv);
/* The socket callback: one dispatch of the component without waiting; the
 * sink releases of objects during it wait for it to return. */
void VelquorDispatchSocket(const VelquorComponentCalls* calls, CFSocketRef socket, void* handle);

/* An event's string parameter: code page, then ASCII; NULL gives "". */
NSString* VelquorEventString(const char* text, NSUInteger encoding);
/* The autorelease pool around one event's objects. */
NSAutoreleasePool* VelquorEventPool(void);
/* An event's byte-array parameter, wrapping the component's bytes. */
NSData* VelquorEventData(void* bytes, int length);
/* After the delegate ran: a by-reference string goes back into its slot as a
 * copy in the code page; nil clears it; text that the code page cannot hold
 * leaves the slot as it was. Never raises. */
void VelquorEventStringCopyBack(VelquorTarget t, void* slot, NSString* value);
/* An exception for what a delegate threw that is not an NSException. */
NSException* VelquorWrapThrown(id thrown);
/* reportEventException: stores -1 and "An unhandled error occurred in the
 * <event> event handler: <reason>" as the event error and returns the text.
 * Never raises. */
NSString* VelquorStoreEventException(VelquorTarget t, NSException* exception, NSString* eventName);
/* The sink's reference to its object, retained at entry and released when the
 * sink returns (never autoreleased: the object's lifetime stays the host's
 * retain count), or, during a socket dispatch from the run loop, when that
 * dispatch returns. A method running the component holds its object as well
 * (VELQUOR_HOLD_SELF), so a release by the delegate takes effect after the
 * component returns. */
BOOL VelquorSinkHold(id object);
void VelquorSinkRelease(id object, BOOL held);

#ifdef __cplusplus
}
#endif

/* ---- Macro machinery ------------------------------------------------------ */

#define VQ_CAT(a, b) VQ_CAT_(a, b)
#define VQ_CAT_(a, b) a##b
#define VQ_NARGS(...) VQ_NARGS_(__VA_ARGS__, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define VQ_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, N, ...) N
/* M(index, KIND) for every kind of the list. */
#define VQ_EACH(M, ...) VQ_CAT(VQ_EACH_, VQ_NARGS(__VA_ARGS__))(M, __VA_ARGS__)
#define VQ_EACH_1(M, a) M(0, a)
#define VQ_EACH_2(M, a, b) M(0, a) M(1, b)
#define VQ_EACH_3(M, a, b, c) M(0, a) M(1, b) M(2, c)
#define VQ_EACH_4(M, a, b, c, d) M(0, a) M(1, b) M(2, c) M(3, d)
#define VQ_EACH_5(M, a, b, c, d, e) VQ_EACH_4(M, a, b, c, d) M(4, e)
#define VQ_EACH_6(M, a, b, c, d, e, f) VQ_EACH_5(M, a, b, c, d, e) M(5, f)
#define VQ_EACH_7(M, a, b, c, d, e, f, g) VQ_EACH_6(M, a, b, c, d, e, f) M(6, g)
#define VQ_EACH_8(M, a, b, c, d, e, f, g, h) VQ_EACH_7(M, a, b, c, d, e, f, g) M(7, h)
#define VQ_EACH_9(M, a, b, c, d, e, f, g, h, j) VQ_EACH_8(M, a, b, c, d, e, f, g, h) M(8, j)
#define VQ_EACH_10(M, a, b, c, d, e, f, g, h, i, j) VQ_EACH_9(M, a, b, c, d, e, f, g, h, i) M(9, j)
#define VQ_EACH_11(M, a, b, c, d, e, f, g, h, i, j, k) VQ_EACH_10(M, a, b, c, d, e, f, g, h, i, j) M(10, k)

/* Objective-C type of each kind. */
#define VQ_T_VOID void
#define VQ_T_STR NSString*
#define VQ_T_INT int
#define VQ_T_BOOL BOOL
#define VQ_T_I64 long long
#define VQ_T_DATA NSData*
#define VQ_T_BYTES NSString*
#define VQ_T_HELD NSString*
#define VQ_T_HELDDATA NSData*
#define VQ_T_RESET void
#define VQ_T_INTREF int*
#define VQ_T_STRREF NSString**

/* One parameter of a selector ":(type)aN", an argument ":aN", a colon. */
#define VQ_PARAM(i, K) VQ_PARAM_##K(i)
#define VQ_PARAM_NONE(i)
#define VQ_PARAM_STR(i) :(VQ_T_STR)a##i
#define VQ_PARAM_INT(i) :(VQ_T_INT)a##i
#define VQ_PARAM_BOOL(i) :(VQ_T_BOOL)a##i
#define VQ_PARAM_I64(i) :(VQ_T_I64)a##i
#define VQ_PARAM_DATA(i) :(VQ_T_DATA)a##i
#define VQ_PARAM_INTREF(i) :(VQ_T_INTREF)a##i
#define VQ_PARAM_STRREF(i) :(VQ_T_STRREF)a##i
#define VQ_ARG(i, K) VQ_ARG_##K(i)
#define VQ_ARG_NONE(i)
#define VQ_ARG_STR(i) :a##i
#define VQ_ARG_INT(i) :a##i
#define VQ_ARG_BOOL(i) :a##i
#define VQ_ARG_I64(i) :a##i
#define VQ_ARG_DATA(i) :a##i
#define VQ_ARG_INTREF(i) :a##i
#define VQ_ARG_STRREF(i) :a##i
#define VQ_COLON(i, K) VQ_COLON_##K
#define VQ_COLON_NONE
#define VQ_COLON_STR :
#define VQ_COLON_INT :
#define VQ_COLON_BOOL :
#define VQ_COLON_I64 :
#define VQ_COLON_DATA :
#define VQ_COLON_INTREF :
#define VQ_COLON_STRREF :
#define VQ_PLUS1(i, K) VQ_PLUS1_##K
#define VQ_PLUS1_NONE
#define VQ_PLUS1_STR +1
#define VQ_PLUS1_INT +1
#define VQ_PLUS1_BOOL +1
#define VQ_PLUS1_I64 +1
#define VQ_PLUS1_DATA +1

#define VELQUOR_TARGET VelquorMakeTarget(&VELQUOR_CALLS, m_pObj, m_raiseNSException)

/* Whether the class's sink answers the reserved id 2003 with 0 (see above). */
#define VELQUOR_SINK_ANSWERS_2003 0

/* ---- Properties ----------------------------------------------------------- */

#define VQ_GET_STR VelquorGetString
#define VQ_GET_INT VelquorGetInt
#define VQ_GET_BOOL VelquorGetBool
#define VQ_GET_I64 VelquorGetInt64
#define VQ_GET_BYTES VelquorGetBytesString
#define VQ_GET_HELD VelquorGetBytesString
#define VQ_GET_HELDDATA VelquorGetBytesData
#define VQ_SET_STR VelquorSetString
#define VQ_SET_INT VelquorSetInt
#define VQ_SET_BOOL VelquorSetBool
#define VQ_SET_I64 VelquorSetInt64
#define VQ_SET_BYTES VelquorSetBytesString
#define VQ_SET_HELD(t, n, i, v) VelquorSetHeldBytesString(t, n, i, v, &m_heldBytes)
#define VQ_SET_HELDDATA(t, n, i, v) VelquorSetHeldBytesData(t, n, i, v, &m_heldBytes)
#define VQ_COPY_STR , copy
#define VQ_COPY_INT
#define VQ_COPY_BOOL
#define VQ_COPY_I64
#define VQ_COPY_BYTES , copy
#define VQ_COPY_HELD , copy

#define VELQUOR_DECLARE_PROPERTY(K, A, name, Name, N) VQ_DECL_##A(K, name, Name) VQ_DECL_B_##K(A, name, Name)
#define VQ_DECL_RW(K, name, Name) @property(nonatomic VQ_COPY_##K) VQ_T_##K name;
#define VQ_DECL_RO(K, name, Name) @property(nonatomic, readonly) VQ_T_##K name;
#define VQ_DECL_RWQ(K, name, Name) VQ_DECL_RW(K, name, Name)
#define VQ_DECL_IRO(K, name, Name) -(VQ_T_##K)name : (int)index;
#define VQ_DECL_IRW(K, name, Name) VQ_DECL_IRO(K, name, Name) - (void)set##Name : (int)index : (VQ_T_##K)value;
#define VQ_DECL_IWO(K, name, Name) VQ_DECL_IRW(K, name, Name)
#define VQ_DECL_B_STR(A, name, Name)
#define VQ_DECL_B_INT(A, name, Name)
#define VQ_DECL_B_BOOL(A, name, Name)
#define VQ_DECL_B_I64(A, name, Name)
#define VQ_DECL_B_BYTES(A, name, Name) VQ_DECL_##A(DATA, name##B, Name##B)
#define VQ_DECL_B_HELD(A, name, Name) VQ_DECL_##A(DATA, name##B, Name##B)
#define VQ_COPY_DATA , copy

#define VELQUOR_DEFINE_PROPERTY(K, A, name, Name, N) VQ_DEF_##A(K, name, Name, N) VQ_DEF_B_##K(A, name, Name, N)
#define VQ_DEF_RO(K, name, Name, N) \
  -(VQ_T_##K)name {                 \
    return VQ_GET_##K(VELQUOR_TARGET, N, 0); \
  }
#define VQ_DEF_RW(K, name, Name, N)                   \
  VQ_DEF_RO(K, name, Name, N)                         \
  -(void)set##Name : (VQ_T_##K)value {                \
    VQ_SET_##K(VELQUOR_TARGET, N, 0, value);          \
  }
/* NSLog, "%@" and the debugger call description on their own: a failed
 * read gives what the component answered instead of an exception. */
#define VQ_DEF_RWQ(K, name, Name, N)                                          \
  -(VQ_T_##K)name {                                                           \
    return VQ_GET_##K(VelquorMakeTarget(&VELQUOR_CALLS, m_pObj, NO), N, 0);   \
  }                                                                           \
  -(void)set##Name : (VQ_T_##K)value {                                        \
    VQ_SET_##K(VELQUOR_TARGET, N, 0, value);                                  \
  }
#define VQ_DEF_IRO(K, name, Name, N)     \
  -(VQ_T_##K)name : (int)index {         \
    return VQ_GET_##K(VELQUOR_TARGET, N, index); \
  }
#define VQ_DEF_IRW(K, name, Name, N)                       \
  VQ_DEF_IRO(K, name, Name, N)                             \
  -(void)set##Name : (int)index : (VQ_T_##K)value {        \
    VQ_SET_##K(VELQUOR_TARGET, N, index, value);           \
  }
#define VQ_DEF_IWO(K, name, Name, N)                       \
  -(VQ_T_##K)name : (int)index {                           \
    (void)index;                                           \
    return nil;                                            \
  }                                                        \
  -(void)set##Name : (int)index : (VQ_T_##K)value {        \
    VQ_SET_##K(VELQUOR_TARGET, N, index, value);           \
  }
#define VQ_DEF_B_STR(A, name, Name, N)
#define VQ_DEF_B_INT(A, name, Name, N)
#define VQ_DEF_B_BOOL(A, name, Name, N)
#define VQ_DEF_B_I64(A, name, Name, N)
#define VQ_DEF_B_BYTES(A, name, Name, N) VQ_DEF_##A(DATA, name##B, Name##B, N)
#define VQ_DEF_B_HELD(A, name, Name, N) VQ_DEF_##A(HELDDATA, name##B, Name##B, N)
#define VQ_GET_DATA VelquorGetBytesData
#define VQ_SET_DATA VelquorSetBytesData

/* ---- Methods -------------------------------------------------------------- */

#define VQ_PUT(i, K) VQ_PUT_##K(i)
#define VQ_PUT_NONE(i)
#define VQ_PUT_STR(i) VelquorPutString(t_, &call_, i, a##i);
#define VQ_PUT_INT(i) VelquorPutInt(t_, &call_, i, a##i);
#define VQ_PUT_BOOL(i) VelquorPutBool(t_, &call_, i, a##i);
#define VQ_PUT_I64(i) VelquorPutInt64(t_, &call_, i, a##i);
#define VQ_PUT_DATA(i) VelquorPutData(t_, &call_, i, a##i);
#define VQ_WIDE_VOID NO
#define VQ_WIDE_STR NO
#define VQ_WIDE_INT NO
#define VQ_WIDE_BOOL NO
#define VQ_WIDE_I64 YES
#define VQ_WIDE_DATA NO
#define VQ_WIDE_RESET NO
#define VQ_RETURN_VOID
#define VQ_RETURN_STR return VelquorResultString(t_, &call_);
#define VQ_RETURN_INT return VelquorResultInt(t_, &call_);
#define VQ_RETURN_BOOL return VelquorResultBool(t_, &call_);
#define VQ_RETURN_I64 return VelquorResultInt64(t_, &call_);
#define VQ_RETURN_DATA return VelquorResultData(t_, &call_);
#define VQ_RETURN_RESET                   \
  if (call_.code == 0) {                  \
    [m_heldBytes release];                \
    m_heldBytes = nil;                    \
  }

#define VELQUOR_DECLARE_METHOD(R, name, N, ...) -(VQ_T_##R)name VQ_EACH(VQ_PARAM, __VA_ARGS__);
#define VELQUOR_DEFINE_METHOD(R, name, N, ...)                          \
  -(VQ_T_##R)name VQ_EACH(VQ_PARAM, __VA_ARGS__) {                      \
    VELQUOR_HOLD_SELF;                                                  \
    VelquorTarget t_ = VELQUOR_TARGET;                                  \
    VelquorCall call_;                                                  \
    VelquorCallBegin(&call_, N, 0 VQ_EACH(VQ_PLUS1, __VA_ARGS__));      \
    VQ_EACH(VQ_PUT, __VA_ARGS__)                                        \
    VelquorCallInvoke(t_, &call_, VQ_WIDE_##R);                         \
    VQ_RETURN_##R                                                       \
  }

/* ---- Events --------------------------------------------------------------- */

#define VQ_FIRES_EVENT YES
#define VQ_FIRES_ERROR NO

#define VELQUOR_DECLARE_EVENT(Name, N, Role, ...) -(void)on##Name VQ_EACH(VQ_PARAM, __VA_ARGS__);
#define VELQUOR_DELEGATE_FLAG(Name, N, Role, ...) BOOL m_delegateHas##Name;
#define VELQUOR_CLEAR_FLAG(Name, N, Role, ...) m_delegateHas##Name = NO;
#define VELQUOR_SET_FLAG(Name, N, Role, ...) \
  m_delegateHas##Name = [m_delegate respondsToSelector:@selector(on##Name VQ_EACH(VQ_COLON, __VA_ARGS__))];
#define VELQUOR_DEFINE_FORWARDER(Name, N, Role, ...)                                   \
  -(void)on##Name VQ_EACH(VQ_PARAM, __VA_ARGS__) {                                     \
    if (m_delegate != nil && m_delegateHas##Name) [m_delegate on##Name VQ_EACH(VQ_ARG, __VA_ARGS__)]; \
  }

/* Sink: the delegate's value of each parameter (a0 ...), and the copy-back. */
#define VQ_LOCAL(i, K) VQ_LOCAL_##K(i)
#define VQ_LOCAL_NONE(i)
#define VQ_LOCAL_STR(i) NSString* a##i = VelquorEventString((const char*)argv[i], encoding_);
#define VQ_LOCAL_INT(i) int a##i = (int)(intptr_t)argv[i];
#define VQ_LOCAL_BOOL(i) BOOL a##i = argv[i] != NULL;
#define VQ_LOCAL_I64(i) long long a##i = argv[i] != NULL ? *(long long*)argv[i] : 0;
#define VQ_LOCAL_DATA(i) NSData* a##i = VelquorEventData(argv[i], lens != NULL ? lens[i] : 0);
#define VQ_LOCAL_INTREF(i) int* a##i = (int*)&argv[i];
#define VQ_LOCAL_STRREF(i)                                                              \
  NSString* s##i = VelquorEventString((const char*)Velquor_EvtStr(argv[i], 0, NULL), encoding_); \
  NSString** a##i = &s##i;
#define VQ_BACK(i, K) VQ_BACK_##K(i)
#define VQ_BACK_NONE(i)
#define VQ_BACK_STR(i)
#define VQ_BACK_INT(i)
#define VQ_BACK_BOOL(i)
#define VQ_BACK_I64(i)
#define VQ_BACK_DATA(i)
#define VQ_BACK_INTREF(i)
#define VQ_BACK_STRREF(i) VelquorEventStringCopyBack(t_, argv[i], s##i);

#define VELQUOR_SINK_CASE(Name, N, Role, ...)                                                        \
  case N: {                                                                                          \
    if (argc < 0 VQ_EACH(VQ_NEEDED, __VA_ARGS__)) break;                                             \
    VQ_EACH(VQ_LOCAL, __VA_ARGS__)                                                                   \
    @try {                                                                                           \
      [obj on##Name VQ_EACH(VQ_ARG, __VA_ARGS__)];                                                   \
    } @catch (NSException * e) {                                                                     \
      [obj reportEventException:e :@#Name :VQ_FIRES_##Role];                                         \
    } @catch (id e) {                                                                                \
      [obj reportEventException:VelquorWrapThrown(e) :@#Name :VQ_FIRES_##Role];                      \
    }                                                                                                \
    VQ_EACH(VQ_BACK, __VA_ARGS__)                                                                    \
    break;                                                                                           \
  }
/* An event that no delegate method takes is not converted at all, on an
 * object of the class itself: a subclass may override a forwarder, so its
 * objects convert every event. The Error event always goes through. */
#define VQ_SKIPPABLE_EVENT 1
#define VQ_SKIPPABLE_ERROR 0
#define VELQUOR_SINK_UNWANTED(Name, N, Role, ...) \
  case N:                                        \
    skips_ = VQ_SKIPPABLE_##Role && (obj->m_delegate == nil || !obj->m_delegateHas##Name); \
    break;
#define VQ_NEEDED(i, K) VQ_PLUS1_##K
#define VQ_PLUS1_INTREF +1
#define VQ_PLUS1_STRREF +1

/* ---- The frame of a class ------------------------------------------------- */

/* The C functions of a class, declared in its header. */
#define VELQUOR_BINDING_FUNCTIONS(Comp)                                                               \
  int Comp##_cSink(void* context, int event, int argc, void** argv, int* lens);                      \
  void Comp##_cCallBack(CFSocketRef socket, CFSocketCallBackType type, CFDataRef address, const void* data, \
                        void* info);

/* The frame's instance variables; the delegate flags follow. */
#define VELQUOR_BINDING_IVARS(Protocol) \
 @public                                \
  void* m_pObj;                         \
  CFMutableArrayRef m_rNotifiers;       \
  id<Protocol> m_delegate;              \
  BOOL m_raiseNSException;
/* After the flags: set while dealloc tears the component down; the bytes of
 * a HELD property that the component may still read. */
#define VELQUOR_BINDING_TAIL_IVARS \
  BOOL m_inDealloc;                \
  id m_heldBytes;

/* The frame's members of every class. */
#define VELQUOR_BINDING_DECLARATIONS(Class, Protocol, factory)                          \
  +(Class*)factory;                                                                    \
  @property(nonatomic, assign) id<Protocol> delegate;                                  \
  @property(nonatomic, readonly) NSString* VERSION;                                    \
  @property(nonatomic) BOOL raiseNSException;                                          \
  -(NSString*)lastError;                                                               \
  -(int)lastErrorCode;                                                                 \
  -(int)eventErrorCode;                                                                \
  -(const char*)nsstringToCString : (NSString*)string;                                 \
  -(NSUInteger)innerGetCodePage;                                                       \
  -(NSString*)stringWithCStringWithCheck : (const char*)text encoding : (NSUInteger)encoding; \
  -(NSString*)getNSStringFromBytes : (const void*)bytes : (NSUInteger)length;          \
  -(int)nsstringToSPtr : (NSString*)string : (char*)buffer : (int)capacity;            \
  -(NSDate*)longLongToNSDate : (long long)ticks;                                       \
  -(long long)nsdateToLongLong : (NSDate*)date;                                        \
  -(void)reportEventException : (NSException*)exception : (NSString*)eventName : (BOOL)fireError;

/* FireError(object, code, text) calls the class's Error forwarder. */
#define VELQUOR_BINDING_IMPLEMENTATION(Class, Comp, Protocol, factory, EVENTS, FireError)   \
  +(Class*)factory {                                                                       \
    return [[[self alloc] init] autorelease];                                              \
  }                                                                                        \
  -(id)init {                                                                              \
    VelquorRegisterCurrentThread();                                                        \
    self = [super init];                                                                   \
    if (self == nil) return nil;                                                           \
    m_pObj = VelquorBindingCreate(&VELQUOR_CALLS, Comp##_cSink, self, &m_rNotifiers);      \
    m_raiseNSException = YES;                                                              \
    return self;                                                                           \
  }                                                                                        \
  -(void)dealloc {                                                                         \
    m_inDealloc = YES;                                                                     \
    VelquorBindingDestroy(&VELQUOR_CALLS, &m_pObj, &m_rNotifiers);                         \
    [m_heldBytes release];                                                                 \
    [super dealloc];                                                                       \
  }                                                                                        \
  -(id<Protocol>)delegate {                                                                \
    return m_delegate;                                                                     \
  }                                                                                        \
  -(void)setDelegate : (id<Protocol>)delegate {                                            \
    EVENTS(VELQUOR_CLEAR_FLAG)                                                             \
    m_delegate = delegate;                                                                 \
    if (m_delegate != nil) {                                                               \
      EVENTS(VELQUOR_SET_FLAG)                                                             \
    }                                                                                      \
  }                                                                                        \
  -(NSString*)VERSION {                                                                    \
    return VelquorStringWithCheck((const char*)VELQUOR_CALLS.get(m_pObj, 0, 0, NULL, NULL), \
                                  [self innerGetCodePage]);                                \
  }                                                                                        \
  -(BOOL)raiseNSException {                                                                \
    return m_raiseNSException;                                                             \
  }                                                                                        \
  -(void)setRaiseNSException : (BOOL)raise {                                               \
    m_raiseNSException = raise;                                                            \
  }                                                                                        \
  -(NSString*)lastError {                                                                  \
    return VelquorLastError(VELQUOR_TARGET);                                               \
  }                                                                                        \
  -(int)lastErrorCode {                                                                    \
    return VELQUOR_CALLS.lastErrorCode(m_pObj);                                            \
  }                                                                                        \
  -(int)eventErrorCode {                                                                   \
    return VELQUOR_CALLS.eventErrorCode(m_pObj);                                           \
  }                                                                                        \
  -(const char*)nsstringToCString : (NSString*)string {                                    \
    return VelquorCStringArgument(VELQUOR_TARGET, string);                                 \
  }                                                                                        \
  -(NSUInteger)innerGetCodePage {                                                          \
    return VelquorStringEncoding(VELQUOR_TARGET);                                          \
  }                                                                                        \
  -(NSString*)stringWithCStringWithCheck : (const char*)text encoding : (NSUInteger)encoding { \
    return VelquorStringWithCheck(text, encoding);                                         \
  }                                                                                        \
  -(NSString*)getNSStringFromBytes : (const void*)bytes : (NSUInteger)length {             \
    return VelquorStringFromBytes(VELQUOR_TARGET, bytes, length);                          \
  }                                                                                        \
  -(int)nsstringToSPtr : (NSString*)string : (char*)buffer : (int)capacity {               \
    return VelquorStringToBuffer(VELQUOR_TARGET, string, buffer, capacity);                \
  }                                                                                        \
  -(NSDate*)longLongToNSDate : (long long)ticks {                                          \
    return VelquorDateFromTicks(ticks);                                                    \
  }                                                                                        \
  -(long long)nsdateToLongLong : (NSDate*)date {                                           \
    return VelquorTicksFromDate(date);                                                     \
  }                                                                                        \
  -(void)reportEventException : (NSException*)exception : (NSString*)eventName : (BOOL)fireError { \
    NSString* message = VelquorStoreEventException(VELQUOR_TARGET, exception, eventName);  \
    if (!fireError) return;                                                                \
    @try {                                                                                 \
      FireError(self, -1, message);                                                        \
    } @catch (id ignored) {                                                                \
      (void)ignored; /* the event error already names the first failure */                \
    }                                                                                      \
  }

/* The class's sink and socket callback, after its @implementation. */
#define VELQUOR_BINDING_SINK(Class, Comp, EVENTS)                                                    \
  int Comp##_cSink(void* context, int event, int argc, void** argv, int* lens) {                    \
    Class* obj = (Class*)context;                                                                    \
    /* While dealloc destroys the component, nothing calls back into it. */                         \
    if (obj->m_inDealloc) return 0;                                                                  \
    if (event == 2003 && VELQUOR_SINK_ANSWERS_2003) return 0;                                        \
    VelquorRegisterCurrentThread();                                                                  \
    BOOL held_ = VelquorSinkHold(obj);                                                               \
    VelquorTarget t_ = VelquorMakeTarget(&VELQUOR_CALLS, obj->m_pObj, obj->m_raiseNSException);      \
    (void)lens;                                                                                      \
    if (event == 2000) {                                                                             \
      if (argc >= 1) VelquorSinkWait(argv);                                                          \
    } else if (event == 2001) {                                                                      \
      if (argc >= 3) VelquorSinkWatch(obj->m_rNotifiers, obj->m_pObj, argv, Comp##_cCallBack);       \
    } else if (event == 2002) {                                                                      \
      if (argc >= 1) VelquorSinkUnwatch(obj->m_rNotifiers, argv);                                    \
    } else {                                                                                         \
      static id own_ = nil; /* a class reference costs a lookup by name each time */                 \
      if (own_ == nil) own_ = [Class class];                                                         \
      BOOL skips_ = NO;                                                                              \
      if ((id)object_getClass(obj) == own_) {                                                        \
        switch (event) { EVENTS(VELQUOR_SINK_UNWANTED) default: break; }                             \
      }                                                                                              \
      if (!skips_) {                                                                                 \
        NSAutoreleasePool* pool_ = VelquorEventPool();                                               \
        NSUInteger encoding_ = VelquorStringEncoding(t_);                                            \
        (void)encoding_;                                                                             \
        switch (event) { EVENTS(VELQUOR_SINK_CASE) default: break; }                                 \
        [pool_ drain];                                                                               \
      }                                                                                              \
    }                                                                                                \
    int code_ = [obj eventErrorCode];                                                                \
    VelquorSinkRelease(obj, held_);                                                                  \
    return code_;                                                                                    \
  }                                                                                                  \
  void Comp##_cCallBack(CFSocketRef socket, CFSocketCallBackType type, CFDataRef address, const void* data, \
                        void* info) {                                                                \
    (void)type;                                                                                      \
    (void)address;                                                                                   \
    (void)data;                                                                                      \
    VelquorDispatchSocket(&VELQUOR_CALLS, socket, info);                                             \
  }

/* A whole class from its tables: the delegate protocol Class##Delegate and
 * the @interface (in the class's header), and the @implementation with the
 * sink and socket callback (in its source, after VELQUOR_CALLS is defined). */
#define VELQUOR_BINDING_INTERFACE(Class, Comp, factory, PROPERTIES, METHODS, EVENTS) \
  @protocol Class##Delegate<NSObject>                                                 \
  @optional                                                                           \
  EVENTS(VELQUOR_DECLARE_EVENT)                                                       \
  @end                                                                                \
  @interface Class : NSObject {                                                       \
    VELQUOR_BINDING_IVARS(Class##Delegate)                                            \
    EVENTS(VELQUOR_DELEGATE_FLAG)                                                     \
    VELQUOR_BINDING_TAIL_IVARS                                                        \
  }                                                                                   \
  VELQUOR_BINDING_DECLARATIONS(Class, Class##Delegate, factory)                       \
  PROPERTIES(VELQUOR_DECLARE_PROPERTY)                                                \
  METHODS(VELQUOR_DECLARE_METHOD)                                                     \
  EVENTS(VELQUOR_DECLARE_EVENT)                                                       \
  @end                                                                                \
  VELQUOR_BINDING_FUNCTIONS(Comp)

#define VELQUOR_BINDING_CLASS(Class, Comp, factory, PROPERTIES, METHODS, EVENTS, FireError)     \
  @implementation Class                                                                         \
  VELQUOR_BINDING_IMPLEMENTATION(Class, Comp, Class##Delegate, factory, EVENTS, FireError)       \
  PROPERTIES(VELQUOR_DEFINE_PROPERTY)                                                           \
  METHODS(VELQUOR_DEFINE_METHOD)                                                                \
  EVENTS(VELQUOR_DEFINE_FORWARDER)                                                              \
  @end                                                                                          \
  VELQUOR_BINDING_SINK(Class, Comp, EVENTS)

/* The Error forwarder of classes whose Error event has a code and a text. */
#define VELQUOR_FIRE_ERROR_CODE_TEXT(object, code, text) [(object) onError:(code) :(text)]
/* ... and of the servers, whose Error event names the connection first (0
 * for a delegate's exception, which belongs to no connection). */
#define VELQUOR_FIRE_ERROR_CONNECTION(object, code, text) [(object) onError:0 :(code) :(text)]

#endif /* VELQUOR_BINDING_H */
