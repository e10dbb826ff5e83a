#include "data/state/title.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "data/state/config_snapshot.h"
#include "platform/signals.h"
#include "util/utf8.h"

extern char** environ;

namespace rg::git {
namespace {

std::optional<std::string> first_non_empty(
    std::initializer_list<std::optional<std::string>> values) {
  for (const auto& value : values)
    if (value && !value->empty()) return value;
  return std::nullopt;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string git_user_name(const ConfigSnapshot& config, const EnvLookup& env) {
  auto name = first_non_empty(
      {env("GIT_COMMITTER_NAME"), config.get("committer.name"), config.get("user.name")});
  auto email = first_non_empty(
      {env("GIT_COMMITTER_EMAIL"), config.get("committer.email"), config.get("user.email")});
  if (!name || !email) return std::string();
  return utf8_lossy(*name);
}

std::optional<std::filesystem::path> find_git_program(std::string_view search_path) {
  while (true) {
    size_t colon = search_path.find(':');
    std::string_view entry = search_path.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') {
      std::filesystem::path candidate = std::filesystem::path(entry) / "git";
      struct stat st;
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

std::string git_version_text(const std::filesystem::path& program) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::string();
  Fd read_end{pipe_fds[0]};
  Fd write_end{pipe_fds[1]};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::string();
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, 1);
  // Standard error is never looked at; sending it to /dev/null also keeps a chatty program
  // from blocking on a full pipe nobody reads.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string arg0 = "git";
  std::string arg1 = "--version";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  // This process ignores SIGPIPE; the child gets the default back, as any program expects.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults = child_default_signals();
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(write_end.fd);
  write_end.fd = -1;
  if (rc != 0) return std::string();

  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(read_end.fd, buffer, sizeof buffer);
    if (got > 0)
      output.append(buffer, static_cast<size_t>(got));
    else if (got < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string text = utf8_lossy(output);
  std::erase(text, '\n');
  return text;
}

}  // namespace rg::git

namespace rg {

Title build_title(git_repository* repo, const git::EnvLookup& env) {
  Title title;
  if (auto config = git::ConfigSnapshot::of(repo); config.ok())
    title.git_username = git::git_user_name(*config, env);
  if (auto program = git::find_git_program(env("PATH").value_or("")))
    title.git_version = git::git_version_text(*program);
  return title;
}

}  // namespace rg
