// The OData engine's entry values by path (the host's paths and those that
// EntryPropertiesXPath hands out: the entry they name among the listed
// entries and the edit entry, and the path under that entry), and the
// settings of the OData level.
#include <cstring>
#include <string>

#include "foundation/frame/config_setting.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/text_utils.h"
#include "web/odata/odata_client_engine.h"

namespace velquor {

namespace {

constexpr char kInvalidPathText[] = "Invalid xPath, please check if xPath is correct.";

std::string Lower(const char* text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

ODataEntry* ODataClientEngine::ListedEntryAt(const std::string& path, size_t indexStart) {
  const size_t close = path.find("]/");
  if (close == std::string::npos || close < indexStart) return nullptr;
  const int32_t n = ParseInt32(path.substr(indexStart, close - indexStart).c_str());
  return n >= 1 && n <= Entries.Count() ? Entries.At(n - 1) : nullptr;
}

ODataEntry* ODataClientEngine::FindEntryForPath(const char* xPath) {
  if (xPath == nullptr || *xPath == 0) return nullptr;
  const std::string lower = Lower(xPath);
  size_t at = lower.find("entry[");
  if (at != std::string::npos) return ListedEntryAt(lower, at + 6);
  at = lower.find("/json/value/[");
  if (at != std::string::npos) return ListedEntryAt(lower, at + 13);
  if (lower.find("entry/") != std::string::npos || lower.find("json/") != std::string::npos) {
    return Entries.Count() >= 1 ? Entries.At(0) : &EditEntry;
  }
  return xPath[0] == '/' ? nullptr : CurrentEntry();
}

int ODataClientEngine::TranslateEntryPath(const char* xPath, ODataEntry* entry, ByteString& out) {
  if (xPath == nullptr) return kOk;
  const std::string path(xPath);
  auto assign = [&](const std::string& text) { return out.Assign(text.data(), static_cast<int>(text.size())); };
  if (entry == nullptr || entry->IsJson == 0) {
    // Atom: the part from content/properties/ (or properties/) on.
    auto fromProperties = [&](const std::string& p) -> int {
      size_t start = p.find("content/properties/");
      if (start == std::string::npos) start = p.find("properties/");
      return start == std::string::npos ? -1 : assign(p.substr(start));
    };
    const int rc = fromProperties(path);
    if (rc >= 0) return rc == kOk ? kOk : kOutOfMemory;
    // A bare name goes under the first property's properties/ prefix.
    if (entry == nullptr || entry->LoadProperties() != kOk || entry->Properties().Count() == 0) return kOk;
    ODataEntryProperty* first = entry->PropertyAt(0);
    if (first == nullptr) return kOk;
    const std::string firstPath(first->XPath.Data() != nullptr ? first->XPath.Data() : "");
    const size_t end = firstPath.find("properties/");
    if (end == std::string::npos) return kOk;
    return fromProperties(firstPath.substr(0, end + 11) + path) > 0 ? kOutOfMemory : kOk;
  }
  const std::string lower = Lower(xPath);
  size_t at = lower.find("entry[");
  if (at != std::string::npos) {
    const size_t close = path.find("]/", at);
    return (close != std::string::npos ? assign(path.substr(close + 2)) : assign(path.substr(1))) == kOk ? kOk
                                                                                                       : kOutOfMemory;
  }
  if (lower.find("entry/") != std::string::npos) {
    return assign(path.size() > 6 ? path.substr(6) : std::string()) == kOk ? kOk : kOutOfMemory;
  }
  if (lower.find("json/value/[") != std::string::npos) {
    const size_t close = path.size() > 12 ? path.find("]/", 12) : std::string::npos;
    if (close == std::string::npos) return kOk;
    return assign("/json/" + path.substr(close + 2)) == kOk ? kOk : kOutOfMemory;
  }
  return assign(path) == kOk ? kOk : kOutOfMemory;
}

int ODataClientEngine::GetEntryProperty(const char* xPath, const char*& value) {
  value = "";
  ODataEntry* entry = FindEntryForPath(xPath);
  if (entry == nullptr) return SetError(VELQUOR_ODATA_ERR_BAD_ENTRY_PATH, kInvalidPathText);
  ByteString path;
  if (int rc = TranslateEntryPath(xPath, entry, path); rc != kOk) return rc;
  if (path.Length() == 0) return SetError(VELQUOR_ODATA_ERR_BAD_ENTRY_PATH, kInvalidPathText);
  const char* text = entry->GetValue(path.CStr());
  value = text != nullptr ? text : "";
  return kOk;
}

int ODataClientEngine::SetEntryProperty(const char* xPath, const char* value) {
  ODataEntry* entry = FindEntryForPath(xPath);
  if (entry == nullptr) return SetError(VELQUOR_ODATA_ERR_BAD_ENTRY_PATH, kInvalidPathText);
  ByteString path;
  if (int rc = TranslateEntryPath(xPath, entry, path); rc != kOk) return rc;
  if (path.Length() == 0) return SetError(VELQUOR_ODATA_ERR_BAD_ENTRY_PATH, kInvalidPathText);
  const int rc = entry->SetValue(path.CStr(), value != nullptr ? value : "");
  if (rc == kOk) return kOk;
  return SetError(rc, entry->IsJson == 0 && entry->EntryDom() != nullptr ? entry->EntryDom()->lastErrorText.Data()
                                                                        : "Invalid entry path.");
}

const char* ODataClientEngine::GetEntryPropertyXPath(int i) {
  ODataEntry* entry = CurrentEntry();
  ODataEntryProperty* property = entry != nullptr && i >= 0 && i < EntryPropertyCount() ? entry->PropertyAt(i) : nullptr;
  if (property == nullptr) return nullptr;
  ByteString prefix;
  const char* kind = ResponseKind.CStr();
  if (entry == &EditEntry) {
    // The edit entry's own paths, which GetEntryProperty and
    // SetEntryProperty take whatever was read last.
    prefix.Assign(entry->IsJson != 0 ? "/json/" : "/entry");
  } else if (CompareNoCase(kind, "feed") == 0) {
    prefix.Assign("/feed/entry");
    if (EntryIndex >= 0) prefix.AppendFormat("[%d]", EntryIndex + 1);
  } else if (CompareNoCase(kind, "entry") == 0) {
    prefix.Assign("/entry");
  } else if (CompareNoCase(kind, "/json/value") == 0) {
    prefix.Assign("/json/value/");
    if (EntryIndex >= 0) prefix.AppendFormat("[%d]", EntryIndex + 1);
  } else if (CompareNoCase(kind, "/json/entry") == 0) {
    prefix.Assign("/json/");
  }
  return property->GetFullXPath(prefix.CStr());
}

const char* ODataClientEngine::EntryXml() {
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return "";
  if (entry->PropsEdited != 0) {
    GeneratedEntryXml.Clear();
    const int rc = entry->IsJson != 0 ? entry->WriteJsonBody(GeneratedEntryXml)
                                      : entry->WriteAtomEntry(GeneratedEntryXml, Xml, 1, EffectiveVersion);
    if (rc == kOk) return GeneratedEntryXml.CStr();
  }
  const char* text = entry->GetEntryXml();
  return text != nullptr ? text : "";
}

int ODataClientEngine::EntryPropertyCount() {
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return 0;
  const int rc = entry->LoadProperties();
  if (rc != kOk) {
    SetError(rc, "The entry's properties cannot be read.");
    lastErrorCode = rc;
    return 0;
  }
  return entry->Properties().Count();
}

int ODataClientEngine::EntryLinkCount() {
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return 0;
  const int rc = entry->EnsureLinks();
  if (rc != kOk) {
    SetError(rc, "The entry's links cannot be read.");
    lastErrorCode = rc;
    return 0;
  }
  return entry->Links().Count();
}

// ---- Settings ------------------------------------------------------------------------------

int ODataClientEngine::ReadResponseFile(const char* path, bool json, const char*& result) {
  if (int busy = RefuseWhileReading()) return busy;
  FileHandle file;
  if (file.OpenForRead(path, 0) != kOk) return SetError(kCannotReadFile, "Can't read file for reading.");
  ByteString text;
  const int64_t size = file.Size();
  char block[2048];
  for (int64_t done = 0; size > 0 && done < size;) {
    const int want = static_cast<int>(size - done < 2048 ? size - done : 2048);
    int got = 0;
    if (file.ReadSome(block, want, got) != kOk || got == 0) {
      SetLastErrorText("Error reading from local file.");
      break;
    }
    if (text.AppendBytes(block, got) != kOk) return kOutOfMemory;
    done += got;
  }
  file.Close();
  const int rc = ReadAnswer(text.CStr(), json ? "" : nullptr);
  return ReturnConfigValue(result, int32_t{rc});
}

int ODataClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("TransferredHeaders") && query) return ReturnConfigValue(result, TransferredHeaders.CStr());
  if ((setting->NameIs("ReadFile") || setting->NameIs("ReadJSONFile")) && !query) {
    return ReadResponseFile(setting->value.CStr(), setting->NameIs("ReadJSONFile"), result);
  }
  if (setting->NameIs("NameAndEmailFormat")) {
    if (query) return ReturnConfigValue(result, NameAndEmailFormat);
    NameAndEmailFormat = setting->GetIntValue();
    return kOk;
  }
  if (setting->NameIs("GenerateEntryXML") && query) {
    GeneratedEntryXml.Clear();
    ODataEntry* entry = CurrentEntry();
    if (entry != nullptr) entry->WriteAtomEntry(GeneratedEntryXml, Xml, 1, EffectiveVersion);
    return ReturnConfigValue(result, GeneratedEntryXml.CStr());
  }
  if (setting->NameIs("EncodeResourcePath")) {
    if (query) return ReturnConfigValue(result, int32_t{EncodeResourcePath != 0 ? 1 : 0});
    EncodeResourcePath = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("RequestFormat")) {
    if (query) return ReturnConfigValue(result, RequestFormat);
    RequestFormat = setting->GetIntValue();
    return ReturnConfigValue(result, "");
  }
  // The body goes: the JSON tree that reads it in place takes its bytes first.
  if (setting->NameIs("ResetTransferredData")) KeepJsonBody();
  return HttpClientEngine::Config(setting, result);
}

}  // namespace velquor
