/*
 * Opens the Git repository that holds a given path and makes further handles on it. The path is
 * made absolute by text alone, checked to be a directory, then used as the start of an upward
 * search; reftable storage is refused first, then bare repositories. Each step returns at its
 * first failure, so their order decides which message the user sees.
 */
#include "data/history/repository.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "data/objects/config_snapshot.h"
#include "util/file_read.h"

namespace rg::git {
namespace {

namespace fs = std::filesystem;

Result<fs::path> current_directory() {
  // Grows until the path fits: ERANGE means only that the buffer was too short, while any other
  // errno is final.
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE)
      return os_error(errno).context("Could not obtain the current working directory");
    buf.resize(buf.size() * 2);
  }
  return fs::path(buf.data());
}

// Resolves "." and ".." without touching the file system.
Result<fs::path> normalise(const fs::path& input, const fs::path& cwd) {
  fs::path joined = input.is_absolute() ? input : cwd / input;
  std::vector<std::string> parts;
  for (const fs::path& part : joined.relative_path()) {
    const std::string& name = part.native();
    if (name.empty() || name == ".") continue;
    // Drops the part before it even if that is a symbolic link. From /home/u, "../x/./y" becomes
    // /home/x/y, while "../../.." runs out of parts and fails.
    if (name == "..") {
      if (parts.empty())
        return Error(fmt::format("Relative path \"{}\" tries to reach beyond root filesystem",
                                 input.native()));
      parts.pop_back();
      continue;
    }
    parts.push_back(name);
  }
  fs::path out = joined.root_path();
  for (const std::string& part : parts) out /= part;
  return out;
}

Status check_start_directory(const fs::path& start) {
  struct stat st;
  if (::stat(start.c_str(), &st) != 0)
    return os_error(errno).context(fmt::format(
        "Failed to access a directory, or path is not a directory: \"{}\"", start.native()));
  if (!S_ISDIR(st.st_mode))
    return Error(fmt::format("Failed to access a directory, or path is not a directory: '{}'",
                             start.native()));
  return Ok{};
}

Status refuse_reftable(git_repository* repo) {
  RG_TRY(ConfigSnapshot config, ConfigSnapshot::of(repo));
  // An unset key is an empty optional, which compares unequal, so it passes.
  if (config.get("extensions.refstorage") == "reftable")
    return Error("reftable repositories are not yet supported");
  return Ok{};
}

}  // namespace

Result<OpenedRepository> open_repository(const fs::path& input) {
  RG_TRY_STATUS(init_library());
  RG_TRY(fs::path cwd, current_directory());
  RG_TRY(fs::path start, normalise(input, cwd));
  RG_TRY_STATUS(check_start_directory(start));

  // No ceiling directories and no stop at file-system boundaries: the search goes up to "/".
  git_repository* raw = nullptr;
  int rc = git_repository_open_ext(&raw, start.c_str(), GIT_REPOSITORY_OPEN_CROSS_FS, nullptr);
  if (rc == GIT_ENOTFOUND)
    return Error(fmt::format("Could not find a git repository in \"{}\" or in any of its parents",
                             start.native()));
  RG_TRY_STATUS(check(rc));
  // Owned from here on, so the refusals below free the handle as they return.
  Ptr<git_repository> repo(raw);

  RG_TRY_STATUS(refuse_reftable(repo.get()));
  const char* work_dir = git_repository_workdir(repo.get());
  if (git_repository_is_bare(repo.get()) || work_dir == nullptr)
    return Error("please run repoglim inside of a non-bare git repository");

  // The library ends the path with a slash, which is cut here; "/" alone is kept.
  std::string dir(work_dir);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return OpenedRepository{std::move(repo), fs::path(std::move(dir))};
}

Result<Ptr<git_repository>> clone_handle(git_repository* repo) {
  git_repository* raw = nullptr;
  // Opens the exact git directory of the given handle without searching parents, so both handles
  // name the same repository.
  RG_TRY_STATUS(check(git_repository_open_ext(&raw, git_repository_path(repo),
                                              GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr)));
  return Ptr<git_repository>(raw);
}

}  // namespace rg::git
