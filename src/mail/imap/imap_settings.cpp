// The IMAP level of the configuration chain: booleans, texts and numbers of
// the engine, the profile with its FETCH items, and the settings that run an
// action (a stored FETCH response parsed without events, part headers, the
// Gmail label stores). Other names go on to the command and reply level.
#include <cstring>

#include "foundation/frame/config_setting.h"
#include "mail/imap/imap_client_engine.h"

namespace velquor {

namespace {

constexpr const char* kDefaultFetchItems = "(FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE)";
constexpr const char* kGmailFetchItems =
    "(FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE X-GM-MSGID X-GM-THRID X-GM-LABELS)";
constexpr int kInvalidProfile = 202;

}  // namespace

int ImapClientEngine::SetProfile(const char* value) {
  if (int rc = Profile.Assign(value != nullptr ? value : "")) return rc;
  if (std::strstr(Profile.CStr(), "gmail") != nullptr) return FetchOption.Assign(kGmailFetchItems);
  if (Profile.IsEmpty()) return FetchOption.Assign(kDefaultFetchItems);
  ByteString text;
  text.Format("Invalid Profile value: %s", Profile.CStr());
  return SetError(kInvalidProfile, text.CStr());
}

int ImapClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct Flag {
    const char* name;
    bool* field;
  };
  const Flag flags[] = {
      {"AlwaysReturnUIDs", &AlwaysReturnUIDs},   {"AutoDecodeText", &AutoDecodeText},
      {"AutoDecodeSubject", &AutoDecodeSubject}, {"EnableIMAPIDLE", &EnableIMAPIDLE},
      {"FetchAfterSearch", &FetchAfterSearch},   {"RetrieveAfterSearch", &FetchAfterSearch},
      {"OneStepSortSearch", &OneStepSortSearch}, {"UTF7MailboxNames", &UTF7MailboxNames},
      {"UseAttachmentNameParam", &UseAttachmentNameParam}, {"IncludeHeaders", &IncludeHeaders},
      {"SendIDCommand", &SendIDCommand},         {"FetchTextAndHeaders", &FetchTextAndHeaders},
      {"RetrieveTextAndHeaders", &FetchTextAndHeaders},
  };
  for (const Flag& f : flags) {
    if (!setting->NameIs(f.name)) continue;
    if (query) return ReturnConfigValue(result, *f.field ? "True" : "False");
    *f.field = setting->IsTrue();
    return 0;
  }
  struct Text {
    const char* name;
    ByteString* field;
  };
  const Text texts[] = {
      {"FetchOption", &FetchOption},
      {"AuthorizationIdentity", &AuthorizationIdentity},
      {"AppendToMailboxDateTime", &AppendToMailboxDateTime},
      {"GmailMessageLabels", &GmailMessageLabels},
      {"GmailMessageId", &GmailMessageId},
      {"GmailMessageThreadId", &GmailMessageThreadId},
      {"GmailSearchCriteriaString", &GmailSearchCriteriaString},
      {"GmailSearchCriteriaId", &GmailSearchCriteriaId},
      {"GmailSearchCriteriaThreadId", &GmailSearchCriteriaThreadId},
      {"GmailSearchCriteriaLabels", &GmailSearchCriteriaLabels},
  };
  for (const Text& t : texts) {
    if (!setting->NameIs(t.name)) continue;
    if (query) return ReturnConfigValue(result, t.field->CStr());
    return t.field->Assign(setting->value.CStr());
  }
  if (setting->NameIs("CharsetMode") && !query) {
    CharsetMode = static_cast<int8_t>(setting->GetIntValue());
    return ProtocolClient::Config(setting, result);
  }
  if (setting->NameIs("MessageSizeLong")) {
    if (query) return ReturnConfigValue(result, MessageSizeLong);
    MessageSizeLong = setting->GetInt64Value();
    return 0;
  }
  if (setting->NameIs("AuthMechanism")) {
    if (query) return ReturnConfigValue(result, AuthMechanism);
    const int32_t value = setting->GetIntValue();
    if (value == 6) return SetError(306, "This functionality is not available in the Unix edition.");
    AuthMechanism = value;
    return 0;
  }
  if (setting->NameIs("Profile")) {
    if (query) return ReturnConfigValue(result, Profile.CStr());
    return SetProfile(setting->value.CStr());
  }
  if (setting->NameIs("FetchMessageInfoResp")) {
    if (query) return ReturnConfigValue(result, MessageInfoResponse.CStr());
    ParsingStoredResponse = true;
    const int rc = ParseFetchResponse(setting->value.CStr());
    ParsingStoredResponse = false;
    return rc;
  }
  if (setting->NameIs("FetchMessageMIMEPartHeaders")) {
    if (query) return ReturnConfigValue(result, "");
    // The part headers of this fetch, or none: never an earlier answer.
    MessagePartHeaders.Clear();
    const int rc = PerformAction(kImapFetchPartHeaders, setting->value.CStr());
    const int answered = ReturnConfigValue(result, MessagePartHeaders.CStr());
    return rc != 0 ? rc : answered;
  }
  if (query && setting->NameIs("IsIDLING")) {
    const bool idling = IsConnected() && (CurrentAction == kImapIdleCommand || CurrentAction == kImapIdleRunning);
    return ReturnConfigValue(result, idling ? "True" : "False");
  }
  if (query && setting->NameIs("GmailResetMessageLabels")) return ResetGmailLabels();
  if (query && setting->NameIs("GmailUnsetMessageLabels")) return UnsetGmailLabels();
  if (!query && setting->NameIs("GmailAddMessageLabels")) return AddGmailLabels(setting->value.CStr());
  const char* indexed[] = {"GmailId", "GmailThreadId", "GmailLabels"};
  for (int s = 0; s < 3; ++s) {
    if (!query || !setting->NameIs(indexed[s])) continue;
    const int i = setting->index;
    const bool valid = i >= 0 && i < MessageInfoCount();
    return ReturnConfigValue(result, valid ? MessageInfoList.GetItem(i * kMessageInfoStrings + 6 + s) : "");
  }
  return ProtocolClient::Config(setting, result);
}

}  // namespace velquor
