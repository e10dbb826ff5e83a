/*
 * Runs one child program to its end and returns what it wrote to standard output, carried over a
 * pipe. The parent closes its own write end after the spawn, because read() reports end of file
 * only once no write end is open. Failing to create the pipe or to start the child gives nullopt.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

extern char** environ;

namespace rg {
namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> run_for_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; the dup2 copy on descriptor 1
  // lacks the flag and survives.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  Fd read_end{pipe_fds[0]};
  Fd write_end{pipe_fds[1]};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, 1);
  // Standard error is never looked at; sending it to /dev/null also keeps a chatty program
  // from blocking on a full pipe nobody reads.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{program.filename().string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // This process ignores SIGPIPE; the child gets the default back, as any program expects.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults = child_default_signals();
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(write_end.fd);
  // The -1 stops the destructor from closing the number again, when it might already belong to
  // another file.
  write_end.fd = -1;
  if (rc != 0) return std::nullopt;

  std::string output;
  char buffer[4096];
  // Output is drained before waitpid: a child that filled the pipe would otherwise block while
  // this process waited for it.
  for (;;) {
    const ssize_t got = ::read(read_end.fd, buffer, sizeof buffer);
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
  return output;
}

}  // namespace rg
