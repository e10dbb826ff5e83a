// Runs a program (the built repoglim, git, a shell) and captures what it did.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rg::test {

struct RunResult {
  int exit_code = -1;  // the exit status; -1 when killed by a signal
  int signal = 0;      // the signal that ended it, 0 when it exited
  std::string out;
  std::string err;
  // Peak resident memory in KiB of the process and of the children it waited for; the mark
  // starts at this process's own size when it was started (spawning shares its memory first).
  long peak_kib = 0;
};

struct RunSpec {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it has no "/"
  std::optional<std::filesystem::path> cwd;
  // Changes to the environment: a value sets, std::nullopt removes.
  std::map<std::string, std::optional<std::string>> env;
  bool clear_env = false;  // start from an empty environment (then only `env` applies)
  std::string stdin_text;
  std::optional<std::filesystem::path> stdout_file;  // write standard output here instead
  // Standard output on a pipe whose reader is already gone (as `| head` can leave it); the
  // child runs with SIGPIPE at its default action.
  bool stdout_closed = false;
};

RunResult run(const RunSpec& spec);

// Runs `binary` with `args` in `cwd`, with a fixed environment: HOME and XDG_CONFIG_HOME those of
// isolate_home(), COLORTERM unset, so the user's files and terminal never leak into a test.
RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const std::optional<std::filesystem::path>& cwd,
                     const std::map<std::string, std::optional<std::string>>& env);

#ifdef REPOGLIM_BINARY
// The built repoglim (E2E test targets only), run as run_binary runs a program.
inline RunResult run_repoglim(const std::vector<std::string>& args,
                              const std::optional<std::filesystem::path>& cwd = std::nullopt,
                              const std::map<std::string, std::optional<std::string>>& env = {}) {
  return run_binary(REPOGLIM_BINARY, args, cwd, env);
}
#endif

// Runs `git` with `args` in `repo` with a fixed identity and dates, the home of isolate_home()
// and no global or system configuration (`env` may change each); fails the test on error.
// Returns standard output.
std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args,
                const std::map<std::string, std::optional<std::string>>& env = {});

// Removes ANSI escape sequences (CSI ... final byte, OSC-free).
std::string strip_ansi(const std::string& text);

}  // namespace rg::test
