/*
 * Gathers two independent facts, so failing at one leaves the other intact. The name is picked
 * from environment and configuration values; the version comes from searching PATH, then running
 * the program found. No failure reaches the caller as an error.
 */
#include "data/state/title.h"

#include <sys/stat.h>
#include <unistd.h>

#include "data/objects/config_snapshot.h"
#include "platform/process.h"
#include "util/utf8.h"

namespace rg::git {
namespace {

// An empty value counts as unset: "" followed by "Ann" gives "Ann".
std::optional<std::string> first_non_empty(
    std::initializer_list<std::optional<std::string>> values) {
  for (const auto& value : values)
    if (value && !value->empty()) return value;
  return std::nullopt;
}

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
      // stat follows links, so a link to an executable qualifies; the regular-file test keeps out
      // folders, which can pass X_OK too.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    // Must come before the advance: npos + 1 wraps to 0, which would try the last entry forever.
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

std::string git_version_text(const std::filesystem::path& program) {
  std::optional<std::string> output = run_for_output(program, {"--version"});
  if (!output) return std::string();
  std::string text = utf8_lossy(*output);
  std::erase(text, '\n');
  return text;
}

}  // namespace rg::git

namespace rg {

Title build_title(git_repository* repo, const git::EnvLookup& env) {
  Title title;
  if (auto config = git::ConfigSnapshot::of(repo); config.ok())
    title.git_username = git::git_user_name(*config, env);
  // An unset PATH finds no program, so nothing is run.
  if (auto program = git::find_git_program(env("PATH").value_or("")))
    title.git_version = git::git_version_text(*program);
  return title;
}

}  // namespace rg
