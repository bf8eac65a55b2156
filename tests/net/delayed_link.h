// A link with delay between two network namespaces that the test makes: a
// client namespace (10.79.0.1) and a server namespace (10.79.0.2), each with
// a veth pair into a third namespace where a vde hub and wirefilter carry
// every frame, delayed by the given milliseconds in each direction (this
// kernel has no netem). A thread enters either side with setns, so that the
// sockets it opens, and the processes it starts, are on that side. Used by
// the socket-buffer tests and the HTTP download bench; everything made is
// gone with the object (the processes of the namespaces killed by their ids).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "netns_probe.h"

namespace velquor::netns_test {

class DelayedLink {
 public:
  static constexpr const char* kClientAddress = "10.79.0.1";
  static constexpr const char* kServerAddress = "10.79.0.2";

  explicit DelayedLink(int delayMs) {
    if (const char* why = VelquorNetnsUnavailable()) {
      why_ = why;
      return;
    }
    if (access("/usr/bin/vde_switch", X_OK) != 0 || access("/usr/bin/wirefilter", X_OK) != 0) {
      why_ = "vde_switch or wirefilter (vde-switch, vde-wirefilter) is not installed";
      return;
    }
    const std::string id = std::to_string(getpid());
    client_ = "vq-dlc" + id;
    server_ = "vq-dls" + id;
    router_ = "vq-dlr" + id;
    char folder[] = "/tmp/vqlink.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      why_ = "no scratch folder";
      return;
    }
    dir_ = folder;
    own_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const std::string r = "ip -n " + router_ + " ";
    const std::string steps[] = {
        "ip netns add " + client_, "ip netns add " + server_, "ip netns add " + router_,
        "ip link add cA netns " + client_ + " type veth peer name rA netns " + router_,
        "ip link add sB netns " + server_ + " type veth peer name rB netns " + router_,
        "ip -n " + client_ + " addr add " + kClientAddress + "/24 dev cA",
        "ip -n " + server_ + " addr add " + kServerAddress + "/24 dev sB",
        "ip -n " + client_ + " link set lo up", "ip -n " + server_ + " link set lo up",
        "ip -n " + client_ + " link set cA up", "ip -n " + server_ + " link set sB up",
        r + "link set rA up", r + "link set rB up", r + "tuntap add tA mode tap", r + "tuntap add tB mode tap",
        r + "link add brA type bridge", r + "link add brB type bridge", r + "link set rA master brA",
        r + "link set tA master brA", r + "link set rB master brB", r + "link set tB master brB",
        r + "link set tA up", r + "link set tB up", r + "link set brA up", r + "link set brB up",
        "ip netns exec " + router_ + " vde_switch --daemon --hub --tap tA --sock " + dir_ + "/switch </dev/null >" +
            dir_ + "/switch.log 2>&1",
        "ip netns exec " + router_ + " setsid -f sh -c 'sleep infinity | wirefilter -v " + dir_ +
            "/switch:tap://tB -d " + std::to_string(delayMs) + "' </dev/null >" + dir_ + "/wirefilter.log 2>&1",
    };
    for (const std::string& step : steps) {
      if (std::system((step + " >>" + dir_ + "/setup.log 2>&1").c_str()) != 0) {
        why_ = "setting up the delayed link failed at: " + step;
        return;
      }
    }
    // The link carries frames once both ends of the filter are up.
    const std::string ping = "ip netns exec " + client_ + " ping -c 1 -W 1 -q " + kServerAddress + " >/dev/null 2>&1";
    for (int i = 0; i < 50 && std::system(ping.c_str()) != 0; ++i) usleep(100000);
    if (std::system(ping.c_str()) != 0) why_ = "the delayed link carries no packets";
  }

  ~DelayedLink() {
    Leave();
    if (own_ >= 0) close(own_);
    for (const std::string& ns : {server_, client_, router_}) {
      if (ns.empty()) continue;
      KillProcessesOf(ns);
      std::system(("ip netns del " + ns + " >/dev/null 2>&1").c_str());
    }
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  DelayedLink(const DelayedLink&) = delete;
  DelayedLink& operator=(const DelayedLink&) = delete;

  bool Ok() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  const std::string& ClientNamespace() const { return client_; }
  const std::string& Folder() const { return dir_; }

  // The calling thread into the client's or the server's namespace, or back
  // into its own. True when done.
  bool EnterClient() { return Enter("/var/run/netns/" + client_); }
  bool EnterServer() { return Enter("/var/run/netns/" + server_); }
  bool Leave() { return own_ >= 0 && setns(own_, CLONE_NEWNET) == 0; }

 private:
  bool Enter(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return done;
  }
  // Ends what runs in the namespace (the hub, the filter, a server), each by
  // its process id.
  static void KillProcessesOf(const std::string& ns) {
    FILE* pipe = popen(("ip netns pids " + ns + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return;
    int pid = 0;
    while (std::fscanf(pipe, "%d", &pid) == 1) {
      if (pid > 1 && pid != getpid()) kill(pid, SIGKILL);
    }
    pclose(pipe);
  }

  std::string why_, client_, server_, router_, dir_;
  int own_ = -1;
};

}  // namespace velquor::netns_test
