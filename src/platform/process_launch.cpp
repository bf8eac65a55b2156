/*
 * Starts a helper program by splitting a command at blanks into an argument vector, spawning the
 * first word by search path and waiting for the child to end.
 */
#include "platform/process_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace velquor {
namespace platform {

const char* DefaultBrowserCommand() {
#if defined(__APPLE__)
  return "open";
#else
  return "xdg-open";
#endif
}

int RunProgram(const char* command, const char* lastArgument) {
  if (command == nullptr) return -1;
  std::vector<std::string> words;
  std::string word;
  for (const char* p = command;; ++p) {
    // The terminator ends a word as a blank does, and repeated blanks add no empty word: "a  -b"
    // gives "a" and "-b".
    if (*p == ' ' || *p == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == 0) break;
    } else {
      word += *p;
    }
  }
  if (words.empty()) return -1;
  words.push_back(lastArgument != nullptr ? lastArgument : "");
  // The pointers lead into words, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs, so it starts over.
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace platform
}  // namespace velquor
