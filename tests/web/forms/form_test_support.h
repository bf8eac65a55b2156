// What the WebForm and WebUpload tests share: a handle of either component
// driven through its exported functions, the events it raised, and the
// echo server (peers/form_echo_peer.py, python3 on 127.0.0.1, started by
// the test) whose JSON account of each request the tests read back.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "velquor.h"
#include "web/component_host.h"

namespace velquor::form_test {

// One handle of a component, through its exported functions; every event
// is recorded as "<id> <first integer argument>" and handed to onEvent when
// it is set.
struct Host : peer_test::ComponentHost {
  explicit Host(const peer_test::ComponentFunctions& functions) : ComponentHost(functions, &Host::Sink, this) {}

  static int Sink(void* context, int id, int argc, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    h.events.push_back({id, argc > 0 ? static_cast<int64_t>(reinterpret_cast<intptr_t>(argv[0])) : 0});
    return h.onEvent ? h.onEvent(id, argv, lens) : 0;
  }

  // The integer first arguments of the events with this id, in order.
  std::vector<int64_t> Values(int id) const {
    std::vector<int64_t> out;
    for (const auto& e : events) {
      if (e.id == id) out.push_back(e.value);
    }
    return out;
  }

  struct Raised {
    int id;
    int64_t value;
  };
  std::vector<Raised> events;
  std::function<int(int, void**, int*)> onEvent;
};

inline std::string Base64Decode(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t v = kAlphabet.find(c);
    if (v == std::string::npos) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// The echo server; ok() false (with why()) when it did not come up.
class EchoPeer {
 public:
  EchoPeer() {
    if (access("/usr/bin/python3", X_OK) != 0) {
      why_ = "python3 is not installed";
      return;
    }
    if (!process_.Start({"/usr/bin/python3", VELQUOR_FORM_ECHO_PEER}, folder_.File("peer.out"))) {
      why_ = "python3 cannot start";
      return;
    }
    port_ = process_.WaitForNumberAfter("PORT ");
    if (port_ <= 0) why_ = "the echo server did not start: " + process_.Why();
  }
  bool ok() const { return port_ > 0; }
  const std::string& why() const { return why_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess process_;
  int port_ = 0;
  std::string why_;
};

// The server's account of the last request, from the handle's TransferredData.
struct Account {
  rapidjson::Document json;
  bool ok = false;
  std::string Str(const char* member) const {
    return ok && json.HasMember(member) && json[member].IsString() ? json[member].GetString() : "";
  }
  std::string Body() const { return Base64Decode(Str("body")); }
  size_t Length() const { return ok && json.HasMember("length") ? json["length"].GetUint() : 0; }
  // name=value pairs of a list member ("form", "query").
  std::vector<std::pair<std::string, std::string>> Pairs(const char* member) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!ok || !json.HasMember(member)) return out;
    for (const auto& pair : json[member].GetArray()) out.emplace_back(pair[0].GetString(), pair[1].GetString());
    return out;
  }
  size_t PartCount() const { return ok && json.HasMember("parts") ? json["parts"].Size() : 0; }
  std::string Part(size_t i, const char* member) const {
    if (i >= PartCount()) return "(no part)";
    const auto& v = json["parts"][static_cast<rapidjson::SizeType>(i)][member];
    return v.IsString() ? v.GetString() : "(none)";
  }
  std::string PartData(size_t i) const { return Base64Decode(Part(i, "data")); }
  // The files werkzeug's form parser found: field name, filename, data.
  std::vector<std::vector<std::string>> WerkzeugFiles() const {
    std::vector<std::vector<std::string>> out;
    if (!ok || !json.HasMember("werkzeug")) return out;
    for (const auto& f : json["werkzeug"]["files"].GetArray()) {
      out.push_back({f[0].GetString(), f[1].GetString(), Base64Decode(f[2].GetString())});
    }
    return out;
  }
  std::vector<std::string> Defects() const {
    std::vector<std::string> out;
    if (ok && json.HasMember("defects")) {
      for (const auto& d : json["defects"].GetArray()) out.emplace_back(d.GetString());
    }
    return out;
  }
};

// The account in a response body.
inline Account ReadAccount(const std::string& body) {
  Account a;
  a.json.Parse(body.data(), body.size());
  a.ok = !a.json.HasParseError() && a.json.IsObject();
  return a;
}

}  // namespace velquor::form_test
