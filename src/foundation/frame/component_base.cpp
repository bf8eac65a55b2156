// The root of the engine class chain: error recording, configuration answers
// and the common settings.
#include "foundation/frame/component_base.h"

#include "foundation/core/process_flags.h"

namespace velquor {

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

int ComponentBase::Configure(const char* text, const char*& result) { return ConfigureFromText(*this, text, result); }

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
  return RefuseUnknownSetting(*this, result);
}

int ComponentBase::ResetErrorState() {
  ClearLastError();
  CharsetMode = 0;
  return 1;
}

int ComponentBase::SetLogDebugFile(const char* text) {
  int rc = LogDebugFile.Assign(text);
  if (rc != kOk) return rc;
  debugFileEnabled = LogDebugFile.IsEmpty() ? 0 : 1;
  return kOk;
}

int ComponentBase::ReturnConfigValue(const char*& result, const char* value) {
  return configResult.Return(result, value);
}
int ComponentBase::ReturnConfigValue(const char*& result, int32_t value) { return configResult.Return(result, value); }
int ComponentBase::ReturnConfigValue(const char*& result, uint32_t value) { return configResult.Return(result, value); }
int ComponentBase::ReturnConfigValue(const char*& result, int64_t value) { return configResult.Return(result, value); }
int ComponentBase::ReturnConfigValue(const char*& result, uint64_t value) { return configResult.Return(result, value); }

}  // namespace velquor
