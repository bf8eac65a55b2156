// XmppRoster: the buddy list, eight strings per buddy in one packed list
// (JID, roster name, comma-joined groups, ask, status text, subscription,
// presence code, local nick name), and XmppRosterItem, the record through
// which one buddy is read and written.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

// Subscription values of a roster item.
enum XmppSubscription : int32_t {
  kXmppSubscriptionNone = 0,
  kXmppSubscriptionTo = 1,
  kXmppSubscriptionFrom = 2,
  kXmppSubscriptionBoth = 3,
  kXmppSubscriptionRemove = 4,
};

struct XmppRosterItem {
  XmppRosterItem() { Clear(); }
  void Clear();

  ByteString jid;
  ByteString name;
  ByteString groups;
  ByteString ask;
  ByteString status;
  int32_t presence = 0;
  int32_t subscription = 0;
  ByteString nickName;
};

class XmppRoster {
 public:
  static constexpr int kSlots = 8;

  int Count() const { return list_.Count() / kSlots; }
  // Resizes to n buddies (new ones: subscription 0, presence 0, status
  // "Available."); 432 for n < 0.
  int SetCount(int n);
  int SetJid(int i, const char* text) { return SetSlot(i, 0, text); }
  int SetName(int i, const char* text) { return SetSlot(i, 1, text); }
  int SetGroups(int i, const char* text) { return SetSlot(i, 2, text); }
  int SetAsk(int i, const char* text) { return SetSlot(i, 3, text); }
  int SetStatus(int i, const char* text) { return SetSlot(i, 4, text); }
  int SetSubscription(int i, int32_t value);
  int SetPresenceCode(int i, int32_t value);
  int SetNickName(int i, const char* text) { return SetSlot(i, 7, text); }
  const char* Jid(int i) const { return Slot(i, 0); }
  const char* Name(int i) const { return Slot(i, 1); }
  const char* Groups(int i) const { return Slot(i, 2); }
  const char* NickName(int i) const { return Slot(i, 7); }
  int32_t GetSubscription(int i) const;
  int32_t GetPresenceCode(int i) const;
  // All eight slots, stopping at the first error.
  int SetItem(int i, const XmppRosterItem& item);
  int GetItem(int i, XmppRosterItem& item) const;
  int RemoveAt(int i);
  // The first buddy whose JID equals jid without regard to ASCII case; -1.
  int Find(const char* jid) const;

 private:
  int SetSlot(int i, int slot, const char* text);
  const char* Slot(int i, int slot) const;

  PackedStringList list_;
};

}  // namespace velquor
