// The XMPP engine's receive and send paths, stanza dispatch and the IQ
// exchange: ids, the reply wait and the automatic IQ answers.
#include <strings.h>

#include <cstring>

#include "messaging/xmpp/xmpp_client_engine.h"
#include "messaging/xmpp/xmpp_stanza_texts.h"

namespace velquor {
namespace {

constexpr int kWaitFailed = 301;
constexpr char kRegisterNs[] = "jabber:iq:register";
constexpr char kSiNs[] = "http://jabber.org/protocol/si";
constexpr char kIbbNs[] = "http://jabber.org/protocol/ibb";

// Text that starts as markup and ends with a tag's end.
bool IsWellFormedStanzaText(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  const size_t length = std::strlen(text);
  return length > 0 && text[0] == '<' && text[length - 1] == '>';
}

}  // namespace

// ---- Receiving ----------------------------------------------------------------------

int XmppClientEngine::ReportDataIn(char* data, int length, bool eol) {
  (void)eol;
  return OnDataIn(data, length);
}

int XmppClientEngine::OnDataIn(const char* data, int length) {
  // A stream that could not be read, or that either side closed, is over:
  // what follows is dropped.
  if (parseErrorCode != 0 || streamClosed) return 0;
  if (!AbsoluteTimeout) StartDeadline();
  if (zlib.Active != 0) {
    const uint8_t* out = nullptr;
    int outLength = 0;
    // A stream that does not inflate, or whose chunk would inflate beyond
    // the cap (the codec stops there), is ended: its bytes are never read
    // as XML.
    zlib.MaxOutput = maxInflatedBytes;
    if (zlib.Decompress(data, length, out, outLength) != 0) {
      EndUnreadableStream(kXmppInvalidXml, "XML data is invalid: the compressed stream cannot be decompressed.",
                          nullptr);
      return 0;
    }
    data = reinterpret_cast<const char*>(out);
    length = outLength;
  }
  const int rc = incoming.Feed(data, length);
  if (rc != 0 && parseErrorCode == 0) {
    ByteString text;
    text.CopyFrom(incoming.lastErrorText);
    EndUnreadableStream(rc, text.CStr(), incoming.StreamErrorCondition());
  }
  return 0;
}

void XmppClientEngine::EndUnreadableStream(int parseError, const char* parseText, const char* condition) {
  parseErrorCode = parseError;
  // A stream error the dispatcher set keeps its own text.
  if (streamErrorCode == 0) {
    SetErrorParts(parseError, parseText, nullptr, nullptr);
    streamErrorText.CopyFrom(lastErrorText);
  }
  const int code = StreamOrParseError();
  // Nothing more is sent on this stream (SendStanza refuses once its
  // closing tag is out), also from inside the Error event.
  if (condition != nullptr) SendStreamError(condition);
  EndOwnStream();
  ByteString text;
  text.CopyFrom(streamErrorText);
  // The server's stream error ended the stream already and was raised
  // when it came: what follows it is not raised again.
  if (!serverStreamErrorRaised) FireError(code, text.CStr());
  CloseConnection();
}

int XmppClientEngine::SendStreamError(const char* condition) {
  if (!IsConnected() || !streamHeaderSent) return 0;
  ByteString kept;
  kept.CopyFrom(lastErrorText);
  ByteString error("<stream:error><");
  error.AppendText(condition);
  error.AppendText(" xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>");
  const int rc = SendStanza(error.CStr());
  lastErrorText.CopyFrom(kept);
  return rc;
}

int XmppClientEngine::OnStreamOpen(const ByteString& text) {
  FirePITrail(kTrailReceived, text.CStr());
  // The stream header alone, closed, so that the reader can take it.
  ByteString header;
  header.CopyFrom(text);
  header.AppendText("</stream:stream>");
  XmppStanzaReader reader;
  int rc = reader.Load(header);
  streamId.Clear();
  if (rc == 0) {
    streamId.Assign(reader.Attribute("id"));
    if (std::strcmp(reader.Attribute("version"), "1.0") == 0) {
      version1Stream = true;
    } else {
      features.received = true;
    }
  }
  streamHeaderReceived = true;
  return 0;
}

int XmppClientEngine::OnStreamClose(const ByteString& text) {
  FirePITrail(kTrailReceived, text.CStr());
  streamHeaderReceived = false;
  ByteString kept;
  kept.CopyFrom(lastErrorText);
  // The incoming parser, whose callback this is, stops at the closing tag
  // by itself; the compression stream ends with the connection.
  EndOwnStream();
  // Both streams are closed: so is the connection (Disconnected).
  CloseConnection();
  lastErrorText.CopyFrom(kept);
  return 0;
}

int XmppClientEngine::DispatchStanza(const ByteString& text) {
  FirePITrail(kTrailReceived, text.CStr());
  lastStanza.CopyFrom(text);
  int rc = stanza.Load(text);
  if (rc != 0) {
    SetErrorParts(rc, stanza.lastErrorText.CStr(), nullptr, nullptr);
    return SetStreamError(rc);
  }
  ByteString name;
  name.Assign(stanza.Name());
  ByteString uri;
  uri.Assign(stanza.RootNamespace());
  if (name.EqualsIgnoreCase("stream:error")) {
    ByteString message("Server-defined error: ");
    if (stanza.Select("/stream:error/text") == 0) {
      message.AppendText(stanza.parser.Document().GetText());
    } else if (stanza.Select("/stream:error/[1]") == 0) {
      message.AppendText(stanza.parser.Document().GetLocalName());
    } else {
      message.Assign("XMPP protocol error.");
    }
    SetErrorParts(kXmppErrorReply, message.CStr(), nullptr, nullptr);
    SetStreamError(kXmppErrorReply);
    serverStreamErrorRaised = true;
    FireError(kXmppErrorReply, message.CStr());
    return 0;
  }
  if (name.EqualsIgnoreCase("stream:features")) {
    Trail("Parsing features.");
    rc = features.Parse(stanza, version1Stream, GetSslStartMode() == kSslStartNone, *this);
  } else if (name.EqualsIgnoreCase("iq")) {
    ByteString id;
    id.Assign(stanza.Attribute("id"));
    ByteString type;
    type.Assign(stanza.Attribute("type"));
    rc = HandleIq(id.CStr(), type.CStr());
    stanza.Select("/");
  } else if (name.EqualsIgnoreCase("presence")) {
    rc = OnPresence();
    stanza.Select("/");
  } else if (name.EqualsIgnoreCase("message")) {
    rc = HandleMessage();
    stanza.Select("/");
  } else if (!name.EqualsIgnoreCase("stream:stream")) {
    // SASL and TLS answers are matched below; anything else is unknown.
    const bool known = std::strcmp(uri.CStr(), "urn:ietf:params:xml:ns:xmpp-sasl") == 0 ||
                       std::strcmp(uri.CStr(), "urn:ietf:params:xml:ns:xmpp-tls") == 0 ||
                       std::strcmp(uri.CStr(), "http://jabber.org/protocol/compress") == 0;
    if (!known) {
      ByteString message("XML data is invalid: encountered unknown root element tag \"");
      message.AppendString(name);
      message.AppendText("\".");
      SetErrorParts(kXmppInvalidXml, message.CStr(), nullptr, nullptr);
      return SetStreamError(kXmppInvalidXml);
    }
  }
  if (rc != 0) {
    SetStreamError(rc);
    return 0;
  }
  if (awaiting) MatchReply(name.CStr(), uri.CStr());
  return 0;
}

// ---- Sending --------------------------------------------------------------------------

int XmppClientEngine::SendStanza(const char* text, bool maskContent) {
  if (text == nullptr) text = "";
  // Nothing goes out after this side's closing tag: a stream that ended
  // with an error reports that error, one the server closed 601.
  if (streamClosed) {
    const int ended = StreamOrParseError();
    if (ended != 0) return ended;
    if (IsConnected()) return SetErrorParts(kXmppServerDisconnected, "Server disconnected.", nullptr, nullptr);
  }
  const int length = static_cast<int>(std::strlen(text));
  // The check parses the stanza inside a stream of its own.
  static const char kCheckHeader[] = "<stream:stream xmlns:stream='http://etherx.jabber.org/streams'>";
  int rc = 0;
  if (std::strcmp(text, "</stream:stream>") != 0) {
    // Closed after the text, the check stream must end exactly there: a
    // stanza cut short, text outside its elements, or text that closes the
    // stream itself (the check reads nothing after that), does not.
    static const char kCheckEnd[] = "</stream:stream>";
    rc = outgoing.Feed(kCheckHeader, sizeof kCheckHeader - 1);
    if (rc == 0) rc = outgoing.Feed(text, length);
    const bool closedByText = outgoing.Stopped();
    if (rc == 0) rc = outgoing.Feed(kCheckEnd, sizeof kCheckEnd - 1);
    if (rc == 0 && (closedByText || outgoing.Depth() != 0 || !IsWellFormedStanzaText(text))) {
      rc = outgoing.SetError(kXmppInvalidXml, "XML data is invalid: the stanza is incomplete.");
    }
  }
  if (rc != 0) {
    SetErrorParts(rc, outgoing.lastErrorText.CStr(), nullptr, nullptr);
    outgoing.Clear();
    return rc;
  }
  outgoing.Clear();
  ByteString trail;
  XmppMaskTrailCopy(text, maskContent, trail);
  FirePITrail(kTrailSent, trail.CStr());
  if (zlib.Active != 0) {
    const uint8_t* out = nullptr;
    int outLength = 0;
    rc = zlib.Compress(text, length, out, outLength);
    if (rc != 0) return rc;
    return Send(reinterpret_cast<const char*>(out), outLength, true, 0);
  }
  return Send(text, length, true, 0);
}

// ---- Ids and the reply wait -------------------------------------------------------------

int XmppClientEngine::NextId(ByteString& out) {
  ++iqCounter;
  lastIqId.Clear();
  const int rc = XmppAppendId(iqCounter, lastIqId);
  return rc != 0 ? rc : out.AppendString(lastIqId);
}

int XmppClientEngine::SetExpectedReplies(const char* name, const char* uri) {
  expectedNames.Clear();
  expectedUris.Clear();
  if ((name == nullptr || *name == '\0') && (uri == nullptr || *uri == '\0')) return 0;
  int rc = expectedNames.AppendText(name != nullptr ? name : "");
  if (rc == 0) rc = expectedUris.AppendText(uri != nullptr ? uri : "");
  awaiting = true;
  return rc;
}

int XmppClientEngine::SetExpectedReplies(const char* const* names, const char* const* uris, int count) {
  expectedNames.Clear();
  expectedUris.Clear();
  for (int i = 0; i < count; ++i) {
    int rc = expectedNames.AppendText(names[i] != nullptr ? names[i] : "");
    if (rc == 0) rc = expectedUris.AppendText(uris[i] != nullptr ? uris[i] : "");
    if (rc != 0) return rc;
  }
  awaiting = true;
  return 0;
}

void XmppClientEngine::MatchReply(const char* name, const char* uri) {
  if (expectedNames.Count() == 0) {
    if (strcasecmp(name, "iq") == 0 && strcasecmp(stanza.Attribute("id"), lastIqId.CStr()) == 0 &&
        strcasecmp(stanza.Attribute("type"), "result") == 0) {
      awaiting = false;
    }
    return;
  }
  for (int i = 0; i < expectedNames.Count(); ++i) {
    const char* expectedUri = expectedUris.GetItem(i);
    if ((*expectedUri == '\0' || strcasecmp(expectedUri, uri) == 0) &&
        strcasecmp(expectedNames.GetItem(i), name) == 0) {
      awaiting = false;
      return;
    }
  }
}

int XmppClientEngine::SendAndWait(const char* text, const char* const* names, const char* const* uris, int count,
                                  bool maskContent) {
  if (names != nullptr && uris != nullptr && count >= 1) {
    const int rc = SetExpectedReplies(names, uris, count);
    if (rc != 0) return rc;
  }
  int rc = SendStanza(text, maskContent);
  if (rc != 0) {
    awaiting = false;
    return rc;
  }
  while (awaiting) {
    rc = StreamOrParseError();
    if (rc != 0) break;
    if (Wait(SelectWaitMillis, this) == 0) {
      rc = kWaitFailed;
      break;
    }
    rc = StreamOrParseError();
    if (rc != 0) break;
    if (awaiting && !IsConnected()) {
      rc = CheckLastReply();
      if (rc == 0) rc = SetErrorParts(kXmppServerDisconnected, "Server disconnected.", nullptr, nullptr);
      break;
    }
  }
  awaiting = false;
  return rc != 0 ? rc : StreamOrParseError();
}

int XmppClientEngine::SendAndWait(const char* text, const char* name, const char* uri, bool maskContent) {
  int rc = SetExpectedReplies(name, uri);
  if (rc != 0) return rc;
  return SendAndWait(text, nullptr, nullptr, 0, maskContent);
}

int XmppClientEngine::CheckLastReply() {
  if (lastStanza.IsEmpty()) return 0;
  int rc = stanza.Load(lastStanza);
  if (rc != 0) return SetErrorParts(rc, stanza.lastErrorText.CStr(), nullptr, nullptr);
  if (std::strcmp(stanza.Attribute("type"), "error") != 0) return 0;
  return stanza.ParseStanzaError(*this);
}

// ---- Incoming IQs -----------------------------------------------------------------------

int XmppClientEngine::HandleIq(const char* id, const char* type) {
  ByteString from;
  from.Assign(stanza.Attribute("from"));
  if (std::strcmp(type, "error") == 0) {
    // A refused file transfer ends without a close.
    const int transfer = FindTransfer(id, false, -1);
    if (transfer >= 0) {
      EndTransfer(*transfers[transfer], ReplyTarget(from.CStr()), false, true, false);
      stanza.Select("/");
    }
    return stanza.ParseStanzaError(*this);
  }
  int ignore = 0;
  FireIq(lastStanza.CStr(), id, from.CStr(), type, ignore);
  if (ignore != 0) {
    Trail("IQ ignored at user's request.");
    return 0;
  }
  const char* replyType = "result";
  bool ping = false;
  if (stanza.ChildCount() < 1) {
    replyType = "error";
  } else if (stanza.Select("/iq/[1]") == 0) {
    if (stanza.IsCurrentElement("query", "http://jabber.org/protocol/disco#info") &&
        std::strcmp(stanza.NamespaceUri(), "http://jabber.org/protocol/disco#info") == 0) {
      return AnswerDiscoInfo(id, type, from.CStr());
    }
    const char* childUri = stanza.NamespaceUri();
    if (stanza.IsCurrentElement("query", "jabber:iq:roster") && std::strcmp(childUri, "jabber:iq:roster") == 0) {
      const int rc = HandleRosterQuery(type, from.CStr());
      if (rc != 0) return rc;
    } else if (stanza.IsCurrentElement("query", kRegisterNs) && std::strcmp(childUri, kRegisterNs) == 0) {
      if (std::strcmp(type, "result") == 0) return HandleRegisterQuery();
    } else if (stanza.IsCurrentElement("si", kSiNs) && std::strcmp(childUri, kSiNs) == 0) {
      return HandleSiIq(id, type, from.CStr());
    } else if (std::strcmp(childUri, kIbbNs) == 0) {
      return std::strcmp(type, "set") == 0 ? HandleIbbIq(id, from.CStr()) : 0;
    }
    if (stanza.IsCurrentElement("bind", "urn:ietf:params:xml:ns:xmpp-bind")) {
      // Only the result of our own bind request names our JID; a bind
      // element in any other IQ changes nothing.
      const bool ours = bindPending && std::strcmp(type, "result") == 0 && std::strcmp(id, lastIqId.CStr()) == 0;
      if (stanza.Select("jid") == 0) {
        if (ours) {
          ByteString text;
          text.Assign(stanza.parser.Document().GetText());
          jid.Clear();
          const int rc = jid.Set(text.CStr(), "", "");
          if (rc != 0) return rc;
        }
      } else {
        replyType = "error";
      }
    } else if (stanza.IsCurrentElement("ping", "urn:xmpp:ping") &&
               std::strcmp(stanza.NamespaceUri(), "urn:xmpp:ping") == 0) {
      ping = true;
    }
  }
  if (std::strcmp(type, "result") == 0) {
    const int transfer = FindTransfer(id, false, 0);
    if (transfer >= 0) return SendNextBlock(*transfers[transfer], ReplyTarget(from.CStr()));
    return 0;
  }
  if ((std::strcmp(type, "set") == 0 || ping) && *id != '\0') {
    ByteString reply;
    int rc = XmppBuildIqReply(jid.GetFull(1), ReplyTarget(from.CStr()), id, replyType, reply);
    if (rc == 0) rc = SendStanza(reply.CStr());
    return rc;
  }
  return 0;
}

int XmppClientEngine::AnswerDiscoInfo(const char* id, const char* type, const char* from) {
  if (std::strcmp(type, "get") != 0) return 0;
  ByteString reply;
  int rc = XmppBuildDiscoInfoReply(jid.GetFull(1), ReplyTarget(from), id, EnableMessageDeliveryReceipts, reply);
  if (rc == 0) rc = SendStanza(reply.CStr());
  return rc;
}

}  // namespace velquor
