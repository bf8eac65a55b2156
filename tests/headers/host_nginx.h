// nginx as a peer of the Objective-C hosts, for their C++ support files: in
// the foreground in a scratch folder of its own, with the given server
// blocks; stops with the PeerProcess that runs it.
#pragma once

#include <string>

#include "nginx_config.h"
#include "peer_process.h"

namespace velquor::peer_test {

// Writes nginx.conf into dir and starts nginx; true once every port accepts.
inline bool StartNginx(PeerProcess& nginx, const std::string& dir, const std::string& servers,
                       std::initializer_list<int> ports) {
  const std::string conf = dir + "/nginx.conf";
  FILE* f = std::fopen(conf.c_str(), "wb");
  if (f == nullptr) return false;
  const std::string text = NginxConfig(dir, servers);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return nginx.Start({"/usr/sbin/nginx", "-p", dir, "-e", dir + "/error.log", "-c", conf}, dir + "/nginx.out") &&
         nginx.WaitUntilAccepts(ports);
}

}  // namespace velquor::peer_test
