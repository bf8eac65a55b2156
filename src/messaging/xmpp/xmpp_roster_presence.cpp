// The XMPP roster (results and pushes into the buddy list, the roster
// edits) and presence (own availability, probes, subscriptions and every
// incoming presence stanza).
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "messaging/xmpp/xmpp_client_engine.h"
#include "messaging/xmpp/xmpp_stanza_texts.h"

namespace velquor {
namespace {

constexpr int kBadIndex = 432;

constexpr const char* kSubscriptionNames[] = {"none", "to", "from", "both", "remove"};
constexpr const char* kShowValues[] = {"offline", "chat", "away", "xa", "dnd"};
constexpr const char* kStatusTexts[] = {"Offline.", "Available for Chat.", "Away.", "Extended Away.",
                                        "Do Not Disturb."};
constexpr int kNoShow = 255;

// 603 with "XML data is invalid: expected "<want>" tag but found "<found>".".
int ExpectedTag(XmppClientEngine& e, const char* want, const char* found) {
  ByteString text("XML data is invalid: expected \"");
  text.AppendText(want);
  text.AppendText("\" tag but found \"");
  text.AppendText(found);
  text.AppendText("\".");
  return e.SetErrorParts(kXmppInvalidXml, text.CStr(), nullptr, nullptr);
}

// Calls visit(piece, length) for each piece of text cut at ",", empty pieces skipped.
template <typename Visit>
int ForEachGroup(const char* text, Visit visit) {
  const char* p = text != nullptr ? text : "";
  while (*p != '\0') {
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    if (end > p) {
      ByteString piece;
      piece.Assign(p, static_cast<int>(end - p));
      const int rc = visit(piece);
      if (rc != 0) return rc;
    }
    p = *end == ',' ? end + 1 : end;
  }
  return 0;
}

}  // namespace

// ---- Roster ---------------------------------------------------------------------------

int XmppClientEngine::FindBuddy(const char* text) {
  const int index = roster.Find(text);
  if (index >= 0) return index;
  // The host may name a buddy as it names recipients: completed.
  ByteString qualified;
  if (QualifyJid(text, qualified) != 0) return -1;
  return roster.Find(qualified.CStr());
}

int XmppClientEngine::CheckBuddyIndex(int index) {
  if (index >= 0 && index < roster.Count()) return 0;
  return SetErrorParts(kBadIndex, "Invalid Buddy index", nullptr, nullptr);
}

int XmppClientEngine::SetBuddyNickName(int i, const char* text) {
  const int rc = CheckBuddyIndex(i);
  return rc != 0 ? rc : roster.SetNickName(i, text);
}

int XmppClientEngine::HandleRosterQuery(const char* type, const char* from) {
  // Roster results and pushes come from the server or from the own bare JID.
  if (*from != '\0') {
    XmppJid own;
    own.node.CopyFrom(jid.node);
    own.domain.CopyFrom(jid.domain);
    if (strcasecmp(from, own.GetFull(1)) != 0) return 0;
  }
  const bool result = strcasecmp(type, "result") == 0;
  const bool push = strcasecmp(type, "set") == 0;
  const int n = stanza.ChildCount();
  if (result) {
    const int rc = roster.SetCount(n);
    if (rc != 0) return rc;
  }
  for (int i = 1; i <= n; ++i) {
    XmppRosterItem item;
    int rc = ParseRosterItem(i, item);
    if (rc != 0) return rc;
    if (result) {
      rc = roster.SetItem(i - 1, item);
    } else if (push) {
      rc = MergeRosterItem(item);
    }
    if (rc != 0) return rc;
  }
  FireSync();
  return 0;
}

int XmppClientEngine::ParseRosterItem(int index, XmppRosterItem& item) {
  item.Clear();
  char path[24];
  std::snprintf(path, sizeof path, "[%d]", index);
  int rc = stanza.Select(path);
  if (rc != 0) return rc;
  XmlCompactDom& document = stanza.parser.Document();
  if (!stanza.IsCurrentElement("item", "")) {
    rc = ExpectedTag(*this, "item", document.GetQualifiedName());
    stanza.Select("..");
    return rc;
  }
  item.jid.Assign(stanza.Attribute("jid"));
  item.name.Assign(stanza.Attribute("name"));
  item.ask.Assign(stanza.Attribute("ask"));
  const char* subscription = stanza.Attribute("subscription");
  for (int s = 0; s < 5; ++s) {
    if (strcasecmp(subscription, kSubscriptionNames[s]) == 0) item.subscription = s;
  }
  const int groups = stanza.ChildCount();
  for (int k = 1; k <= groups; ++k) {
    std::snprintf(path, sizeof path, "[%d]", k);
    if (stanza.Select(path) != 0) return SetErrorParts(kXmppInvalidXml, stanza.lastErrorText.CStr(), nullptr, nullptr);
    if (!stanza.IsCurrentElement("group", "")) return ExpectedTag(*this, "group", document.GetQualifiedName());
    if (k > 1) item.groups.AppendChar(',');
    item.groups.AppendText(document.GetText());
    stanza.Select("..");
  }
  return stanza.Select("..");
}

int XmppClientEngine::MergeRosterItem(const XmppRosterItem& item) {
  int index = roster.Find(item.jid.CStr());
  if (item.subscription != kXmppSubscriptionRemove) {
    if (index < 0) {
      index = roster.Count();
      const int rc = roster.SetCount(index + 1);
      if (rc != 0) return rc;
    }
    const int rc = roster.SetItem(index, item);
    if (rc != 0) return rc;
    FireBuddyUpdate(index);
    return 0;
  }
  if (index < 0) return 0;
  const int rc = roster.SetItem(index, item);
  if (rc != 0) return rc;
  FireBuddyUpdate(index);
  return roster.RemoveAt(index);
}

int XmppClientEngine::AppendRosterText(const char* what, const char* text, ByteString& out) {
  if (EscapeNameAndGroup) return AppendCharacterData(what, text, out);
  // The host's text is already escaped: it must stay character data of an
  // element or of an attribute in single quotes.
  if (XmppFindForbiddenControl(text) >= 0 || std::strpbrk(text, "<'\"") != nullptr) {
    return SetErrorParts(kXmppInvalidXml, "The roster ", what,
                         " is not escaped character data (EscapeNameAndGroup is off).");
  }
  return out.AppendText(text);
}

int XmppClientEngine::SetRosterItem(const char* buddy, const char* name, const char* groups) {
  ByteString groupPart;
  if (groups != nullptr && *groups != '\0') {
    bool any = false;
    const int rc = ForEachGroup(groups, [&](const ByteString& piece) {
      any = true;
      ByteString value;
      const int escaped = AppendRosterText("group", piece.CStr(), value);
      return escaped != 0 ? escaped : AppendElement(groupPart, "group", value.CStr());
    });
    if (rc != 0) return rc;
    // A text of commas only still names one (empty) group.
    if (!any) groupPart.AppendText("<group></group>");
  }
  ByteString nameValue;
  if (name != nullptr && *name != '\0') {
    const int rc = AppendRosterText("name", name, nameValue);
    if (rc != 0) return rc;
  }
  ByteString text("<iq from='");
  XmppAppendEscaped(jid.GetFull(1), text);
  text.AppendText("' type='set' id='");
  NextId(text);
  text.AppendText("'><query xmlns='jabber:iq:roster'><item jid='");
  ByteString qualified;
  if (const int rc = QualifyJid(buddy, qualified); rc != 0) return rc;
  XmppAppendEscaped(qualified.CStr(), text);
  text.AppendChar('\'');
  if (!nameValue.IsEmpty()) {
    text.AppendText(" name='");
    text.AppendString(nameValue);
    text.AppendChar('\'');
  }
  text.AppendChar('>');
  text.AppendString(groupPart);
  text.AppendText("</item></query></iq>");
  return SendAndWait(text.CStr(), nullptr, nullptr, 0);
}

int XmppClientEngine::AddBuddy(const char* buddy, const char* name, const char* groups) {
  const int index = FindBuddy(buddy);
  if (index < 0) return SetRosterItem(buddy, name, groups);
  ByteString merged;
  merged.Assign(groups);
  ForEachGroup(roster.Groups(index), [&](const ByteString& piece) {
    if (std::strstr(merged.CStr(), piece.CStr()) != nullptr) return 0;
    merged.AppendChar(',');
    return merged.AppendString(piece);
  });
  return SetRosterItem(buddy, name, merged.CStr());
}

int XmppClientEngine::RemoveBuddy(const char* buddy, const char* name, const char* group) {
  const int index = FindBuddy(buddy);
  if (index < 0) return 0;
  if (group == nullptr || *group == '\0') {
    ByteString text("<iq from='");
    XmppAppendEscaped(jid.GetFull(1), text);
    text.AppendText("' type='set' id='");
    NextId(text);
    text.AppendText("'><query xmlns='jabber:iq:roster'><item jid='");
    ByteString qualified;
    if (const int rc = QualifyJid(buddy, qualified); rc != 0) return rc;
    XmppAppendEscaped(qualified.CStr(), text);
    text.AppendText("' subscription='remove'/></query></iq>");
    return SendAndWait(text.CStr(), nullptr, nullptr, 0);
  }
  ByteString kept;
  ForEachGroup(roster.Groups(index), [&](const ByteString& piece) {
    if (std::strstr(group, piece.CStr()) != nullptr) return 0;
    if (!kept.IsEmpty()) kept.AppendChar(',');
    return kept.AppendString(piece);
  });
  return SetRosterItem(buddy, name, kept.CStr());
}

int XmppClientEngine::UpdateBuddyGroup(int index, const char* groups) {
  const int rc = CheckBuddyIndex(index);
  if (rc != 0) return rc;
  ByteString buddy;
  buddy.Assign(roster.Jid(index));
  ByteString name;
  name.Assign(roster.Name(index));
  return SetRosterItem(buddy.CStr(), name.CStr(), groups);
}

// ---- Presence -------------------------------------------------------------------------

const char* XmppClientEngine::PresenceStatusText(int code) {
  return code >= 0 && code <= 4 ? kStatusTexts[code] : "";
}

int XmppClientEngine::ChangePresence(int code, const char* status) {
  Presence = code;
  const int rc = Status.Assign(status != nullptr && *status != '\0' ? status : PresenceStatusText(code));
  if (rc != 0) return rc;
  return IsConnected() ? SendPresence() : 0;
}

int XmppClientEngine::SendPresence() {
  ByteString text("<presence>");
  if (Presence != kNoShow) {
    const char* show = Presence >= 0 && Presence <= 4 ? kShowValues[Presence] : "";
    text.AppendText("<show>");
    text.AppendText(show);
    text.AppendText("</show>");
  }
  // The status is the host's text: escaped, so that it stays text.
  const int rc = AppendTextElement(text, "status", "Status", Status.CStr());
  if (rc != 0) return rc;
  text.AppendText("</presence>");
  return SendStanza(text.CStr());
}

int XmppClientEngine::QualifyJid(const char* text, ByteString& out) {
  // Escaping stops at such a byte: the stanza would name a shorter JID.
  if (const int refused = RefuseForbiddenControl("The JID", text); refused != 0) return refused;
  XmppJid scratch;
  ByteString domain;
  domain.Assign(EffectiveUserDomain());
  const int rc = scratch.Set(text != nullptr ? text : "", domain.CStr(), "");
  if (rc != 0) return rc;
  return out.AppendText(scratch.GetFull(1));
}

int XmppClientEngine::SendPresenceTo(const char* buddy, const char* typePart) {
  ByteString qualified;
  int rc = QualifyJid(buddy, qualified);
  if (rc != 0) return rc;
  ByteString text("<presence to='");
  XmppAppendEscaped(qualified.CStr(), text);
  text.AppendChar('\'');
  text.AppendText(typePart);
  text.AppendText("/>");
  return SendStanza(text.CStr());
}

int XmppClientEngine::ProbePresence(const char* buddy) {
  ByteString qualified;
  int rc = QualifyJid(buddy, qualified);
  if (rc != 0) return rc;
  ByteString text("<presence type='probe' to='");
  XmppAppendEscaped(qualified.CStr(), text);
  text.AppendText("'/>");
  return SendStanza(text.CStr());
}

int XmppClientEngine::AcceptSubscription(const char* buddy) {
  const int rc = SendPresenceTo(buddy, " type='subscribed'");
  return rc != 0 ? rc : SendPresenceTo(buddy, "");
}

int XmppClientEngine::OnPresence() {
  ByteString from;
  from.Assign(stanza.Attribute("from"));
  ByteString type;
  type.Assign(stanza.Attribute("type"));
  if (type.EqualsIgnoreCase("error")) return stanza.ParseStanzaError(*this);
  XmppJid sender;
  if (type.EqualsIgnoreCase("subscribe") && SendSubscriptionResponse) {
    int accept = 1;
    int rc = sender.Set(from.CStr(), "", "");
    if (rc != 0) return rc;
    ByteString node;
    node.Assign(sender.GetNode(0));
    FireSubscriptionRequest(node.CStr(), sender.domain.CStr(), accept);
    if (IgnoreSubscriptionRequests) return 0;
    return accept != 0 ? AcceptSubscription(from.CStr()) : CancelSubscription(from.CStr());
  }
  int availability = type.IsEmpty() ? 1 : 0;
  ByteString status;
  const int n = stanza.ChildCount();
  for (int k = 1; k <= n; ++k) {
    char path[24];
    std::snprintf(path, sizeof path, "[%d]", k);
    if (stanza.Select(path) != 0) return SetErrorParts(kXmppInvalidXml, stanza.lastErrorText.CStr(), nullptr, nullptr);
    XmlCompactDom& document = stanza.parser.Document();
    const char* name = document.GetQualifiedName();
    if (strcasecmp(name, "show") == 0) {
      for (int s = 0; s < 5; ++s) {
        if (strcasecmp(document.GetText(), kShowValues[s]) == 0) availability = s;
      }
    } else if (strcasecmp(name, "status") == 0) {
      status.Assign(document.GetText());
    }
    stanza.Select("..");
  }
  const int rc = sender.Set(from.CStr(), "", "");
  if (rc != 0) return rc;
  if (status.IsEmpty()) status.Assign(PresenceStatusText(availability));
  ByteString node;
  node.Assign(sender.GetNode(0));
  FirePresence(node.CStr(), sender.domain.CStr(), sender.resource.CStr(), availability, status.CStr());
  return 0;
}

}  // namespace velquor
