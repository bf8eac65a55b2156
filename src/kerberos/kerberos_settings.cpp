// The configuration settings of the Kerberos client: its own options, the
// three socket settings it passes to the UDP level, and (in builds with
// VELQUOR_KERBEROS_TEST_SETTINGS) the "TestGSS*" settings that run the
// acceptor and the per-message token operations on material given in the
// value. Names it does not know go straight to ComponentBase.
#include <strings.h>

#include <cstring>

#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

struct NamedEtype {
  const char* name;
  int number;
};
constexpr NamedEtype kEtypeNames[] = {
    {"des-cbc-md5", kEtypeDesCbcMd5},
    {"rc4-hmac", kEtypeRc4Hmac},
    {"aes128-cts-hmac-sha1-96", kEtypeAes128Sha1},
    {"aes256-cts-hmac-sha1-96", kEtypeAes256Sha1},
    {"aes128-cts-hmac-sha256-128", kEtypeAes128Sha256},
    {"aes256-cts-hmac-sha384-192", kEtypeAes256Sha384},
};

// The other names krb5.conf lists use (MIT's and Heimdal's), and the
// families; "DEFAULT" is the client's own list.
constexpr NamedEtype kEtypeAliases[] = {
    {"arcfour-hmac", kEtypeRc4Hmac},          {"arcfour-hmac-md5", kEtypeRc4Hmac},
    {"aes128-cts", kEtypeAes128Sha1},         {"aes128-sha1", kEtypeAes128Sha1},
    {"aes256-cts", kEtypeAes256Sha1},         {"aes256-sha1", kEtypeAes256Sha1},
    {"aes128-sha2", kEtypeAes128Sha256},      {"aes256-sha2", kEtypeAes256Sha384},
};
constexpr char kFamilyAes[] = {kEtypeAes256Sha1, kEtypeAes128Sha1, kEtypeAes256Sha384, kEtypeAes128Sha256};

bool HasType(const ByteString& list, char type) {
  return list.Length() > 0 && std::memchr(list.Data(), type, static_cast<size_t>(list.Length())) != nullptr;
}

// list without the types for which keep() is false.
template <class Keep>
int KeepTypes(ByteString& list, Keep keep) {
  ByteString kept;
  for (int i = 0; i < list.Length(); ++i) {
    if (keep(list[i]) && kept.AppendChar(list[i]) != kOk) return kOutOfMemory;
  }
  return list.CopyFrom(kept);
}

// The types a krb5.conf name stands for, appended to out (removed with a
// leading '-'); unknown names add nothing.
int ApplyConfigName(const char* name, ByteString& out) {
  const bool remove = *name == '-';
  if (remove || *name == '+') ++name;
  ByteString types;
  const int one = KerberosClient::EncryptionTypeFromName(name);
  int rc = kOk;
  if (one >= 0) {
    rc = types.AppendChar(static_cast<char>(one));
  } else if (strcasecmp(name, "aes") == 0) {
    rc = types.Assign(kFamilyAes, sizeof kFamilyAes);
  } else if (strcasecmp(name, "rc4") == 0) {
    rc = types.AppendChar(static_cast<char>(kEtypeRc4Hmac));
  } else if (strcasecmp(name, "des") == 0) {
    rc = types.AppendChar(static_cast<char>(kEtypeDesCbcMd5));
  } else if (strcasecmp(name, "DEFAULT") == 0) {
    rc = KerberosClient::DefaultEncryptionTypes(types);
  } else {
    for (const NamedEtype& e : kEtypeAliases) {
      if (strcasecmp(name, e.name) == 0) rc = types.AppendChar(static_cast<char>(e.number));
    }
  }
  if (rc != kOk) return rc;
  if (remove) return KeepTypes(out, [&](char t) { return !HasType(types, t); });
  for (int i = 0; rc == kOk && i < types.Length(); ++i) {
    if (!HasType(out, types[i])) rc = out.AppendChar(types[i]);
  }
  return rc;
}

// The types of a krb5.conf list in its order, each once.
int ParseConfigList(const ByteString& text, ByteString& out) {
  out.Clear();
  ByteString name;
  for (int i = 0; i <= text.Length(); ++i) {
    const char c = i < text.Length() ? text[i] : ' ';
    if (c == ' ' || c == ',' || c == '\t') {
      if (!name.IsEmpty() && ApplyConfigName(name.CStr(), out) != kOk) return kOutOfMemory;
      name.Clear();
    } else if (name.AppendChar(c) != kOk) {
      return kOutOfMemory;
    }
  }
  return kOk;
}

// The failure of the krb5.conf reader becomes the client's.
int TakeError(KerberosClient& client, const ErrorHolder& from, int code) {
  if (code != kOk && !from.lastErrorText.IsEmpty()) client.SetLastErrorText(from.lastErrorText.CStr());
  return code;
}

}  // namespace

int KerberosClient::EncryptionTypeFromName(const char* name) {
  if (name == nullptr) return -1;
  for (const NamedEtype& e : kEtypeNames) {
    if (strcasecmp(name, e.name) == 0) return e.number;
  }
  return -1;
}

int KerberosClient::RequestEncryptionTypes(int msgType, ByteString& out) const {
  if (EncryptionTypesFromHost) return out.CopyFrom(EncryptionTypeList);
  // The krb5.conf list of the exchange, else the client's own, each cut to
  // the permitted types.
  const ByteString& listed = msgType == kMsgTgsReq && !Krb5Config.DefaultTgsEnctypes.IsEmpty()
                                 ? Krb5Config.DefaultTgsEnctypes
                                 : Krb5Config.DefaultTktEnctypes;
  int rc = listed.IsEmpty() ? out.CopyFrom(EncryptionTypeList) : ParseConfigList(listed, out);
  if (rc != kOk || Krb5Config.PermittedEnctypes.IsEmpty()) return rc;
  ByteString permitted;
  if ((rc = ParseConfigList(Krb5Config.PermittedEnctypes, permitted)) != kOk) return rc;
  return KeepTypes(out, [&](char t) { return HasType(permitted, t); });
}

int KerberosClient::SetEncryptionTypes(const char* text) {
  EncryptionTypeList.Clear();
  EncryptionTypesFromHost = true;
  if (text == nullptr) text = "";
  if (strcasecmp(text, "*") == 0) return DefaultEncryptionTypes(EncryptionTypeList);
  ByteString item;
  for (const char* start = text;;) {
    const char* comma = start;
    while (*comma != '\0' && *comma != ',') ++comma;
    if (item.Assign(start, static_cast<int>(comma - start)) != kOk) return kOutOfMemory;
    const int etype = EncryptionTypeFromName(item.CStr());
    if (etype < 0) {
      SetLastErrorText("Invalid encryption type: ", item.CStr(), "", "");
      return kerberos_codes::kUnsupportedEtype;
    }
    if (EncryptionTypeList.AppendChar(static_cast<char>(etype)) != kOk) return kOutOfMemory;
    if (*comma == '\0') return kOk;
    start = comma + 1;
  }
}

int KerberosClient::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  auto flag = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field);
    field = setting->GetBoolValue();
    return 0;
  };
  auto number = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field);
    field = setting->GetIntValue();
    return 0;
  };
  auto path = [&](ByteString& field) {
    if (query) return ReturnConfigValue(result, field.CStr());
    return field.CopyFrom(setting->value);
  };
  if (setting->NameIs("LogKerberosPackets")) return flag(LogKerberosPackets);
  if (setting->NameIs("EncryptionTypes")) {
    if (!query) return SetEncryptionTypes(setting->value.CStr());
    ByteString names;
    const int rc = EncryptionTypeListText(names);
    return rc != kOk ? rc : ReturnConfigValue(result, names.CStr());
  }
  if (setting->NameIs("UsePlatformKerberosAPI")) return flag(UsePlatformKerberosApi);
  // The UDP level answers these two (and refuses them while the socket is active).
  if (setting->NameIs("LocalHost") || setting->NameIs("LocalPort")) return CUDPPort::Config(setting, result);
  if (setting->NameIs("LogLevel")) {
    if (query) return ReturnConfigValue(result, udpLogLevel);
    return SetLogLevel(setting->GetIntValue());
  }
  if (setting->NameIs("KDCOptions")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(KdcOptions));
    KdcOptions = static_cast<uint32_t>(setting->GetIntValue());
    return 0;
  }
  if (setting->NameIs("EncodeAuthToken")) return flag(EncodeAuthToken);
  if (setting->NameIs("KeytabFile") || setting->NameIs("KerberosKeytabFile")) {
    if (query) return ReturnConfigValue(result, Keytab.Path.CStr());
    return SetKeytabFile(setting->value.CStr());
  }
  if (setting->NameIs("CredentialsCacheFile")) return path(CredentialsCacheFile);
  if (setting->NameIs("UseTCP")) {
    if (query) return ReturnConfigValue(result, UseTcp);
    if (IsActive()) {
      SetLastErrorText("TCP cannot be enabled. UDP is already in use.");
      return kerberos_codes::kInvalid;
    }
    UseTcp = setting->GetBoolValue();
    return 0;
  }
  if (setting->NameIs("MaxAuthRetryCount")) return number(MaxAuthRetryCount);
  if (setting->NameIs("IncludePAC")) {
    if (query) return ReturnConfigValue(result, IncludePac != 0 ? "True" : "False");
    IncludePac = setting->GetBoolValue();
    return 0;
  }
  if (setting->NameIs("Krb5Config")) {
    if (query) return ReturnConfigValue(result, Krb5Config.Path.CStr());
    return TakeError(*this, Krb5Config, Krb5Config.Parse(setting->value.CStr()));
  }
#ifdef VELQUOR_KERBEROS_TEST_SETTINGS
  bool handled = false;
  const int rc = TestGssSetting(setting, result, &handled);
  if (handled) return rc;
#endif
  return ComponentBase::Config(setting, result);
}

}  // namespace velquor
