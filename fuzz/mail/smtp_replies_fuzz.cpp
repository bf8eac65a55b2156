// What an SMTP server answers, through the whole session of the client: a
// server on 127.0.0.1 inside this process sends the input as its replies
// (the greeting first) and takes whatever the client sends, while the
// client connects, says EHLO (HELO after a refusal), authenticates with the
// mechanism the first byte chooses (the CRAM-MD5, NTLM and XOAUTH2
// challenges are read from the replies), and sends a message, verifies or
// expands an address, or sends a command (multi-line replies, Expand
// lines). The replies run out when the input does; every read must stay
// inside what arrived.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "mail/smtp_client_engine.h"

namespace {

using velquor::SmtpClientEngine;

// Serves each connection with the bytes of the running input: all of them
// at once, then reads until the client closes (or a second passes).
class ReplyServer {
 public:
  ReplyServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int port() const { return port_; }
  void SetReplies(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.assign(reinterpret_cast<const char*>(data), size);
  }

 private:
  void Serve() {
    for (;;) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string replies;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        replies = replies_;
      }
      for (size_t done = 0; done < replies.size();) {
        const ssize_t sent = send(fd, replies.data() + done, replies.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) break;
        done += static_cast<size_t>(sent);
      }
      shutdown(fd, SHUT_WR);
      char sink[4096];
      pollfd p{fd, POLLIN, 0};
      while (poll(&p, 1, 1000) == 1 && recv(fd, sink, sizeof sink, 0) > 0) {
      }
      close(fd);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string replies_;
};

class Client : public SmtpClientEngine {
 public:
  int FireExpand(const char* line) override {
    expanded += line;
    return 0;
  }
  std::string expanded;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReplyServer server;
  if (size < 1 || size > 16384 || server.port() == 0) return 0;
  const uint8_t modes = data[0];
  server.SetReplies(data + 1, size - 1);
  Client client;
  if (client.Reset() != 1) return 0;
  client.SetTimeout(2, false);
  client.SetRemoteHost("127.0.0.1");
  client.SetRemotePort(server.port());
  client.SetHello("client.example");
  static constexpr int kMechanisms[] = {3, 0, 1, 2, 4, 7, 3, 3};
  client.AuthMechanism = kMechanisms[modes & 7];
  client.User.Assign("ann");
  client.Password.Assign("pw");
  client.AllowExtensions = (modes & 8) == 0;
  client.From.Assign("ann@x.example");
  client.Recipients.AddAddresses("bo@y.example, cy@y.example", 0);
  client.MessageText.Assign("Subject: hi\r\n\r\n.body\r\n");
  switch ((modes >> 4) & 3) {
    case 0:
      client.PerformAction(3);
      break;
    case 1:
      client.Verify("bo@y.example");
      break;
    case 2:
      client.Expand("list@y.example");
      break;
    default:
      client.SendCommand("HELP");
      break;
  }
  client.PerformAction(2);
  return 0;
}
