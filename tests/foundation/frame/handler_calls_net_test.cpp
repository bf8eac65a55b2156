// The handler-call matrix (handler_calls.h) of the connection, datagram,
// server, terminal and file-copy components, each against a scripted
// loopback peer (or the loopback interface itself for the ICMP ones).
#include <sys/stat.h>

#include "foundation/frame/handler_calls.h"
#include "http/wsserver/ws_server_engine.h"

namespace velquor::handler_calls {
namespace {


// TCPClient: a connection that receives a greeting, answers it and is
// closed by the server.
const Scenario kTcpClient = {
    "TCPClient",
    [](Case& c) {
      // The peer's lambda captures its own shared_ptr to the inbox, so the session can still store
      // the answer whatever happens to the Case's copy.
      std::shared_ptr<Inbox> inbox = c.inbox;
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [inbox](Conn& conn) {
            // The greeting goes out with its line end, but the run and the check compare against
            // the bare word, so the client has to strip CR LF before it raises DataIn.
            conn.Send("hello\r\n");
            inbox->Add(conn.ReadLine());
          },
          1));
      // The scenario's lambdas capture nothing, so what setup learns reaches them through the
      // Case. Notes hold strings, hence to_string here and stoi where the port is used.
      c.notes["port"] = std::to_string(peer->port());
      // The terminator has to be in place before the connection is made, because the expected data
      // is "hello" and not "hello\r\n".
      c.obj.SetBytes(VELQUOR_TCPCLIENT_PROP_EOL, "\r\n");
      c.onEvent = [](Case& k, int id, int, void** argv, int* lens) {
        // Data is appended rather than assigned, so a greeting split over several events still
        // adds up to the whole word. The length comes from lens, not from a terminating NUL.
        if (id == VELQUOR_TCPCLIENT_EVENT_DATAIN) k.notes["data"] += Bytes(argv[0], lens[0]);
        return 0;
      };
      return std::string();
    },
    [](Case& c) {
      int rc = c.obj.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {Text("127.0.0.1"), Int(std::stoi(c.notes["port"]))});
      if (rc != 0) return rc;
      // Events are pumped until the greeting is complete. Sending first would also work for the
      // peer, but the later check could then miss a greeting that had not been read.
      rc = WaitLoop(c, [&] { return c.obj.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS); },
                    [&] { return c.notes["data"] == "hello"; });
      // A handler may have destroyed the object during the wait, so the flag is tested before the
      // object is called again.
      if (rc != 0 || c.destroyed) return rc;
      // The peer reads the answer with ReadLine and the text here carries no line end, so the
      // exchange relies on SendLine adding the configured terminator.
      rc = c.obj.Do(VELQUOR_TCPCLIENT_METHOD_SENDLINE, {Text("bye")});
      if (rc != 0) return rc;
      // The peer's session ends once it has read the line, and that ends the connection from the
      // server's side. The run keeps pumping until this close has been reported as an event.
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_TCPCLIENT_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_TCPCLIENT_EVENT_DISCONNECTED) > 0; });
    },
    [](Case& c) {
      // An empty result means success; otherwise the text names what was wrong. The greeting is
      // tested first because the answer and the close come after it in the exchange.
      if (c.notes["data"] != "hello") return "the greeting (\"" + c.notes["data"] + "\")";
      if (c.inbox->Text() != "bye") return std::string("the answer");
      if (c.Count(VELQUOR_TCPCLIENT_EVENT_DISCONNECTED) == 0) return std::string("the close");
      return std::string();
    },
    [](Case& c) {
      return c.obj.Do(VELQUOR_TCPCLIENT_METHOD_CONNECTTO, {Text("127.0.0.1"), Int(std::stoi(c.notes["port"]))});
    },
    false,
    0,
    {},
    20,
    [](Case& c) {
      // This check expects the reverse of what setup and run established: no connection, and an
      // empty EOL although setup had stored CR LF in it.
      if (c.obj.Int(VELQUOR_TCPCLIENT_PROP_CONNECTED) != 0) return std::string("the connection");
      return c.obj.Text(VELQUOR_TCPCLIENT_PROP_EOL).empty() ? std::string() : std::string("EOL");
    },
};
TEST(HandlerCalls, TCPClient) { RunMatrix(kTcpClient); }

// TCPServer: a client connects, sends a line, gets one back and closes.
const Scenario kTcpServer = {
    "TCPServer",
    [](Case& c) {
      // Here the object is the listener, so the port is picked first and given both to the object
      // and to the client peer that will connect to it.
      const int port = FreePort();
      c.notes["port"] = std::to_string(port);
      c.obj.SetInt(VELQUOR_TCPSERVER_PROP_LOCALPORT, port);
      c.obj.Set(VELQUOR_TCPSERVER_PROP_LOCALHOST, "127.0.0.1");
      c.obj.SetBytes(VELQUOR_TCPSERVER_PROP_DEFAULTEOL, "\r\n");
      // Listening starts before the client peer is added, so that its connection attempt finds an
      // open port. A failure ends setup with the code in the text.
      if (const int rc = c.obj.Do(VELQUOR_TCPSERVER_METHOD_STARTLISTENING); rc != 0) return "StartListening: " + std::to_string(rc);
      std::shared_ptr<Inbox> inbox = c.inbox;
      c.Add(std::make_unique<TcpClientPeer>(port, [inbox](Conn& conn) {
        conn.Send("hello\r\n");
        inbox->Add(conn.ReadLine());
      }));
      c.onEvent = [](Case& k, int id, int, void** argv, int* lens) {
        if (id == VELQUOR_TCPSERVER_EVENT_DATAIN) {
          // For a server the first event argument identifies the connection and the data comes
          // second, so the indexes differ by one from those of the TCPClient scenario.
          k.notes["data"] += Bytes(argv[1], lens[1]);
          // The reply is sent from inside the DataIn handler, which makes it a nested call while
          // DoEvents is running. The connection id arrives as a pointer-sized value and is passed
          // back as an integer to address the same client.
          k.obj.Do(VELQUOR_TCPSERVER_METHOD_SENDLINE, {Int(reinterpret_cast<intptr_t>(argv[0])), Text("back")});
        }
        return 0;
      };
      return std::string();
    },
    [](Case& c) {
      // The run does nothing but pump events, since the client starts the traffic. It sends its
      // line, the handler replies, the client reads the reply and leaves, and the resulting
      // Disconnected event ends the loop.
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_TCPSERVER_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_TCPSERVER_EVENT_DISCONNECTED) > 0; });
    },
    [](Case& c) {
      if (c.notes["data"] != "hello") return "the line (\"" + c.notes["data"] + "\")";
      if (c.inbox->Text() != "back") return std::string("the answer");
      if (c.Count(VELQUOR_TCPSERVER_EVENT_DISCONNECTED) == 0) return std::string("the close");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_TCPSERVER_METHOD_DOEVENTS); },
    true,
};
TEST(HandlerCalls, TCPServer) { RunMatrix(kTcpServer); }

// WSServer: a client opens a WebSocket, sends a text message, gets one back
// and closes.
std::string MaskedFrame(int opcode, const std::string& payload) {
  // Builds a final, masked frame as a WebSocket client must send it. Opcode 1 with "hi" gives 81
  // 82, the mask 01 02 03 04, then 69 6B, because 'h' (68) xor 1 is 69 and 'i' (69) xor 2 is 6B.
  std::string f;
  f += static_cast<char>(0x80 | opcode);
  // The length shares its byte with the mask bit, so the payload may be at most 125 bytes; 126 and
  // 127 announce a longer length field, which is not written here.
  f += static_cast<char>(0x80 | payload.size());
  const char mask[4] = {1, 2, 3, 4};
  f.append(mask, 4);
  // The four mask bytes repeat over the payload, so byte 4 is combined with mask[0] again.
  for (std::size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ mask[i % 4]);
  return f;
}

const Scenario kWsServer = {
    "WSServer",
    [](Case& c) {
      const int port = FreePort();
      c.obj.SetInt(VELQUOR_WSSERVER_PROP_LOCALPORT, port);
      // As with the TCP server, the listener must be up before the client peer tries to connect.
      if (const int rc = c.obj.Do(VELQUOR_WSSERVER_METHOD_STARTLISTENING); rc != 0) return "StartListening: " + std::to_string(rc);
      std::shared_ptr<Inbox> inbox = c.inbox;
      // The port is captured as well as the inbox because the Host header of the upgrade request
      // contains it.
      c.Add(std::make_unique<TcpClientPeer>(port, [inbox, port](Conn& conn) {
        conn.Send("GET /chat HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n");
        std::string head;
        // A refused upgrade ends the session with nothing in the inbox. The spaces around 101 make
        // the search match the status code and not digits inside a longer number.
        if (!conn.ReadUntil("\r\n\r\n", &head) || head.find(" 101 ") == std::string::npos) return;
        conn.Send(MaskedFrame(1, "hi"));
        std::string frame;
        // Frames from a server are unmasked, so the two header bytes are followed directly by the
        // payload.
        if (!conn.ReadExactly(2, &frame)) return;
        std::string payload;
        // The low seven bits of the second byte are the length. That is enough for the reply
        // "back", whose header is 81 04.
        conn.ReadExactly(static_cast<std::size_t>(frame[1] & 0x7F), &payload);
        inbox->Add(payload);
        // Opcode 8 starts the closing handshake. Its payload is the close code in network order:
        // 03 E8 is 3 * 256 + 232 = 1000, a normal closure.
        conn.Send(MaskedFrame(8, std::string("\x03\xe8", 2)));
        // The socket is held open for the server's side of the close, so the client does not drop
        // the connection right after its close frame.
        conn.AwaitClose(2000);
      }));
      c.onEvent = [](Case& k, int id, int, void** argv, int* lens) {
        if (id == VELQUOR_WSSERVER_EVENT_DATAIN) {
          // In this event the message is the third argument, after the connection and one more
          // value that the handler does not use.
          k.notes["data"] += Bytes(argv[2], lens[2]);
          k.obj.Do(VELQUOR_WSSERVER_METHOD_SENDTEXT, {Int(reinterpret_cast<intptr_t>(argv[0])), Text("back")});
        }
        return 0;
      };
      return std::string();
    },
    [](Case& c) {
      // The loop ends with the Disconnected event that follows the client's close frame, so the
      // message and the reply have been exchanged by then.
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_WSSERVER_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_WSSERVER_EVENT_DISCONNECTED) > 0; });
    },
    [](Case& c) {
      if (c.notes["data"] != "hi") return "the message (\"" + c.notes["data"] + "\")";
      if (c.inbox->Text() != "back") return std::string("the answer");
      if (c.Count(VELQUOR_WSSERVER_EVENT_DISCONNECTED) == 0) return std::string("the close");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_WSSERVER_METHOD_DOEVENTS); },
    true,
};
TEST(HandlerCalls, WSServer) { RunMatrix(kWsServer); }

// UDP and MCast: a datagram sent to the object's own port comes back as
// DataIn (MCast over unicast loopback, no group joined).
template <int Activate, int SendText, int DoEvents, int LocalPort, int RemoteHost, int RemotePort, int DataIn>
Scenario DatagramScenario(const char* component) {
  // The ids are template arguments, not function parameters, so the lambdas below can use them as
  // compile-time constants without capturing anything.
  return Scenario{
      component,
      [](Case& c) {
        // The flag is passed wherever the port is meant for datagrams. TCP and UDP port numbers
        // are separate, so a port free for one may be taken for the other.
        const int port = FreePort(true);
        c.obj.SetInt(LocalPort, port);
        c.obj.Set(RemoteHost, "127.0.0.1");
        // Local and remote port are the same, so the object sends to itself and the scenario needs
        // no peer.
        c.obj.SetInt(RemotePort, port);
        c.onEvent = [](Case& k, int id, int, void** argv, int* lens) {
          if (id == DataIn) k.notes["data"] += Bytes(argv[0], lens[0]);
          return 0;
        };
        return std::string();
      },
      [](Case& c) {
        int rc = c.obj.Do(Activate);
        // Activation comes first: until the object has its local port, the datagram would have no
        // receiver. A handler may have destroyed the object during activation, so that is tested
        // before the send.
        if (rc == 0 && !c.destroyed) rc = c.obj.Do(SendText, {Text("ping")});
        if (rc != 0 || c.destroyed) return rc;
        // The datagram is already on its way here; pumping events lets the object read it and
        // raise DataIn.
        return WaitLoop(c, [&] { return c.obj.Do(DoEvents); }, [&] { return c.notes["data"] == "ping"; });
      },
      [](Case& c) { return c.notes["data"] == "ping" ? std::string() : "the datagram (\"" + c.notes["data"] + "\")"; },
      [](Case& c) { return c.obj.Do(DoEvents); },
      true,
  };
}

// The seven ids must follow the order of the template's parameters. They are plain integers, so
// the compiler would accept two of them swapped.
const Scenario kUdp =
    DatagramScenario<VELQUOR_UDP_METHOD_ACTIVATE, VELQUOR_UDP_METHOD_SENDTEXT, VELQUOR_UDP_METHOD_DOEVENTS,
                     VELQUOR_UDP_PROP_LOCALPORT, VELQUOR_UDP_PROP_REMOTEHOST, VELQUOR_UDP_PROP_REMOTEPORT,
                     VELQUOR_UDP_EVENT_DATAIN>("UDP");
TEST(HandlerCalls, UDP) { RunMatrix(kUdp); }

// The same exchange as for UDP with the ids of the other component; the remote host stays the
// loopback address.
const Scenario kMcast =
    DatagramScenario<VELQUOR_MCAST_METHOD_ACTIVATE, VELQUOR_MCAST_METHOD_SENDTEXT, VELQUOR_MCAST_METHOD_DOEVENTS,
                     VELQUOR_MCAST_PROP_LOCALPORT, VELQUOR_MCAST_PROP_REMOTEHOST, VELQUOR_MCAST_PROP_REMOTEPORT,
                     VELQUOR_MCAST_EVENT_DATAIN>("MCast");
TEST(HandlerCalls, MCast) { RunMatrix(kMcast); }

// IPInfo: a host name looked up (RequestComplete).
const Scenario kIpInfo = {
    "IPInfo",
    [](Case&) { return std::string(); },
    [](Case& c) { return c.obj.Set(VELQUOR_IPINFO_PROP_HOSTNAME, "localhost"); },
    [](Case& c) {
      // The run merely assigned the host name, so the address read here must come from that
      // assignment. A search instead of an equality test lets the property hold more than this one
      // address.
      if (c.obj.Text(VELQUOR_IPINFO_PROP_HOSTADDRESS).find("127.0.0.1") == std::string::npos) {
        return "the address (" + c.obj.Text(VELQUOR_IPINFO_PROP_HOSTADDRESS) + ")";
      }
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_IPINFO_METHOD_RESOLVENAME, {Text("localhost")}); },
    true,
};
TEST(HandlerCalls, IPInfo) { RunMatrix(kIpInfo); }

// ICMP: an echo request to 127.0.0.1, its reply read by DoEvents.
const Scenario kIcmp = {
    "ICMP",
    [](Case& c) {
      // The socket is opened just to learn whether the process may use raw sockets, and is closed
      // again at once. Without the privilege setup ends with a reason before the object is
      // configured.
      const int probe = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
      if (probe < 0) return std::string("a raw ICMP socket needs root");
      ::close(probe);
      c.obj.Set(VELQUOR_ICMP_PROP_REMOTEHOST, "127.0.0.1");
      // Type 8 is the ICMP echo request, which asks the target to send the payload back.
      c.obj.SetInt(VELQUOR_ICMP_PROP_MESSAGETYPE, 8);
      c.onEvent = [](Case& k, int id, int, void** argv, int*) {
        // The first argument is compared with 0, the type of an echo reply. Loopback traffic can
        // also show the request itself, and its type 8 must not count as an answer.
        if (id == VELQUOR_ICMP_EVENT_DATAIN && reinterpret_cast<intptr_t>(argv[0]) == 0) k.notes["reply"] = "1";
        return 0;
      };
      return std::string();
    },
    [](Case& c) {
      int rc = c.obj.Do(VELQUOR_ICMP_METHOD_ACTIVATE);
      if (rc == 0 && !c.destroyed) rc = c.obj.Do(VELQUOR_ICMP_METHOD_SENDTEXT, {Text("echo me")});
      if (rc != 0 || c.destroyed) return rc;
      // The reply is recorded as a note by the handler, so the wait depends on the event and not
      // on a property of the object.
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_ICMP_METHOD_DOEVENTS); }, [&] { return !c.notes["reply"].empty(); });
    },
    [](Case& c) { return c.notes["reply"].empty() ? std::string("the echo reply") : std::string(); },
    [](Case& c) { return c.obj.Do(VELQUOR_ICMP_METHOD_DOEVENTS); },
    true,
};
TEST(HandlerCalls, ICMP) { RunMatrix(kIcmp); }

// Ping: one echo of 127.0.0.1.
const Scenario kPing = {
    "Ping",
    [](Case& c) {
      c.obj.SetInt(VELQUOR_PING_PROP_TIMEOUT, 5);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_PING_METHOD_PINGHOST, {Text("127.0.0.1")}); },
    [](Case& c) {
      // A return code of zero would not tell which host answered, so the source of the response is
      // compared with the address that was pinged.
      if (c.obj.Text(VELQUOR_PING_PROP_RESPONSESOURCE) != "127.0.0.1") return std::string("the answering host");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_PING_METHOD_PINGHOST, {Text("127.0.0.1")}); },
};
TEST(HandlerCalls, Ping) { RunMatrix(kPing); }

// TraceRoute: the one hop to 127.0.0.1, its name resolved.
const Scenario kTraceRoute = {
    "TraceRoute",
    [](Case& c) {
      c.obj.SetInt(VELQUOR_TRACEROUTE_PROP_RESOLVENAMES, 1);
      // Loopback is reached at the first hop, so this limit leaves room and serves as a bound
      // rather than as the expected count.
      c.obj.SetInt(VELQUOR_TRACEROUTE_PROP_HOPLIMIT, 4);
      c.obj.SetInt(VELQUOR_TRACEROUTE_PROP_TIMEOUT, 10);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_TRACEROUTE_METHOD_TRACETO, {Text("127.0.0.1")}); },
    [](Case& c) {
      // Exactly one hop is expected; a larger count would mean the trace went on after the target
      // had answered.
      if (c.obj.Int(VELQUOR_TRACEROUTE_PROP_HOPCOUNT) != 1) return std::to_string(c.obj.Int(VELQUOR_TRACEROUTE_PROP_HOPCOUNT)) + " hops";
      // Hops are indexed from zero, so index 0 is the single hop.
      if (c.obj.Text(VELQUOR_TRACEROUTE_PROP_HOPHOSTADDRESS, 0) != "127.0.0.1") return std::string("the hop's address");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_TRACEROUTE_METHOD_TRACETO, {Text("127.0.0.1")}); },
};
TEST(HandlerCalls, TraceRoute) { RunMatrix(kTraceRoute); }

// NetClock: a query refused by a closed port (its receive error comes as
// the Error event), then one an SNTP peer answers.
std::string SntpAnswer(const std::string& request) {
  // An SNTP packet without extensions is 48 bytes. Starting from zeros leaves the fields that are
  // not set below, including the fractions of the timestamps, at zero.
  std::string a(48, '\0');
  // In bits this is 00 100 100: no leap warning, version 4, mode 4.
  a[0] = 0x24;  // version 4, server
  // Stratum 1 marks a primary server. Zero would not do, since it is reserved for replies that
  // carry no usable time.
  a[1] = 1;
  // NTP counts seconds from 1900. Subtracting 2208988800 gives the Unix time 1691011200, in early
  // August 2023, far enough from either end of the year that no time zone changes it.
  const uint32_t seconds = 3900000000u;  // in 2023
  // Offsets 32 and 40 are the receive and transmit timestamps; a client derives the server's time
  // from them.
  for (int at : {32, 40}) {
    // The seconds are written most significant byte first: i = 0 shifts by 24 and i = 3 by 0.
    for (int i = 0; i < 4; ++i) a[at + i] = static_cast<char>(seconds >> (24 - 8 * i));
  }
  // The client's transmit time, bytes 40 to 47 of the request, is copied to bytes 24 to 31 so that
  // the client can match the answer to its query. A shorter request leaves the field zero.
  if (request.size() >= 48) a.replace(24, 8, request.substr(40, 8));  // the originate time
  return a;
}

const Scenario kNetClock = {
    "NetClock",
    [](Case& c) {
      // The peer goes on answering until a receive fails, so it can serve more than one query.
      // Replies go to the address each datagram came from.
      UdpPeer* peer = c.Add(std::make_unique<UdpPeer>([](UdpPeer::Socket& s) {
        UdpPeer::Datagram d;
        while (s.Receive(&d, 10000)) s.SendTo(SntpAnswer(d.bytes), d.from);
      }));
      // The time port is not set on the object here, because the run first aims at a closed port
      // and turns to this one later.
      c.notes["port"] = std::to_string(peer->port());
      c.obj.Set(VELQUOR_NETCLOCK_PROP_TIMESERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_NETCLOCK_PROP_TIMEOUT, 5);
      return std::string();
    },
    [](Case& c) {
      // Nothing listens on a port that was just found free, so the loopback interface refuses the
      // datagram and the query fails quickly.
      c.obj.SetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT, FreePort(true));
      const int refused = c.obj.Do(VELQUOR_NETCLOCK_METHOD_GETTIME);
      // The first query is expected to fail, so its code is normally dropped. It is returned in
      // just two cases: when it is 301, or when the object has been destroyed and must not be
      // called again.
      if (refused == 301 || c.destroyed) return refused;
      c.obj.SetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT, std::stoi(c.notes["port"]));
      return c.obj.Do(VELQUOR_NETCLOCK_METHOD_GETTIME);
    },
    [](Case& c) {
      // Comparing the year alone keeps the check independent of the format of the property and of
      // the local time zone.
      if (c.obj.Text(VELQUOR_NETCLOCK_PROP_SERVERTIME).find("2023") == std::string::npos) {
        return "the server's time (" + c.obj.Text(VELQUOR_NETCLOCK_PROP_SERVERTIME) + ")";
      }
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_NETCLOCK_METHOD_GETTIME); },
};
TEST(HandlerCalls, NetClock) { RunMatrix(kNetClock); }

// Telnet: the server negotiates options, sends a sub-option, a command and
// a prompt, reads the answer and closes.
const Scenario kTelnet = {
    "Telnet",
    [](Case& c) {
      std::shared_ptr<Inbox> inbox = c.inbox;
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [inbox](Conn& conn) {
            // The values exceed the range of a signed char, hence the unsigned array and the cast
            // below. Its size is passed explicitly, 20 bytes in total.
            const unsigned char negotiation[] = {255, 251, 1, 255, 253, 24, 255, 254, 31, 255, 252, 3,
                                                 255, 250, 24, 1,   255, 240, 255, 241};
            // The negotiation and the prompt leave in one send, so the client has to separate
            // protocol bytes from text within a single stretch of data.
            conn.Send(std::string(reinterpret_cast<const char*>(negotiation), sizeof negotiation) + "login: ");
            std::string answer;
            // The client's replies to the negotiation can precede the typed name, so the peer
            // stores a fixed word once "user" and its line end have been seen, not everything it
            // read.
            if (conn.ReadUntil("user\r\n", &answer)) inbox->Add("user");
          },
          1));
      c.notes["port"] = std::to_string(peer->port());
      c.obj.Set(VELQUOR_TELNET_PROP_REMOTEHOST, "127.0.0.1");
      c.obj.SetInt(VELQUOR_TELNET_PROP_REMOTEPORT, peer->port());
      c.obj.SetInt(VELQUOR_TELNET_PROP_TIMEOUT, 10);
      c.onEvent = [](Case& k, int id, int, void** argv, int* lens) {
        if (id == VELQUOR_TELNET_EVENT_DATAIN) k.notes["data"] += Bytes(argv[0], lens[0]);
        return 0;
      };
      return std::string();
    },
    [](Case& c) {
      int rc = c.obj.Do(VELQUOR_TELNET_METHOD_CONNECT);
      if (rc != 0) return rc;
      rc = WaitLoop(c, [&] { return c.obj.Do(VELQUOR_TELNET_METHOD_DOEVENTS); },
                    [&] { return c.notes["data"].find("login: ") != std::string::npos; });
      if (rc != 0 || c.destroyed) return rc;
      // Unlike SendLine in the TCPClient scenario, the text carries its own line end, and the peer
      // reads until exactly these six characters.
      rc = c.obj.Do(VELQUOR_TELNET_METHOD_SENDTEXT, {Text("user\r\n")});
      if (rc != 0) return rc;
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_TELNET_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_TELNET_EVENT_DISCONNECTED) > 0; });
    },
    [](Case& c) {
      if (c.notes["data"].find("login: ") == std::string::npos) return "the prompt (\"" + c.notes["data"] + "\")";
      if (c.inbox->Text() != "user") return std::string("the answer");
      if (c.Count(VELQUOR_TELNET_EVENT_DISCONNECTED) == 0) return std::string("the close");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_TELNET_METHOD_CONNECT); },
};
TEST(HandlerCalls, Telnet) { RunMatrix(kTelnet); }

// RCP: a file fetched from a scripted rexec server.
const Scenario kRcp = {
    "RCP",
    [](Case& c) {
      // Ports below 1024 can normally be bound by root alone. The test comes before a peer is
      // added, so nothing has been started when setup gives up.
      if (::getuid() != 0) return std::string("the reserved ports of rexec need root");
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            std::string start;
            // An rexec client opens with four NUL-terminated fields: the port for stderr, the
            // user, the password and the command. The script reads past them without comparing
            // their contents.
            for (int i = 0; i < 4; ++i) {
              std::string field;
              if (!conn.ReadUntil(std::string(1, '\0'), &field)) return;
            }
            // A single zero byte tells the client that the command was accepted; other values
            // introduce an error message.
            conn.Send(std::string(1, '\0'));
            // The sender's half of an rcp transfer: first the record with mode, size and name,
            // then the contents and a zero status byte. The size 11 is the length of "hello there"
            // and must change with it.
            for (const std::string& answer : {std::string("C0644 11 file.txt\n"), std::string("hello there") + '\0'}) {
              // The receiver confirms each step with one byte, so the next record is held back
              // until that byte has arrived.
              if (!conn.ReadExactly(1)) return;
              conn.Send(answer);
            }
            // Reading the last confirmation keeps the connection open until the client has taken
            // the whole file.
            conn.ReadExactly(1);
          },
          1));
      c.obj.Set(VELQUOR_RCP_PROP_REMOTEHOST, "127.0.0.1");
      c.obj.SetInt(VELQUOR_RCP_PROP_REMOTEPORT, peer->port());
      c.obj.Set(VELQUOR_RCP_PROP_USER, "alice");
      c.obj.Set(VELQUOR_RCP_PROP_PASSWORD, "pw");
      c.obj.Set(VELQUOR_RCP_PROP_REMOTEFILE, "file.txt");
      c.obj.Set(VELQUOR_RCP_PROP_LOCALFILE, c.Path("rcp.txt"));
      c.obj.SetInt(VELQUOR_RCP_PROP_TIMEOUT, 10);
      // With stderr enabled, rexec uses a second connection, for which this script has no
      // counterpart.
      c.obj.Config("EnableStderr=false");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_RCP_METHOD_GETFILE); },
    [](Case& c) {
      // The comparison covers the full length, so the zero status byte after the contents must not
      // end up in the file.
      const std::string got = ReadFile(c.obj.Text(VELQUOR_RCP_PROP_LOCALFILE));
      return got == "hello there" ? std::string() : "the file (\"" + got + "\")";
    },
    [](Case& c) { return c.obj.Do(VELQUOR_RCP_METHOD_GETFILE); },
};
TEST(HandlerCalls, RCP) { RunMatrix(kRcp); }

// TFTPClient: a file of one block read from a scripted server.
std::string TftpPacket(int opcode, int block, const std::string& data = "") {
  // Opcode and block number are 16-bit values, high byte first. TftpPacket(3, 1, "hello tftp") is
  // 00 03 00 01 plus ten bytes of data; without data it is the four bytes of an acknowledgement.
  std::string p;
  p += static_cast<char>(opcode >> 8);
  p += static_cast<char>(opcode);
  p += static_cast<char>(block >> 8);
  p += static_cast<char>(block);
  return p + data;
}

const Scenario kTftpClient = {
    "TFTPClient",
    [](Case& c) {
      UdpPeer* peer = c.Add(std::make_unique<UdpPeer>([](UdpPeer::Socket& s) {
        UdpPeer::Datagram d;
        // The size is tested before the opcode's low byte is read. Opcode 1 is a read request;
        // anything else ends the session without an answer.
        if (!s.Receive(&d, 10000) || d.bytes.size() < 2 || d.bytes[1] != 1) return;
        // A block shorter than 512 bytes is the last one, so these ten bytes complete the
        // transfer.
        s.SendTo(TftpPacket(3, 1, "hello tftp"), d.from);
        s.Receive(&d, 3000);  // the ACK
      }));
      c.obj.Set(VELQUOR_TFTPCLIENT_PROP_TFTPSERVER, "127.0.0.1");
      c.obj.SetInt(VELQUOR_TFTPCLIENT_PROP_TFTPPORT, peer->port());
      c.obj.Set(VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, "file.txt");
      c.obj.Set(VELQUOR_TFTPCLIENT_PROP_LOCALFILE, c.Path("tftp.txt"));
      c.obj.SetInt(VELQUOR_TFTPCLIENT_PROP_TIMEOUT, 10);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_TFTPCLIENT_METHOD_GETFILE); },
    [](Case& c) {
      const std::string got = ReadFile(c.obj.Text(VELQUOR_TFTPCLIENT_PROP_LOCALFILE));
      return got == "hello tftp" ? std::string() : "the file (\"" + got + "\")";
    },
    [](Case& c) { return c.obj.Do(VELQUOR_TFTPCLIENT_METHOD_GETFILE); },
};
TEST(HandlerCalls, TFTPClient) { RunMatrix(kTftpClient); }

// TFTPServer: a client reads a file of one block.
const Scenario kTftpServer = {
    "TFTPServer",
    [](Case& c) {
      const std::string dir = c.Path("tftp_dir");
      ::mkdir(dir.c_str(), 0700);
      // A folder can be removed only once it is empty, hence the insertion at the front of the
      // list.
      c.files.insert(c.files.begin(), dir + "/served.txt");  // removed before the folder
      FILE* f = std::fopen((dir + "/served.txt").c_str(), "wb");
      // The result of mkdir is not looked at; a folder that could not be created shows up here,
      // when the file cannot be opened.
      if (f == nullptr) return std::string("no folder for the served file");
      std::fputs("served bytes", f);
      std::fclose(f);
      const int port = FreePort(true);
      c.obj.Set(VELQUOR_TFTPSERVER_PROP_LOCALDIR, dir);
      c.obj.Set(VELQUOR_TFTPSERVER_PROP_LOCALHOST, "127.0.0.1");
      c.obj.SetInt(VELQUOR_TFTPSERVER_PROP_LOCALPORT, port);
      // The server must be bound before the peer is added, because the peer sends its request once
      // and does not repeat it.
      if (const int rc = c.obj.Do(VELQUOR_TFTPSERVER_METHOD_STARTLISTENING); rc != 0) return "StartListening: " + std::to_string(rc);
      std::shared_ptr<Inbox> inbox = c.inbox;
      c.Add(std::make_unique<UdpPeer>([inbox, port](UdpPeer::Socket& s) {
        // A read request has no block number, so just the two opcode bytes of the packet are kept.
        // The NULs are appended as characters, since inside a literal they would end the string
        // early.
        s.SendTo(TftpPacket(1, 0).substr(0, 2) + "served.txt" + '\0' + "octet" + '\0', Loopback(port));
        UdpPeer::Datagram d;
        // Four header bytes must be present before the data is cut out below; opcode 3 is a data
        // block.
        if (!s.Receive(&d, 5000) || d.bytes.size() < 4 || d.bytes[1] != 3) return;
        inbox->Add(d.bytes.substr(4));
        // The acknowledgement goes to the sender of the block, not to the listening port, because
        // a TFTP server answers each transfer from a port of its own.
        s.SendTo(TftpPacket(4, 1), d.from);
      }));
      return std::string();
    },
    [](Case& c) {
      // The served text has twelve bytes and fits into one short block, so the single
      // acknowledgement ends the transfer and leads to Disconnected.
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_TFTPSERVER_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_TFTPSERVER_EVENT_DISCONNECTED) > 0; });
    },
    [](Case& c) {
      if (c.inbox->Text() != "served bytes") return "the file (\"" + c.inbox->Text() + "\")";
      if (c.Count(VELQUOR_TFTPSERVER_EVENT_DISCONNECTED) == 0) return std::string("the transfer's end");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_TFTPSERVER_METHOD_DOEVENTS); },
    true,
};
TEST(HandlerCalls, TFTPServer) { RunMatrix(kTftpServer); }

// SysLog: a message sent to the object's own port comes back as PacketIn.
const Scenario kSysLog = {
    "SysLog",
    [](Case& c) {
      const int port = FreePort(true);
      c.obj.Set(VELQUOR_SYSLOG_PROP_LOCALHOST, "127.0.0.1");
      c.obj.SetInt(VELQUOR_SYSLOG_PROP_LOCALPORT, port);
      c.obj.Set(VELQUOR_SYSLOG_PROP_REMOTEHOST, "127.0.0.1");
      // Sender and receiver are the same object, as in the datagram scenarios, so both ports must
      // be equal.
      c.obj.SetInt(VELQUOR_SYSLOG_PROP_REMOTEPORT, port);
      return std::string();
    },
    [](Case& c) {
      int rc = c.obj.Do(VELQUOR_SYSLOG_METHOD_ACTIVATE);
      if (rc == 0 && !c.destroyed) rc = c.obj.Do(VELQUOR_SYSLOG_METHOD_SENDPACKET, {Int(1), Int(5), Text("hello log")});
      if (rc != 0 || c.destroyed) return rc;
      // The arrival of a PacketIn event is what counts here; the fields of the packet are not
      // compared.
      return WaitLoop(c, [&] { return c.obj.Do(VELQUOR_SYSLOG_METHOD_DOEVENTS); },
                      [&] { return c.Count(VELQUOR_SYSLOG_EVENT_PACKETIN) > 0; });
    },
    [](Case& c) { return c.Count(VELQUOR_SYSLOG_EVENT_PACKETIN) > 0 ? std::string() : std::string("the message"); },
    [](Case& c) { return c.obj.Do(VELQUOR_SYSLOG_METHOD_DOEVENTS); },
    true,
};
TEST(HandlerCalls, SysLog) { RunMatrix(kSysLog); }

}  // namespace
}  // namespace velquor::handler_calls
