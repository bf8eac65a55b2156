// The TCPServer component through its exported functions: creation
// defaults, the numbers without a member, read-only and indexed properties
// (CheckIndex 280, 432 for an index without connection), the TLS switches
// and refusals, the server settings by name, and live links from the
// library's own TCPClient over TLS: events with the connection id first, a
// line sent in two TLS records as one DataIn, the certificate swapped in
// SSLConnectionRequest through Velquor_EvtStr, a DataIn handler's failure;
// a host that disconnects from DataIn while its client still sends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/client/scripted_peer.h"
#include "velquor/net/tcpclient.h"
#include "velquor/net/tcpserver.h"

namespace velquor {
namespace {

// The exported functions carry integers inside void* slots, in event arguments as well as in
// property values. These two casts convert between the forms, so a pointer made by IntArg is a
// number and must not be dereferenced.
intptr_t AsInt(void* p) { return reinterpret_cast<intptr_t>(p); }
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// Owns one server handle and records its events as text, with the event id first and the fields
// after it, separated by spaces. The object's address is the callback context, so it must stay in
// place as long as the handle lives, and a copy would destroy the same handle twice.
struct Server {
  std::vector<std::string> events;
  std::string swapStore;  // SSLConnectionRequest: the store put in place
  // When set, Sink answers DataIn with 1 instead of 0, after the event has been recorded.
  bool failDataIn = false;
  // Called with each event before it is recorded: the host's own action.
  std::function<void(int id, void** argv)> onEvent;
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Server& s = *static_cast<Server*>(context);
    // Ids from 2000 up reach neither onEvent nor the recorded list, so the tests neither see nor
    // count them.
    if (id >= 2000) return 0;
    // The hook may destroy the component and set handle to null. The rest of this function
    // therefore uses the event's arguments and this object, not the handle.
    if (s.onEvent) s.onEvent(id, argv);
    std::string e = std::to_string(id);
    switch (id) {
      case VELQUOR_TCPSERVER_EVENT_CONNECTED:
      case VELQUOR_TCPSERVER_EVENT_DISCONNECTED:
      case VELQUOR_TCPSERVER_EVENT_ERROR:
        // Connection id, code and text follow the event id: "1 1 0 OK" is event 1 for connection 1
        // with code 0 and text "OK".
        e += " " + std::to_string(AsInt(argv[0])) + " " + std::to_string(AsInt(argv[1])) + " " +
             static_cast<const char*>(argv[2]);
        break;
      case VELQUOR_TCPSERVER_EVENT_DATAIN: {
        const char* data = static_cast<const char*>(argv[1]);
        // The text is cut by lens[1], so zero bytes inside the data survive. The suffix " NUL"
        // records that the byte just past that length is zero: "3 1 hello 1 NUL".
        e += " " + std::to_string(AsInt(argv[0])) + " " + std::string(data, static_cast<size_t>(lens[1])) + " " +
             std::to_string(AsInt(argv[2])) + (data[lens[1]] == 0 ? " NUL" : "");
        // Recorded here and not at the end of the function, because this case returns its own
        // result.
        s.events.push_back(e);
        return s.failDataIn ? 1 : 0;
      }
      case VELQUOR_TCPSERVER_EVENT_READYTOSEND:
        e += " " + std::to_string(AsInt(argv[0]));
        break;
      case VELQUOR_TCPSERVER_EVENT_SSLCONNECTIONREQUEST:
        // The subject is read through Velquor_EvtStr before anything is replaced, so the recorded
        // text names the server's own certificate even when another one is put in place below.
        e += " " + std::to_string(AsInt(argv[0])) + " type " + std::to_string(AsInt(argv[3])) + " subject " +
             static_cast<const char*>(Velquor_EvtStr(argv[6], 0, nullptr));
        if (!s.swapStore.empty()) {
          // The number is replaced directly in its slot, while the two strings are written through
          // Velquor_EvtStr. Type 7 is the store type the TLS tests also set on the server, with
          // certificate and key as PEM text in one string.
          argv[3] = IntArg(7);
          Velquor_EvtStr(argv[4], 2, s.swapStore.c_str());
          Velquor_EvtStr(argv[6], 2, "*");
        }
        break;
      case VELQUOR_TCPSERVER_EVENT_SSLSTATUS:
        e += " " + std::to_string(AsInt(argv[0])) + " " + static_cast<const char*>(argv[1]);
        break;
      default:
        break;
    }
    s.events.push_back(e);
    return 0;
  }
  // handle is the last member declared, so the list and the hook are already constructed when
  // Create receives this. An event raised during creation would find them ready.
  Server() : handle(Velquor_TCPServer_Create(&Server::Sink, this, 0)) {}
  ~Server() { Velquor_TCPServer_Destroy(handle); }
  // The number comes back in the pointer itself, so the length is passed but not used.
  intptr_t Int(int property, int index = 0) {
    int length = 0;
    return AsInt(Velquor_TCPServer_Get(handle, property, index, &length, nullptr));
  }
  // Uses the returned length, so a value with zero bytes inside comes back whole. A null result
  // becomes an empty string, and LastCode tells a refusal from an empty value.
  std::string Bytes(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_TCPServer_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : "";
  }
  // Reads up to the first zero byte and ignores the length, unlike Bytes.
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_TCPServer_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return Velquor_TCPServer_Set(handle, property, index, IntArg(value), 0);
  }
  int SetText(int property, const std::string& text, int index = 0) {
    return Velquor_TCPServer_Set(handle, property, index, text.c_str(), static_cast<int>(text.size()));
  }
  int Do(int method, std::vector<void*> args = {}) {
    // One extra null slot is appended after the parameters, and the count passed below leaves it
    // out: two arguments make three slots and a count of 2. The lengths are all 0, so data that
    // needs an explicit length cannot go through this helper.
    args.resize(args.size() + 1);
    std::vector<int> lens(args.size());
    return Velquor_TCPServer_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(),
                                nullptr);
  }
  // The answer of a configuration query, or the code of a set.
  std::string Config(const std::string& setting, int* rc = nullptr) {
    // One parameter goes in, and the answer is read from the slot after it, args[1]. The cast
    // drops const just to fit the void* slot.
    std::vector<void*> args = {const_cast<char*>(setting.c_str()), nullptr, nullptr};
    std::vector<int> lens(3);
    const int code = Velquor_TCPServer_Do(handle, VELQUOR_TCPSERVER_METHOD_CONFIG, 1, args.data(), lens.data(),
                                          nullptr);
    if (rc != nullptr) *rc = code;
    // A null answer and an empty one both give "". Callers that need to tell success from refusal
    // pass rc.
    return args[1] != nullptr ? static_cast<const char*>(args[1]) : "";
  }
  // Matches the start of a recorded event, so the end of the prefix matters: "4 1 " with its space
  // does not match an event of connection 10, while "4 1" would.
  bool Saw(const std::string& prefix) const {
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::string LastError() { return Velquor_TCPServer_GetLastError(handle); }
  int LastCode() { return Velquor_TCPServer_GetLastErrorCode(handle); }
  void* handle;
};

// The client's counterpart of Server, with the same rule about its address. Its events carry no
// connection id, and most are recorded as the bare event id.
struct Client {
  std::vector<std::string> events;
  // Called with each event before it is recorded: the host's own action.
  std::function<void(int id)> onEvent;
  static int Sink(void* context, int id, int argc, void** argv, int* lens) {
    Client& c = *static_cast<Client*>(context);
    if (id >= 2000) return 0;
    if (c.onEvent) c.onEvent(id);
    // The answer is written into the fifth argument, hence the check of argc. The subject is
    // copied into a string of its own for the test to compare after the handshake.
    if (id == VELQUOR_TCPCLIENT_EVENT_SSLSERVERAUTHENTICATION && argc >= 5) {
      c.serverSubject = static_cast<const char*>(argv[1]);
      argv[4] = IntArg(1);
    }
    if (id == VELQUOR_TCPCLIENT_EVENT_DATAIN) {
      // The client's data is in the first argument, where the server's DataIn has the connection
      // id.
      c.events.push_back("DataIn " + std::string(static_cast<const char*>(argv[0]), static_cast<size_t>(lens[0])));
      return 0;
    }
    // Connected keeps its first argument, so a good connection reads "1 0". Other events that
    // reach this point are the id alone, such as "4".
    c.events.push_back(std::to_string(id) + (id == VELQUOR_TCPCLIENT_EVENT_CONNECTED
                                                 ? " " + std::to_string(AsInt(argv[0]))
                                                 : std::string()));
    return 0;
  }
  Client() : handle(Velquor_TCPClient_Create(&Client::Sink, this, 0)) {}
  ~Client() { Velquor_TCPClient_Destroy(handle); }
  int SetInt(int property, intptr_t value) { return Velquor_TCPClient_Set(handle, property, 0, IntArg(value), 0); }
  int SetText(int property, const std::string& text) {
    return Velquor_TCPClient_Set(handle, property, 0, text.c_str(), static_cast<int>(text.size()));
  }
  int Do(int method, std::vector<void*> args = {}) {
    args.resize(args.size() + 1);
    std::vector<int> lens(args.size());
    return Velquor_TCPClient_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
  }
  int Send(const std::string& bytes) {
    // The length is given explicitly, which Do cannot do, so the bytes may include zeros and need
    // no terminator. The second slot is the extra one after the single parameter.
    std::vector<void*> args = {const_cast<char*>(bytes.data()), nullptr};
    std::vector<int> lens = {static_cast<int>(bytes.size()), 0};
    return Velquor_TCPClient_Do(handle, VELQUOR_TCPCLIENT_METHOD_SENDBYTES, 1, args.data(), lens.data(), nullptr);
  }
  // Compares the whole text, unlike Server::Saw: "4" matches just the bare event, and data must
  // match to the last byte.
  bool Saw(const std::string& event) const {
    for (const std::string& e : events) {
      if (e == event) return true;
    }
    return false;
  }
  std::string serverSubject;
  void* handle;
};

// Both sides' event steps until done() holds (at most limitMs).
bool Pump(Server& s, Client* c, const std::function<bool()>& done, int limitMs = 10000) {
  // Both components are stepped in turn on the calling thread, so a call that blocks on one side
  // holds up the other. done is tested before the first step, and the limit is checked between
  // steps, so one long step can overrun it. With a done that is never true this runs the event
  // steps for a fixed time and returns false. Pass null for c when the other end is a process or a
  // thread.
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) return false;
    s.Do(VELQUOR_TCPSERVER_METHOD_DOEVENTS);
    if (c != nullptr) c->Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS);
  }
  return true;
}

TEST(TcpServerComponent, DefaultsNumbersAndIndexes) {
  Server s;
  const struct {
    int property;
    intptr_t value;
  } kDefaults[] = {
      {VELQUOR_TCPSERVER_PROP_CONNECTIONBACKLOG, 128}, {VELQUOR_TCPSERVER_PROP_DEFAULTMAXLINELENGTH, 2048},
      {VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 3},        {VELQUOR_TCPSERVER_PROP_SSLENABLED, 0},
      {VELQUOR_TCPSERVER_PROP_LINGER, 1},              {VELQUOR_TCPSERVER_PROP_KEEPALIVE, 0},
      {VELQUOR_TCPSERVER_PROP_SSLPROVIDER, 0},         {VELQUOR_TCPSERVER_PROP_LISTENING, 0},
      {VELQUOR_TCPSERVER_PROP_CONNECTIONCOUNT, 0},     {VELQUOR_TCPSERVER_PROP_UNUSED10, 0},
      {VELQUOR_TCPSERVER_PROP_SSLAUTHENTICATECLIENTS, 0},
  };
  for (const auto& d : kDefaults) EXPECT_EQ(s.Int(d.property), d.value) << d.property;
  // Pins two of the numbers themselves. The index loop below also works with raw property numbers,
  // up to 58.
  EXPECT_EQ(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 58);
  EXPECT_EQ(VELQUOR_TCPSERVER_PROP_SSLCERTENCODED, 55);
  EXPECT_EQ(s.Bytes(VELQUOR_TCPSERVER_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(s.Text(0), "VELQUOR_VERSION_24_0_9357");
  for (int property : {VELQUOR_TCPSERVER_PROP_UNUSED10, VELQUOR_TCPSERVER_PROP_LISTENING,
                       VELQUOR_TCPSERVER_PROP_CONNECTIONCOUNT, VELQUOR_TCPSERVER_PROP_CONNECTED}) {
    // Setting a property that has no setter here is answered with -1, not with one of the positive
    // error codes.
    EXPECT_EQ(s.SetInt(property, 1), -1) << property;
  }
  EXPECT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_UNUSED15), 0);
  // Indexed properties: 280 from CheckIndex and 432 from Get and Set for an
  // id without a connection.
  for (int property = 1; property <= 58; ++property) {
    // Two ranges are indexed, 3 to 9 and 11 to 17, with 10 between them not indexed. The server
    // has no connections yet, so index 1 is refused for the indexed properties and ignored for the
    // others.
    const bool indexed = (property >= 3 && property <= 9) || (property >= 11 && property <= 17);
    EXPECT_EQ(Velquor_TCPServer_CheckIndex(s.handle, property, 1), indexed ? 280 : 0) << property;
  }
  EXPECT_EQ(Velquor_TCPServer_CheckIndex(nullptr, 3, 1), 200);
  // A read cannot return a code, so it yields an empty value and leaves 432 as the last error. The
  // write below returns 432 directly.
  EXPECT_EQ(s.Bytes(VELQUOR_TCPSERVER_PROP_EOL, 5), "");
  EXPECT_EQ(s.LastCode(), 432);
  EXPECT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_TIMEOUT, 5, 5), 432);
  EXPECT_EQ(s.LastError(), "Invalid ConnectionId.");
  // The TLS switches.
  EXPECT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLENABLED, 1), 0);
  // The two switches move together: enabling TLS took the start mode from its default 3 to 0, and
  // choosing mode 2 next leaves SSLEnabled at 1.
  EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE), 0);
  EXPECT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 2), 0);
  EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_SSLENABLED), 1);
  EXPECT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLPROVIDER, 3), 202);
  EXPECT_EQ(s.LastError(), "Invalid value for SSLProvider");
  EXPECT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLCERTSTORETYPE, 20), 278);
  EXPECT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1"), 0);
  // TLS is still on from the steps above and no certificate has been chosen, so starting is
  // refused. Turning TLS off is enough for the same server to listen.
  EXPECT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING), 282);
  EXPECT_EQ(s.LastError(), "A valid certificate is required before the server can be activated.");
  EXPECT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLENABLED, 0), 0);
  EXPECT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING), 0);
  EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_LISTENING), 1);
  // A method called with an unknown connection id answers 126, where the property calls above
  // answer 432.
  EXPECT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTSSL, {IntArg(4)}), 126);
}

// The settings of the server by name: the reuse pair, keep-alive following
// its numbers, MaxConnections fixed once listening, the cipher list's other
// names, and the per-connection names with a bad index.
TEST(TcpServerComponent, ServerSettingsByName) {
  Server s;
  // -2 is none of the results expected below, so a call that left rc untouched would show up.
  int rc = -2;
  // Each row applies a setting and then queries a name, often a different one, to show that both
  // reach the same state. The rows share one server and run in order: KeepAlive is already 1 from
  // the interval row when KeepAliveProbes=0 is applied, so that row shows that zero does not
  // switch it off.
  const struct {
    const char* setting;
    const char* query;
    const char* answer;
  } kCases[] = {
      {"ShareLocalPort=true", "BindExclusively", "False"},
      {"ShareLocalPort=false", "ShareLocalPort", "False"},
      {"KeepAliveInterval=10", "KeepAlive", "1"},
      {"KeepAliveProbes=0", "KeepAlive", "1"},
      {"OpenSSLCipherList=TLS_AES_128_GCM_SHA256", "SSLEnabledCipherSuites", "TLS_AES_128_GCM_SHA256"},
      {"DefaultSSLEnabledCipherSuites=*", "SSLAlgorithmList", "*"},
      {"MaskSensitive=false", "MaskSensitiveData", "0"},
      {"SSLClientCACerts=abc", "SSLServerCACerts", "abc"},
      {"DefaultConnectionTimeout=7", "DefaultConnectionTimeout", "7"},
      {"PreferredDHGroupBits=2048", "PreferredDHGroupBits", "2048"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.setting);
    s.Config(k.setting, &rc);
    EXPECT_EQ(rc, 0) << s.LastError();
    EXPECT_EQ(s.Config(k.query), k.answer);
  }
  EXPECT_EQ(s.Config("SSLUseExtendedMasterSecret"), "True");
  EXPECT_EQ(s.Config("LogSSLPackets"), "0");
  EXPECT_EQ(s.Config("SSLKeyLogFile"), "");
  // One bad entry refuses the list, and the message names that entry and not the whole value.
  s.Config("TLS12SignatureAlgorithms=sha256-rsa,sha256", &rc);
  EXPECT_EQ(rc, 202);
  EXPECT_EQ(s.LastError(), "Invalid TLS12SignatureAlgorithms value 'sha256'.");
  s.Config("TLS13KeyShareGroups=ecdhe_x25519", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(s.Config("ConnectionUID"), "0");
  EXPECT_EQ(s.Config("ClientSocketHandle(3)"), "0");
  // ConnectionUID can be queried but not set, and it gives the same -1 as an unknown name further
  // down.
  s.Config("ConnectionUID(1)=5", &rc);
  EXPECT_EQ(rc, -1);
  // For an id without a connection the set reports 126, while the query answers "0" like a plain
  // value.
  s.Config("IdleTimeout(3)=30", &rc);
  EXPECT_EQ(rc, 126);
  EXPECT_EQ(s.Config("IdleTimeout(3)"), "0");
  EXPECT_EQ(s.Config("SSLNegotiatedCipher(3)"), "");
  EXPECT_EQ(s.LastError(), "Invalid ConnectionId");
  s.Config("NoSuchSetting=1", &rc);
  EXPECT_EQ(rc, -1);
  s.Config("MaxConnections=5", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(s.Config("MaxConnections"), "5");
  ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1"), 0);
  ASSERT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING), 0);
  ASSERT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STOPLISTENING), 0);
  // Listening once is what fixes the limit: the server has stopped again by now, and the change is
  // still refused.
  s.Config("MaxConnections=6", &rc);
  EXPECT_EQ(rc, 108);
}

// The library's TCPClient over TLS to the server: the certificate the host
// puts in place in SSLConnectionRequest is the one the client sees, a line
// sent in two TLS records is one DataIn, per-connection names answer for a
// live id, and the events carry the id first. A DataIn handler that fails
// raises Error with connection id 0.
TEST(TcpServerComponent, TlsClientOfTheLibrary) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  // A second self-signed certificate with the subject CN=other, so that the subject the client
  // reports tells which of the two was presented.
  const std::string other = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                            folder.File("other.key") + " -out " + folder.File("other.pem") +
                            " -subj /CN=other -days 1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(other.c_str()), 0);
  for (const bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "certificate swapped" : "own certificate");
    Server s;
    // Client and server share this thread, so short waits on both sides keep one from holding up
    // the other.
    s.Config("SelectWaitMillis=5");
    s.Config("SSLEnabledProtocols=12288");  // TLS 1.3
    if (swap) s.swapStore = folder.Read("other.pem") + folder.Read("other.key");
    // The type is set before the store text and the subject comes last, with "*" as the selection.
    // The private key check below shows that the key was found in the same string as the
    // certificate.
    ASSERT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLCERTSTORETYPE, 7), 0);
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_SSLCERTSTORE, folder.Read("cert.pem") + folder.Read("key.pem")), 0);
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_SSLCERTSUBJECT, "*"), 0) << s.LastError();
    EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_SSLCERTPRIVATEKEYAVAILABLE), 1);
    ASSERT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 0), 0);
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_DEFAULTEOL, "\n"), 0);
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1"), 0);
    ASSERT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING), 0) << s.LastError();
    // No port was chosen, so the actual one is read back once the server listens.
    const intptr_t port = s.Int(VELQUOR_TCPSERVER_PROP_LOCALPORT);

    Client c;
    // The server can advance only when this thread steps it, so ConnectTo must not wait for the
    // handshake. The outcome is taken from the events in the Pump below.
    ASSERT_EQ(c.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 0), 0);
    ASSERT_EQ(c.SetInt(VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE, 1), 0);
    ASSERT_EQ(c.SetText(VELQUOR_TCPCLIENT_PROP_EOL, "\n"), 0);
    char selectWait[] = "SelectWaitMillis=5";
    c.Do(VELQUOR_TCPCLIENT_METHOD_CONFIG, {selectWait});
    char protocols[] = "SSLEnabledProtocols=12288";
    c.Do(VELQUOR_TCPCLIENT_METHOD_CONFIG, {protocols});
    char host[] = "127.0.0.1";
    c.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, IntArg(port)});
    ASSERT_TRUE(Pump(s, &c, [&] { return c.Saw("1 0") && s.Saw("1 1 0 OK"); })) << ::testing::PrintToString(s.events);
    EXPECT_EQ(c.serverSubject, swap ? "CN=other" : "CN=localhost");
    // Expected in both rounds, since the event is recorded with the original type and subject
    // before the swap. The client's subject above is what shows the replacement.
    EXPECT_TRUE(s.Saw("8 1 type 7 subject CN=localhost")) << ::testing::PrintToString(s.events);
    EXPECT_TRUE(s.Saw("9 1 Using internal security API."));
    EXPECT_TRUE(s.Saw("6 1"));
    EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_CONNECTIONCOUNT), 1);
    EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_CONNECTED, 1), 1);
    EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_CONNECTIONID, 1), 1);
    EXPECT_EQ(s.Bytes(VELQUOR_TCPSERVER_PROP_EOL, 1), "\n");
    EXPECT_GE(std::stoll(s.Config("ConnectionUID(1)")), 16777216);
    EXPECT_EQ(s.Config("SSLNegotiatedVersion(1)"), "TLS1.3");
    EXPECT_EQ(s.Config("ConnectionList"), "1");
    // 0 is the answer for an id without a connection, and descriptors 0 to 2 are the standard
    // streams.
    EXPECT_GT(std::stoi(s.Config("ClientSocketHandle(1)")), 2);
    int rc = -2;
    s.Config("IdleTimeout(1)=30", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(s.Config("IdleTimeout(1)"), "30");
    EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_IDLETIMEOUT, 1), 30);

    // Two records, one line.
    ASSERT_EQ(c.Send("hel"), 0);
    // Gives the server time to read the first record alone. The line end "\n" has not been sent,
    // so no DataIn may come from it.
    Pump(s, &c, [] { return false; }, 100);
    ASSERT_EQ(c.Send("lo\n"), 0);
    ASSERT_TRUE(Pump(s, &c, [&] { return s.Saw("3 1 "); })) << ::testing::PrintToString(s.events);
    std::vector<std::string> data;
    // Collects all DataIn events and compares the whole list, since finding "hello" alone would
    // not rule out a separate event for "hel".
    for (const std::string& e : s.events) {
      if (e.rfind("3 ", 0) == 0) data.push_back(e);
    }
    EXPECT_EQ(data, std::vector<std::string>{"3 1 hello 1 NUL"});
    // The answer goes back encrypted.
    char reply[] = "olleh";
    EXPECT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_SENDLINE, {IntArg(1), reply}), 0) << s.LastError();
    // SendLine ends the line with "\r\n". The client splits at "\n", so the "\r" stays in its
    // data.
    ASSERT_TRUE(Pump(s, &c, [&] { return c.Saw("DataIn olleh\r"); })) << ::testing::PrintToString(c.events);

    // A failing DataIn handler: Error with connection id 0.
    s.failDataIn = true;
    ASSERT_EQ(c.Send("again\n"), 0);
    // The error is reported under connection id 0 although the data came from connection 1.
    ASSERT_TRUE(Pump(s, &c, [&] { return s.Saw("5 0 "); }));
    EXPECT_TRUE(s.Saw("5 0 -1 An unhandled error occurred in the DataIn event handler") ||
                s.Saw("5 0 1 An unhandled error occurred in the DataIn event handler"))
        << ::testing::PrintToString(s.events);
    s.failDataIn = false;

    c.Do(VELQUOR_TCPCLIENT_METHOD_DISCONNECT);
    ASSERT_TRUE(Pump(s, &c, [&] { return s.Saw("4 1 "); }));
    EXPECT_EQ(s.Int(VELQUOR_TCPSERVER_PROP_CONNECTIONCOUNT), 0);
  }
}

// openssl s_client against the server with certificates of several kinds:
// a good handshake raises no Error 279; only a certificate whose issuer is
// nowhere to be found (a chain that is needed and missing) does, and the
// handshake goes on with the certificate alone.
TEST(TcpServerComponent, OwnChainErrorOnlyWhenTheIssuerIsMissing) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string f = folder.Path() + "/";
  // The commands are joined with &&, so the first failure gives a nonzero result and the assertion
  // below stops the test. The leaf certificate is issued by Test-CA, and the others are
  // self-signed.
  const std::string make =
      "cd " + f + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout rsa.key -out rsa.pem -subj /CN=rsa -days 1"
      " && openssl req -x509 -newkey ed25519 -nodes -keyout ed.key -out ed.pem -subj /CN=ed -days 1"
      " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem"
      " -subj /CN=Test-CA -days 1"
      " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout leaf.key -out leaf.csr"
      " -subj /CN=localhost"
      " && openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out leaf.pem -days 1"
      " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // A self-signed certificate is its own issuer, so nothing is missing from its chain. The last
  // two rows use the same leaf and key, and differ just in whether ca.pem is in the store.
  const struct {
    const char* name;
    std::string store;
    bool chainError;
  } kCases[] = {
      {"self-signed P-256", folder.Read("cert.pem") + folder.Read("key.pem"), false},
      {"self-signed RSA", folder.Read("rsa.pem") + folder.Read("rsa.key"), false},
      {"self-signed Ed25519", folder.Read("ed.pem") + folder.Read("ed.key"), false},
      {"issued, CA in the store", folder.Read("leaf.pem") + folder.Read("leaf.key") + folder.Read("ca.pem"), false},
      {"issued, CA nowhere", folder.Read("leaf.pem") + folder.Read("leaf.key"), true},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    // A new server for each row, so the connection id is 1 each time and no events carry over.
    Server s;
    s.Config("SelectWaitMillis=5");
    ASSERT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLCERTSTORETYPE, 7), 0);
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_SSLCERTSTORE, k.store), 0);
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_SSLCERTSUBJECT, "*"), 0) << s.LastError();
    ASSERT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 0), 0);
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1"), 0);
    ASSERT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING), 0) << s.LastError();
    const intptr_t port = s.Int(VELQUOR_TCPSERVER_PROP_LOCALPORT);
    // stdin is /dev/null: s_client ends the link once the handshake is done.
    peer_test::PeerProcess client;
    ASSERT_TRUE(client.Start({"/usr/bin/openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port)},
                             folder.File("s_client.out")))
        << client.Why();
    // Waits for the disconnect, so that the events of the connection are complete before the check
    // that error 279 is absent.
    ASSERT_TRUE(Pump(s, nullptr, [&] { return s.Saw("4 1 "); })) << ::testing::PrintToString(s.events);
    EXPECT_TRUE(s.Saw("1 1 0 OK")) << ::testing::PrintToString(s.events);
    EXPECT_EQ(s.Saw("5 1 279 Could not get certificate chain for our certificate"), k.chainError)
        << ::testing::PrintToString(s.events);
    // The process has to finish before its output file is read.
    client.WaitForExit(5000);
    EXPECT_NE(peer_test::ReadWhole(folder.File("s_client.out")).find("CONNECTED"), std::string::npos);
  }
}

// A host that disconnects from DataIn while the client is still sending:
// Disconnect returns 0 inside the handler, the close comes when the handler
// has returned, the host sees one Disconnected (0, "OK") and no DataIn or
// Error after it, and the client's stream ends. Plain streams with and
// without lines from a sender thread, and a TLS stream from openssl
// s_client.
TEST(TcpServerComponent, DisconnectFromDataInWhileTheClientSends) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  // The sizes run from 20000 bytes to 8 MiB, so the client may be done sending or still in the
  // middle when the close comes.
  const struct {
    size_t bytes;
    bool lines;
    bool tls;
  } kCases[] = {
      {20000, false, false},          {200000, true, false},          {size_t(2) << 20, false, false},
      {size_t(2) << 20, true, false}, {size_t(8) << 20, false, false}, {size_t(2) << 20, false, true},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.bytes) + (k.lines ? " in lines" : "") + (k.tls ? " over TLS" : ""));
    Server s;
    int refused = 0;
    // Passes the connection id on in its slot, unchanged. Disconnect is called again for each
    // further DataIn, and any nonzero answer is counted for the check at the end.
    s.onEvent = [&](int id, void** argv) {
      if (id == VELQUOR_TCPSERVER_EVENT_DATAIN && s.Do(VELQUOR_TCPSERVER_METHOD_DISCONNECT, {argv[0]}) != 0) {
        ++refused;
      }
    };
    if (k.tls) {
      ASSERT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLCERTSTORETYPE, 7), 0);
      ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_SSLCERTSTORE, folder.Read("cert.pem") + folder.Read("key.pem")), 0);
      ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_SSLCERTSUBJECT, "*"), 0) << s.LastError();
      ASSERT_EQ(s.SetInt(VELQUOR_TCPSERVER_PROP_SSLSTARTMODE, 0), 0);
    }
    // Without a line end set, the data is delivered as it arrives and not as lines.
    if (k.lines) {
      ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_DEFAULTEOL, "\n"), 0);
    }
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1"), 0);
    ASSERT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING), 0) << s.LastError();
    const int port = static_cast<int>(s.Int(VELQUOR_TCPSERVER_PROP_LOCALPORT));
    // Built from whole blocks of 100 bytes, so it can pass the requested size: 2 MiB is 2097152
    // bytes and gives 20972 blocks, or 2097200 bytes.
    std::string stream;
    while (stream.size() < k.bytes) stream += k.lines ? std::string(99, 'x') + "\n" : std::string(100, 'x');
    // Written by the sender thread and read by the test thread inside Pump, hence atomic.
    std::atomic<bool> streamEnded{false};
    std::thread sender;
    peer_test::PeerProcess client;
    if (k.tls) {
      {
        // The inner scope closes the file, which flushes it before the shell opens it for reading.
        std::ofstream out(folder.File("stream"), std::ios::binary);
        out << stream;
      }
      // With -quiet, s_client does not quit at the end of its input, so its exit shows that the
      // server's close has reached it.
      ASSERT_TRUE(client.StartShell("/usr/bin/openssl s_client -quiet -connect 127.0.0.1:" + std::to_string(port) +
                                        " < " + folder.File("stream"),
                                    folder.File("s_client.out")))
          << client.Why();
    } else {
      // Blocking calls need a thread of their own, because the test thread has to keep stepping
      // the server. stream is shared by reference and must stay unchanged until the join.
      sender = std::thread([&] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
          size_t off = 0;
          while (off < stream.size()) {
            // send may take just part of the data, so the offset moves by what it accepted.
            // Without MSG_NOSIGNAL, writing after the server's close could end the test process
            // with SIGPIPE.
            const ssize_t n = send(fd, stream.data() + off, stream.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
          }
          // The server's close reaches the client as the end of its stream.
          char byte;
          // Ends on 0, an orderly close, and also on -1, a reset. Both count as the end of the
          // stream.
          while (recv(fd, &byte, 1, 0) > 0) {
          }
        }
        close(fd);
        streamEnded = true;
      });
    }
    // EXPECT and not ASSERT from here to the join: returning early would destroy a thread that is
    // still joinable, which terminates the process.
    EXPECT_TRUE(Pump(s, nullptr, [&] { return s.Saw("4 "); }, 20000));
    if (k.tls) {
      EXPECT_TRUE(client.WaitForExit(10000));
    } else {
      // The server is still stepped while the thread finishes, since its close may need more event
      // steps.
      EXPECT_TRUE(Pump(s, nullptr, [&] { return streamEnded.load(); }, 10000));
      sender.join();
    }
    // The check below is about events that must not come, so late ones get another 100 ms to
    // appear.
    Pump(s, nullptr, [] { return false; }, 100);
    EXPECT_EQ(refused, 0);
    // DataIn, then one Disconnected and nothing after it; no Error.
    std::vector<std::string> kinds;
    // Consecutive DataIn events collapse into a single "3", while Disconnected and Error are kept
    // with their full text. Data after the close would give "3", "4 1 0 OK", "3" and fail the
    // comparison.
    for (const std::string& e : s.events) {
      const std::string kind = e.substr(0, e.find(' '));
      if (kind == "3" && (kinds.empty() || kinds.back() != kind)) kinds.push_back(kind);
      if (kind == "4" || kind == "5") kinds.push_back(e);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"3", "4 1 0 OK"}));
    EXPECT_EQ(s.Config("ConnectionList"), "");
  }
}

// Destroy from a DataIn handler, of the server and of the client, while the
// other side still sends: the object goes once the call that raised the
// event has returned, no event reaches its host after Destroy, and the
// other side sees the connection end.
TEST(TcpServerComponent, DestroyFromDataIn) {
  for (const bool destroyServer : {true, false}) {
    SCOPED_TRACE(destroyServer ? "server destroyed" : "client destroyed");
    Server s;
    ASSERT_EQ(s.SetText(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1"), 0);
    ASSERT_EQ(s.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING), 0) << s.LastError();
    Client c;
    ASSERT_EQ(c.SetInt(VELQUOR_TCPCLIENT_PROP_TIMEOUT, 0), 0);
    char host[] = "127.0.0.1";
    c.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {host, IntArg(s.Int(VELQUOR_TCPSERVER_PROP_LOCALPORT))});
    ASSERT_TRUE(Pump(s, &c, [&] { return c.Saw("1 0") && s.Saw("1 1 0 OK"); }));
    int eventsAfter = 0;
    bool destroyed = false;
    // Shared by both sides. The handle is taken by reference so that the fixture's own member
    // becomes null. The id is compared with the server's constant in both cases, so this relies on
    // the client's DataIn having the same number.
    auto destroyOnData = [&](void*& handle, int (*destroy)(void*), int id) {
      // Tested before the flag is set, so the event that triggers the destruction is not counted.
      if (destroyed) ++eventsAfter;
      if (destroyed || id != VELQUOR_TCPSERVER_EVENT_DATAIN) return;
      // Set before the call, so that an event raised from inside Destroy would already be counted.
      destroyed = true;
      EXPECT_EQ(destroy(handle), 0);
      handle = nullptr;  // the fixture's own Destroy then does nothing
    };
    if (destroyServer) {
      s.onEvent = [&](int id, void**) { destroyOnData(s.handle, Velquor_TCPServer_Destroy, id); };
    } else {
      c.onEvent = [&](int id) { destroyOnData(c.handle, Velquor_TCPClient_Destroy, id); };
    }
    const std::string block(65536, 'd');
    // The condition does the sending too: Pump evaluates it before each step, so a block goes out
    // each round until the handler has run. Pump goes on stepping the destroyed side with a null
    // handle and ignores the result.
    const bool ended = Pump(s, &c, [&] {
      // The side that stays sends until its peer has gone.
      if (!destroyed) {
        if (destroyServer) {
          c.Send(block);
        } else {
          // Connection id and data are the two parameters, and the third slot is the extra one.
          // The call is made directly because Server::Do would pass 0 as the length of the block.
          std::vector<void*> args = {IntArg(1), const_cast<char*>(block.data()), nullptr};
          std::vector<int> lens = {0, static_cast<int>(block.size()), 0};
          Velquor_TCPServer_Do(s.handle, VELQUOR_TCPSERVER_METHOD_SENDBYTES, 2, args.data(), lens.data(), nullptr);
        }
      }
      // Asks the side that remains: the client records a bare "4", while the server's event has
      // the connection id and more text after it.
      return destroyed && (destroyServer ? c.Saw("4") : s.Saw("4 1 "));
    });
    EXPECT_TRUE(ended) << ::testing::PrintToString(destroyServer ? c.events : s.events);
    EXPECT_EQ(eventsAfter, 0);
  }
}

}  // namespace
}  // namespace velquor
