// The root of the engine class chain: error recording, configuration answers
// and the common settings.
#include "foundation/frame/component_base.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "foundation/core/process_flags.h"

namespace velquor {
namespace {

const char kEmpty[] = "";

// text = a + b + c + d, built aside so that a failure leaves text as it was.
int AssignJoined(ByteString& text, const char* a, const char* b, const char* c, const char* d) {
  ByteString joined;
  for (const char* part : {a, b, c, d}) {
    if (joined.AppendText(part != nullptr ? part : kEmpty) != kOk) return kOutOfMemory;
  }
  text = std::move(joined);
  return kOk;
}

}  // namespace

int ComponentBase::SetBuildNumber(const char* text) { return buildNumber.Assign(text); }

void ComponentBase::Reserved() {}

int ComponentBase::SetLogLevel(int level) {
  LogLevel = level;
  return kOk;
}

int ComponentBase::GetCodePage() { return CodePage; }

int ComponentBase::HandleSocketMessage(int, unsigned long, long) { return kOk; }

int ComponentBase::Interrupt() { return kOk; }

int ComponentBase::ProcessSocketEvents(long) { return kOk; }

int ComponentBase::Configure(const char* text, const char*& result) {
  result = kEmpty;
  ConfigSetting setting;
  int rc = setting.Parse(text, false);
  if (rc != kOk) return rc;
  return Config(&setting, result);
}

int ComponentBase::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("CodePage")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(GetCodePage()));
    CodePage = setting->GetIntValue();
    return kOk;
  }
  if (setting->NameIs("LogLevel")) {
    if (query) return ReturnConfigValue(result, LogLevel);
    SetLogLevel(setting->GetIntValue());
    return kOk;
  }
  if (setting->NameIs("CharsetMode")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(CharsetMode));
    CharsetMode = static_cast<int8_t>(setting->GetIntValue());
    return kOk;
  }
  if (setting->NameIs("LogDebugFile")) {
    if (query) return ReturnConfigValue(result, LogDebugFile.Data());
    return SetLogDebugFile(setting->value.Data());
  }
  if (setting->NameIs("LogDebugOption")) {
    if (query) return ReturnConfigValue(result, LogDebugOption);
    LogDebugOption = static_cast<uint32_t>(setting->GetUInt64Value());
    return kOk;
  }
  if (setting->NameIs("LastError")) {
    if (query) return ReturnConfigValue(result, lastErrorText.Data());
    return kOk;
  }
  if (setting->NameIs("ZeroMemory")) {
    if (query) return ReturnConfigValue(result, ZeroMemoryFlag() != 0 ? "True" : "False");
    g_zero_memory_flag.store(setting->IsTrue() ? 1 : 0, std::memory_order_relaxed);
    return kOk;
  }
  if (setting->NameIs("UseInternalCryptoAPI")) {
    if (query) {
      return ReturnConfigValue(result, g_internal_crypto_flag.load(std::memory_order_relaxed) == 2 ? "True" : "False");
    }
    g_internal_crypto_flag.store(setting->IsTrue() ? 2 : 0, std::memory_order_relaxed);
    return kOk;
  }
  result = kEmpty;
  SetLastErrorText("Unknown config setting.");
  return kFailed;
}

int ComponentBase::ResetErrorState() {
  lastErrorCode = 0;
  lastErrorText.Clear();
  CharsetMode = 0;
  return 1;
}

void ComponentBase::ClearLastError() {
  lastErrorText.Clear();
  lastErrorCode = 0;
}

int ComponentBase::SetOutOfMemoryText(int code) {
  if (code == kOutOfMemory) lastErrorText.Assign("Out of memory.");
  return code;
}

int ComponentBase::SetLastErrorText(const char* text) { return lastErrorText.Assign(text); }

int ComponentBase::SetError(int code, const char* text) {
  lastErrorText.Assign(text);
  return code;
}

int ComponentBase::SetLastErrorText(const char* prefix, int number, const char* suffix) {
  lastErrorCode = 0;
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", number);
  return AssignJoined(lastErrorText, prefix, digits, suffix, nullptr);
}

int ComponentBase::SetLastErrorText(const char* a, const char* b, const char* c, const char* d) {
  lastErrorCode = 0;
  return AssignJoined(lastErrorText, a, b, c, d);
}

int ComponentBase::AppendLastErrorText(const char* text) {
  if (text == nullptr || *text == 0) return kOk;
  return lastErrorText.AppendText(text);
}

int ComponentBase::AppendLastErrorText(const char* prefix, int number, const char* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", number);
  ByteString joined;
  if (AssignJoined(joined, lastErrorText.Data(), prefix, digits, suffix) != kOk) return kOutOfMemory;
  lastErrorText = std::move(joined);
  return kOk;
}

int ComponentBase::SetLastErrorTextWithErrno(const char* text) {
  const int error = errno;
  char code[32];
  std::snprintf(code, sizeof(code), "0x%x", static_cast<unsigned>(error));
  return AssignJoined(lastErrorText, text, " (error ", code, ").");
}

int ComponentBase::SetLogDebugFile(const char* text) {
  int rc = LogDebugFile.Assign(text);
  if (rc != kOk) return rc;
  debugFileEnabled = LogDebugFile.IsEmpty() ? 0 : 1;
  return kOk;
}

int ComponentBase::ReturnConfigValue(const char*& result, const char* value) {
  if (value == nullptr || value != configResult.Data()) {
    configResult.Clear();
    int rc = configResult.Assign(value);
    result = configResult.Data();
    return rc;
  }
  result = configResult.Data();  // already the answer
  return kOk;
}

int ComponentBase::ReturnConfigValue(const char*& result, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%" PRId32, value);
  return ReturnConfigValue(result, static_cast<const char*>(text));
}

int ComponentBase::ReturnConfigValue(const char*& result, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%" PRIu32, value);
  return ReturnConfigValue(result, static_cast<const char*>(text));
}

int ComponentBase::ReturnConfigValue(const char*& result, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%" PRId64, value);
  return ReturnConfigValue(result, static_cast<const char*>(text));
}

int ComponentBase::ReturnConfigValue(const char*& result, uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%" PRIu64, value);
  return ReturnConfigValue(result, static_cast<const char*>(text));
}

}  // namespace velquor
