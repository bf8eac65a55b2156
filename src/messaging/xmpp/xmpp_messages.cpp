// XMPP messages: the message stanza built from the message properties,
// received messages with delivery receipts and error messages, and the
// conversion of an HTML body into plain text.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messaging/xmpp/xmpp_client_engine.h"
#include "messaging/xmpp/xmpp_stanza_texts.h"
#include "xml/xml_parser.h"

namespace velquor {
namespace {

// Turns the message properties into an outgoing stanza and an incoming stanza into an event.
// SetMessageHtml can run an HTML body through HtmlToText, which fills MessageHTML and MessageText
// in the same parse. SendMessage checks and escapes the texts, empties the properties, logs in
// when there is no connection, sends, and then closes a connection it has opened itself.
// HandleMessage reads the children of the received stanza, answers a receipt request on the way
// and ends with FireMessageIn; an error message fires an error event first and goes on only if
// FireAsMessage lists its code.
constexpr const char* kTypeNames[] = {"normal", "chat", "groupchat", "headline", "error"};
constexpr int kTypeError = 4;
constexpr char kReceiptsNs[] = "urn:xmpp:receipts";
constexpr int kSendWaitMillis = 200;

// Entities stand as one marker byte in the parsed text, so that the
// converter tells them from the characters they spell.
enum Marker : char { kLt = 1, kGt = 2, kAmp = 3, kNbsp = 4, kQuot = 5 };
// Both tables are indexed by the marker byte; entry 0 is a filler, as markers start at 1.
// EvalEntity relies on the same order: "amp" has index 2 there, becomes byte 3, and entry 3 is the
// ampersand in either table.
constexpr const char* kMarkerEntities[] = {"", "&lt;", "&gt;", "&amp;", "&nbsp;", "&quot;"};
constexpr char kMarkerChars[] = {0, '<', '>', '&', ' ', '"'};

bool IsMarker(char c) { return c >= kLt && c <= kQuot; }

bool NameIn(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (strcasecmp(name, n) == 0) return true;
  }
  return false;
}

// Rebuilds the HTML and writes its plain text while the parser runs.
class HtmlToText : public XmlSaxHandler {
 public:
  // Keeps references, so the parser and both strings have to outlive the converter.
  HtmlToText(XmlParser& parser, ByteString& html, ByteString& text) : parser_(parser), html_(html), text_(text) {}

  int EvalEntity(const char* name, ByteString& value) override {
    static const char* const kNames[] = {"lt", "gt", "amp", "nbsp", "quot"};
    for (int i = 0; i < 5; ++i) {
      if (std::strcmp(name, kNames[i]) == 0) {
        value.Clear();
        return value.AppendChar(static_cast<char>(i + 1));
      }
    }
    return 0;
  }

  int StartElement(const char*, const char* name, const char*, int) override {
    html_.AppendChar('<');
    html_.AppendText(name);
    for (uint32_t i = 0; i < parser_.GetAttributeCount(); ++i) {
      const char* value = parser_.GetAttributeValue(i);
      html_.AppendChar(' ');
      html_.AppendText(parser_.GetAttributeName(i));
      if (value == nullptr || *value == '\0') continue;
      // Looks for a literal quote only: one written as an entity is a marker byte here and goes
      // back out as an entity, so it cannot end the value early.
      const char quote = std::strchr(value, '"') != nullptr ? '\'' : '"';
      html_.AppendChar('=');
      html_.AppendChar(quote);
      for (const char* p = value; *p != '\0'; ++p) {
        if (IsMarker(*p)) {
          html_.AppendText(kMarkerEntities[static_cast<int>(*p)]);
        } else {
          html_.AppendChar(*p);
        }
      }
      html_.AppendChar(quote);
    }
    html_.AppendChar('>');
    if (strcasecmp(name, "PRE") == 0) inPre_ = true;
    if (strcasecmp(name, "P") == 0) text_.AppendText("\r\n\r\n");
    // The short circuit keeps the reads inside the name: name[2] is read only after name[1] proved
    // to be a digit. "H2" matches, "HR" does not.
    if (NameIn(name, {"BR", "LI", "DT", "DD", "UL", "OL", "TR"}) ||
        ((name[0] == 'H' || name[0] == 'h') && name[1] >= '1' && name[1] <= '9' && name[2] == '\0')) {
      text_.AppendText("\r\n");
    }
    if (NameIn(name, {"TD", "TH", "LI", "DT", "DD"})) text_.AppendText("  ");
    if (strcasecmp(name, "DIV") == 0) text_.AppendText("\r\n");
    return 0;
  }

  int EndElement(const char*, const char* name, const char*, int) override {
    html_.AppendText("</");
    html_.AppendText(name);
    html_.AppendChar('>');
    if (strcasecmp(name, "PRE") == 0) inPre_ = false;
    return 0;
  }

  // Collapses runs of whitespace in the plain text while the HTML keeps them: "a", blank, newline,
  // "b" becomes "a b". spaceBefore starts from the end of the text written so far, so a run split
  // over two calls, or one after a line break, is collapsed as well.
  int Characters(const char* chars) override {
    const int length = text_.Length();
    bool spaceBefore = length > 0 && (text_.CStr()[length - 1] == '\n' || text_.CStr()[length - 1] == ' ');
    for (const char* p = chars; *p != '\0'; ++p) {
      const char c = *p;
      if (IsMarker(c)) {
        text_.AppendChar(kMarkerChars[static_cast<int>(c)]);
        html_.AppendText(kMarkerEntities[static_cast<int>(c)]);
        // A non-breaking blank is written each time, so two of them stay two; outside PRE an
        // ordinary blank after it is dropped.
        spaceBefore = c == kNbsp;
      } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
        html_.AppendChar(c);
        if (inPre_) {
          text_.AppendChar(c);
        } else if (!spaceBefore) {
          text_.AppendChar(' ');
        }
        spaceBefore = true;
      } else {
        html_.AppendChar(c);
        text_.AppendChar(c);
        spaceBefore = false;
      }
    }
    return 0;
  }

  int IgnorableWhitespace(const char* chars) override {
    const int length = text_.Length();
    if (length > 0 && text_.CStr()[length - 1] != '\n' && text_.CStr()[length - 1] != ' ') text_.AppendChar(' ');
    return html_.AppendText(chars);
  }
  int Comment(const char* text) override {
    html_.AppendText("<!--");
    html_.AppendText(text);
    return html_.AppendText("-->");
  }
  int Meta(const char* text) override {
    html_.AppendText("<!");
    html_.AppendText(text);
    return html_.AppendChar('>');
  }
  int PI(const char* text) override {
    html_.AppendText("<?");
    html_.AppendText(text);
    return html_.AppendChar('>');
  }
  int SpecialSection(const char* section, const char* text) override {
    html_.AppendText("<![");
    html_.AppendText(section);
    html_.AppendText(" [");
    html_.AppendText(text);
    return html_.AppendText("]]>");
  }

 private:
  XmlParser& parser_;
  ByteString& html_;
  ByteString& text_;
  bool inPre_ = false;
};

}  // namespace

// Without ParseHTML the text is stored as given and MessageText stays untouched. With it both
// properties are rebuilt from the HTML, so a MessageText set earlier is lost; after a parse error
// they hold what was converted up to that point.
int XmppClientEngine::SetMessageHtml(const char* text) {
  if (!ParseHTML) return MessageHTML.Assign(text);
  MessageHTML.Clear();
  MessageText.Clear();
  XmlParser parser;
  HtmlToText converter(parser, MessageHTML, MessageText);
  parser.handler = &converter;
  parser.htmlComments = 1;
  const char* input = text != nullptr ? text : "";
  int rc = parser.AppendAndProcess(input, static_cast<uint32_t>(std::strlen(input)));
  if (rc == 0) rc = parser.FinishParse(1);
  if (rc != 0) return SetErrorParts(rc, parser.ErrorText(), nullptr, nullptr);
  return 0;
}

int XmppClientEngine::RefuseForbiddenControl(const char* what, const char* text) {
  const int bad = XmppFindForbiddenControl(text);
  if (bad < 0) return kOk;
  char detail[64];
  std::snprintf(detail, sizeof detail, " holds a control character (0x%02X) that XML does not allow.",
                static_cast<unsigned char>(text[bad]));
  return SetErrorParts(kXmppInvalidXml, what, detail, nullptr);
}

int XmppClientEngine::AppendCharacterData(const char* what, const char* text, ByteString& out) {
  if (const int refused = RefuseForbiddenControl(what, text); refused != kOk) return refused;
  const int rc = XmppAppendEscaped(text, out);
  return rc == kOk ? kOk : SetErrorParts(rc, "Out of memory.", nullptr, nullptr);
}

int XmppClientEngine::AppendTextElement(ByteString& out, const char* name, const char* what, const char* text) {
  // A string of its own, so that a refused text leaves out without half an element.
  ByteString escaped;
  const int rc = AppendCharacterData(what, text, escaped);
  if (rc != kOk) return rc;
  return AppendElement(out, name, escaped.CStr());
}

int XmppClientEngine::SendMessage(const char* to) {
  // Remembered because the login below changes the answer: at the end it tells whether this call
  // opened the connection and has to close it.
  const bool connected = IsConnected();
  // Every text goes in as character data (RFC 6120 section 11.1), checked
  // before anything is sent: a refused message keeps its properties.
  ByteString children;
  int rc = RefuseForbiddenControl("The JID", to);
  if (rc == 0 && !MessageThread.IsEmpty()) {
    rc = AppendTextElement(children, "thread", "MessageThread", MessageThread.CStr());
  }
  if (rc == 0 && !MessageSubject.IsEmpty()) {
    rc = AppendTextElement(children, "subject", "MessageSubject", MessageSubject.CStr());
  }
  if (rc == 0 && !MessageText.IsEmpty()) rc = AppendTextElement(children, "body", "MessageText", MessageText.CStr());
  if (rc != 0) return rc;
  // The message properties are taken and cleared first; the stanza is built
  // after an automatic login, when the own JID has its domain.
  ByteString body;
  ByteString html;
  ByteString other;
  // Thread and subject are already in children and need no copy; body is kept to tell further down
  // whether there was one.
  body.CopyFrom(MessageText);
  html.CopyFrom(MessageHTML);
  other.CopyFrom(MessageOtherData);
  // From here on a failed login or send does not bring the properties back.
  MessageText.Clear();
  MessageHTML.Clear();
  MessageSubject.Clear();
  MessageThread.Clear();
  MessageOtherData.Clear();
  if (!connected) {
    // Passes the stored password's own pointer, which LogIn recognises as unchanged.
    rc = Connect(User(), Password.CStr());
    if (rc != 0) return rc;
  }
  ByteString qualified;
  rc = QualifyJid(to, qualified);
  if (rc != 0) return rc;
  ByteString text("<message to='");
  XmppAppendEscaped(qualified.CStr(), text);
  text.AppendText("' from='");
  XmppAppendEscaped(jid.GetFull(1), text);
  text.AppendText("' type='");
  if (MessageType >= 0 && MessageType <= kTypeError) text.AppendText(kTypeNames[MessageType]);
  lastMessageId.Assign("XMPPMessage");
  NextId(lastMessageId);
  text.AppendText("' id='");
  text.AppendString(lastMessageId);
  text.AppendText("'>");
  text.AppendString(children);
  if (!html.IsEmpty()) {
    if (body.IsEmpty()) text.AppendText("<body/>");
    // html and other go in as markup, unescaped, so the host has to supply well-formed XML in
    // them.
    text.AppendString(html);
  }
  text.AppendString(other);
  if (EnableMessageDeliveryReceipts) text.AppendText("<request xmlns='urn:xmpp:receipts'/>");
  rc = text.AppendText("</message>");
  if (rc == 0) rc = SendStanza(text.CStr());
  if (connected || !IsConnected()) return rc;
  if (rc == 0) Wait(kSendWaitMillis, this);
  // Disconnect can replace the text. A failed send outranks the result of closing, so its code and
  // text are the ones returned.
  ByteString kept;
  kept.CopyFrom(lastErrorText);
  const int closed = Disconnect();
  if (rc != 0) {
    lastErrorText.CopyFrom(kept);
    return rc;
  }
  return closed;
}

int XmppClientEngine::HandleMessage() {
  // The attributes are copied before the first Select, which moves to another element and would
  // make Attribute read from there.
  ByteString from;
  from.Assign(stanza.Attribute("from"));
  ByteString to;
  to.Assign(stanza.Attribute("to"));
  ByteString type;
  type.Assign(stanza.Attribute("type"));
  ByteString id;
  id.Assign(stanza.Attribute("id"));
  int messageType = 0;
  for (int i = 0; i <= kTypeError; ++i) {
    if (type.EqualsIgnoreCase(kTypeNames[i])) messageType = i;
  }
  if (messageType == kTypeError) {
    int code = 0;
    ByteString detail;
    if (stanza.Select("error") == 0) {
      code = std::atoi(stanza.Attribute("code"));
      const char* contents = stanza.GetContents();
      detail.Assign(contents != nullptr ? contents : "");
    }
    // atoi gives 0 for a missing code or one that is not a number.
    if (code == 0) code = 700;
    FireError(code, detail.CStr());
    char key[24];
    // The commas on both sides keep 404 from matching inside 1404; the list therefore needs them
    // at its ends too, as in ",404,503,".
    std::snprintf(key, sizeof key, ",%d,", code);
    if (std::strstr(FireAsMessage.CStr(), key) == nullptr) return 0;
    // Undoes the move into the error element, since ChildCount below counts from the current
    // element.
    stanza.Select("/");
  }
  ByteString body;
  ByteString html;
  ByteString thread;
  ByteString subject;
  ByteString other;
  const int n = stanza.ChildCount();
  for (int i = 1; i <= n; ++i) {
    char path[32];
    std::snprintf(path, sizeof path, "/message/[%d]", i);
    if (stanza.Select(path) != 0) return SetErrorParts(kXmppInvalidXml, stanza.lastErrorText.CStr(), nullptr, nullptr);
    XmlCompactDom& document = stanza.parser.Document();
    const char* name = document.GetQualifiedName();
    const char* whole = stanza.GetSubTree();
    if (whole == nullptr) whole = "";
    if (strcasecmp(name, "body") == 0) {
      body.Assign(document.GetText());
    } else if (strcasecmp(name, "html") == 0) {
      html.Assign(whole);
    } else if (strcasecmp(name, "thread") == 0) {
      thread.Assign(document.GetText());
    } else if (strcasecmp(name, "subject") == 0) {
      subject.Assign(document.GetText());
    } else if (EnableMessageDeliveryReceipts && stanza.IsCurrentElement("received", kReceiptsNs)) {
      // Names the message being confirmed; set before the event so that its handler can read it,
      // and emptied after.
      MessageDeliveryReceiptId.Assign(stanza.Attribute("id"));
    } else if (EnableMessageDeliveryReceipts && stanza.IsCurrentElement("request", kReceiptsNs)) {
      // The receipt names the sender's values: escaped, so that they stay values.
      ByteString receipt("<message from='");
      // The receipt travels back, so the received "to" becomes its "from" and the received "from"
      // its "to".
      XmppAppendEscaped(to.CStr(), receipt);
      receipt.AppendText("' to='");
      XmppAppendEscaped(from.CStr(), receipt);
      receipt.AppendText("' id='XMPPMessage");
      NextId(receipt);
      receipt.AppendText("'><received xmlns='urn:xmpp:receipts' id='");
      XmppAppendEscaped(id.CStr(), receipt);
      receipt.AppendText("'/></message>");
      const int rc = SendStanza(receipt.CStr());
      if (rc != 0) return rc;
    } else {
      other.AppendText(whole);
    }
  }
  XmppJid sender;
  int rc = sender.Set(from.CStr(), "", "");
  if (rc != 0) return rc;
  ByteString node;
  // Plain form for the event: a node sent as "a\26b" arrives as "a&b".
  node.Assign(sender.GetNode(0));
  MessageXML.CopyFrom(lastStanza);
  FireMessageIn(id.CStr(), node.CStr(), sender.domain.CStr(), sender.resource.CStr(), messageType, subject.CStr(),
                thread.CStr(), body.CStr(), html.CStr(), other.CStr());
  MessageXML.Clear();
  MessageDeliveryReceiptId.Clear();
  return 0;
}

}  // namespace velquor
