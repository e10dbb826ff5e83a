#include "data/state/excludes_file.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "data/state/config_snapshot.h"

namespace rg::git {
namespace {

// The home folder of the user named `name`, from the password database.
std::optional<std::string> home_of_user(const std::string& name) {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
  while (true) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    return std::string(found->pw_dir);
  }
}

// "~" and "~/rest" name $HOME, "~user" and "~user/rest" that user's home folder; anything else
// is kept.
std::optional<std::string> expand_user(const std::string& path, const EnvLookup& env) {
  if (path.empty() || path[0] != '~') return path;
  const size_t slash = path.find('/');
  const std::string user =
      path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::optional<std::string> home = user.empty() ? env("HOME") : home_of_user(user);
  if (!home) return std::nullopt;
  return *home + (slash == std::string::npos ? std::string() : path.substr(slash));
}

}  // namespace

std::optional<std::string> resolve_excludes_file(const ConfigSnapshot& config, const EnvLookup& env,
                                                 const std::filesystem::path& work_tree) {
  if (std::optional<std::string> value = config.get("core.excludesfile")) {
    if (value->empty()) return std::nullopt;
    std::optional<std::string> path = expand_user(*value, env);
    if (!path) return std::nullopt;
    if ((*path)[0] != '/') return (work_tree / *path).string();
    return path;
  }
  if (std::optional<std::string> xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty())
    return *xdg + "/git/ignore";
  if (std::optional<std::string> home = env("HOME")) return *home + "/.config/git/ignore";
  return std::nullopt;
}

}  // namespace rg::git
