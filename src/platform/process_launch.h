// Starting a helper program without a shell: the browser that opens an
// authorization URL. The command text is split at blanks into the program
// (found on the search path) and its first arguments; the caller's last
// argument is added as one argument, unchanged, so no quote, variable or
// redirection in it is ever interpreted.
#pragma once

namespace velquor {
namespace platform {

// The command that opens a URL in the user's browser: "xdg-open" on Linux,
// "open" on macOS.
const char* DefaultBrowserCommand();

// Runs command with lastArgument appended and waits for it to end; its
// standard error goes nowhere. 0 when it exits with 0, its wait status
// otherwise, or -1 when it cannot be started (an empty command included).
int RunProgram(const char* command, const char* lastArgument);

}  // namespace platform
}  // namespace velquor
