// The SysLog component through its exported functions: creation defaults,
// read-only rows and the refusals while active (117, 306) and of
// security-key stores (278), Reset, and live traffic on loopback: logger and
// rsyslogd over UDP and TCP, TLS to rsyslog's GnuTLS driver with the server
// certificate judged in the host's handler, and the default destination
// 255.255.255.255:514 inside a network namespace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/syslog/syslog_peers.h"
#include "net/netns_run.h"
#include "velquor/messaging/syslog.h"

namespace velquor {
namespace {

using syslog_test::FreePort;
using syslog_test::Logger;
using syslog_test::PumpUntil;
using syslog_test::Rsyslog;
using syslog_test::SyslogNg;

// The component's C functions carry numbers in pointer-sized argument slots, so these two casts
// convert between a number and its slot. Port 514 travels as the pointer value 0x202; the pointer
// is a carrier and points at nothing.
intptr_t AsInt(void* p) { return reinterpret_cast<intptr_t>(p); }
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// Owns one component handle and records its events for the tests. The component gets this object's
// address as callback context, so the object has to stay where it was constructed for as long as
// the handle lives; the tests keep it as a plain local variable.
struct SysLog {
  // One PacketIn event as own copies, so a test can read it after the callback has returned. The
  // fields appName and structData are not event arguments: they are queried through Config while
  // the event runs.
  struct Packet {
    int facility, severity;
    std::string facilityText, timestamp, hostname, message, packet, source, appName, structData;
    bool conforms;
  };
  // Grows in order of arrival and is not cleared between steps of a test, so packets[0] is the
  // first packet since construction.
  std::vector<Packet> packets;
  std::vector<std::string> events;  // connection, TLS and error events as text
  // Read at the moment the event fires, so a test can change the verdict between two connection
  // attempts: 0 to refuse the first, then 1 to accept the next.
  int acceptServer = -1;            // SSLServerAuthentication: -1 leaves the verdict
  int acceptClient = -1;            // SSLClientAuthentication likewise

  // Static because the component takes a plain function pointer; the context brings back the
  // object that was passed to Create. It runs inside a component call, copies what the tests need
  // out of argv and answers 0 for every event.
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    SysLog& s = *static_cast<SysLog*>(context);
    // Reads up to the terminating NUL, so it suits the text arguments; the raw packet below is
    // copied by its length instead.
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    auto num = [&](int i) { return std::to_string(AsInt(argv[i])); };
    switch (id) {
      case VELQUOR_SYSLOG_EVENT_PACKETIN:
        // The arguments are not in the order of the Packet members: facility and severity are
        // slots 0 and 2 with the facility's text between them, and the conformance flag is slot 7.
        // The raw packet is taken with lens[8], so a NUL byte inside it would not cut it short.
        // The two Config queries have to happen here, because the received fields are empty again
        // once the event is over.
        s.packets.push_back({static_cast<int>(AsInt(argv[0])), static_cast<int>(AsInt(argv[2])), text(1), text(4),
                             text(5), text(6), std::string(static_cast<const char*>(argv[8]), lens[8]), text(9),
                             s.Config("ReceivedAppName"), s.Config("ReceivedStructData"), AsInt(argv[7]) != 0});
        break;
      case VELQUOR_SYSLOG_EVENT_CONNECTED:
      case VELQUOR_SYSLOG_EVENT_DISCONNECTED:
        // Gives lines such as "Connected <address>:<port> 0", the last number being the event's
        // code. Tests compare prefixes of it, with or without the port and the code.
        s.events.push_back(std::string(id == VELQUOR_SYSLOG_EVENT_CONNECTED ? "Connected " : "Disconnected ") +
                           text(0) + ":" + num(1) + " " + num(2));
        break;
      case VELQUOR_SYSLOG_EVENT_ERROR: s.events.push_back("Error " + num(0) + " " + text(1)); break;
      case VELQUOR_SYSLOG_EVENT_SSLSERVERAUTHENTICATION:
        // Slot 3 is the certificate's subject, and the closing 1 or 0 tells whether the
        // certificate in slot 2 has any bytes, as in "... CN=localhost 1".
        s.events.push_back("SSLServerAuthentication " + text(0) + ":" + num(1) + " " + text(3) + " " +
                           std::to_string(lens[2] > 0));
        // The verdict goes back through the argument array: slot 6 is overwritten with 0 or 1, and
        // a negative value leaves what the component put there.
        if (s.acceptServer >= 0) argv[6] = IntArg(s.acceptServer);
        break;
      case VELQUOR_SYSLOG_EVENT_SSLCLIENTAUTHENTICATION:
        s.events.push_back("SSLClientAuthentication " + text(0) + ":" + num(1) + " " + text(3) + " " +
                           std::to_string(lens[2] > 0));
        if (s.acceptClient >= 0) argv[6] = IntArg(s.acceptClient);
        break;
      default: break;
    }
    return 0;
  }
  // Passes the object's address before the constructor has ended. The lists and verdicts are ready
  // by then, because handle is declared after them and members are initialised in order of
  // declaration.
  SysLog() : handle(Velquor_SysLog_Create(&SysLog::Sink, this, 0)) {}
  // The body runs before the members are destroyed, so an event fired while the component shuts
  // down still finds live lists to append to.
  ~SysLog() { Velquor_SysLog_Destroy(handle); }
  // For a numeric property the returned pointer is itself the value, so it is converted and not
  // read through.
  intptr_t Int(int property) {
    int length = 0;
    return AsInt(Velquor_SysLog_Get(handle, property, 0, &length, nullptr));
  }
  std::string Text(int property) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_SysLog_Get(handle, property, 0, &length, nullptr));
    // A positive length is used as it is; otherwise the text ends at its NUL. A null answer
    // becomes "", so a test cannot tell it from an empty text.
    return text != nullptr ? std::string(text, static_cast<size_t>(length > 0 ? length : std::strlen(text))) : "";
  }
  int SetInt(int property, intptr_t value) { return Velquor_SysLog_Set(handle, property, 0, IntArg(value), 0); }
  int SetText(int property, const std::string& text) {
    return Velquor_SysLog_Set(handle, property, 0, text.c_str(), static_cast<int>(text.size()));
  }
  // Adds one empty slot behind the arguments but leaves it out of the count: Send passes three
  // arguments, so the array has four slots and the count is 3. The component puts a method's
  // answer in that slot, as Config shows; here it is dropped. The slot also keeps data() pointing
  // at real storage when there are no arguments.
  int Do(int method, std::vector<void*> args = {}) {
    args.resize(args.size() + 1);
    std::vector<int> lens(args.size());
    return Velquor_SysLog_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
  }
  // The lengths handed over stay 0, so the message travels as a NUL-terminated string and must not
  // contain a NUL itself. The const_cast is there because the slots are untyped void pointers.
  int Send(int facility, int severity, const std::string& message) {
    return Do(VELQUOR_SYSLOG_METHOD_SENDPACKET,
              {IntArg(facility), IntArg(severity), const_cast<char*>(message.c_str())});
  }
  // The answer of a query, or "" after a set (whose code goes to *rc).
  std::string Config(const std::string& setting, int* rc = nullptr) {
    // Slot 0 takes the setting and slot 1 receives the answer, which is why the count below is 1.
    // "Version" asks for a value and gets it as text; "Version=1" sets it and gets no text back.
    std::vector<void*> args = {const_cast<char*>(setting.c_str()), nullptr, nullptr};
    std::vector<int> lens(3);
    const int code = Velquor_SysLog_Do(handle, VELQUOR_SYSLOG_METHOD_CONFIG, 1, args.data(), lens.data(), nullptr);
    if (rc != nullptr) *rc = code;
    return args[1] != nullptr ? static_cast<const char*>(args[1]) : "";
  }
  // Listens (or binds) on 127.0.0.1 and a port of the system's choice.
  int Open(bool tcp) {
    // All three values are set before activation, as the transport cannot be changed afterwards. A
    // refused value gives -1, which keeps it apart from the code of Activate that is passed on
    // otherwise. After success LocalPort reads as the port the system picked, not as 0.
    if (SetInt(VELQUOR_SYSLOG_PROP_USETCP, tcp) != 0 || SetText(VELQUOR_SYSLOG_PROP_LOCALHOST, "127.0.0.1") != 0 ||
        SetInt(VELQUOR_SYSLOG_PROP_LOCALPORT, 0) != 0) {
      return -1;
    }
    return Do(VELQUOR_SYSLOG_METHOD_ACTIVATE);
  }
  // Can be called after Open: the tests activate first and name the destination later, and the
  // next Send uses it.
  void To(int port) {
    SetText(VELQUOR_SYSLOG_PROP_REMOTEHOST, "127.0.0.1");
    SetInt(VELQUOR_SYSLOG_PROP_REMOTEPORT, port);
  }
  void Pump() { Do(VELQUOR_SYSLOG_METHOD_DOEVENTS); }
  // n counts from construction, not from this call: after one packet has arrived, waiting for
  // another one takes n = 2. The condition is "at least", so packets in excess do not fail it.
  bool WaitFor(std::size_t n, int millis = 5000) {
    return PumpUntil([this] { Pump(); }, [&] { return packets.size() >= n; }, millis);
  }
  // The first packet whose message holds part.
  const Packet* Find(const std::string& part) const {
    // The result points into the packets list, so it holds only until the next PacketIn appends to
    // it. Finish with it before pumping again.
    for (const Packet& p : packets) {
      if (p.message.find(part) != std::string::npos) return &p;
    }
    return nullptr;
  }
  bool Saw(const std::string& prefix) const {
    // rfind with position 0 compares at the start only, which makes it a starts-with test.
    // "Connected " therefore does not match a "Disconnected ..." line, and a prefix ending in ":"
    // accepts whatever port follows.
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::string LastError() { return Velquor_SysLog_GetLastError(handle); }
  // Keep this the last member: its initialiser gives the component access to the ones above.
  void* handle;
};

// The object stays inactive throughout. Its default local port 514 lies below 1024, which an
// ordinary user may not bind on Linux by default, so the defaults are read and not put to use.
TEST(SysLogComponent, CreationDefaultsAndReadOnlyRows) {
  SysLog s;
  EXPECT_EQ(s.Text(VELQUOR_SYSLOG_PROP_REMOTEHOST), "255.255.255.255");
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_REMOTEPORT), 514);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_LOCALPORT), 514);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_USETCP), 0);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_ACTIVE), 0);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_SSLENABLED), 0);
  EXPECT_EQ(s.Text(VELQUOR_SYSLOG_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(s.Text(VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_SSLCERTSTORETYPE), 0);
  EXPECT_EQ(s.Text(VELQUOR_SYSLOG_PROP_SSLCERTSUBJECT), "");
  for (int container : {VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER,
                        VELQUOR_SYSLOG_PROP_SSLCERTPRIVATEKEYCONTAINER,
                        VELQUOR_SYSLOG_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER}) {
    EXPECT_EQ(s.Text(container), "") << container;
  }
  for (int readOnly : {VELQUOR_SYSLOG_PROP_ACTIVE, VELQUOR_SYSLOG_PROP_SSLCERTISSUER,
                       VELQUOR_SYSLOG_PROP_SSLSERVERCERTSUBJECT, VELQUOR_SYSLOG_PROP_SSLSERVERCERTENCODED}) {
    // The refusal is a plain -1, not one of the component's named error codes. The rows cover a
    // number (Active) as well as texts, and all of them are written as text.
    EXPECT_EQ(s.SetText(readOnly, "x"), -1) << readOnly;
  }
  // Security-key stores are refused for the own certificate; the type stays.
  for (int type : {20, 23}) {
    // The code and the message are checked for both types, and the read after the loop shows that
    // neither attempt replaced the default.
    EXPECT_EQ(s.SetInt(VELQUOR_SYSLOG_PROP_SSLCERTSTORETYPE, type), VELQUOR_SYSLOG_ERR_STORE_TYPE_REFUSED);
    EXPECT_EQ(s.LastError(), "The SecurityKey store type is not supported for this operation.");
  }
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_SSLCERTSTORETYPE), 0);
  EXPECT_EQ(s.Do(9), 0);  // no such method
  // Inactive: the datagram level refuses the send.
  EXPECT_NE(s.Send(16, 6, "m"), 0);
  EXPECT_EQ(s.LastError(), "The control must be Active for this operation.");
}

TEST(SysLogComponent, RefusalsWhileActiveAndReset) {
  SysLog s;
  ASSERT_EQ(s.Open(false), 0) << s.LastError();
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_ACTIVE), 1);
  // The control was opened for UDP, so 1 would be a real change. Reading the property back
  // afterwards shows that the refusal left the old transport in place.
  EXPECT_EQ(s.SetInt(VELQUOR_SYSLOG_PROP_USETCP, 1), VELQUOR_SYSLOG_ERR_ACTIVE);
  EXPECT_EQ(s.LastError(), "You cannot change the enable TCP when control is Active.");
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_USETCP), 0);
  // One TLS property to try while active: text chooses between SetText and SetInt, and error is
  // the exact message expected.
  struct Refusal {
    int property;
    bool text;
    const char* error;
  };
  // Shared by four of the five rows: client authentication and the accepted-server store are
  // reported with the same SSLCert message as the own certificate's properties.
  const char* cert = "You cannot change the SSLCert when control is Active.";
  for (const Refusal& r : {Refusal{VELQUOR_SYSLOG_PROP_SSLENABLED, false,
                                   "You cannot change the SSLEnabled when control is Active."},
                           Refusal{VELQUOR_SYSLOG_PROP_SSLAUTHENTICATECLIENTS, false, cert},
                           Refusal{VELQUOR_SYSLOG_PROP_SSLCERTSTORETYPE, false, cert},
                           Refusal{VELQUOR_SYSLOG_PROP_SSLCERTSUBJECT, true, cert},
                           Refusal{VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSTORE, true, cert}}) {
    const int rc = r.text ? s.SetText(r.property, "*") : s.SetInt(r.property, 1);
    EXPECT_EQ(rc, VELQUOR_SYSLOG_ERR_TLS_WHILE_ACTIVE) << r.property;
    EXPECT_EQ(s.LastError(), r.error) << r.property;
  }
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_SSLENABLED), 0);
  // The same two sets that failed above now succeed, so it was the active state that was refused
  // and not the values. They also leave TCP and TLS switched on for the Reset below to undo.
  EXPECT_EQ(s.Do(VELQUOR_SYSLOG_METHOD_DEACTIVATE), 0);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_ACTIVE), 0);
  EXPECT_EQ(s.SetInt(VELQUOR_SYSLOG_PROP_USETCP, 1), 0);
  EXPECT_EQ(s.SetInt(VELQUOR_SYSLOG_PROP_SSLENABLED, 1), 0);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_SSLENABLED), 1);

  // Reset: the syslog defaults and settings come back, the outgoing record
  // is empty.
  s.To(1234);
  // Moves the record away from its defaults first; otherwise the checks after Reset would also
  // pass if Reset did nothing.
  s.Config("Version=1");
  s.Config("AppName=app");
  s.Config("SDElementCount=2");
  EXPECT_EQ(s.Do(VELQUOR_SYSLOG_METHOD_RESET), 0);
  EXPECT_EQ(s.Text(VELQUOR_SYSLOG_PROP_REMOTEHOST), "255.255.255.255");
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_REMOTEPORT), 514);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_LOCALPORT), 514);
  EXPECT_EQ(s.Int(VELQUOR_SYSLOG_PROP_USETCP), 0);
  // A bare name queries the setting, and numbers come back as decimal text, hence "0" and not 0.
  EXPECT_EQ(s.Config("Version"), "0");
  EXPECT_EQ(s.Config("AppName"), "");
  EXPECT_EQ(s.Config("SDElementCount"), "0");
  // ResolveRemoteHost turns a name into its address.
  ASSERT_EQ(s.SetText(VELQUOR_SYSLOG_PROP_REMOTEHOST, "localhost"), 0);
  EXPECT_EQ(s.Do(VELQUOR_SYSLOG_METHOD_RESOLVEREMOTEHOST), 0);
  const std::string resolved = s.Text(VELQUOR_SYSLOG_PROP_REMOTEHOST);
  // Which loopback address comes first depends on the machine's resolver, so both families are
  // accepted.
  EXPECT_TRUE(resolved == "127.0.0.1" || resolved == "::1") << resolved;
}

// UDP: logger's RFC 5424 message into the component, the component's
// messages into rsyslogd, which writes what it parsed.
TEST(SysLogComponent, UdpWithLoggerAndRsyslog) {
  // Two separate components: rx receives from logger, tx sends to rsyslogd. A missing logger
  // leaves out just its block, while a missing rsyslogd ends the test as skipped after the first
  // half has run.
  SysLog rx, tx;
  ASSERT_EQ(rx.Open(false), 0) << rx.LastError();
  ASSERT_EQ(tx.Open(false), 0) << tx.LastError();
  if (syslog_test::Executable("/usr/bin/logger")) {
    // Open bound port 0, so the real port has to be read back before logger can be told where to
    // send.
    const std::string to = "--server 127.0.0.1 --port " + std::to_string(rx.Int(VELQUOR_SYSLOG_PROP_LOCALPORT));
    ASSERT_EQ(Logger(to + " --udp --rfc5424 -p local3.warning -t tagged from logger"), 0);
    ASSERT_TRUE(rx.WaitFor(1));
    const SysLog::Packet& p = rx.packets[0];
    // local3.warning is facility 19 and severity 4, sent as PRI 19 * 8 + 4 = 156. The raw packet
    // below begins with that number, the version 1 and the first digit of the timestamp's year.
    EXPECT_EQ(p.facility, 19);
    EXPECT_EQ(p.facilityText, "Local Use 3");
    EXPECT_EQ(p.severity, 4);
    EXPECT_EQ(p.appName, "tagged");
    EXPECT_EQ(p.message, "from logger");
    EXPECT_TRUE(p.conforms) << p.timestamp;
    EXPECT_EQ(p.source, "127.0.0.1");
    EXPECT_EQ(p.packet.substr(0, 8), "<156>1 2");
    EXPECT_EQ(rx.Config("ReceivedAppName"), "");  // after the event
  }
  if (!Rsyslog::Available()) GTEST_SKIP() << "rsyslogd is not installed";
  const int port = FreePort(SOCK_DGRAM);
  ASSERT_NE(port, 0);
  Rsyslog peer("global(workDirectory=\"@DIR@\")\nmodule(load=\"imudp\")\n"
               "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
               "template(name=\"fields\" type=\"string\" string=\"%pri%|%app-name%|%procid%|%msg%|%syslogtag%\\n\")\n"
               "ruleset(name=\"r\") { action(type=\"omfile\" file=\"@DIR@/out.log\" template=\"fields\") }\n");
  tx.To(port);
  // UDP does not tell the sender whether anybody listens, and datagrams sent before rsyslogd has
  // bound its port are lost. So the probe is repeated every 50 ms until it shows up in the log.
  // The wait also ends when the daemon has died, which the assertion after it tells apart from
  // success.
  ASSERT_TRUE(PumpUntil(
      [&] {
        tx.Send(1, 7, "probe");
        usleep(50000);
      },
      [&] { return peer.File("out.log").find("probe") != std::string::npos || !peer.Running(); }))
      << peer.File("stderr");
  ASSERT_TRUE(peer.Running()) << peer.File("stderr");
  tx.Config("Version=1");
  tx.Config("AppName=comp");
  tx.Config("ProcID=42");
  ASSERT_EQ(tx.Send(16, 6, "over udp"), 0) << tx.LastError();
  ASSERT_TRUE(PumpUntil([] { usleep(20000); },
                        [&] { return peer.File("out.log").find("over udp") != std::string::npos; }));
  // The template writes priority, application, process id, message and tag. Facility 16 with
  // severity 6 gives 16 * 8 + 6 = 134.
  EXPECT_NE(peer.File("out.log").find("134|comp|42|over udp|"), std::string::npos) << peer.File("out.log");
  // Header fields RFC 5424 does not allow would shift the fields rsyslog
  // reads ("a b"), end the header or leave ASCII: refused, nothing sent, the
  // fields kept.
  const std::string rule = " printable US-ASCII characters without spaces (RFC 5424).";
  // Each row breaks one rule: a space, a line break, bytes outside ASCII, and a length one above
  // the limit (33 for MsgID's 32, 49 for AppName's 48).
  const struct {
    std::string setting;
    std::string error;
  } refused[] = {
      {"AppName=a b", "AppName must be empty or 1 to 48" + rule},
      {"AppName=\"a\r\nb\"", "AppName must be empty or 1 to 48" + rule},
      {"ProcID=caf\xc3\xa9", "ProcID must be empty or 1 to 128" + rule},
      {"MsgID=" + std::string(33, 'm'), "MsgID must be empty or 1 to 32" + rule},
      {"AppName=" + std::string(49, 'a'), "AppName must be empty or 1 to 48" + rule},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.setting);
    // Puts valid values back before every row. A refused value stays in its field, so without this
    // the next row's Send could fail over the previous row's field and report the wrong name.
    tx.Config("AppName=comp");
    tx.Config("ProcID=42");
    tx.Config("MsgID=");
    int rc = 0;
    tx.Config(r.setting, &rc);
    // Setting the bad value succeeds; the fields are checked when a message is sent, so the error
    // belongs to Send.
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(tx.Send(16, 6, "refused field"), VELQUOR_SYSLOG_ERR_HEADER_FIELD);
    EXPECT_EQ(tx.LastError(), r.error);
    // The part before "=" is the setting's name: "AppName=a b" queries "AppName".
    const std::string name = r.setting.substr(0, r.setting.find('='));
    EXPECT_NE(tx.Config(name), "") << "the field is kept";
  }
  // The limits are inclusive: 48 and 32 characters must pass. These lines also replace the refused
  // values left by the loop.
  tx.Config("AppName=" + std::string(48, 'a'));
  tx.Config("ProcID=");
  tx.Config("MsgID=" + std::string(32, 'm'));
  ASSERT_EQ(tx.Send(16, 6, "longest fields"), 0) << tx.LastError();
  ASSERT_TRUE(PumpUntil([] { usleep(20000); },
                        [&] { return peer.File("out.log").find("longest fields") != std::string::npos; }));
  // The empty ProcID appears as "-", which RFC 5424 uses for a field without a value.
  EXPECT_NE(peer.File("out.log").find("134|" + std::string(48, 'a') + "|-|longest fields|"),
            std::string::npos)
      << peer.File("out.log");
  // Checked after a later message has reached the log, so a refused one that had been sent before
  // it would have had its time to appear.
  EXPECT_EQ(peer.File("out.log").find("refused field"), std::string::npos);
  // RFC 3164: AppName is the TAG, which rsyslog reads as the application
  // (its program name keeps the leading ASCII letters only).
  tx.Config("Version=0");
  // Without a process id the tag that is logged is just the name and a colon, "bsdapp:".
  tx.Config("ProcID=");
  // The second row's expectation starts behind the application field, because rsyslog shortens
  // that name at its first non-ASCII letter; the full name is checked in the tag instead. Its
  // literal is split before "e" because a hex escape takes all hex digits that follow, and e is
  // one.
  const struct {
    const char* appName;
    const char* message;
    const char* logged;
  } cases[] = {
      {"bsdapp", "plain 3164 message", "134|bsdapp|-| plain 3164 message|bsdapp:\n"},
      {"Gr\xc3\xbc\xc3\x9f" "e", "aus 3164", "|-| aus 3164|Gr\xc3\xbc\xc3\x9f" "e:\n"},
  };
  for (const auto& c : cases) {
    tx.Config(std::string("AppName=") + c.appName);
    ASSERT_EQ(tx.Send(16, 6, c.message), 0) << tx.LastError();
    ASSERT_TRUE(PumpUntil([] { usleep(20000); },
                          [&] { return peer.File("out.log").find(c.message) != std::string::npos; }));
    // The blank before the message is part of the expected text: rsyslog keeps the one that
    // follows the tag's colon.
    EXPECT_NE(peer.File("out.log").find(c.logged), std::string::npos) << peer.File("out.log");
  }
}

// Received packets without a valid PRI or timestamp keep their text as RFC
// 3164 section 4.3 says. (rsyslog itself reads "<>empty" as kern.emerg and
// "<01>x" as kern.alert, so it is no oracle here.)
TEST(SysLogComponent, ReceivedTextAsRfc3164Says) {
  SysLog rx;
  ASSERT_EQ(rx.Open(false), 0) << rx.LastError();
  // A plain socket sends these bytes exactly as written; the component's own Send would put a
  // proper header in front of them.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(rx.Int(VELQUOR_SYSLOG_PROP_LOCALPORT)));
  // A packet without a valid PRI is taken as 13, that is 1 * 8 + 5, facility 1 and severity 5, and
  // its whole text becomes the message. With a valid PRI the brackets are cut off: "<0>x" leaves
  // "x" with 0 and 0.
  const struct {
    const char* packet;
    int facility, severity;
    const char* message;
  } cases[] = {
      {"<13>lead zero", 1, 5, "lead zero"},  // valid PRI, no timestamp: 4.3.1
      {"<>empty", 1, 5, "<>empty"},          // no PRI: 4.3.3
      {"<01>x", 1, 5, "<01>x"},              // a leading zero is no PRI
      {"<0>x", 0, 0, "x"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(sendto(fd, c.packet, std::strlen(c.packet), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(std::strlen(c.packet)));
  }
  close(fd);
  ASSERT_TRUE(rx.WaitFor(4));
  // Pairs packet i with case i, which relies on the datagrams of one socket arriving over loopback
  // in the order they were sent.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].packet);
    EXPECT_EQ(rx.packets[i].facility, cases[i].facility);
    EXPECT_EQ(rx.packets[i].severity, cases[i].severity);
    EXPECT_EQ(rx.packets[i].message, cases[i].message);
    // Holds for the rows with a valid PRI too, as none of the packets carries a timestamp.
    EXPECT_FALSE(rx.packets[i].conforms);
  }
}

// TCP: logger's octet-counted frames into the component; the component
// through rsyslog's imtcp, which forwards each message back octet-counted,
// so connection events of both sides reach the host.
TEST(SysLogComponent, TcpWithLoggerAndRsyslog) {
  SysLog rx, tx;
  ASSERT_EQ(rx.Open(true), 0) << rx.LastError();
  ASSERT_EQ(tx.Open(true), 0) << tx.LastError();
  // Needed before rsyslogd starts, because its configuration names this port as the target it
  // forwards to.
  const int rxPort = static_cast<int>(rx.Int(VELQUOR_SYSLOG_PROP_LOCALPORT));
  ASSERT_NE(rxPort, 0);
  if (syslog_test::Executable("/usr/bin/logger")) {
    ASSERT_EQ(Logger("--server 127.0.0.1 --port " + std::to_string(rxPort) +
                     " --tcp --octet-count --rfc5424 -t counted 'one two'"),
              0);
    ASSERT_TRUE(rx.WaitFor(1));
    EXPECT_EQ(rx.packets[0].appName, "counted");
    EXPECT_EQ(rx.packets[0].message, "one two");
    EXPECT_TRUE(rx.Saw("Connected 127.0.0.1:")) << rx.events.size();
  }
  if (!Rsyslog::Available()) GTEST_SKIP() << "rsyslogd is not installed";
  // Packets that came from logger, so that the failure message further down can tell how many
  // arrived through rsyslog.
  const std::size_t before = rx.packets.size();
  const int port = FreePort(SOCK_STREAM);
  ASSERT_NE(port, 0);
  Rsyslog peer("global(workDirectory=\"@DIR@\")\nmodule(load=\"imtcp\")\n"
               "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
               "ruleset(name=\"r\") { action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + std::to_string(rxPort) +
               "\" protocol=\"tcp\" TCP_Framing=\"octet-counted\" template=\"RSYSLOG_SyslogProtocol23Format\") }\n");
  tx.To(port);
  tx.Config("Version=1");
  // Over TCP a Send fails until rsyslogd listens, and the pause is taken after such a failure
  // only. The trailing " 0" in the awaited event is the success code, so a failed attempt's event
  // does not end the loop.
  ASSERT_TRUE(PumpUntil(
      [&] {
        tx.Config("AppName=probe");
        if (tx.Send(1, 6, "p") != 0) usleep(50000);
      },
      [&] { return tx.Saw("Connected 127.0.0.1:" + std::to_string(port) + " 0") || !peer.Running(); }))
      << peer.File("stderr");
  ASSERT_TRUE(peer.Running()) << peer.File("stderr");
  tx.Config("TCPMessageDelimiter=2");
  tx.Config("AppName=lf");
  ASSERT_EQ(tx.Send(20, 3, "delimited"), 0) << tx.LastError();
  // It is rx that is pumped: the message leaves tx, passes through rsyslog and comes back on rx's
  // listener.
  ASSERT_TRUE(PumpUntil([&] { rx.Pump(); }, [&] { return rx.Find("delimited\n") != nullptr; }, 8000))
      << rx.packets.size() - before;
  const SysLog::Packet* p = rx.Find("delimited\n");  // rsyslog's template ends it in LF
  // Facility 20 and severity 3 have made the whole round trip, as PRI 20 * 8 + 3 = 163. The
  // pointer cannot be null here, since the wait above ended on the same search.
  EXPECT_EQ(p->facility, 20);
  EXPECT_EQ(p->severity, 3);
  EXPECT_EQ(p->appName, "lf");
  EXPECT_TRUE(p->conforms) << p->timestamp;
  // Deactivating also closes the outgoing connection to rsyslog, and the host is told with a
  // Disconnected event for that port.
  EXPECT_EQ(tx.Do(VELQUOR_SYSLOG_METHOD_DEACTIVATE), 0);
  EXPECT_TRUE(tx.Saw("Disconnected 127.0.0.1:" + std::to_string(port)));
  for (const std::string& e : rx.events) EXPECT_EQ(e.rfind("Error", 0), std::string::npos) << e;
}

// TLS to rsyslog's GnuTLS listener: the self-signed certificate is refused
// unless the host's handler accepts it; then it is readable as SSLServerCert.
TEST(SysLogComponent, TlsToRsyslogGnutls) {
  // Both the daemon and its GnuTLS driver are needed. The path is the one for 64-bit x86 on
  // Debian-style systems; elsewhere the test is skipped.
  if (!Rsyslog::Available() || access("/usr/lib/x86_64-linux-gnu/rsyslog/lmnsd_gtls.so", R_OK) != 0) {
    GTEST_SKIP() << "rsyslogd with rsyslog-gnutls is not installed";
  }
  const int port = FreePort(SOCK_STREAM);
  ASSERT_NE(port, 0);
  // The certificate is self-signed, so one file serves as the authority and as the server's
  // certificate. The openssl command in the last argument writes the files the configuration
  // names. In "anon" mode rsyslog does not authenticate its clients, so the verdict under test is
  // the component's alone.
  Rsyslog peer(
      "global(workDirectory=\"@DIR@\" DefaultNetstreamDriver=\"gtls\" DefaultNetstreamDriverCAFile=\"@DIR@/cert.pem\""
      " DefaultNetstreamDriverCertFile=\"@DIR@/cert.pem\" DefaultNetstreamDriverKeyFile=\"@DIR@/key.pem\")\n"
      "module(load=\"imtcp\" StreamDriver.Name=\"gtls\" StreamDriver.Mode=\"1\" StreamDriver.AuthMode=\"anon\")\n"
      "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"r\")\n"
      "template(name=\"fields\" type=\"string\" string=\"%app-name%|%msg%\\n\")\n"
      "ruleset(name=\"r\") { action(type=\"omfile\" file=\"@DIR@/out.log\" template=\"fields\") }\n",
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout @DIR@/key.pem -out @DIR@/cert.pem -days 2 "
      "-subj /CN=localhost");
  ASSERT_TRUE(peer.Running()) << "rsyslogd did not start: " << peer.File("stderr");
  SysLog tx;
  ASSERT_EQ(tx.SetInt(VELQUOR_SYSLOG_PROP_USETCP, 1), 0);
  ASSERT_EQ(tx.SetInt(VELQUOR_SYSLOG_PROP_SSLENABLED, 1), 0);
  // The listener runs TLS too: without a certificate it does not start.
  EXPECT_EQ(tx.Open(true), VELQUOR_SYSLOG_ERR_CERTIFICATE_REQUIRED);
  // Possible because the refused Open left the control inactive; while active, the certificate
  // properties cannot be changed.
  ASSERT_EQ(tx.SetInt(VELQUOR_SYSLOG_PROP_SSLCERTSTORETYPE, 7), 0);
  // The store's value is the PEM text itself, certificate first and private key behind it, not a
  // path. A listener needs both parts.
  ASSERT_EQ(tx.SetText(VELQUOR_SYSLOG_PROP_SSLCERTSTORE, peer.File("cert.pem") + peer.File("key.pem")), 0);
  // "*" does not name a certificate but lets the store's one be picked, and the property then
  // reads back as its real subject.
  ASSERT_EQ(tx.SetText(VELQUOR_SYSLOG_PROP_SSLCERTSUBJECT, "*"), 0) << tx.LastError();
  EXPECT_EQ(tx.Text(VELQUOR_SYSLOG_PROP_SSLCERTSUBJECT), "CN=localhost");
  ASSERT_EQ(tx.Open(true), 0) << tx.LastError();
  tx.To(port);
  tx.Config("Version=1");
  // Refuses the server in the handler. The loop below sends until the handler has been asked, and
  // pauses after each Send that fails.
  tx.acceptServer = 0;
  ASSERT_TRUE(PumpUntil([&] { if (tx.Send(1, 6, "refused") != 0) usleep(50000); },
                        [&] { return tx.Saw("SSLServerAuthentication") || !peer.Running(); }))
      << peer.File("stderr");
  EXPECT_TRUE(tx.Saw("SSLServerAuthentication 127.0.0.1:" + std::to_string(port) + " CN=localhost 1"));
  // The next Send connects anew and asks the handler again, so no reactivation is needed for the
  // new verdict.
  tx.acceptServer = 1;
  tx.Config("AppName=overtls");
  ASSERT_EQ(tx.Send(1, 6, "secret"), 0) << tx.LastError();
  EXPECT_EQ(tx.Text(VELQUOR_SYSLOG_PROP_SSLSERVERCERTSUBJECT), "CN=localhost");
  ASSERT_TRUE(PumpUntil([&] { tx.Pump(); },
                        [&] { return peer.File("out.log").find("secret") != std::string::npos; }))
      << peer.File("out.log") << peer.File("stderr");
  const std::string log = peer.File("out.log");
  EXPECT_NE(log.find("overtls|secret\n"), std::string::npos) << log;
  // The message sent under the refusing verdict must not have reached the server. This is looked
  // at after "secret" has been logged, so the server was taking messages by then.
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
}

// syslog-ng: the component's RFC 5424 message with structured data over
// UDP and an RFC 3164 one octet-counted over TCP into its syslog() sources;
// each is forwarded to the component's listener twice, octet-counted in
// RFC 5424 (syslog()) and LF-delimited in RFC 3164 (network()).
TEST(SysLogComponent, WithSyslogNg) {
  if (!SyslogNg::Available()) GTEST_SKIP() << "syslog-ng is not unpacked (scripts/install-deps.sh)";
  // rx takes what syslog-ng forwards, while udp and tcp each feed one of its sources.
  SysLog rx, udp, tcp;
  ASSERT_EQ(rx.Open(true), 0) << rx.LastError();
  ASSERT_EQ(udp.Open(false), 0) << udp.LastError();
  ASSERT_EQ(tcp.Open(true), 0) << tcp.LastError();
  const int udpPort = FreePort(SOCK_DGRAM), tcpPort = FreePort(SOCK_STREAM);
  ASSERT_TRUE(udpPort != 0 && tcpPort != 0);
  const std::string back = std::to_string(rx.Int(VELQUOR_SYSLOG_PROP_LOCALPORT));
  // Both forwarding destinations have the same address and port, so each gets its own persist-name
  // to keep them apart in syslog-ng's stored state. Both sources go to all three destinations, so
  // every message is logged once and forwarded twice.
  SyslogNg peer("@version: 3.38\noptions { threaded(no); };\n"
                "source s_udp { syslog(ip(\"127.0.0.1\") port(" + std::to_string(udpPort) + ") transport(\"udp\")); };\n"
                "source s_tcp { syslog(ip(\"127.0.0.1\") port(" + std::to_string(tcpPort) + ") transport(\"tcp\")); };\n"
                "destination d_file { file(\"@DIR@/out.log\" template(\"${PRI}|${PROGRAM}|${MSGID}|${SDATA}|${MSG}\\n\")); };\n"
                "destination d_counted { syslog(\"127.0.0.1\" port(" + back + ") transport(\"tcp\") persist-name(\"counted\")); };\n"
                "destination d_lf { network(\"127.0.0.1\" port(" + back + ") transport(\"tcp\") persist-name(\"lf\")); };\n"
                "log { source(s_udp); source(s_tcp); destination(d_file); destination(d_counted); destination(d_lf); };\n");
  udp.To(udpPort);
  // rx is pumped along with the probes, because syslog-ng opens its two forwarding connections to
  // it in the meantime.
  ASSERT_TRUE(PumpUntil(
      [&] {
        udp.Send(1, 7, "probe");
        rx.Pump();
        usleep(50000);
      },
      [&] { return peer.File("out.log").find("probe") != std::string::npos || !peer.Running(); }))
      << "syslog-ng did not take messages: " << peer.File("stderr");
  ASSERT_TRUE(peer.Running()) << peer.File("stderr");
  udp.Config("Version=1");
  udp.Config("AppName=comp");
  udp.Config("MsgID=M9");
  // One element with one parameter. Its value holds a quote and a closing bracket, which RFC 5424
  // wants escaped, so a \"q\" \] b is what should travel and be logged.
  udp.Config("SDElementCount=1");
  udp.Config("SDElementId=meta@1");
  udp.Config("SDParamCount=1");
  udp.Config("SDParamName[0]=text");
  udp.Config("SDParamValue[0]=a \"q\" ] b");
  ASSERT_EQ(udp.Send(16, 6, "udp five"), 0) << udp.LastError();
  tcp.To(tcpPort);
  // Version is left at its default here, so this is the RFC 3164 message. AppName is empty and the
  // text brings its own tag, "su:", which syslog-ng splits off as the program. The PRI is 4 * 8 +
  // 2 = 34.
  ASSERT_EQ(tcp.Send(4, 2, "su: failed"), 0) << tcp.LastError();
  ASSERT_TRUE(PumpUntil([&] { rx.Pump(); },
                        [&] {
                          // Counts the copies of both messages; a comparison adds 0 or 1. Two of
                          // each are awaited, one per forwarding destination. The search is for
                          // "failed" and not "su: failed", as the tag may be split off in one of
                          // the formats.
                          int five = 0, su = 0;
                          for (const SysLog::Packet& p : rx.packets) {
                            five += p.message.find("udp five") != std::string::npos;
                            su += p.message.find("failed") != std::string::npos;
                          }
                          return five >= 2 && su >= 2;
                        },
                        8000))
      << peer.File("out.log") << peer.File("stderr");
  // The file destination may be written after the forwarded copies.
  PumpUntil([] { usleep(20000); }, [&] { return peer.File("out.log").find("failed\n") != std::string::npos; });
  const std::string log = peer.File("out.log");
  EXPECT_NE(log.find("134|comp|M9|[meta@1 text=\"a \\\"q\\\" \\] b\"]|udp five\n"), std::string::npos) << log;
  EXPECT_NE(log.find("34|su|||failed\n"), std::string::npos) << log;
  // The RFC 5424 copy: fields and structured data read back through Config
  // during PacketIn. The two copies come over two connections in either
  // order; this one has version 1 behind its PRI.
  const SysLog::Packet* counted = nullptr;
  for (const SysLog::Packet& p : rx.packets) {
    // In RFC 5424 the version follows the PRI directly, "<134>1 ", while the RFC 3164 copy has its
    // timestamp there. The npos test has to come before the comparison: npos + 1 wraps to 0, which
    // would compare the start of the packet.
    const size_t close = p.packet.find('>');
    if (p.message.find("udp five") != std::string::npos && close != std::string::npos &&
        p.packet.compare(close + 1, 2, "1 ") == 0) {
      counted = &p;
    }
  }
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->facility, 16);
  EXPECT_EQ(counted->appName, "comp");
  EXPECT_EQ(counted->structData, "[meta@1 text=\"a \\\"q\\\" \\] b\"]");
  EXPECT_TRUE(counted->conforms) << counted->timestamp;
  // The RFC 3164 copy is known by its message, which still begins with the tag "comp"; in the
  // other copy that name is in appName.
  bool bsdCopy = false;
  for (const SysLog::Packet& p : rx.packets) {
    if (p.message.find("comp") == 0 && p.message.find("udp five") != std::string::npos) bsdCopy = p.conforms;
  }
  EXPECT_TRUE(bsdCopy);
  for (const std::string& e : rx.events) EXPECT_EQ(e.rfind("Error", 0), std::string::npos) << e;
}

// TLS on the component's listener with client certificates: syslog-ng's
// syslog() destination over TLS 1.3 and 1.2 presents its certificate, which
// the host accepts in SSLClientAuthentication.
TEST(SysLogComponent, TlsFromSyslogNgWithClientCertificate) {
  if (!SyslogNg::Available()) GTEST_SKIP() << "syslog-ng is not unpacked (scripts/install-deps.sh)";
  // The first round leaves syslog-ng's options alone and the second forbids TLS 1.3. Each round
  // has its own directory, components and daemon, so no session or file is carried over.
  for (const char* tlsOptions : {"", " ssl-options(no-tlsv13)"}) {
    SCOPED_TRACE(*tlsOptions == 0 ? "TLS 1.3" : "TLS 1.2");
    char dir[] = "/tmp/velquor-syslogc-tls-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    // Deletes the directory when the round ends, also when an ASSERT returns early. It is declared
    // before the components and the daemon, so it is destroyed after them and the key files
    // outlast their users.
    struct Removed {
      std::string path;
      ~Removed() { std::system(("rm -rf " + path).c_str()); }
    } removed{folder};
    // One key pair serves both ends: the component's listener presents it and so does syslog-ng as
    // the client.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + folder + "/key.pem -out " + folder +
                           "/cert.pem -days 2 -subj /CN=localhost >/dev/null 2>&1")
                              .c_str()),
              0);
    SysLog rx, tx;
    ASSERT_EQ(rx.SetInt(VELQUOR_SYSLOG_PROP_USETCP, 1), 0);
    ASSERT_EQ(rx.SetInt(VELQUOR_SYSLOG_PROP_SSLENABLED, 1), 0);
    // Makes the listener ask for a client certificate. Like the other TLS properties it has to be
    // set before Open.
    ASSERT_EQ(rx.SetInt(VELQUOR_SYSLOG_PROP_SSLAUTHENTICATECLIENTS, 1), 0);
    ASSERT_EQ(rx.SetInt(VELQUOR_SYSLOG_PROP_SSLCERTSTORETYPE, 7), 0);
    ASSERT_EQ(rx.SetText(VELQUOR_SYSLOG_PROP_SSLCERTSTORE,
                         syslog_test::ReadFile(folder + "/cert.pem") + syslog_test::ReadFile(folder + "/key.pem")),
              0);
    ASSERT_EQ(rx.SetText(VELQUOR_SYSLOG_PROP_SSLCERTSUBJECT, "*"), 0) << rx.LastError();
    rx.acceptClient = 1;
    ASSERT_EQ(rx.Open(true), 0) << rx.LastError();
    ASSERT_EQ(tx.Open(false), 0) << tx.LastError();
    const int udpPort = FreePort(SOCK_DGRAM);
    ASSERT_NE(udpPort, 0);
    // "optional-untrusted" lets syslog-ng accept the listener's self-signed certificate. The
    // round's extra option is put inside the tls() block, so it applies to this connection.
    SyslogNg peer("@version: 3.38\noptions { threaded(no); };\n"
                  "source s_udp { syslog(ip(\"127.0.0.1\") port(" + std::to_string(udpPort) + ") transport(\"udp\")); };\n"
                  "destination d_tls { syslog(\"127.0.0.1\" port(" +
                  std::to_string(rx.Int(VELQUOR_SYSLOG_PROP_LOCALPORT)) +
                  ") transport(\"tls\") tls(key-file(\"" + folder + "/key.pem\") cert-file(\"" + folder +
                  "/cert.pem\") peer-verify(optional-untrusted)" + tlsOptions + ")); };\n"
                  "log { source(s_udp); destination(d_tls); };\n");
    tx.To(udpPort);
    tx.Config("Version=1");
    // The message is repeated because datagrams sent before syslog-ng listens are lost, and rx is
    // pumped so that the TLS handshake can go on. Several copies may arrive; one is enough.
    ASSERT_TRUE(PumpUntil(
        [&] {
          tx.Config("AppName=overtls");
          tx.Send(1, 6, "secret");
          rx.Pump();
          usleep(20000);
        },
        [&] { return rx.Find("secret") != nullptr || !peer.Running(); }, 8000))
        << peer.File("stderr") << [&] {
             // Evaluated only when the assertion fails, so the list shows the events recorded up
             // to that point.
             std::string all;
             for (const std::string& e : rx.events) all += e + "\n";
             return all;
           }();
    ASSERT_TRUE(peer.Running()) << peer.File("stderr");
    EXPECT_EQ(rx.Find("secret")->appName, "overtls");
    EXPECT_TRUE(rx.Saw("SSLClientAuthentication 127.0.0.1:")) << rx.events.size();
    bool subject = false;
    // Looks for the subject and the closing 1 together, which shows that the handler was given a
    // certificate with content and not just a name.
    for (const std::string& e : rx.events) subject |= e.find(" CN=localhost 1") != std::string::npos;
    EXPECT_TRUE(subject);
  }
}

// The default destination of a new object, 255.255.255.255 port 514, only
// inside a network namespace made here (a veth pair takes the broadcast
// route); the receiver binds the default port 514.
TEST(SysLogComponent, DefaultBroadcastInNamespace) {
  // The test runs twice. Without the variable it builds the namespace, starts itself again inside
  // it and returns; with the variable set it goes on to the real checks below. This way the
  // broadcast does not go out on the host's network.
  if (std::getenv("VELQUOR_SYSLOG_COMPONENT_NETNS") == nullptr) {
    VELQUOR_REQUIRE_NETNS();
    // The process id keeps test runs that go on at the same time from using the same name.
    const std::string ns = "vq-syslogc-" + std::to_string(getpid());
    // Joined with &&, so the first failing step fails the whole setup. The default route over v0
    // gives the broadcast address a way out; without a route the send would be refused.
    const std::string setup = "ip netns add " + ns + " && ip netns exec " + ns +
                              " sh -c 'ip link set lo up && ip link add v0 type veth peer name v1 && "
                              "ip addr add 10.9.0.1/24 dev v0 && ip link set v0 up && ip link set v1 up && "
                              "ip route add default dev v0'";
    if (std::system(setup.c_str()) != 0) {
      // The namespace may exist already when a later step failed, so it is removed before
      // skipping.
      std::system(("ip netns del " + ns + " 2>/dev/null").c_str());
      GTEST_SKIP() << "no veth pair in the namespace";
    }
    const int status = netns_test::RunSelfInNamespace(ns, "VELQUOR_SYSLOG_COMPONENT_NETNS=1",
                                                      "SysLogComponent.DefaultBroadcast*", 60);
    // Removed before the status is judged, so a failed inner run does not leave it behind.
    std::system(("ip netns del " + ns).c_str());
    EXPECT_EQ(0, status) << "the run inside the namespace";
    return;
  }
  SysLog rx, tx;
  // Activated directly and not through Open, which would replace the default port and address that
  // are under test.
  ASSERT_EQ(rx.Do(VELQUOR_SYSLOG_METHOD_ACTIVATE), 0) << rx.LastError();
  // Leaves port 514 to rx, since both components run on the same machine.
  ASSERT_EQ(tx.SetInt(VELQUOR_SYSLOG_PROP_LOCALPORT, 0), 0);
  ASSERT_EQ(tx.Do(VELQUOR_SYSLOG_METHOD_ACTIVATE), 0) << tx.LastError();
  // To is not called: the destination has to be the default one. The system also delivers a
  // broadcast to its own listening sockets, which is how rx gets it.
  ASSERT_EQ(tx.Send(16, 6, "to everyone"), 0) << tx.LastError();
  ASSERT_TRUE(rx.WaitFor(1));
  EXPECT_EQ(rx.packets[0].facility, 16);
  EXPECT_EQ(rx.packets[0].severity, 6);
  EXPECT_EQ(rx.packets[0].packet.substr(0, 5), "<134>");
  EXPECT_EQ(rx.packets[0].message, "to everyone");
}

}  // namespace
}  // namespace velquor
