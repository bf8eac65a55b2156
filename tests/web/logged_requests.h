// The request log that the web tests' Python services write: per request
// "REQ <method> <target>", one "H <name>: <value>" per header and
// "B <body>". ReadRequestLog turns the log's text back into requests.
#pragma once

#include <strings.h>

#include <string>
#include <vector>

namespace velquor::web_test {

struct LoggedRequest {
  std::string method, target, body;
  std::vector<std::string> headers;  // "Name: value"
  std::string Header(const std::string& name) const {
    for (const std::string& h : headers) {
      if (h.size() > name.size() + 1 && strncasecmp(h.c_str(), name.c_str(), name.size()) == 0 &&
          h[name.size()] == ':') {
        return h.substr(name.size() + 2);
      }
    }
    return "";
  }
  bool Has(const std::string& name) const {
    for (const std::string& h : headers) {
      if (strncasecmp(h.c_str(), name.c_str(), name.size()) == 0 && h[name.size()] == ':') return true;
    }
    return false;
  }
};

inline std::vector<LoggedRequest> ReadRequestLog(const std::string& text) {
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
      r.target = line.substr(blank + 1);
      list.push_back(r);
    } else if (!list.empty() && line.rfind("H ", 0) == 0) {
      list.back().headers.push_back(line.substr(2));
    } else if (!list.empty() && line.rfind("B ", 0) == 0) {
      list.back().body = line.substr(2);
    }
  }
  return list;
}

}  // namespace velquor::web_test
