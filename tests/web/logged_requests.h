// The request log that the web tests' Python services write, one request
// as the lines "REQ <method> <target>", one "H <name>: <value>" per header
// line as it came (a repeated header once per line) and "B <body>" with
// its line feeds written as "\n", read back into requests; and such a
// service, started on loopback with its log in a scratch folder.
#pragma once

#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/client/scripted_peer.h"

namespace velquor::peer_test {

struct LoggedRequest {
  std::string method, target, body;
  std::vector<std::string> headers;  // "Name: value"

  // The values of the header lines of this name (any case), in order.
  std::vector<std::string> Named(const std::string& name) const {
    std::vector<std::string> values;
    for (const std::string& h : headers) {
      if (h.size() > name.size() && strncasecmp(h.c_str(), name.c_str(), name.size()) == 0 && h[name.size()] == ':') {
        values.push_back(h.substr(name.size() + (h.size() > name.size() + 1 ? 2 : 1)));
      }
    }
    return values;
  }
  // The first value of the header, "" when there is none.
  std::string Header(const std::string& name) const {
    std::vector<std::string> values = Named(name);
    return values.empty() ? "" : values.front();
  }
  bool Has(const std::string& name) const { return !Named(name).empty(); }
};

inline std::vector<LoggedRequest> ParseRequestLog(const std::string& text) {
  std::vector<LoggedRequest> list;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("REQ ", 0) == 0) {
      LoggedRequest r;
      const size_t blank = line.find(' ', 4);
      r.method = line.substr(4, blank - 4);
      r.target = blank == std::string::npos ? "" : line.substr(blank + 1);
      list.push_back(r);
    } else if (!list.empty() && line.rfind("H ", 0) == 0) {
      list.back().headers.push_back(line.substr(2));
    } else if (!list.empty() && line.rfind("B ", 0) == 0) {
      std::string& body = list.back().body;
      for (size_t i = 2; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
          body.push_back('\n');
          ++i;
        } else {
          body.push_back(line[i]);
        }
      }
    }
  }
  return list;
}

// A service script run as "python3 SCRIPT LOG SECONDS" that prints
// "PORT <n>" once it listens on 127.0.0.1.
class LoggingService {
 public:
  // "" once it listens, else why it did not start.
  std::string Start(const char* script, int seconds = 100) {
    if (access("/usr/bin/python3", X_OK) != 0) return "python3 is not installed";
    if (!folder_.ok()) return "no scratch folder";
    if (!process_.Start({"/usr/bin/python3", script, folder_.File("requests.log"), std::to_string(seconds)},
                        folder_.File("peer.out"))) {
      return "python3 cannot start";
    }
    port_ = process_.WaitForNumberAfter("PORT ");
    return port_ > 0 ? "" : "the service did not start: " + process_.Why();
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<LoggedRequest> Requests() const { return ParseRequestLog(folder_.Read("requests.log")); }
  LoggedRequest Last() const {
    std::vector<LoggedRequest> list = Requests();
    return list.empty() ? LoggedRequest() : list.back();
  }

 private:
  PeerFolder folder_;
  PeerProcess process_;
  int port_ = 0;
};

}  // namespace velquor::peer_test
