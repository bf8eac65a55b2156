// Directory operations for Active Directory style servers: the computer,
// group, group-member and user-group lists, the unicodePwd password change,
// moving and renaming an entry and the extended request, each a short run
// of the generic actions with filters and DNs of its own.
#include <cstring>
#include <new>

#include "directory/ldap/ldap_client_engine.h"
#include "directory/ldap/ldap_filter.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

constexpr int kNonBlocking = 702;
constexpr const char* kNonBlockingText = "This operation cannot be performed in a non-blocking manner.";
constexpr const char* kNoUsersDN = "Failed to find Users DN, please set the 'UsersDN' configuration setting.";
constexpr const char* kNoComputersDN =
    "Failed to find Computers DN, please set the 'ComputersDN' configuration setting.";
constexpr int32_t kDiscoveryTimeout = 60;  // seconds

// The discovery engine's server certificate goes to the host's handler
// through the engine that started it; nothing else of it is reported.
struct DiscoveryEvents : LdapEventInterface {
  explicit DiscoveryEvents(LdapClientEngine& owner) : owner(owner) {}
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return owner.FireSSLServerAuthentication(certificate, length, subject, issuer, status, accept);
  }
  LdapClientEngine& owner;
};

// "CN=" + the name escaped for a DN + "," + container.
int BuildEntryDn(ByteString& out, const char* name, const ByteString& container) {
  out.Clear();
  int rc = out.AppendText("CN=");
  if (rc == kOk) rc = AppendLdapDnValue(out, name);
  if (rc == kOk) rc = out.AppendChar(',');
  if (rc == kOk) rc = out.AppendString(container);
  return rc;
}

// The password as AD takes it: in double quotes, UTF-16LE, no terminator.
int QuotedUtf16(const char* password, ByteString& out) {
  ByteString quoted;
  int rc = quoted.Format("\"%s\"", password);
  if (rc != kOk) return rc;
  int length = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(quoted.Data());
  if (Utf8ToUtf16Le(nullptr, &length, in, quoted.Length()) == 0) return kDerMalformed;
  rc = out.Resize(length);
  if (rc != kOk) return rc;
  if (Utf8ToUtf16Le(reinterpret_cast<unsigned char*>(out.MutableData()), &length, in, quoted.Length()) == 0) {
    return kDerMalformed;
  }
  return kOk;
}

}  // namespace

int LdapClientEngine::DiscoverNamingContext(bool forPassword) {
  auto* probe = new (std::nothrow) LdapClientEngine();
  if (probe == nullptr) return kOutOfMemory;
  DiscoveryEvents events(*this);
  probe->SetEventInterface(&events);
  // The connection is made as this engine's is: server, credentials and
  // mechanism, TLS mode and certificates, firewall.
  int rc = probe->Reset() != 0 ? kOk : kOutOfMemory;
  if (rc == kOk) {
    probe->SetTimeout(kDiscoveryTimeout, false);
    rc = probe->SetRemoteHost(GetRemoteHost());
  }
  if (rc == kOk) rc = probe->SetRemotePort(RemotePort);
  if (rc == kOk) rc = probe->DN.CopyFrom(DN);
  if (rc == kOk) rc = probe->Password.CopyFrom(Password);
  if (rc == kOk) rc = probe->KerberosSPN.CopyFrom(KerberosSPN);
  if (rc == kOk) {
    probe->AuthMechanism = AuthMechanism;
    probe->LDAPVersion = LDAPVersion;
    rc = probe->SetSslProvider(SSLProvider);
  }
  if (rc == kOk) rc = probe->SetSslStartMode(GetSslStartMode());
  if (rc == kOk && forPassword) rc = probe->SetSslEnabled(true);
  if (rc == kOk) rc = probe->CopyClientCertificatesFrom(*this);
  if (rc == kOk && tunnel.FirewallType != 0) {
    rc = probe->tunnel.SetFirewallType(tunnel.FirewallType);
    if (rc == kOk) rc = probe->tunnel.SetFirewallHost(tunnel.Read().FirewallHost.CStr());
    if (rc == kOk) rc = probe->tunnel.SetFirewallUser(tunnel.Read().FirewallUser.CStr());
    if (rc == kOk) rc = probe->tunnel.SetFirewallPassword(tunnel.Read().FirewallPassword.CStr());
    probe->tunnel.FirewallPort = tunnel.FirewallPort;
  }
  if (rc == kOk) rc = probe->PerformAction(kLdapBind);
  if (rc == kOk && probe->ResultCode != 0) {
    // A refused bind is reported as this engine's result.
    ResultCode = probe->ResultCode;
    ResultDescription.CopyFrom(probe->ResultDescription);
  }
  if (rc == kOk) {
    probe->DN.Clear();
    probe->SearchScope = 0;
    probe->InternalSearch = 1;
    rc = probe->SearchFilter.Assign("objectClass=*");
    if (rc == kOk) rc = probe->SearchAll(kLdapSearch);
  }
  if (rc == kOk) {
    const char* context = probe->GetAttrValueByType("defaultNamingContext");
    if (*context != 0) {
      rc = UsersDN.Format("CN=Users,%s", context);
      if (rc == kOk) rc = ComputersDN.Format("CN=Computers,%s", context);
    }
  }
  if (rc != kOk) SetError(rc, probe->lastErrorText.CStr());
  probe->PerformAction(kLdapUnbind);
  delete probe;
  return rc;
}

int LdapClientEngine::EnsureContainerDN(bool computers, bool forPassword) {
  ByteString& container = computers ? ComputersDN : UsersDN;
  if (container.IsEmpty()) {
    const int rc = DiscoverNamingContext(forPassword);
    if (rc != kOk) return rc;
  }
  if (container.IsEmpty()) return SetError(-1, computers ? kNoComputersDN : kNoUsersDN);
  return kOk;
}

int LdapClientEngine::RunDirectoryOperation(bool computers, bool forPassword,
                                            int (*run)(LdapClientEngine&, const void*), const void* argument) {
  ClearLastError();
  const int32_t timeout = TimeoutInMilliseconds ? GetTimeout() / 1000 : GetTimeout();
  if (timeout == 0) return SetError(kNonBlocking, kNonBlockingText);
  const bool wasConnected = IsConnected();
  int rc = EnsureContainerDN(computers, forPassword);
  if (rc != kOk) return rc;
  if (!wasConnected) {
    rc = PerformAction(kLdapBind);
    if (rc != kOk) return rc;
  }
  rc = DN.CopyFrom(computers ? ComputersDN : UsersDN);
  if (rc == kOk) rc = run(*this, argument);
  if (!wasConnected) {
    // The operation's error and the server's result stand, whatever the
    // unbind does.
    ByteString text, description;
    const int32_t result = ResultCode;
    text.CopyFrom(lastErrorText);
    description.CopyFrom(ResultDescription);
    PerformAction(kLdapUnbind);
    SetLastErrorText(text.CStr());
    ResultCode = result;
    ResultDescription.CopyFrom(description);
  }
  return rc;
}

int LdapClientEngine::SearchAll(int action) {
  // The rows of a search request name the attributes to return: none, all.
  ClearAttributes();
  return PerformAction(action);
}

int LdapClientEngine::Search(const char* filter) {
  const int rc = SearchFilter.Assign(filter != nullptr ? filter : "");
  return rc != kOk ? rc : PerformAction(kLdapSearch);
}

int LdapClientEngine::ListComputers() {
  return RunDirectoryOperation(true, false, [](LdapClientEngine& e, const void*) {
    const int rc = e.SearchFilter.Format("(%s)", e.ComputerFilter.CStr());
    return rc != kOk ? rc : e.SearchAll(14);
  }, nullptr);
}

int LdapClientEngine::ListGroups() {
  return RunDirectoryOperation(false, false, [](LdapClientEngine& e, const void*) {
    const int rc = e.SearchFilter.Format("(%s)", e.GroupFilter.CStr());
    return rc != kOk ? rc : e.SearchAll(12);
  }, nullptr);
}

int LdapClientEngine::ListGroupMembers(const char* group) {
  return RunDirectoryOperation(false, false, [](LdapClientEngine& e, const void* argument) {
    const char* name = static_cast<const char*>(argument);
    int rc = e.SearchFilter.Format("(&(%s)", e.UserFilter.CStr());
    if (rc != kOk) return rc;
    if (std::strcmp(name, "Domain Users") == 0) {
      rc = e.SearchFilter.AppendText("(primaryGroupID=513))");
    } else {
      // The group's DN, escaped as a DN value first and then as a filter value.
      ByteString dn;
      rc = BuildEntryDn(dn, name, e.DN);
      if (rc == kOk) rc = e.SearchFilter.AppendText("(memberOf=");
      if (rc == kOk) rc = AppendLdapAssertionValue(e.SearchFilter, dn);
      if (rc == kOk) rc = e.SearchFilter.AppendText("))");
    }
    return rc != kOk ? rc : e.SearchAll(13);
  }, group != nullptr ? group : "");
}

int LdapClientEngine::ListUserGroups(const char* user) {
  return RunDirectoryOperation(false, false, [](LdapClientEngine& e, const void* argument) {
    e.InternalSearch = 1;
    const int rc = e.SearchUserGroups(static_cast<const char*>(argument));
    e.InternalSearch = 0;
    return rc;
  }, user != nullptr ? user : "");
}

int LdapClientEngine::SearchUserGroups(const char* user) {
  ByteString container, dn;
  int rc = container.CopyFrom(DN);
  if (rc == kOk) rc = BuildEntryDn(dn, user, container);
  if (rc == kOk) rc = SearchFilter.Assign("(&(objectClass=user)(distinguishedName=");
  if (rc == kOk) rc = AppendLdapAssertionValue(SearchFilter, dn);
  if (rc == kOk) rc = SearchFilter.AppendText("))");
  if (rc == kOk) rc = SearchAll(kLdapSearch);
  if (rc != kOk) return rc;
  // The user's groups: every value of memberOf, then the primary group.
  PackedStringList groups;
  ByteString primary;
  primary.Assign(GetAttrValueByType("primaryGroupID"));
  const int first = AttrType.IndexOf("memberOf", 0);
  for (int row = first; row >= 0 && row < AttrCount(); ++row) {
    if (row != first && AttrType.GetItemLength(row) != 0) break;
    if (groups.AppendBytes(AttrValue.GetItem(row), AttrValue.GetItemLength(row)) != kOk) return kOutOfMemory;
  }
  if (std::strcmp(primary.CStr(), "513") == 0) {
    rc = BuildEntryDn(dn, "Domain Users", container);
    if (rc == kOk) rc = groups.AppendBytes(dn.Data(), dn.Length());
    if (rc != kOk) return rc;
  }
  for (int i = 0; i < groups.Count(); ++i) {
    rc = SearchFilter.Assign("(&(objectclass=group)(distinguishedName=");
    if (rc == kOk) rc = AppendLdapAssertionValue(SearchFilter, groups.GetItem(i), groups.GetItemLength(i));
    if (rc == kOk) rc = SearchFilter.AppendText("))");
    if (rc == kOk) rc = SearchAll(kLdapSearch);
    if (rc != kOk) return rc;
    if (AttrCount() == 0) continue;  // no such group entry
    if (LdapEventInterface* events = Events()) {
      events->FireGroupList(GetAttrValueByType("name"), GetAttrValueByType("description"),
                            GetAttrValueByType("distinguishedName"));
    }
  }
  return kOk;
}

int LdapClientEngine::ChangePassword(const char* user, const char* oldPassword, const char* newPassword) {
  struct Arguments {
    const char* user;
    const char* oldPassword;
    const char* newPassword;
  } arguments{user != nullptr ? user : "", oldPassword != nullptr ? oldPassword : "",
              newPassword != nullptr ? newPassword : ""};
  return RunDirectoryOperation(false, true, [](LdapClientEngine& e, const void* argument) {
    const auto* a = static_cast<const Arguments*>(argument);
    return e.ModifyPassword(a->user, a->oldPassword, a->newPassword);
  }, &arguments);
}

int LdapClientEngine::ModifyPassword(const char* user, const char* oldPassword, const char* newPassword) {
  ByteString container;
  int rc = container.CopyFrom(DN);
  if (rc == kOk) rc = BuildEntryDn(DN, user, container);
  ByteString oldValue, newValue;
  if (rc == kOk) rc = QuotedUtf16(newPassword, newValue);
  if (rc == kOk && *oldPassword != 0) rc = QuotedUtf16(oldPassword, oldValue);
  if (rc != kOk) return rc;
  ClearAttributes();
  if (*oldPassword != 0) {
    rc = SetAttrCount(2);
    if (rc == kOk) rc = SetAttrType(0, "unicodePwd");
    if (rc == kOk) rc = SetAttrModOp(0, 1);
    if (rc == kOk) rc = SetAttrValue(0, oldValue.Data(), oldValue.Length());
    if (rc == kOk) rc = SetAttrType(1, "unicodePwd");
    if (rc == kOk) rc = SetAttrModOp(1, 0);
    if (rc == kOk) rc = SetAttrValue(1, newValue.Data(), newValue.Length());
  } else {
    rc = SetAttrCount(1);
    if (rc == kOk) rc = SetAttrType(0, "unicodePwd");
    if (rc == kOk) rc = SetAttrModOp(0, 2);
    if (rc == kOk) rc = SetAttrValue(0, newValue.Data(), newValue.Length());
  }
  return rc != kOk ? rc : PerformAction(15);
}

int LdapClientEngine::MoveToDN(const char* newSuperior) {
  int rc = NewSuperior.Assign(newSuperior != nullptr ? newSuperior : "");
  // The first RDN: up to the first comma outside a backslash escape and
  // outside double quotes, escapes and quotes kept as they are.
  const char* dn = DN.CStr();
  int end = 0;
  bool quoted = false;
  for (; dn[end] != 0; ++end) {
    if (dn[end] == '\\' && dn[end + 1] != 0) {
      ++end;
    } else if (dn[end] == '"') {
      quoted = !quoted;
    } else if (dn[end] == ',' && !quoted) {
      break;
    }
  }
  if (rc == kOk) rc = NewRDN.Assign(dn, end);
  if (rc == kOk) {
    DeleteOldRDN = 1;
    rc = PerformAction(kLdapModifyDn);
  }
  NewSuperior.Clear();
  return rc;
}

int LdapClientEngine::ModifyRDN(const char* newRdn) {
  const int rc = NewRDN.Assign(newRdn != nullptr ? newRdn : "");
  return rc != kOk ? rc : PerformAction(kLdapModifyDn);
}

int LdapClientEngine::ExtendedRequest(const char* name, const char* value, int length) {
  int rc = ExtendedRequestName.Assign(name != nullptr ? name : "");
  if (rc == kOk) rc = ExtendedRequestValue.Assign(value != nullptr ? value : "", value != nullptr ? length : 0);
  return rc != kOk ? rc : PerformAction(kLdapExtended);
}

}  // namespace velquor
