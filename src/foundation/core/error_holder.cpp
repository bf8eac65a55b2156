// The last error of an object: the rules for its code and text.
#include "foundation/core/error_holder.h"

#include <cerrno>
#include <cstdio>
#include <utility>

namespace velquor {
namespace {

const char kEmpty[] = "";

// text = a + b + c + d, built aside so that a failure leaves text as it was.
int AssignJoined(ByteString& text, const char* a, const char* b, const char* c, const char* d) {
  // A null part adds nothing, so callers with fewer than four parts pass nullptr for the rest.
  ByteString joined;
  for (const char* part : {a, b, c, d}) {
    if (joined.AppendText(part != nullptr ? part : kEmpty) != kOk) return kOutOfMemory;
  }
  text = std::move(joined);
  return kOk;
}

}  // namespace

int ErrorHolder::SetOutOfMemoryText(int code) {
  // The result of Assign is dropped: the caller gets its code back even when the text could not be
  // stored.
  if (code == kOutOfMemory) lastErrorText.Assign("Out of memory.");
  return code;
}

int ErrorHolder::SetLastErrorText(const char* text) { return lastErrorText.Assign(text); }

int ErrorHolder::SetError(int code, const char* text) {
  lastErrorText.Assign(text);
  return code;
}

int ErrorHolder::SetLastErrorText(const char* prefix, int number, const char* suffix) {
  // Cleared before the text is built, so the code is 0 even when 200 is returned.
  lastErrorCode = 0;
  // The longest int, -2147483648, takes 11 characters and a NUL.
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", number);
  return AssignJoined(lastErrorText, prefix, digits, suffix, nullptr);
}

int ErrorHolder::SetLastErrorText(const char* a, const char* b, const char* c, const char* d) {
  lastErrorCode = 0;
  return AssignJoined(lastErrorText, a, b, c, d);
}

int ErrorHolder::AppendLastErrorText(const char* text) {
  if (text == nullptr || *text == 0) return kOk;
  return lastErrorText.AppendText(text);
}

int ErrorHolder::AppendLastErrorText(const char* prefix, int number, const char* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", number);
  ByteString joined;
  // The old text is itself the first part, so the result is joined in a local and moved in only
  // once complete.
  if (AssignJoined(joined, lastErrorText.Data(), prefix, digits, suffix) != kOk) return kOutOfMemory;
  lastErrorText = std::move(joined);
  return kOk;
}

int ErrorHolder::SetLastErrorTextWithErrno(const char* text) {
  // Read before anything else, because the calls below may change errno.
  const int error = errno;
  char code[32];
  // An errno of 2 ends the text with " (error 0x2).".
  std::snprintf(code, sizeof(code), "0x%x", static_cast<unsigned>(error));
  return AssignJoined(lastErrorText, text, " (error ", code, ").");
}

}  // namespace velquor
