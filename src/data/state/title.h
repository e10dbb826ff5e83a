// The title line's facts: the configured Git user name and the installed Git's version text.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/objects/git_lib.h"
#include "model/info.h"

namespace rg::git {

class ConfigSnapshot;

// Reads one environment variable; none when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The committer identity's name: GIT_COMMITTER_NAME, else `committer.name`, else `user.name`,
// paired with GIT_COMMITTER_EMAIL, else `committer.email`, else `user.email`. Empty unless both
// are non-empty; invalid UTF-8 as U+FFFD.
std::string git_user_name(const ConfigSnapshot& config, const EnvLookup& env);

// The first "git" in `search_path` (a PATH value) that is an executable regular file. Empty
// and relative entries are passed over, so a "git" in the current directory (which may be the
// repository being summarised) is never run.
std::optional<std::filesystem::path> find_git_program(std::string_view search_path);

// Runs `program --version` with no input and standard error discarded; its standard output
// with every line feed removed and invalid UTF-8 as U+FFFD. Empty when it cannot be started.
std::string git_version_text(const std::filesystem::path& program);

}  // namespace rg::git

namespace rg {

// The title: the user name from `repo`'s configuration and `env`, and the version printed by
// the "git" found on `env`'s PATH. Never fails.
Title build_title(git_repository* repo, const git::EnvLookup& env);

}  // namespace rg
