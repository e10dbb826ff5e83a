/*
 * Tries the configured path, then the XDG location, then the one under HOME, and returns the first
 * that applies.
 */
#include "data/state/excludes_file.h"

#include "data/objects/config_snapshot.h"

namespace rg::git {

std::optional<std::string> resolve_excludes_file(const ConfigSnapshot& config, const EnvLookup& env,
                                                 const std::filesystem::path& work_tree) {
  if (config.get("core.excludesfile")) {
    std::optional<std::string> path = config.get_path("core.excludesfile", env("HOME"));
    // A configured value that is empty or cannot be expanded ends the search; the XDG and HOME
    // defaults are not tried.
    if (!path || path->empty()) return std::nullopt;
    if ((*path)[0] != '/') return (work_tree / *path).string();
    return path;
  }
  if (std::optional<std::string> xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty())
    return *xdg + "/git/ignore";
  if (std::optional<std::string> home = env("HOME")) return *home + "/.config/git/ignore";
  return std::nullopt;
}

}  // namespace rg::git
