// System error numbers as the library and its hosts see them. The library
// keeps the BSD numbers (32 broken pipe, 35 would block, 36 in progress,
// 38 not a socket, 48 address in use, 53 aborted, 54 reset, 57 not connected,
// 61 refused ...)
// whatever the operating system numbers them; the native errno is translated
// here, at the edge, and back again where the platform's text is needed.
#pragma once

namespace velquor {
namespace platform {

// Library codes of the errors the connection layer tests by number.
constexpr int kErrBadDescriptor = 9;      // EBADF
constexpr int kErrInvalidArgument = 22;   // EINVAL
constexpr int kErrBrokenPipe = 32;        // EPIPE
constexpr int kErrWouldBlock = 35;        // EAGAIN / EWOULDBLOCK
constexpr int kErrInProgress = 36;        // EINPROGRESS
constexpr int kErrNotSocket = 38;         // ENOTSOCK
constexpr int kErrMessageTooLong = 40;    // EMSGSIZE
constexpr int kErrAddressInUse = 48;      // EADDRINUSE
constexpr int kErrConnectionAborted = 53; // ECONNABORTED
constexpr int kErrConnectionReset = 54;   // ECONNRESET
constexpr int kErrNotConnected = 57;      // ENOTCONN
constexpr int kErrTimedOut = 60;          // ETIMEDOUT
constexpr int kErrConnectionRefused = 61; // ECONNREFUSED
constexpr int kErrInterrupted = 4;        // EINTR

// A native error number that has no BSD counterpart is passed on as this base
// plus the native number (it stays below 2^16, so it fits the error half of a
// socket event word).
constexpr int kNativeOnlyErrorBase = 4096;

// The library code of a native errno value (0 stays 0).
int LibraryErrorFromNative(int native);
// The native errno value of a library code, or -1 when the code names no
// system error of this platform.
int NativeErrorFromLibrary(int code);
// LibraryErrorFromNative(errno).
int LastSystemError();
// Sets errno to the native value of a library code (EIO when it has none).
void SetLastSystemError(int code);

// The platform's text for a library code (strerror of its native number), or
// null when the platform has none. The text stays valid until the next call
// from this thread.
const char* SystemErrorText(int code);

}  // namespace platform
}  // namespace velquor
