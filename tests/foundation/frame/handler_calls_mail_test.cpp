// The handler-call matrix (handler_calls.h) of the mail, file-transfer,
// messaging and directory components, each against a scripted loopback
// peer that speaks just enough of its protocol.
#include <cctype>

#include "foundation/frame/handler_calls.h"

namespace velquor::handler_calls {
namespace {

using Clock = std::chrono::steady_clock;

// Works on its own copy of the text. The cast to unsigned char is needed because toupper is
// undefined for negative values, which a plain char above 0x7F can have.
std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The first word of a command line, in upper case.
std::string Verb(const std::string& line) { return Upper(line.substr(0, line.find(' '))); }

// ---- SMTP and the two mailers ---------------------------------------------------------

// An SMTP server that takes one message into the inbox.
void ServeSmtp(Case& c) {
  // The handler captures its own share of the inbox rather than the Case, so the inbox lives for
  // as long as the handler may add to it.
  std::shared_ptr<Inbox> inbox = c.inbox;
  TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
      [inbox](Conn& conn) {
        conn.Send("220 test ESMTP\r\n");
        for (;;) {
          const std::string line = conn.ReadLine();
          // An empty result ends the session, here and in the other line-based peers below.
          if (line.empty()) return;
          // A command without arguments, such as QUIT, has no space; find then gives npos and
          // substr keeps the whole line.
          const std::string verb = Verb(line);
          if (verb == "EHLO") {
            // The hyphen after 250 says that more lines follow, and the space marks the last one.
            // Neither STARTTLS nor AUTH is announced, so the session is plain and without a login.
            conn.Send("250-test\r\n250 8BITMIME\r\n");
          } else if (verb == "DATA") {
            conn.Send("354 go on\r\n");
            std::string body;
            // The body ends at a line holding just a dot. If the connection ends before that,
            // nothing is added to the inbox.
            if (!conn.ReadUntil("\r\n.\r\n", &body)) return;
            inbox->Add(body);
            conn.Send("250 queued\r\n");
          } else if (verb == "QUIT") {
            conn.Send("221 bye\r\n");
            return;
          } else {
            // MAIL FROM and RCPT TO end up here, so any sender and recipient are accepted.
            conn.Send("250 OK\r\n");
          }
        }
      },
      2));
  // The port is known only once the peer exists. It travels to the scenario's setup as text in the
  // notes.
  c.notes["port"] = std::to_string(peer->port());
}

// The ids are template arguments so that the call and check lambdas can use them without a
// capture. All six are plain ints, so the compiler does not notice two swapped ids; keep the order
// when adding a mailer.
template <int MailServer, int MailPort, int SendTo, int From, int Subject, int Send>
Scenario MailerScenario(const char* component, int textProperty, const char* text) {
  // Setup starts as nullptr and is filled in below, as it is the one step that needs captured
  // values.
  Scenario s{
      component,
      nullptr,
      [](Case& c) { return c.obj.Do(Send); },
      [](Case& c) {
        const std::string sent = c.inbox->Text();
        // Both strings must occur somewhere in the received message. Other headers are not
        // compared, which lets the three mailers share this check although they format their
        // messages differently.
        if (sent.find("Subject: greeting") == std::string::npos || sent.find("the body line") == std::string::npos) {
          return "the message (\"" + sent + "\")";
        }
        return std::string();
      },
      [](Case& c) { return c.obj.Do(Send); },
  };
  // Captured by value, since setup runs after this function has returned. For text that copies
  // just the pointer, so the characters must outlive the scenario; the callers pass string
  // literals.
  s.setup = [textProperty, text](Case& c) {
    // Must come first: it stores the port that is read from the notes two lines down.
    ServeSmtp(c);
    c.obj.Set(MailServer, "127.0.0.1");
    c.obj.SetInt(MailPort, std::stoi(c.notes["port"]));
    c.obj.Set(SendTo, "bob@example.test");
    c.obj.Set(From, "ann@example.test");
    c.obj.Set(Subject, "greeting");
    c.obj.Set(textProperty, text);
    return std::string();
  };
  return s;
}

const Scenario kSmtp = MailerScenario<VELQUOR_SMTP_PROP_MAILSERVER, VELQUOR_SMTP_PROP_MAILPORT, VELQUOR_SMTP_PROP_SENDTO,
                                      VELQUOR_SMTP_PROP_FROM, VELQUOR_SMTP_PROP_SUBJECT, VELQUOR_SMTP_METHOD_SEND>(
    "SMTP", VELQUOR_SMTP_PROP_MESSAGETEXT, "the body line\r\n");
TEST(HandlerCalls, SMTP) { RunMatrix(kSmtp); }

// No attachment is set, so the message is the subject and the text, as with SMTP.
const Scenario kFileMailer =
    MailerScenario<VELQUOR_FILEMAILER_PROP_MAILSERVER, VELQUOR_FILEMAILER_PROP_MAILPORT, VELQUOR_FILEMAILER_PROP_SENDTO,
                   VELQUOR_FILEMAILER_PROP_FROM, VELQUOR_FILEMAILER_PROP_SUBJECT, VELQUOR_FILEMAILER_METHOD_SEND>(
        "FileMailer", VELQUOR_FILEMAILER_PROP_MESSAGETEXT, "the body line\r\n");
TEST(HandlerCalls, FileMailer) { RunMatrix(kFileMailer); }

// The text goes in as HTML, with the searched phrase in one piece inside the paragraph, so that
// the shared check can find it between the tags.
const Scenario kHtmlMailer =
    MailerScenario<VELQUOR_HTMLMAILER_PROP_MAILSERVER, VELQUOR_HTMLMAILER_PROP_MAILPORT, VELQUOR_HTMLMAILER_PROP_SENDTO,
                   VELQUOR_HTMLMAILER_PROP_FROM, VELQUOR_HTMLMAILER_PROP_SUBJECT, VELQUOR_HTMLMAILER_METHOD_SEND>(
        "HTMLMailer", VELQUOR_HTMLMAILER_PROP_MESSAGEHTML, "<html><body><p>the body line</p></body></html>");
TEST(HandlerCalls, HTMLMailer) { RunMatrix(kHtmlMailer); }

// ---- POP ------------------------------------------------------------------------------

const char kPopMessage[] = "From: ann@example.test\r\nTo: bob@example.test\r\nSubject: hi\r\n\r\nthe text\r\n";

// POP and FTP fill the seventh field with their own BUSY code; the other scenarios set it to 0 or
// leave it out.
const Scenario kPop = {
    "POP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            conn.Send("+OK ready\r\n");
            for (;;) {
              const std::string line = conn.ReadLine();
              if (line.empty()) return;
              const std::string verb = Verb(line);
              if (verb == "STAT") {
                // STAT answers with the count and the size in bytes. The -1 leaves out the
                // literal's closing NUL, so the reply is "+OK 1 71".
                conn.Send("+OK 1 " + std::to_string(sizeof kPopMessage - 1) + "\r\n");
              } else if (verb == "RETR" || verb == "TOP") {
                // The lone dot ends the reply. It stands on its own line only because kPopMessage
                // ends in CRLF, and no line of the message may start with a dot, as nothing here
                // doubles it. TOP gets the whole message as well.
                conn.Send("+OK message\r\n" + std::string(kPopMessage) + ".\r\n");
              } else if (verb == "CAPA" || verb == "AUTH" || verb == "STLS") {
                // Refuses the extensions, which leaves a plain login; USER and PASS get the
                // general +OK below, whatever the name and password are.
                conn.Send("-ERR no\r\n");
              } else if (verb == "QUIT") {
                conn.Send("+OK bye\r\n");
                return;
              } else {
                conn.Send("+OK\r\n");
              }
            }
          },
          2));
      c.obj.Set(VELQUOR_POP_PROP_MAILSERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_POP_PROP_MAILPORT, peer->port());
      c.obj.Set(VELQUOR_POP_PROP_USER, "bob");
      c.obj.Set(VELQUOR_POP_PROP_PASSWORD, "pw");
      return std::string();
    },
    [](Case& c) {
      const int rc = c.obj.Do(VELQUOR_POP_METHOD_CONNECT);
      // An event handler may have destroyed the component during the first call. After that c.obj
      // must not be used, so the code goes back at once; the other scenarios with several calls do
      // the same.
      if (rc != 0 || c.destroyed) return rc;
      return c.obj.Do(VELQUOR_POP_METHOD_RETRIEVE);
    },
    [](Case& c) {
      if (c.obj.Text(VELQUOR_POP_PROP_MESSAGESUBJECT) != "hi") return "the subject (" + c.obj.Text(VELQUOR_POP_PROP_MESSAGESUBJECT) + ")";
      if (c.obj.Text(VELQUOR_POP_PROP_MESSAGETEXT).find("the text") == std::string::npos) return std::string("the text");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_POP_METHOD_RETRIEVE); },
    false,
    VELQUOR_POP_ERR_BUSY,
};
TEST(HandlerCalls, POP) { RunMatrix(kPop); }

// ---- IMAP -----------------------------------------------------------------------------

const Scenario kImap = {
    "IMAP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            conn.Send("* OK IMAP4rev1 ready\r\n");
            for (;;) {
              const std::string line = conn.ReadLine();
              if (line.empty()) return;
              const std::size_t space = line.find(' ');
              const std::string tag = line.substr(0, space);
              // IMAP puts a tag before the verb: "A1 SELECT INBOX" gives the tag A1 and the verb
              // SELECT. A line without a space has an empty verb and gets the general OK, with the
              // whole line as its tag.
              const std::string verb = Verb(space == std::string::npos ? "" : line.substr(space + 1));
              if (verb == "CAPABILITY") {
                conn.Send("* CAPABILITY IMAP4rev1\r\n" + tag + " OK done\r\n");
              } else if (verb == "SELECT" || verb == "EXAMINE") {
                // The untagged lines carry the data, and the line with the client's tag completes
                // the command, so it has to come last and repeat the tag exactly.
                conn.Send("* 2 EXISTS\r\n* 0 RECENT\r\n* FLAGS (\\Seen)\r\n* OK [UIDVALIDITY 7] ok\r\n" + tag +
                          " OK [READ-WRITE] done\r\n");
              } else if (verb == "LIST") {
                // These two mailboxes are what the check counts. The pattern in the command is not
                // looked at.
                conn.Send("* LIST (\\HasNoChildren) \"/\" INBOX\r\n* LIST () \"/\" Sent\r\n" + tag + " OK done\r\n");
              } else if (verb == "LOGOUT") {
                // BYE goes out before the tagged OK, the order that IMAP lays down for LOGOUT.
                conn.Send("* BYE bye\r\n" + tag + " OK done\r\n");
                return;
              } else {
                conn.Send(tag + " OK done\r\n");
              }
            }
          },
          2));
      c.obj.Set(VELQUOR_IMAP_PROP_MAILSERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_IMAP_PROP_MAILPORT, peer->port());
      c.obj.Set(VELQUOR_IMAP_PROP_USER, "bob");
      c.obj.Set(VELQUOR_IMAP_PROP_PASSWORD, "pw");
      // In IMAP the pattern * matches mailboxes at every level of the hierarchy, so the listing
      // asks for all of them.
      c.obj.Set(VELQUOR_IMAP_PROP_MAILBOX, "*");
      return std::string();
    },
    [](Case& c) {
      const int rc = c.obj.Do(VELQUOR_IMAP_METHOD_CONNECT);
      if (rc != 0 || c.destroyed) return rc;
      return c.obj.Do(VELQUOR_IMAP_METHOD_LISTMAILBOXES);
    },
    [](Case& c) {
      if (c.obj.Int(VELQUOR_IMAP_PROP_MAILBOXLISTCOUNT) != 2) return std::to_string(c.obj.Int(VELQUOR_IMAP_PROP_MAILBOXLISTCOUNT)) + " mailboxes";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_IMAP_METHOD_LISTMAILBOXES); },
};
TEST(HandlerCalls, IMAP) { RunMatrix(kImap); }

// ---- FTP ------------------------------------------------------------------------------

const Scenario kFtp = {
    "FTP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            conn.Send("220 ready\r\n");
            // The listening socket for the next data connection, -1 while there is none. It
            // belongs to this handler, which is why the loop is left by break: the close after it
            // must run on every way out.
            int data = -1;
            for (;;) {
              const std::string line = conn.ReadLine();
              if (line.empty()) break;
              const std::string verb = Verb(line);
              if (verb == "USER") {
                conn.Send("331 password\r\n");
              } else if (verb == "PASS") {
                conn.Send("230 in\r\n");
              } else if (verb == "PWD") {
                conn.Send("257 \"/\"\r\n");
              } else if (verb == "SYST") {
                conn.Send("215 UNIX Type: L8\r\n");
              } else if (verb == "PASV") {
                // Each PASV opens a new listener, so the one before is closed first or its
                // descriptor would leak.
                if (data >= 0) ::close(data);
                data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                // Port 0 lets the system choose a free port, and getsockname then writes the
                // chosen one back into the same structure.
                sockaddr_in a = Loopback(0);
                socklen_t n = sizeof a;
                ::bind(data, reinterpret_cast<sockaddr*>(&a), sizeof a);
                ::listen(data, 1);
                ::getsockname(data, reinterpret_cast<sockaddr*>(&a), &n);
                // The reply gives the port as two decimal bytes, high one first: port 50000 is
                // sent as 195,80, as 195 * 256 + 80 = 50000.
                const int port = ntohs(a.sin_port);
                conn.Send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                          std::to_string(port % 256) + ")\r\n");
              } else if (verb == "NLST" || verb == "LIST") {
                // 150 announces the transfer on the control connection; 226 may follow only after
                // the data connection is done.
                conn.Send("150 here\r\n");
                pollfd p{data, POLLIN, 0};
                // Waits at most three seconds for the client to connect. Without the poll, accept
                // would block this handler for good when no connection comes.
                if (data >= 0 && ::poll(&p, 1, 3000) == 1) {
                  const int d = ::accept4(data, nullptr, nullptr, SOCK_CLOEXEC);
                  const std::string listing = "one.txt\r\ntwo.txt\r\n";
                  // Closing the data connection is what tells the client that the listing has
                  // ended. MSG_NOSIGNAL keeps a client that has already hung up from raising
                  // SIGPIPE in the test process.
                  if (d >= 0) {
                    (void)!::send(d, listing.data(), listing.size(), MSG_NOSIGNAL);
                    ::close(d);
                  }
                }
                conn.Send("226 done\r\n");
              } else if (verb == "QUIT") {
                conn.Send("221 bye\r\n");
                break;
              } else if (verb == "FEAT" || verb == "EPSV" || verb == "MLSD") {
                // With EPSV and MLSD refused, the client has to use PASV and LIST or NLST, which
                // this peer serves.
                conn.Send("502 no\r\n");
              } else {
                conn.Send("200 ok\r\n");
              }
            }
            if (data >= 0) ::close(data);
          },
          2));
      c.obj.Set(VELQUOR_FTP_PROP_REMOTEHOST, "127.0.0.1");
      c.obj.SetInt(VELQUOR_FTP_PROP_REMOTEPORT, peer->port());
      c.obj.Set(VELQUOR_FTP_PROP_USER, "bob");
      c.obj.Set(VELQUOR_FTP_PROP_PASSWORD, "pw");
      c.obj.SetInt(VELQUOR_FTP_PROP_TIMEOUT, 10);
      return std::string();
    },
    [](Case& c) {
      const int rc = c.obj.Do(VELQUOR_FTP_METHOD_LOGON);
      if (rc != 0 || c.destroyed) return rc;
      return c.obj.Do(VELQUOR_FTP_METHOD_LISTDIRECTORY);
    },
    [](Case& c) {
      if (c.obj.Int(VELQUOR_FTP_PROP_DIRLISTCOUNT) != 2) return std::to_string(c.obj.Int(VELQUOR_FTP_PROP_DIRLISTCOUNT)) + " entries";
      // The listing holds bare names without size or date, and index 1 is its second line,
      // counting from zero.
      if (c.obj.Text(VELQUOR_FTP_PROP_DIRLISTFILENAME, 1) != "two.txt") return std::string("the second name");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_FTP_METHOD_LISTDIRECTORY); },
    false,
    VELQUOR_FTP_ERR_BUSY,
};
TEST(HandlerCalls, FTP) { RunMatrix(kFtp); }

// ---- XMPP -----------------------------------------------------------------------------

// The id of a stanza ("" when it has none).
std::string StanzaId(const std::string& stanza) {
  // Both marks are four characters long and end in the quote, so at + 4 is where the value starts
  // and mark[3] is the quote that closes it. In <iq id='a7'> the mark is at 4, the closing quote
  // at 10, and 10 - 4 - 4 = 2 characters give a7.
  for (const char* mark : {"id='", "id=\""}) {
    const std::size_t at = stanza.find(mark);
    if (at != std::string::npos) return stanza.substr(at + 4, stanza.find(mark[3], at + 4) - at - 4);
  }
  return "";
}

// The stream element is left open on purpose: in XMPP it stays open for the whole session and the
// stanzas are its children.
const char kStreamHead[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
    "id='s1' from='localhost' version='1.0'>";

const Scenario kXmpp = {
    "XMPP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            // Relies on the client writing version last in its stream header, in single quotes.
            // With another order or other quotes the wait would not see the header's end.
            if (!conn.ReadUntil("version='1.0'>")) return;
            conn.Send(std::string(kStreamHead) +
                      "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN"
                      "</mechanism></mechanisms></stream:features>");
            if (!conn.ReadUntil("</auth>")) return;
            conn.Send("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
            // After a successful SASL login both sides start a new stream, so the header is read
            // and sent a second time. This time the features offer the resource binding instead of
            // the mechanisms.
            if (!conn.ReadUntil("version='1.0'>")) return;
            conn.Send(std::string(kStreamHead) +
                      "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>");
            std::string bind;
            if (!conn.ReadUntil("</iq>", &bind)) return;
            // The result has to carry the id of the client's request, as that is how a client
            // matches the two.
            conn.Send("<iq type='result' id='" + StanzaId(bind) +
                      "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>alice@localhost/desk</jid></bind></iq>");
            // The roster's query and the presence, in either order; then a
            // message and a presence of a buddy.
            std::string pending;
            bool rosterDone = false, presenceSeen = false;
            // A limit for the whole exchange, so a client that leaves out one of the two stanzas
            // cannot keep the loop going.
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (Clock::now() < end && !conn.Ended() && !(rosterDone && presenceSeen)) {
              // Reads can end in the middle of a stanza, so the pieces are gathered in pending.
              pending += conn.ReadSome(100);
              // Takes everything up to and including the first </iq>, whose length is the 5 below,
              // off the front. An unfinished stanza stays for the next read.
              for (std::size_t at; (at = pending.find("</iq>")) != std::string::npos;) {
                const std::string iq = pending.substr(0, at + 5);
                pending.erase(0, at + 5);
                if (iq.find("jabber:iq:roster") != std::string::npos) {
                  // The roster has a single item, the one buddy that the check expects.
                  conn.Send("<iq type='result' id='" + StanzaId(iq) +
                            "'><query xmlns='jabber:iq:roster'><item jid='bob@localhost' name='Bob' "
                            "subscription='both'/></query></iq>");
                  rosterDone = true;
                } else {
                  // Other queries get an empty result, so that the client does not wait for an
                  // answer that never comes.
                  conn.Send("<iq type='result' id='" + StanzaId(iq) + "'/>");
                }
              }
              presenceSeen = presenceSeen || pending.find("<presence") != std::string::npos;
            }
            conn.Send("<presence from='bob@localhost/x' to='alice@localhost/desk'/>"
                      "<message from='bob@localhost/x' to='alice@localhost/desk' type='chat'><body>hi</body></message>");
            // Keeps the handler from returning while the client may still be reading the message;
            // it goes on when the client closes, or after five seconds.
            conn.AwaitClose(5000);
          },
          1));
      c.obj.Set(VELQUOR_XMPP_PROP_IMSERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_XMPP_PROP_IMPORT, peer->port());
      c.obj.Set(VELQUOR_XMPP_PROP_SERVERDOMAIN, "localhost");
      // Has to agree with PLAIN, the one mechanism that the peer offers.
      c.obj.Set(VELQUOR_XMPP_PROP_AUTHMETHODS, "SASL/PLAIN");
      c.obj.SetInt(VELQUOR_XMPP_PROP_TIMEOUT, 10);
      return std::string();
    },
    [](Case& c) {
      const int rc = c.obj.Do(VELQUOR_XMPP_METHOD_CONNECTTO, {handler_calls::Text("alice"), handler_calls::Text("pw")});
      if (rc != 0 || c.destroyed) return rc;
      // The message is sent only after the roster and presence exchange, so it can arrive after
      // ConnectTo has returned. The first function runs the component's events, the second says
      // when to stop.
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_XMPP_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_XMPP_EVENT_MESSAGEIN) > 0; });
    },
    [](Case& c) {
      if (c.Count(VELQUOR_XMPP_EVENT_MESSAGEIN) == 0) return std::string("the message");
      if (c.obj.Int(VELQUOR_XMPP_PROP_BUDDYCOUNT) != 1) return std::to_string(c.obj.Int(VELQUOR_XMPP_PROP_BUDDYCOUNT)) + " buddies";
      return std::string();
    },
    [](Case& c) {
      return c.obj.Do(VELQUOR_XMPP_METHOD_CONNECTTO, {handler_calls::Text("alice"), handler_calls::Text("pw")});
    },
};
TEST(HandlerCalls, XMPP) { RunMatrix(kXmpp); }

// ---- SMPP -----------------------------------------------------------------------------

std::string Pdu(uint32_t id, uint32_t sequence, const std::string& body = "") {
  std::string p;
  auto put = [&p](uint32_t v) {
    // Writes the four bytes with the highest first, by shifts of 24, 16, 8 and 0, the byte order
    // of SMPP.
    for (int i = 3; i >= 0; --i) p += static_cast<char>(v >> (8 * i));
  };
  // The length counts the 16 bytes of the header too: with the body "msg1" and its NUL it is 16 +
  // 5 = 21.
  put(static_cast<uint32_t>(16 + body.size()));
  put(id);
  // The status field, where zero means success.
  put(0);
  put(sequence);
  return p + body;
}

// The reverse of put in Pdu: 00 00 00 15 gives 21. The cast to uint8_t stops a byte above 0x7F
// from being sign-extended over the bytes before it. The caller must make sure that at + 4 bytes
// are there.
uint32_t Word(const std::string& s, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

const Scenario kSmpp = {
    "SMPP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            for (;;) {
              std::string head, body;
              if (!conn.ReadExactly(16, &head)) return;
              // The status at offset 8 is passed over, as requests do not use it.
              const uint32_t length = Word(head, 0), id = Word(head, 4), sequence = Word(head, 12);
              // Lengths below 16 are turned away first, since length - 16 is unsigned and would
              // wrap to a huge count.
              if (length < 16 || !conn.ReadExactly(length - 16, &body)) return;
              // The high bit marks a response, such as 0x80000005. Responses must not be answered
              // in turn.
              if ((id & 0x80000000u) != 0) continue;  // the answer to the centre's deliver_sm
              if (id == 0x00000004) {
                // The response to submit_sm carries the message id that the check looks for. SMPP
                // ends such strings with a NUL, which is added as a character because a string
                // literal would lose it.
                conn.Send(Pdu(0x80000004, sequence, std::string("msg1") + '\0'));
                // A message from the centre.
                std::string deliver = std::string(1, '\0') + '\1' + '\1' + "456" + '\0' + '\1' + '\1' + "123" + '\0';
                // The one-byte and empty fields between the addresses and the text, nine zero
                // bytes in all. They are built by count since "\0" as a literal would append
                // nothing.
                deliver += std::string(3, '\0') + '\0' + '\0' + std::string(4, '\0');
                // The length of the text that follows; it has to change together with "hello".
                deliver += static_cast<char>(5);
                deliver += "hello";
                // 77 is the centre's own sequence number and has no tie to the client's; the
                // client's answer to it is skipped above.
                conn.Send(Pdu(0x00000005, 77, deliver));
              } else if (id == 0x00000006) {
                conn.Send(Pdu(0x80000006, sequence));
                return;
              } else {
                // A response has the id of its request with the high bit set: 0x00000009 is
                // answered by 0x80000009, with the centre's name as a NUL-ended body.
                conn.Send(Pdu(0x80000000u | id, sequence, id == 0x00000009 ? std::string("SMSC") + '\0' : ""));
              }
            }
          },
          2));
      c.obj.Set(VELQUOR_SMPP_PROP_SMPPSERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_SMPP_PROP_SMPPPORT, peer->port());
      c.obj.SetInt(VELQUOR_SMPP_PROP_TIMEOUT, 10);
      // SendMessage takes its recipients from this list, so the entry is made before the first
      // call.
      c.obj.Do(VELQUOR_SMPP_METHOD_ADDRECIPIENT, {Int(0), handler_calls::Text("123")});
      return std::string();
    },
    [](Case& c) {
      int rc = c.obj.Do(VELQUOR_SMPP_METHOD_CONNECTTO, {handler_calls::Text("user"), handler_calls::Text("pw")});
      if (rc != 0 || c.destroyed) return rc;
      rc = c.obj.Do(VELQUOR_SMPP_METHOD_SENDMESSAGE, {handler_calls::Text("hi there")});
      if (rc != 0 || c.destroyed) return rc;
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_SMPP_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_SMPP_EVENT_MESSAGEIN) > 0; });
    },
    [](Case& c) {
      if (c.obj.Text(VELQUOR_SMPP_PROP_MESSAGEID) != "msg1") return "the message id (" + c.obj.Text(VELQUOR_SMPP_PROP_MESSAGEID) + ")";
      if (c.Count(VELQUOR_SMPP_EVENT_MESSAGEIN) == 0) return std::string("the centre's message");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_SMPP_METHOD_SENDMESSAGE, {handler_calls::Text("again")}); },
    // A request from an event runs, awaiting its own response inside the
    // running one's wait.
    true,
};
TEST(HandlerCalls, SMPP) { RunMatrix(kSmpp); }

// ---- LDAP -----------------------------------------------------------------------------

// A BER element: tag, length (short or long form) and contents.
std::string Ber(int tag, const std::string& contents) {
  std::string e(1, static_cast<char>(tag));
  if (contents.size() < 128) {
    e += static_cast<char>(contents.size());
  } else {
    // 0x82 says that two length bytes follow, high one first: 300 bytes of contents give 82 01 2C.
    // Two bytes reach up to 65535, so longer contents do not fit here.
    e += static_cast<char>(0x82);
    e += static_cast<char>(contents.size() >> 8);
    e += static_cast<char>(contents.size());
  }
  return e + contents;
}

// The id is the raw contents of the request's INTEGER, passed on byte for byte, so it never has to
// be decoded.
std::string LdapMessage(const std::string& id, const std::string& op) { return Ber(0x30, Ber(0x02, id) + op); }
// Result code 0 for success, then an empty matched DN and an empty message. For tag 0x61 the bytes
// are 61 07 0A 01 00 04 00 04 00.
std::string LdapResult(int tag) { return Ber(tag, Ber(0x0a, std::string(1, '\0')) + Ber(0x04, "") + Ber(0x04, "")); }

std::string LdapEntry(const std::string& id, const std::string& dn, const std::string& cn) {
  // From the inside out: the value, the SET of values, the attribute with its name, the list of
  // attributes, and the entry with its DN. The entry has one attribute, cn, with one value.
  return LdapMessage(id, Ber(0x64, Ber(0x04, dn) + Ber(0x30, Ber(0x30, Ber(0x04, "cn") + Ber(0x31, Ber(0x04, cn))))));
}

const Scenario kLdap = {
    "LDAP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            for (;;) {
              std::string head;
              // Two bytes are enough to see the SEQUENCE tag and the first length byte, which
              // tells whether more length bytes follow.
              if (!conn.ReadExactly(2, &head) || head[0] != 0x30) return;
              std::size_t length = static_cast<uint8_t>(head[1]);
              // With the high bit set, the low seven bits count the length bytes to come: after
              // 82, the bytes 01 2C make 300.
              if (length & 0x80) {
                std::string bytes;
                if (!conn.ReadExactly(length & 0x7F, &bytes)) return;
                length = 0;
                for (char b : bytes) length = (length << 8) | static_cast<uint8_t>(b);
              }
              std::string message;
              // Three bytes are the least that hold the id's tag, its length and one more byte to
              // read as the operation.
              if (!conn.ReadExactly(length, &message) || message.size() < 3 || message[0] != 0x02) return;
              // In 02 01 05 60 the id is the single byte 05, and the operation's tag follows at 2
              // + 1 = 3.
              const std::string id = message.substr(2, static_cast<uint8_t>(message[1]));
              const int op = static_cast<uint8_t>(message[2 + id.size()]);
              if (op == 0x60) {
                // 0x60 is a bind request and 0x61 its response. It succeeds whatever the
                // credentials are.
                conn.Send(LdapMessage(id, LdapResult(0x61)));
              } else if (op == 0x63) {
                // Two entries and then the result that ends the search, all under the id of the
                // request. The filter is not looked at, so any search finds ann and bob.
                conn.Send(LdapEntry(id, "cn=ann,dc=test", "ann") + LdapEntry(id, "cn=bob,dc=test", "bob") +
                          LdapMessage(id, LdapResult(0x65)));
              } else if (op == 0x42) {
                // 0x42 is the unbind request, which has no response in LDAP; the server just ends
                // the connection.
                return;
              }
            }
          },
          2));
      c.obj.Set(VELQUOR_LDAP_PROP_SERVERNAME, "127.0.0.1");
      c.obj.SetInt(VELQUOR_LDAP_PROP_SERVERPORT, peer->port());
      c.obj.Set(VELQUOR_LDAP_PROP_DN, "dc=test");
      c.obj.SetInt(VELQUOR_LDAP_PROP_TIMEOUT, 10);
      return std::string();
    },
    [](Case& c) {
      const int rc = c.obj.Do(VELQUOR_LDAP_METHOD_BIND);
      if (rc != 0 || c.destroyed) return rc;
      return c.obj.Do(VELQUOR_LDAP_METHOD_SEARCH, {handler_calls::Text("(objectClass=*)")});
    },
    [](Case& c) {
      // One event for each entry and one for the end of the search. The counts are exact, so an
      // entry reported twice would fail as well.
      if (c.Count(VELQUOR_LDAP_EVENT_SEARCHRESULT) != 2) return std::to_string(c.Count(VELQUOR_LDAP_EVENT_SEARCHRESULT)) + " entries";
      if (c.Count(VELQUOR_LDAP_EVENT_SEARCHCOMPLETE) != 1) return std::string("the search's end");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_LDAP_METHOD_SEARCH, {handler_calls::Text("(objectClass=*)")}); },
};
TEST(HandlerCalls, LDAP) { RunMatrix(kLdap); }

// ---- DNS and MX -----------------------------------------------------------------------

// The answer to a query: its id and question, then the records (each
// pointing back at the question's name).
std::string DnsAnswer(const std::string& query, const std::vector<std::pair<int, std::string>>& records) {
  // A DNS header has 12 bytes; a shorter query has no question to copy.
  if (query.size() < 12) return "";
  // Steps from label to label of the question's name, each a length byte and that many characters,
  // up to the zero byte.
  std::size_t end = 12;
  while (end < query.size() && query[end] != 0) end += 1 + static_cast<uint8_t>(query[end]);
  // Passes over the zero byte, the two bytes of type and the two of class. For example.test the
  // zero is at 12 + 8 + 5 = 25, so the question ends at 30.
  end += 5;
  // The query's id, then flags for a response without error, with recursion desired and available,
  // then a question count of 1. The length is given because the literal starts with a NUL.
  std::string a = query.substr(0, 2) + "\x81\x80" + std::string("\x00\x01", 2);
  a += static_cast<char>(0);
  // The low byte of the answer count; the high one is fixed at 0, so at most 255 records can be
  // given.
  a += static_cast<char>(records.size());
  // No authority and no additional records. Any that the query had are not copied.
  a += std::string(4, '\0');
  a += query.substr(12, end - 12);
  for (const auto& [type, data] : records) {
    // A compression pointer to offset 12, where the question's name starts, in place of writing
    // the name again.
    a += "\xc0\x0c";
    a += static_cast<char>(0);
    a += static_cast<char>(type);
    // Class IN and a time to live of 0x0E10 = 3600 seconds. The given length keeps the NUL bytes.
    a += std::string("\x00\x01\x00\x00\x0e\x10", 6);
    a += static_cast<char>(data.size() >> 8);
    a += static_cast<char>(data.size());
    a += data;
  }
  return a;
}

void ServeDns(Case& c, const std::vector<std::pair<int, std::string>>& records) {
  // The handler copies the records, since the list that the caller passes is a temporary.
  UdpPeer* peer = c.Add(std::make_unique<UdpPeer>([records](UdpPeer::Socket& s) {
    UdpPeer::Datagram d;
    while (s.Receive(&d, 10000)) s.SendTo(DnsAnswer(d.bytes, records), d.from);
  }));
  c.notes["port"] = std::to_string(peer->port());
}

const Scenario kDns = {
    "DNS",
    [](Case& c) {
      ServeDns(c, {{1, std::string("\x7f\x00\x00\x01", 4)}, {1, std::string("\x7f\x00\x00\x02", 4)}});
      c.obj.Set(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_DNS_PROP_DNSPORT, std::stoi(c.notes["port"]));
      c.obj.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 10);
      c.obj.Config("LogLevel=3");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_DNS_METHOD_QUERY, {handler_calls::Text("example.test")}); },
    [](Case& c) {
      if (c.obj.Int(VELQUOR_DNS_PROP_RECORDCOUNT) != 2) return std::to_string(c.obj.Int(VELQUOR_DNS_PROP_RECORDCOUNT)) + " records";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_DNS_METHOD_QUERY, {handler_calls::Text("example.test")}); },
};
TEST(HandlerCalls, DNS) { RunMatrix(kDns); }

const Scenario kMx = {
    "MX",
    [](Case& c) {
      // Preference 10, the label "mail", then a pointer to the question's name, so the host reads
      // mail.example.test. That is 2 + 5 + 2 = 9 bytes.
      const std::string mail = std::string("\x00\x0a\x04mail\xc0\x0c", 9);
      // The literal is split after \x06 because b, a and c are hex digits and would be read as
      // part of the escape. The preference is 0x14 = 20.
      const std::string backup = std::string("\x00\x14\x06" "backup\xc0\x0c", 11);
      ServeDns(c, {{15, mail}, {15, backup}});
      c.obj.Set(VELQUOR_MX_PROP_DNSSERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_MX_PROP_DNSPORT, std::stoi(c.notes["port"]));
      c.obj.SetInt(VELQUOR_MX_PROP_TIMEOUT, 10);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_MX_METHOD_RESOLVE, {handler_calls::Text("example.test")}); },
    [](Case& c) {
      // The lower preference wins, so 10 for mail goes before 20 for backup.
      if (c.obj.Text(VELQUOR_MX_PROP_MAILSERVER) != "mail.example.test") return "the mail server (" + c.obj.Text(VELQUOR_MX_PROP_MAILSERVER) + ")";
      // One Response event is expected for each of the two MX records, including the one that is
      // not chosen.
      if (c.Count(VELQUOR_MX_EVENT_RESPONSE) != 2) return std::to_string(c.Count(VELQUOR_MX_EVENT_RESPONSE)) + " responses";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_MX_METHOD_RESOLVE, {handler_calls::Text("example.test")}); },
};
TEST(HandlerCalls, MX) { RunMatrix(kMx); }

}  // namespace
}  // namespace velquor::handler_calls
