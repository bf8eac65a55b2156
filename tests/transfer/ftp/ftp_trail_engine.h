// The FTP engine of the session tests: it keeps the protocol trail, the
// TLS reports, the errors and the progress events it raised.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "transfer/ftp/ftp_client_engine.h"

namespace velquor::ftp {

// An engine that keeps its trail as "<direction> <text>" lines.
class TrailEngine : public FtpClientEngine {
 public:
  TrailEngine() {
    SetSslStartMode(3);
    SetTimeout(5, true);
    // The cases download over their own earlier copies.
    Overwrite = true;
  }
  int FirePITrail(int direction, const char* text) override {
    trail.push_back(std::to_string(direction) + " " + text);
    if (direction == 0 && onCommand) onCommand(text);
    return 0;
  }
  int FireSSLStatus(const char* text) override {
    trail.push_back(std::string("S ") + text);
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  // The server on 127.0.0.1:port and the logon's user.
  void Aim(int port, const char* user) {
    SetRemoteHost("127.0.0.1");
    SetRemotePort(port);
    User.Assign(user);
  }
  std::string Sent() const {
    std::string out;
    for (const std::string& line : trail) {
      if (line[0] == '0') out += line.substr(2) + "\n";
    }
    return out;
  }
  int FireStartTransfer(int direction) override {
    progress.push_back("start " + std::to_string(direction));
    return 0;
  }
  int FireEndTransfer(int direction) override {
    progress.push_back("end " + std::to_string(direction));
    return 0;
  }
  // Transfer events: the last one's numbers, how many came, and the data
  // they carried.
  int FireTransfer(int direction, int64_t bytes, int percent, const char* text, int length) override {
    lastTransfer = std::to_string(direction) + " " + std::to_string(bytes) + " " + std::to_string(percent);
    percents.push_back(percent);
    if (onTransfer) onTransfer();
    ++transfers;
    transferred.append(text, static_cast<size_t>(length));
    return 0;
  }
  std::string Trail() const {
    std::string out;
    for (const std::string& line : trail) out += line + "\n";
    return out;
  }
  std::vector<std::string> trail;
  std::vector<std::string> errors;
  std::vector<std::string> progress;
  std::string lastTransfer;
  int transfers = 0;
  std::vector<int> percents;
  std::string transferred;
  // Called with every command line as it goes out, and at every Transfer.
  std::function<void(const std::string&)> onCommand;
  std::function<void()> onTransfer;
};

}  // namespace velquor::ftp
