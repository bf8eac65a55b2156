// Runs an outside tool (python3, nkf) as an oracle for a test: the input goes
// through a temporary file, the tool's standard output comes back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace velquor {
namespace testing_oracle {

inline bool HaveTool(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Writes data to a fresh temporary file; returns its path ("" on failure).
inline std::string WriteTemp(const std::string& data) {
  char path[] = "/tmp/velquor_oracle_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  close(fd);
  return ok ? path : "";
}

// Runs `command` with the input file's path appended; stdout in *out.
inline bool RunWithFile(const std::string& command, const std::string& input, std::string* out) {
  const std::string path = WriteTemp(input);
  if (path.empty()) return false;
  FILE* pipe = popen((command + " " + path).c_str(), "r");
  if (pipe == nullptr) {
    unlink(path.c_str());
    return false;
  }
  out->clear();
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  const int status = pclose(pipe);
  unlink(path.c_str());
  return status == 0;
}

// Runs a python3 script that reads its input from the file named by sys.argv[1].
inline bool RunPython(const std::string& script, const std::string& input, std::string* out) {
  const std::string scriptPath = WriteTemp(script);
  if (scriptPath.empty()) return false;
  const bool ok = RunWithFile("python3 " + scriptPath, input, out);
  unlink(scriptPath.c_str());
  return ok;
}

// The same with Debian's interpreter, whose modules (python3-hpack,
// python3-h2, python3-websockets) are the oracles of the protocol tests.
inline bool RunSystemPython(const std::string& script, const std::string& input, std::string* out) {
  const std::string scriptPath = WriteTemp(script);
  if (scriptPath.empty()) return false;
  const bool ok = RunWithFile("/usr/bin/python3 " + scriptPath, input, out);
  unlink(scriptPath.c_str());
  return ok;
}

}  // namespace testing_oracle
}  // namespace velquor
