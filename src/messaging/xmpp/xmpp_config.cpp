// The XMPP engine's level of the configuration chain.
#include <cstring>

#include "messaging/xmpp/xmpp_client_engine.h"

namespace velquor {
namespace {

constexpr int kReadOnly = 202;

}  // namespace

int XmppClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct Flag {
    const char* name;
    bool XmppClientEngine::*field;
  };
  static const Flag kFlags[] = {
      {"IgnoreSubscriptionRequests", &XmppClientEngine::IgnoreSubscriptionRequests},
      {"UseCompression", &XmppClientEngine::UseCompression},
      {"SendSubscriptionResponse", &XmppClientEngine::SendSubscriptionResponse},
      {"EscapeNameAndGroup", &XmppClientEngine::EscapeNameAndGroup},
      {"RetrieveRoster", &XmppClientEngine::RetrieveRoster},
      {"IgnorePresence", &XmppClientEngine::IgnorePresence},
      {"ParseHTML", &XmppClientEngine::ParseHTML},
      {"Overwrite", &XmppClientEngine::Overwrite},
      {"EnableMessageDeliveryReceipts", &XmppClientEngine::EnableMessageDeliveryReceipts},
  };
  for (const Flag& f : kFlags) {
    if (!setting->NameIs(f.name)) continue;
    if (query) return ReturnConfigValue(result, this->*f.field ? "True" : "False");
    this->*f.field = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("MessageXML")) return query ? ReturnConfigValue(result, MessageXML.CStr()) : 0;
  if (setting->NameIs("Domain")) {
    return query ? ReturnConfigValue(result, EffectiveUserDomain()) : UserDomain.Assign(setting->value.CStr());
  }
  if (setting->NameIs("ServerDomain")) {
    return query ? ReturnConfigValue(result, EffectiveServerDomain()) : SetServerDomain(setting->value.CStr());
  }
  if (setting->NameIs("AuthDomain")) {
    return query ? ReturnConfigValue(result, AuthDomain.CStr()) : AuthDomain.Assign(setting->value.CStr());
  }
  if (setting->NameIs("BuddyRealName")) {
    if (!query) return SetErrorParts(kReadOnly, "Setting is read-only.", nullptr, nullptr);
    const int rc = CheckBuddyIndex(setting->index);
    return rc != 0 ? rc : ReturnConfigValue(result, roster.Name(setting->index));
  }
  if (setting->NameIs("AuthorizationIdentity")) {
    return query ? ReturnConfigValue(result, AuthorizationIdentity.CStr())
                 : AuthorizationIdentity.Assign(setting->value.CStr());
  }
  if (setting->NameIs("DefaultAuthMethods")) {
    if (!query) return SetAuthMethods(setting->value.CStr(), defaultAuthMethods);
    ByteString text;
    return ReturnConfigValue(result, XmppGetAuthMethods(defaultAuthMethods, text));
  }
  if (setting->NameIs("FireAsMessage")) {
    if (query) {
      ByteString text;
      if (FireAsMessage.Length() >= 2) text.Assign(FireAsMessage.Data() + 1, FireAsMessage.Length() - 2);
      return ReturnConfigValue(result, text.CStr());
    }
    FireAsMessage.Assign(",");
    FireAsMessage.AppendString(setting->value);
    return FireAsMessage.AppendChar(',');
  }
  if (setting->NameIs("FacebookAccessToken") || setting->NameIs("AccessToken")) {
    return query ? ReturnConfigValue(result, AccessToken.CStr()) : AccessToken.Assign(setting->value.CStr());
  }
  if (setting->NameIs("FacebookAppId") || setting->NameIs("ClientId")) {
    return query ? ReturnConfigValue(result, ClientId.CStr()) : ClientId.Assign(setting->value.CStr());
  }
  if (setting->NameIs("BlockSize")) {
    if (query) return ReturnConfigValue(result, BlockSize);
    BlockSize = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("MessageDeliveryReceiptId") && query) {
    return ReturnConfigValue(result, MessageDeliveryReceiptId.CStr());
  }
  if (setting->NameIs("MessageId")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(iqCounter));
    iqCounter = static_cast<uint32_t>(setting->GetIntValue());
    return 0;
  }
  if (setting->NameIs("UserInfoList") && query) {
    ByteString text;
    for (int i = 0; i < UserInfoCount(); ++i) {
      if (i > 0) text.AppendChar(' ');
      text.AppendInt(i);
    }
    return ReturnConfigValue(result, text.CStr());
  }
  return ProtocolClient::Config(setting, result);
}

}  // namespace velquor
