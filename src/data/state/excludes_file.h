// The user's Git excludes file, resolved once per run for the statistics walk and the untracked
// walk alike.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "data/state/title.h"

namespace rg::git {

class ConfigSnapshot;

// As git resolves it: `core.excludesFile` from the repository's whole configuration (system,
// global, XDG and repository files, includes followed), "~/" and "~user/" expanded as git
// expands them, a relative path taken from the work-tree root; else $XDG_CONFIG_HOME/git/ignore
// when that variable is not empty; else $HOME/.config/git/ignore. None when nothing names a
// file: HOME unset, an empty value, or a "~" that cannot be expanded. The file may not exist.
std::optional<std::string> resolve_excludes_file(const ConfigSnapshot& config, const EnvLookup& env,
                                                 const std::filesystem::path& work_tree);

}  // namespace rg::git
