// curl as an authenticating HTTP client on loopback: the test serves its
// requests on 127.0.0.1 with a handler of its own, one connection at a time
// (NTLM keeps its exchange on one connection), for at most ten seconds.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velquor::curl_peer {

inline bool HaveCurl() { return access("/usr/bin/curl", X_OK) == 0; }

// The value of a header (first match, name compared without case), or "".
inline std::string Header(const std::string& request, const std::string& name) {
  size_t at = 0;
  while ((at = request.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (request.size() - at > name.size() && strncasecmp(request.c_str() + at, name.c_str(), name.size()) == 0 &&
        request[at + name.size()] == ':') {
      size_t start = at + name.size() + 1;
      while (start < request.size() && request[start] == ' ') ++start;
      return request.substr(start, request.find("\r\n", start) - start);
    }
  }
  return "";
}

// name=value and name="value" pairs of an authentication header value
// (after its scheme), with backslash escapes in quoted values undone.
inline std::map<std::string, std::string> Params(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
    const size_t eq = text.find('=', i);
    if (eq == std::string::npos) break;
    const std::string name = text.substr(i, eq - i);
    std::string value;
    i = eq + 1;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
      }
      ++i;
    } else {
      while (i < text.size() && text[i] != ',') value += text[i++];
    }
    out[name] = value;
  }
  return out;
}

// Runs curl with the arguments (the URL's "PORT" replaced by the port) and
// answers each request with handler(request head). Returns curl's exit code,
// or -1 when it could not run or did not end in time.
inline int Run(std::vector<std::string> args, const std::function<std::string(const std::string&)>& handler) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  const std::string port = std::to_string(ntohs(addr.sin_port));
  for (std::string& a : args) {
    const size_t at = a.find("PORT");
    if (at != std::string::npos) a.replace(at, 4, port);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<char*> argv;
    static std::string curl = "curl";
    argv.push_back(curl.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv("/usr/bin/curl", argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int connection = -1;
  std::string pending;
  int status = -1;
  while (std::chrono::steady_clock::now() < deadline) {
    int ws = 0;
    if (waitpid(pid, &ws, WNOHANG) == pid) {
      status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
      break;
    }
    pollfd fd{connection >= 0 ? connection : listener, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    if (connection < 0) {
      connection = accept(listener, nullptr, nullptr);
      pending.clear();
      continue;
    }
    char buffer[4096];
    const ssize_t n = read(connection, buffer, sizeof buffer);
    if (n <= 0) {
      close(connection);
      connection = -1;
      continue;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find("\r\n\r\n")) != std::string::npos) {
      const std::string head = pending.substr(0, end + 2);
      pending.erase(0, end + 4);
      const std::string answer = handler(head);
      if (write(connection, answer.data(), answer.size()) < 0) break;
    }
  }
  if (status < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (connection >= 0) close(connection);
  close(listener);
  return status;
}

inline std::string Response(int code, const std::string& headers) {
  return "HTTP/1.1 " + std::to_string(code) + (code == 200 ? " OK" : " Unauthorized") + "\r\n" + headers +
         "Content-Length: 0\r\n\r\n";
}

}  // namespace velquor::curl_peer
