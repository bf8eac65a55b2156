// The WSClient component through its exported functions: its numbers and
// defaults, the property rules (ProxySSL, FollowRedirects, the 10000 and
// 20000 forms), Config, and a session with python3-websockets over wss in
// which the events arrive in their order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "http/websocket/websocket_echo_server.h"
#include "net/icmp/icmp_test_host.h"
#include "velquor.h"

namespace velquor {
namespace {

using icmp_test::AsInt;
using icmp_test::AsPtr;
using icmp_test::Recorder;

const char* WsSignature(int id) {
  switch (id) {
    case VELQUOR_WSCLIENT_EVENT_CONNECTED: return "is";
    case VELQUOR_WSCLIENT_EVENT_CONNECTIONSTATUS: return "sis";
    case VELQUOR_WSCLIENT_EVENT_DATAIN: return "ibii";
    case VELQUOR_WSCLIENT_EVENT_DISCONNECTED: return "is";
    case VELQUOR_WSCLIENT_EVENT_ERROR: return "is";
    case VELQUOR_WSCLIENT_EVENT_HEADER: return "ss";
    case VELQUOR_WSCLIENT_EVENT_LOG: return "iss";
    case VELQUOR_WSCLIENT_EVENT_PING: return "bi";
    case VELQUOR_WSCLIENT_EVENT_SSLSERVERAUTHENTICATION: return "bsssi";
    default: return "";
  }
}

class WSClient : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder.signature = WsSignature;
    h = Velquor_WSClient_Create(&Recorder::Sink, &recorder, 0);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override { Velquor_WSClient_Destroy(h); }
  int Config(const std::string& text, std::string* answer = nullptr) {
    return icmp_test::ConfigThrough(Velquor_WSClient_Do, h, VELQUOR_WSCLIENT_METHOD_CONFIG, text, answer);
  }
  std::string Query(const std::string& name) {
    std::string answer;
    EXPECT_EQ(Config(name, &answer), 0) << name;
    return answer;
  }
  int GetInt(int property) { return AsInt(Velquor_WSClient_Get(h, property, 0, nullptr, nullptr)); }
  std::string GetText(int property, int index = 0) {
    const char* text = static_cast<const char*>(Velquor_WSClient_Get(h, property, index, nullptr, nullptr));
    return text != nullptr ? text : "(null)";
  }
  int SetInt(int property, intptr_t v) { return Velquor_WSClient_Set(h, property, 0, AsPtr(v), 0); }
  int SetText(int property, const char* v) { return Velquor_WSClient_Set(h, property, 0, v, 0); }
  int Do(int method) { return Velquor_WSClient_Do(h, method, 0, nullptr, nullptr, nullptr); }
  int DoText(int method, const std::string& text) {
    void* argv[1] = {const_cast<char*>(text.c_str())};
    int lens[1] = {static_cast<int>(text.size())};
    return Velquor_WSClient_Do(h, method, 1, argv, lens, nullptr);
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& e : recorder.events) ids.push_back(e.id);
    return ids;
  }

  Recorder recorder;
  void* h = nullptr;
};

TEST_F(WSClient, NumbersDefaultsAndPropertyRules) {
  EXPECT_EQ(VELQUOR_WSCLIENT_PROP_USER, 125);
  EXPECT_EQ(VELQUOR_WSCLIENT_PROP_SSLPROVIDER, 93);
  EXPECT_EQ(VELQUOR_WSCLIENT_PROP_SSLSERVERCERTENCODED, 120);
  EXPECT_EQ(VELQUOR_WSCLIENT_METHOD_SENDTEXT, 16);
  EXPECT_EQ(VELQUOR_WSCLIENT_EVENT_SSLSTATUS, 13);

  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_TIMEOUT), 60);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_PROXYPORT), 80);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FOLLOWREDIRECTS), 0);
  EXPECT_EQ(GetText(VELQUOR_WSCLIENT_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_CONNECTED), 0);
  EXPECT_EQ(Query("MaxFrameSize"), "131072");
  EXPECT_EQ(Query("DisconnectStatusCode"), "-1");
  EXPECT_EQ(Query("MaxLineLength"), "2048");
  EXPECT_EQ(Query("AcceptData"), "True");
  EXPECT_EQ(Query("BuildInfo"), "24.0.9357");

  // The 10000 and 20000 forms read the same property; Set takes p only.
  EXPECT_EQ(GetInt(10000 + VELQUOR_WSCLIENT_PROP_BYTESSENT), GetInt(VELQUOR_WSCLIENT_PROP_BYTESSENT));
  EXPECT_EQ(GetInt(20000 + VELQUOR_WSCLIENT_PROP_TIMEOUT), 60);
  EXPECT_EQ(SetInt(10000 + VELQUOR_WSCLIENT_PROP_COMPRESSIONMETHOD, 1), -1);
  EXPECT_EQ(SetInt(VELQUOR_WSCLIENT_PROP_BYTESSENT, 1), -1);

  // ProxySSL 3 makes a CONNECT tunnel on port 80; another value undoes it.
  ASSERT_EQ(SetInt(VELQUOR_WSCLIENT_PROP_PROXYSSL, 3), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FIREWALLTYPE), 1);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FIREWALLPORT), 80);
  ASSERT_EQ(SetInt(VELQUOR_WSCLIENT_PROP_PROXYSSL, 1), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FIREWALLTYPE), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FIREWALLPORT), 0);
  EXPECT_EQ(SetInt(VELQUOR_WSCLIENT_PROP_FIREWALLAUTODETECT, 1), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FIREWALLAUTODETECT), 0);

  // Cookies: a bad index gives 432 with the cookie text; CheckIndex 280.
  EXPECT_EQ(Velquor_WSClient_Set(h, VELQUOR_WSCLIENT_PROP_COOKIENAME, 3, "x", 0), 432);
  EXPECT_STREQ(Velquor_WSClient_GetLastError(h), "Invalid cookie index (out of range).");
  EXPECT_EQ(Velquor_WSClient_CheckIndex(h, VELQUOR_WSCLIENT_PROP_COOKIEVALUE, 0), 280);
  EXPECT_EQ(Velquor_WSClient_CheckIndex(h, VELQUOR_WSCLIENT_PROP_PARSEDHEADERFIELD, 0), 280);
  std::vector<std::string> cookie = {"session", "abc"};
  void* argv[2] = {cookie[0].data(), cookie[1].data()};
  ASSERT_EQ(Velquor_WSClient_Do(h, VELQUOR_WSCLIENT_METHOD_ADDCOOKIE, 2, argv, nullptr, nullptr), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_COOKIECOUNT), 1);
  EXPECT_EQ(GetText(VELQUOR_WSCLIENT_PROP_COOKIEVALUE, 0), "abc");

  // Settings through Config; a read-only name is ignored.
  EXPECT_EQ(Config("MaxFrameSize=4096"), 0);
  EXPECT_EQ(Query("maxframesize"), "4096");
  EXPECT_EQ(Config("StatusLine=x"), 0);
  EXPECT_EQ(Config("UseFIPSCompliantAPI=true"), -1);

  // Methods: the 10000 form is the same; unknown numbers answer 0; Ping and
  // SendFile fail without a connection.
  EXPECT_EQ(Do(VELQUOR_WSCLIENT_METHOD_PING), 4004);
  EXPECT_STREQ(Velquor_WSClient_GetLastError(h), "Action impossible while not connected.");
  EXPECT_EQ(Do(10000 + VELQUOR_WSCLIENT_METHOD_PING), 4004);
  EXPECT_EQ(Do(999), 0);
  EXPECT_EQ(DoText(VELQUOR_WSCLIENT_METHOD_SENDFILE, ""), 3);
  ASSERT_EQ(SetInt(VELQUOR_WSCLIENT_PROP_TIMEOUT, 0), 0);
  EXPECT_EQ(DoText(VELQUOR_WSCLIENT_METHOD_SENDFILE, "/etc/hostname"), 4103);

  // Reset gives the engine's FollowRedirects 1.
  ASSERT_EQ(Do(VELQUOR_WSCLIENT_METHOD_RESET), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FOLLOWREDIRECTS), 1);
}

TEST_F(WSClient, SecureSessionEventsInOrder) {
  ws_test::EchoServer server(true);
  if (server.port() <= 0) GTEST_SKIP() << "python3-websockets server over TLS did not start";
  const std::string pem = server.Certificate();
  ASSERT_EQ(Velquor_WSClient_Set(h, VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTENCODED, 0, pem.data(),
                                 static_cast<int>(pem.size())),
            0);
  ASSERT_EQ(SetInt(VELQUOR_WSCLIENT_PROP_TIMEOUT, 10), 0);
  ASSERT_EQ(SetInt(VELQUOR_WSCLIENT_PROP_COMPRESSIONMETHOD, 1), 0);
  ASSERT_EQ(SetText(VELQUOR_WSCLIENT_PROP_SUBPROTOCOLS, "chat, superchat"), 0);
  ASSERT_EQ(SetText(VELQUOR_WSCLIENT_PROP_URL, server.Url().c_str()), 0);
  ASSERT_EQ(Do(VELQUOR_WSCLIENT_METHOD_CONNECT), 0) << Velquor_WSClient_GetLastError(h);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_CONNECTED), 1);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_FOLLOWREDIRECTS), 1);
  EXPECT_NE(GetText(VELQUOR_WSCLIENT_PROP_TRANSFERREDHEADERS).find("Sec-WebSocket-Accept"), std::string::npos);
  EXPECT_GT(GetInt(VELQUOR_WSCLIENT_PROP_PARSEDHEADERCOUNT), 2);

  // From the reply's first header on: the headers, the deflate log,
  // ConnectionStatus, Connected, ReadyToSend.
  std::vector<int> order;
  bool reply = false;
  for (const auto& e : recorder.events) {
    reply |= e.id == VELQUOR_WSCLIENT_EVENT_HEADER;
    if (!reply) continue;
    if (e.id == VELQUOR_WSCLIENT_EVENT_LOG && e.texts[0] != "WebSocket permessage-deflate is enabled.") continue;
    if (e.id == VELQUOR_WSCLIENT_EVENT_SSLSTATUS || e.id == VELQUOR_WSCLIENT_EVENT_SSLSERVERAUTHENTICATION) continue;
    if (order.empty() || order.back() != e.id) order.push_back(e.id);
  }
  EXPECT_EQ(order, (std::vector<int>{VELQUOR_WSCLIENT_EVENT_HEADER, VELQUOR_WSCLIENT_EVENT_LOG,
                                     VELQUOR_WSCLIENT_EVENT_CONNECTIONSTATUS, VELQUOR_WSCLIENT_EVENT_CONNECTED,
                                     VELQUOR_WSCLIENT_EVENT_READYTOSEND}));

  recorder.events.clear();
  ASSERT_EQ(DoText(VELQUOR_WSCLIENT_METHOD_SENDTEXT, "over tls"), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_BYTESSENT), 8);
  for (int i = 0; i < 200 && recorder.events.empty(); ++i) Do(VELQUOR_WSCLIENT_METHOD_DOEVENTS);
  ASSERT_FALSE(recorder.events.empty());
  const auto& in = recorder.events[0];
  ASSERT_EQ(in.id, VELQUOR_WSCLIENT_EVENT_DATAIN);
  EXPECT_EQ(in.numbers, (std::vector<int64_t>{1, 1, 0}));
  EXPECT_EQ(in.texts[0], "over tls");

  EXPECT_EQ(Do(VELQUOR_WSCLIENT_METHOD_PING), 0);
  bool pong = false;
  for (const auto& e : recorder.events) pong |= e.id == VELQUOR_WSCLIENT_EVENT_PING && e.numbers == std::vector<int64_t>{1};
  EXPECT_TRUE(pong);

  ASSERT_EQ(Config("DisconnectStatusCode=4000"), 0);
  recorder.events.clear();
  ASSERT_EQ(Do(VELQUOR_WSCLIENT_METHOD_DISCONNECT), 0);
  EXPECT_EQ(GetInt(VELQUOR_WSCLIENT_PROP_CONNECTED), 0);
  int disconnects = 0;
  for (const auto& e : recorder.events) {
    if (e.id != VELQUOR_WSCLIENT_EVENT_DISCONNECTED) continue;
    ++disconnects;
    EXPECT_EQ(e.numbers[0], 4000);
  }
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(Query("DisconnectStatusCode"), "-1");
}

}  // namespace
}  // namespace velquor
