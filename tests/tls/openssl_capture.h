// The handshake messages of one real TLS connection between openssl
// s_server and s_client on loopback, read from s_client's -msg trace. Both
// sides are bounded in time; the server serves one connection.
#pragma once

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tls/tls_oracle.h"

namespace velquor::tls_test {

struct CapturedMessage {
  bool fromClient;
  std::string name;
  std::string bytes;  // with the 4-byte handshake header
  std::string Body() const { return bytes.substr(4); }
};

struct Capture {
  std::vector<CapturedMessage> messages;
  std::string serverCertificate, clientCertificate;  // DER

  // nth message of that name (0 first), or null.
  const CapturedMessage* Find(const std::string& name, int nth = 0, int fromClient = -1) const {
    for (const CapturedMessage& m : messages) {
      if (m.name == name && (fromClient < 0 || m.fromClient == (fromClient != 0)) && nth-- == 0) return &m;
    }
    return nullptr;
  }
};

// In the options, "CLIENT_CERT" and "CLIENT_KEY" name a client certificate
// and key made for the run (P-256, like the server's).
// With resume, the client connects twice, the second time resuming the
// session of the first, and the second handshake is the one captured.
inline Capture CaptureHandshake(const std::string& serverOptions, std::string clientOptions, bool resume = false) {
  Capture capture;
  TempDir dir;
  const std::string key = dir.File("key.pem"), cert = dir.File("cert.pem");
  const std::string clientKey = dir.File("ckey.pem"), clientCert = dir.File("ccert.pem");
  for (const auto& [k, c, cn] : {std::tuple{key, cert, "localhost"}, std::tuple{clientKey, clientCert, "client"}}) {
    Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + k + " -out " + c +
          " -subj /CN=" + cn + " -days 1 2>/dev/null");
  }
  capture.serverCertificate = Shell("openssl x509 -in " + cert + " -outform DER");
  capture.clientCertificate = Shell("openssl x509 -in " + clientCert + " -outform DER");
  for (const auto& [name, value] : {std::pair{std::string("CLIENT_CERT"), clientCert},
                                    std::pair{std::string("CLIENT_KEY"), clientKey}}) {
    for (size_t at; (at = clientOptions.find(name)) != std::string::npos;) clientOptions.replace(at, name.size(), value);
  }
  const std::string serverLog = dir.File("server.out");
  Shell("(sleep 6 | timeout 10 openssl s_server -accept 127.0.0.1:0 -naccept " + std::string(resume ? "2" : "1") +
        " -cert " + cert + " -key " + key + " " + serverOptions + " > " + serverLog + " 2>&1 &)");
  std::string port;
  for (int i = 0; i < 50 && port.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string log = dir.Read("server.out");
    const size_t at = log.find("ACCEPT 127.0.0.1:");
    if (at != std::string::npos && log.find('\n', at) != std::string::npos)
      port = log.substr(at + 17, log.find('\n', at) - at - 17);
  }
  if (port.empty()) return capture;
  // Standard input stays open for a moment so that tickets sent after the
  // handshake are read.
  const std::string client = "sleep 1 | timeout 8 openssl s_client -msg -connect 127.0.0.1:" + port +
                             " -servername localhost " + clientOptions;
  const std::string session = dir.File("session.pem");
  if (resume) Shell(client + " -sess_out " + session + " >/dev/null 2>&1");
  std::istringstream trace(Shell(client + (resume ? " -sess_in " + session : std::string()) + " 2>/dev/null"));
  CapturedMessage* current = nullptr;
  for (std::string line; std::getline(trace, line);) {
    if (line.rfind("    ", 0) == 0 && current != nullptr) {
      current->bytes += FromHex(HexDigits(line));
      continue;
    }
    current = nullptr;
    const size_t handshake = line.find(", Handshake [length ");
    if ((line.rfind(">>> ", 0) == 0 || line.rfind("<<< ", 0) == 0) && handshake != std::string::npos) {
      capture.messages.push_back({line[0] == '>', line.substr(line.find("], ") + 3), ""});
      current = &capture.messages.back();
    }
  }
  return capture;
}

}  // namespace velquor::tls_test
