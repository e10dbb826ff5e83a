/*
 * Starts a child process from a RunSpec, feeds its standard input, collects both outputs and
 * reports how it ended. run() does the work; run_binary() and git() fill in a spec with the
 * isolated home and their own fixed variables, lay the caller's changes on top and pass it on. A
 * failure to start is thrown, while a failing exit status is left in the result, which git() turns
 * into a test failure.
 */
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/home.h"

extern char** environ;

namespace rg::test {
namespace {

// Going through a map leaves one entry per name, so a change replaces the inherited value instead
// of adding a second entry beside it.
std::vector<std::string> build_env(const RunSpec& spec) {
  std::map<std::string, std::string> vars;
  if (!spec.clear_env) {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      // Splits at the first "=" alone, so `A=b=c` gives the name `A` and the value `b=c`.
      auto eq = entry.find('=');
      if (eq == std::string::npos) continue;
      vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  }
  for (const auto& [key, value] : spec.env) {
    if (value)
      vars[key] = *value;
    else
      vars.erase(key);
  }
  std::vector<std::string> out;
  for (const auto& [key, value] : vars) out.push_back(key + "=" + value);
  return out;
}

}  // namespace

RunResult run(const RunSpec& spec) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec leaves the child only the copies made on 0, 1 and 2. If it also kept the write
  // end of its own input pipe, it would never read end of file there.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  if (spec.stdout_closed) {
    // The reader goes before the child starts, so its first write already finds no reader.
    close(out_pipe[0]);
    // A negative descriptor counts as finished in the loop below, and poll skips it.
    out_pipe[0] = -1;
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  } else if (spec.stdout_file) {
    // The output pipe then has no writer once the parent closes its end, so the loop reads end of
    // file at once and `out` stays empty.
    posix_spawn_file_actions_addopen(&actions, 1, spec.stdout_file->c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (spec.cwd) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd->c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, and this process ignores SIGPIPE from its first
  // run() on; without the reset later children would inherit that.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env = build_env(spec);
  std::vector<char*> envp;
  // These pointers reach into `env`, as those of `argv` do into `args`, so neither vector of
  // strings may change before the spawn call returns.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = spec.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(in_pipe[0]);
  // While the parent held a write end itself, reading the child's output would never reach end of
  // file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + strerror(rc));
  }

  RunResult result;
  // Feed standard input and drain both outputs together, so no pipe can fill up and stall.
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (spec.stdin_text.empty()) {
    // With nothing to send, closing now lets a child that reads its input see the end immediately.
    close(in_fd);
    in_fd = -1;
  }
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  // A child may exit or close its input before taking all of it; the write then fails with an
  // error the loop handles, rather than a signal ending the test program.
  signal(SIGPIPE, SIG_IGN);
  while (fds[0] >= 0 || fds[1] >= 0 || in_fd >= 0) {
    pollfd p[3];
    int n = 0;
    // Finished streams keep their slot with descriptor -1, so p[2] is standard input on every
    // round.
    for (int i = 0; i < 2; ++i) p[n++] = {fds[i], POLLIN, 0};
    p[n++] = {in_fd, POLLOUT, 0};
    if (poll(p, n, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive with data still buffered, so it leads to a read too, and only a read
      // without data closes the stream.
      if (fds[i] < 0 || (p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      ssize_t got = read(fds[i], buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i]);
        fds[i] = -1;
      } else
        sinks[i]->append(buffer, got);
    }
    if (in_fd >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put =
          write(in_fd, spec.stdin_text.data() + written, spec.stdin_text.size() - written);
      if (put <= 0) {
        close(in_fd);
        // Reached when the child no longer reads; what is left of the input is dropped and the
        // outputs are still drained.
        in_fd = -1;
      } else if ((written += put) == spec.stdin_text.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  int status = 0;
  struct rusage usage {};
  // Waiting comes after the outputs are drained, since a child blocked on a full pipe could not
  // exit. The empty body retries an interrupted wait.
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  result.peak_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const std::optional<std::filesystem::path>& cwd,
                     const std::map<std::string, std::optional<std::string>>& env) {
  const TestHome& home = isolate_home();
  RunSpec spec;
  spec.argv.push_back(binary);
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.cwd = cwd;
  spec.env = home.env();
  spec.env["COLORTERM"] = std::nullopt;
  spec.env["REPOGLIM_BACKTRACE"] = std::nullopt;
  spec.env["GIT_CONFIG_GLOBAL"] = (home.path() / "gitconfig").string();
  spec.env["GIT_CONFIG_NOSYSTEM"] = "1";
  // Applied last, so a test can override even the home and the variables fixed above.
  for (const auto& [k, v] : env) spec.env[k] = v;
  return run(spec);
}

std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args,
                const std::map<std::string, std::optional<std::string>>& env) {
  RunSpec spec;
  spec.argv = {"git"};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.cwd = repo;
  spec.env = isolate_home().env();
  spec.env.insert({{"GIT_AUTHOR_NAME", "Ada Tester"},
                   {"GIT_AUTHOR_EMAIL", "ada@example.com"},
                   {"GIT_COMMITTER_NAME", "Ada Tester"},
                   {"GIT_COMMITTER_EMAIL", "ada@example.com"},
                   {"GIT_AUTHOR_DATE", "2024-01-02T03:04:05Z"},
                   {"GIT_COMMITTER_DATE", "2024-01-02T03:04:05Z"},
                   {"GIT_CONFIG_NOSYSTEM", "1"},
                   {"GIT_CONFIG_GLOBAL", "/dev/null"},
                   {"GIT_TERMINAL_PROMPT", "0"}});
  for (const auto& [k, v] : env) spec.env[k] = v;
  RunResult r = run(spec);
  // A git ended by a signal lands here too, because `exit_code` then keeps its initial -1. The
  // failure is recorded without stopping the caller, which still gets the output.
  if (r.exit_code != 0) {
    ADD_FAILURE() << "git failed (" << r.exit_code << "): " << r.err;
  }
  return r.out;
}

std::string strip_ansi(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // Steps over "[" first, as it lies in the final-byte range itself. For "\x1b[31mx" the scan
      // stops on "m", the outer loop's increment passes it, and "x" is kept. A sequence cut off by
      // the end of the text is dropped.
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace rg::test
