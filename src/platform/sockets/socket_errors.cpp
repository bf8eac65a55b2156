// Translation between native errno values and the library's BSD numbers.
#include "platform/sockets/socket_errors.h"

#include <cerrno>
#include <cstring>

namespace velquor {
namespace platform {
namespace {

struct ErrorPair {
  int native;
  int library;
};

// Every BSD error number that this platform also has, by its native name.
// Where two BSD numbers share one native value (ENOTSUP and EOPNOTSUPP) the
// first row gives the library number of that value.
constexpr ErrorPair kErrorPairs[] = {
    {EPERM, 1},         {ENOENT, 2},          {ESRCH, 3},           {EINTR, 4},
    {EIO, 5},           {ENXIO, 6},           {E2BIG, 7},           {ENOEXEC, 8},
    {EBADF, 9},         {ECHILD, 10},         {EDEADLK, 11},        {ENOMEM, 12},
    {EACCES, 13},       {EFAULT, 14},         {ENOTBLK, 15},        {EBUSY, 16},
    {EEXIST, 17},       {EXDEV, 18},          {ENODEV, 19},         {ENOTDIR, 20},
    {EISDIR, 21},       {EINVAL, 22},         {ENFILE, 23},         {EMFILE, 24},
    {ENOTTY, 25},       {ETXTBSY, 26},        {EFBIG, 27},          {ENOSPC, 28},
    {ESPIPE, 29},       {EROFS, 30},          {EMLINK, 31},         {EPIPE, 32},
    {EDOM, 33},         {ERANGE, 34},         {EAGAIN, 35},         {EINPROGRESS, 36},
    {EALREADY, 37},     {ENOTSOCK, 38},       {EDESTADDRREQ, 39},   {EMSGSIZE, 40},
    {EPROTOTYPE, 41},   {ENOPROTOOPT, 42},    {EPROTONOSUPPORT, 43}, {ESOCKTNOSUPPORT, 44},
    {EOPNOTSUPP, 102},  {ENOTSUP, 45},        {EPFNOSUPPORT, 46},   {EAFNOSUPPORT, 47},
    {EADDRINUSE, 48},   {EADDRNOTAVAIL, 49},  {ENETDOWN, 50},       {ENETUNREACH, 51},
    {ENETRESET, 52},    {ECONNABORTED, 53},   {ECONNRESET, 54},     {ENOBUFS, 55},
    {EISCONN, 56},      {ENOTCONN, 57},       {ESHUTDOWN, 58},      {ETOOMANYREFS, 59},
    {ETIMEDOUT, 60},    {ECONNREFUSED, 61},   {ELOOP, 62},          {ENAMETOOLONG, 63},
    {EHOSTDOWN, 64},    {EHOSTUNREACH, 65},   {ENOTEMPTY, 66},      {EUSERS, 68},
    {EDQUOT, 69},       {ESTALE, 70},         {EREMOTE, 71},        {ENOLCK, 77},
    {ENOSYS, 78},       {EOVERFLOW, 84},      {ECANCELED, 89},      {EIDRM, 90},
    {ENOMSG, 91},       {EILSEQ, 92},         {EBADMSG, 94},        {EMULTIHOP, 95},
    {ENODATA, 96},      {ENOLINK, 97},        {ENOSR, 98},          {ENOSTR, 99},
    {EPROTO, 100},      {ETIME, 101},         {ENOTRECOVERABLE, 104}, {EOWNERDEAD, 105},
};

// Native numbers run well below this; anything above is no errno value.
constexpr int kLargestNative = 4095;

}  // namespace

int LibraryErrorFromNative(int native) {
  if (native == 0) return 0;
  for (const ErrorPair& p : kErrorPairs) {
    if (p.native == native) return p.library;
  }
  if (native > 0 && native <= kLargestNative) return kNativeOnlyErrorBase + native;
  return native;
}

int NativeErrorFromLibrary(int code) {
  if (code <= 0) return -1;
  for (const ErrorPair& p : kErrorPairs) {
    if (p.library == code) return p.native;
  }
  if (code > kNativeOnlyErrorBase && code <= kNativeOnlyErrorBase + kLargestNative) {
    return code - kNativeOnlyErrorBase;
  }
  return -1;
}

int LastSystemError() { return LibraryErrorFromNative(errno); }

void SetLastSystemError(int code) {
  const int native = NativeErrorFromLibrary(code);
  errno = native > 0 ? native : EIO;
}

const char* SystemErrorText(int code) {
  const int native = NativeErrorFromLibrary(code);
  if (native <= 0) return nullptr;
  // strerror knows every number the table above translates to.
  return std::strerror(native);
}

}  // namespace platform
}  // namespace velquor
