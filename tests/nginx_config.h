// The nginx.conf of a test's own nginx: in the foreground, one process, its
// pid, logs and temporary folders under the test's folder, no MIME types,
// and the given server blocks inside http.
#pragma once

#include <string>

namespace velquor {
namespace peer_test {

inline std::string NginxConfig(const std::string& dir, const std::string& servers) {
  return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
         "/error.log;\nevents { worker_connections 16; }\nhttp {\n  access_log off;\n" + "  client_body_temp_path " +
         dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n" + "  fastcgi_temp_path " + dir +
         "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n" + "  scgi_temp_path " + dir + "/scgi;\n  types { }\n" +
         servers + "}\n";
}

}  // namespace peer_test
}  // namespace velquor
