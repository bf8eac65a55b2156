// The LDAP engine's configuration names, the attribute rows as the host
// reads them (GUID and SID values as text on request), the code page and
// resultDN in single-result mode.
#include <cstring>

#include "directory/ldap/ldap_client_engine.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

constexpr const char* kIndexError = "Invalid attribute index (out of range).";

bool EndsWith(const char* text, int length, const char* tail) {
  const int n = static_cast<int>(std::strlen(tail));
  return length >= n && std::memcmp(text + length - n, tail, static_cast<std::size_t>(n)) == 0;
}

uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int LdapClientEngine::CheckAttrIndex(int index) {
  ClearLastError();
  if (index < 0 || index >= AttrCount()) return SetError(kLdapAttributeIndexError, kIndexError);
  return kOk;
}

const char* LdapClientEngine::GetAttrType(int index) {
  if (CheckAttrIndex(index) != kOk) return "";
  return AttrType.GetItem(index);
}

int LdapClientEngine::FormatFriendlyValue(const char* type, const uint8_t* v, int length, ByteString& out) {
  out.Clear();
  const int typeLength = static_cast<int>(std::strlen(type));
  if (FriendlyGUID && typeLength >= 4 && EndsWith(type, typeLength, "GUID") && length >= 16) {
    return out.Format("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", LittleEndian32(v),
                      static_cast<unsigned>(v[4] | v[5] << 8), static_cast<unsigned>(v[6] | v[7] << 8), v[8], v[9],
                      v[10], v[11], v[12], v[13], v[14], v[15]);
  }
  if (FriendlySID && EndsWith(type, typeLength, "Sid") && length >= 8) {
    const int count = v[1];
    // A count that promises more sub-authorities than the value holds
    // leaves the value as it is.
    if (length < 8 + 4 * count) return kOk;
    uint64_t authority = 0;
    for (int i = 2; i < 8; ++i) authority = authority << 8 | v[i];
    int rc = out.Format("S-%u-%llu", static_cast<unsigned>(v[0]), static_cast<unsigned long long>(authority));
    for (int i = 0; rc == kOk && i < count; ++i) rc = out.AppendFormat("-%u", LittleEndian32(v + 8 + 4 * i));
    if (rc != kOk) out.Clear();
    return rc;
  }
  return kOk;
}

int LdapClientEngine::GetAttrValue(int index, const char*& bytes, int& length) {
  bytes = "";
  length = 0;
  if (CheckAttrIndex(index) != kOk) return kLdapAttributeIndexError;
  const char* raw = AttrValue.GetItem(index);
  const int rawLength = AttrValue.GetItemLength(index);
  // The type of a continuation row is the one of the attribute it continues.
  int typed = index;
  while (typed > 0 && AttrType.GetItemLength(typed) == 0) --typed;
  const int rc = FormatFriendlyValue(AttrType.GetItem(typed), reinterpret_cast<const uint8_t*>(raw), rawLength,
                                     friendlyValue_);
  if (rc != kOk) return rc;
  if (!friendlyValue_.IsEmpty()) {
    bytes = friendlyValue_.CStr();
    length = friendlyValue_.Length();
  } else {
    bytes = raw;
    length = rawLength;
  }
  return kOk;
}

int LdapClientEngine::GetAttrValueByType(const char* type, ByteString& out) {
  out.Clear();
  const int row = AttrType.IndexOf(type != nullptr ? type : "", 0);
  if (row < 0) return kOk;
  const char* bytes = nullptr;
  int length = 0;
  const int rc = GetAttrValue(row, bytes, length);
  return rc != kOk ? rc : out.Assign(bytes, length);
}

int LdapClientEngine::GetCodePage() { return LDAPVersion > 2 ? 65001 : CodePage; }

int LdapClientEngine::ResetComponent() { return Reset() != 0 ? 0 : 1; }

int LdapClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct Flag {
    const char* name;
    bool LdapClientEngine::*field;
  };
  static constexpr Flag kFlags[] = {
      {"IncludeSearchReferences", &LdapClientEngine::IncludeSearchReferences},
      {"FriendlyGUID", &LdapClientEngine::FriendlyGUID},
      {"FriendlySID", &LdapClientEngine::FriendlySID},
  };
  for (const Flag& f : kFlags) {
    if (!setting->NameIs(f.name)) continue;
    if (query) return ReturnConfigValue(result, this->*f.field ? "True" : "False");
    this->*f.field = setting->IsTrue();
    return kOk;
  }
  if (setting->NameIs("SingleResultMode")) {
    if (query) return ReturnConfigValue(result, SingleResultMode ? "True" : "False");
    SingleResultMode = setting->IsTrue();
    return SingleResultMode ? SetPageSize(0) : kOk;
  }
  if (setting->NameIs("AuthMechanism") || setting->NameIs("AuthScheme")) {
    if (query) return ReturnConfigValue(result, AuthMechanism);
    SetAuthMechanism(setting->GetIntValue());
    return kOk;
  }
  if (setting->NameIs("RequestControls") || setting->NameIs("ResponseControls")) {
    const bool request = setting->NameIs("RequestControls");
    PackedStringList& oids = request ? RequestControlOids : ResponseControlOids;
    PackedStringList& values = request ? RequestControlValues : ResponseControlValues;
    if (query) {
      ByteString text;
      FormatControlList(oids, values, text);
      return ReturnConfigValue(result, text.CStr());
    }
    return ParseControlList(setting->value.CStr(), oids, values);
  }
  if (setting->NameIs("UsersDN")) return query ? ReturnConfigValue(result, UsersDN.CStr()) : UsersDN.Assign(setting->value.CStr());
  if (setting->NameIs("ComputersDN")) {
    return query ? ReturnConfigValue(result, ComputersDN.CStr()) : ComputersDN.Assign(setting->value.CStr());
  }
  return ProtocolClient::Config(setting, result);
}

int LdapClientEngine::WaitForSearchEntry() {
  if (!IsConnected() || CurrentAction != kLdapSearch) return 0;
  ClearLastError();
  SetAcceptData(true);
  StartResponseDeadline();
  while (CurrentAction == kLdapSearch && GetAcceptData()) {
    if (!IsConnected()) return 0;
    if (Wait(SelectWaitMillis, this) == 0 || ResponseTimedOut()) {
      lastErrorCode = kInterrupted;
      return 0;
    }
  }
  return CurrentAction == kLdapSearch ? 1 : 0;
}

const char* LdapClientEngine::GetResultDN() {
  if (SingleResultMode && WaitForSearchEntry() == 0) ResultDN.Clear();
  return ResultDN.CStr();
}

}  // namespace velquor
