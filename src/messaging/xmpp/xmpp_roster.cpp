// The buddy list in its packed form.
#include "messaging/xmpp/xmpp_roster.h"

#include <strings.h>

#include <cstdlib>

#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

constexpr int kBadIndex = 432;

}  // namespace

void XmppRosterItem::Clear() {
  jid.Clear();
  name.Clear();
  groups.Clear();
  ask.Clear();
  status.Assign("Availible.");
  presence = 0;
  subscription = 0;
  nickName.Clear();
}

int XmppRoster::SetCount(int n) {
  if (n < 0) return kBadIndex;
  if (n == 0) return list_.Clear();
  const int old = Count();
  int rc = list_.Resize(n * kSlots);
  for (int i = old; rc == 0 && i < n; ++i) {
    rc = SetSubscription(i, 0);
    if (rc == 0) rc = SetPresenceCode(i, 0);
    if (rc == 0) rc = SetStatus(i, "Available.");
  }
  return rc;
}

int XmppRoster::SetSlot(int i, int slot, const char* text) {
  if (i < 0 || i > Count()) return kBadIndex;
  return list_.SetItemText(i * kSlots + slot, text != nullptr ? text : "");
}

const char* XmppRoster::Slot(int i, int slot) const {
  if (i < 0 || i >= Count()) return "";
  const char* text = list_.GetItem(i * kSlots + slot);
  return text != nullptr ? text : "";
}

int XmppRoster::SetSubscription(int i, int32_t value) {
  if (i < 0 || i > Count()) return kBadIndex;
  return list_.SetItemInt(i * kSlots + 5, value);
}

int XmppRoster::SetPresenceCode(int i, int32_t value) {
  if (i < 0 || i > Count()) return kBadIndex;
  return list_.SetItemInt(i * kSlots + 6, value);
}

int32_t XmppRoster::GetSubscription(int i) const { return static_cast<int32_t>(std::atoi(Slot(i, 5))); }
int32_t XmppRoster::GetPresenceCode(int i) const { return static_cast<int32_t>(std::atoi(Slot(i, 6))); }

int XmppRoster::SetItem(int i, const XmppRosterItem& item) {
  int rc = SetJid(i, item.jid.CStr());
  if (rc == 0) rc = SetName(i, item.name.CStr());
  if (rc == 0) rc = SetGroups(i, item.groups.CStr());
  if (rc == 0) rc = SetAsk(i, item.ask.CStr());
  if (rc == 0) rc = SetStatus(i, item.status.CStr());
  if (rc == 0) rc = SetSubscription(i, item.subscription);
  if (rc == 0) rc = SetPresenceCode(i, item.presence);
  if (rc == 0) rc = SetNickName(i, item.nickName.CStr());
  return rc;
}

int XmppRoster::GetItem(int i, XmppRosterItem& item) const {
  if (i < 0 || i > Count()) return kBadIndex;
  int rc = item.jid.Assign(Jid(i));
  if (rc == 0) rc = item.name.Assign(Name(i));
  if (rc == 0) rc = item.groups.Assign(Groups(i));
  if (rc == 0) rc = item.ask.Assign(Slot(i, 3));
  if (rc == 0) rc = item.status.Assign(Slot(i, 4));
  item.subscription = GetSubscription(i);
  item.presence = GetPresenceCode(i);
  if (rc == 0) rc = item.nickName.Assign(NickName(i));
  return rc;
}

int XmppRoster::RemoveAt(int i) {
  const int count = Count();
  if (i < 0 || i >= count) return kBadIndex;
  for (int s = 0; s < kSlots; ++s) {
    const int rc = list_.RemoveAt(i * kSlots);
    if (rc != 0) return rc;
  }
  return 0;
}

int XmppRoster::Find(const char* jid) const {
  for (int i = 0; i < Count(); ++i) {
    if (strcasecmp(Jid(i), jid != nullptr ? jid : "") == 0) return i;
  }
  return -1;
}

}  // namespace velquor
