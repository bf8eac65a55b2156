// Request ids, trail masking, automatic IQ answers and the legacy digest.
#include "messaging/xmpp/xmpp_stanza_texts.h"

#include <cstring>
#include <initializer_list>

#include "crypto/hash/sha/sha1.h"
#include "messaging/xmpp/xmpp_stanza_reader.h"

namespace velquor {
namespace {

// Matched byte for byte by XmppMaskTrailCopy: an auth stanza is recognised only with this
// attribute order and these single quotes. Change the code that writes the stanza and this text
// together.
constexpr const char kSaslAuthStart[] = "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='";
// The closing "'>" is part of each entry, so a longer mechanism name that merely starts with PLAIN
// does not match, and mechanism must be the tag's last attribute.
constexpr const char* kMaskedAuthMechanisms[] = {"PLAIN'>", "X-MESSENGER-OAUTH2'>"};

// Masks the content of the element that starts the text: from its first
// '>' to its last '<'.
int MaskElementContent(const char* text, ByteString& out) {
  const char* open = std::strchr(text, '>');
  const char* close = std::strrchr(text, '<');
  // An element without content is copied as it stands: either one tag only, where the last '<'
  // comes before the first '>', or a first tag that closes itself with "/>".
  if (open == nullptr || close == nullptr || close <= open || open[-1] == '/') return out.Assign(text);
  // The copy keeps the start tag with its '>', and close supplies the rest: "<a>secret</a>"
  // becomes "<a>******</a>". The mask has a fixed length, so it does not tell how long the content
  // was.
  int rc = out.Assign(text, static_cast<int>(open + 1 - text));
  if (rc == kOk) rc = out.AppendText("******");
  if (rc == kOk) rc = out.AppendText(close);
  return rc;
}

// Stops at the first part that fails; the parts before it stay in out.
int AppendAll(ByteString& out, std::initializer_list<const char*> parts) {
  for (const char* part : parts) {
    const int rc = out.AppendText(part);
    if (rc != kOk) return rc;
  }
  return kOk;
}

// "<iq from='" from "' to='" to "' id='" id "' type='" type "'" into out.
int AppendIqStart(const char* from, const char* to, const char* id, const char* type, ByteString& out) {
  // The start tag is left open, so the caller adds "/>" or ">" and the content. After a failure
  // out holds a partial tag and must not be sent.
  out.Clear();
  int rc = out.AppendText("<iq from='");
  if (rc == kOk) rc = XmppAppendEscaped(from, out);
  if (rc == kOk) rc = out.AppendText("' to='");
  if (rc == kOk) rc = XmppAppendEscaped(to, out);
  if (rc == kOk) rc = out.AppendText("' id='");
  if (rc == kOk) rc = XmppAppendEscaped(id, out);
  if (rc == kOk) rc = out.AppendText("' type='");
  if (rc == kOk) rc = XmppAppendEscaped(type, out);
  if (rc == kOk) rc = out.AppendChar('\'');
  return rc;
}

}  // namespace

// Eight digits hold the whole uint32_t range, so the ids keep one length: 26 gives "0000001A".
int XmppAppendId(uint32_t counter, ByteString& out) { return out.AppendFormat("%08X", counter); }

namespace {
// Takes an unsigned char so that UTF-8 bytes from 0x80 up do not turn negative and pass for
// control bytes.
bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }
}  // namespace

// A bad first byte gives offset 0, so test the result against 0 or -1 and not as a truth value.
// Null counts as text without a forbidden byte.
int XmppFindForbiddenControl(const char* text) {
  if (text == nullptr) return -1;
  for (const char* p = text; *p != '\0'; ++p) {
    if (IsForbiddenControl(static_cast<unsigned char>(*p))) return static_cast<int>(p - text);
  }
  return -1;
}

// Call it once, on the raw value: a second pass would turn "&lt;" into "&amp;lt;". Null appends
// nothing and succeeds.
int XmppAppendEscaped(const char* text, ByteString& out) {
  if (text == nullptr) return kOk;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    int rc;
    switch (*p) {
      case '"': rc = out.AppendText("&quot;"); break;
      case '&': rc = out.AppendText("&amp;"); break;
      case '\'': rc = out.AppendText("&apos;"); break;
      case '<': rc = out.AppendText("&lt;"); break;
      case '>': rc = out.AppendText("&gt;"); break;
      default:
        if (IsForbiddenControl(*p)) return kXmppInvalidXml;
        // The check above has already returned for the other control bytes, so only TAB, LF and CR
        // become references here: "&#9;", "&#10;" and "&#13;". Written literally in an attribute
        // value, an XML parser would normalise them to spaces.
        rc = *p < 0x20 ? out.AppendFormat("&#%u;", static_cast<unsigned>(*p)) : out.AppendChar(static_cast<char>(*p));
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

bool XmppIsElementName(const char* text) {
  if (text == nullptr) return false;
  // Plain ASCII ranges keep the answer independent of the locale. The colon is left out, so a
  // prefixed name such as "a:b" is refused, as are "9a" and "a b".
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(*text)) return false;
  for (const char* p = text + 1; *p != '\0'; ++p) {
    if (!letter(*p) && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '.') return false;
  }
  return true;
}

int XmppMaskTrailCopy(const char* text, bool maskContent, ByteString& out) {
  if (text == nullptr) text = "";
  // The caller's request comes first and masks whatever element starts the text, without looking
  // at its name.
  if (maskContent) return MaskElementContent(text, out);
  if (std::strncmp(text, kSaslAuthStart, sizeof kSaslAuthStart - 1) == 0) {
    const char* mechanism = text + sizeof kSaslAuthStart - 1;
    for (const char* masked : kMaskedAuthMechanisms) {
      if (std::strncmp(mechanism, masked, std::strlen(masked)) == 0) return MaskElementContent(text, out);
    }
  }
  const char* open = std::strstr(text, "<password>");
  // The search for the end tag starts at the opening tag, so an end tag earlier in the text cannot
  // be paired with it.
  const char* close = open != nullptr ? std::strstr(open, "</password>") : nullptr;
  if (close == nullptr) return out.Assign(text);
  int rc = out.Assign(text, static_cast<int>(open + std::strlen("<password>") - text));
  if (rc == kOk) rc = out.AppendText("******");
  if (rc == kOk) rc = out.AppendText(close);
  return rc;
}

// A 603 from XmppAppendEscaped also comes back from here, when one of the values holds a forbidden
// control byte.
int XmppBuildIqReply(const char* from, const char* to, const char* id, const char* type, ByteString& out) {
  int rc = AppendIqStart(from, to, id, type, out);
  if (rc == kOk) rc = out.AppendText("/>");
  return rc;
}

int XmppBuildDiscoInfoReply(const char* from, const char* to, const char* id, bool receipts, ByteString& out) {
  int rc = AppendIqStart(from, to, id, "result", out);
  if (rc == kOk) {
    rc = AppendAll(out, {">", "<query xmlns='http://jabber.org/protocol/disco#info'>",
                         "<feature var='http://jabber.org/protocol/disco#info'/>",
                         "<feature var='http://jabber.org/protocol/si/profile/file-transfer'/>",
                         "<feature var='http://jabber.org/protocol/ibb'/>"});
  }
  // Receipts are advertised only when the caller has them enabled; the other features are fixed
  // text. A feature listed here invites peers to use it, so keep the list in step with what the
  // engine handles.
  if (rc == kOk && receipts) rc = out.AppendText("<feature var='urn:xmpp:receipts'/>");
  if (rc == kOk) rc = AppendAll(out, {"<feature var='urn:xmpp:jingle:1'/>", "</query>", "</iq>"});
  return rc;
}

int XmppLegacyDigest(const char* streamId, const char* password, ByteString& out) {
  Sha1ByteHash hash;
  // The order is part of the digest: the server hashes the stream id first and then the password,
  // so swapping them makes the login fail. Null counts as empty text.
  const char* parts[] = {streamId != nullptr ? streamId : "", password != nullptr ? password : ""};
  for (const char* part : parts) {
    if (hash.Update(reinterpret_cast<const uint8_t*>(part), static_cast<unsigned>(std::strlen(part))) != 0) {
      return kXmppCannotEncryptPassword;
    }
  }
  const uint8_t* digest = hash.Final();
  // Cleared before the digest is checked, so a failed Final leaves no earlier value in out. A
  // failed Update returns sooner and leaves out untouched.
  out.Clear();
  if (digest == nullptr) return kXmppCannotEncryptPassword;
  return out.AppendHex(digest, 20);
}

}  // namespace velquor
