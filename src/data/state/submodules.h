// What decides whether a submodule counts as modified beside its work tree: its ignore setting
// (from `.gitmodules` as git finds it, and the configuration) and what its own index stages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "data/objects/config_snapshot.h"
#include "data/objects/git_lib.h"
#include "data/state/index_file.h"

namespace rg::git {

enum class SubmoduleIgnore : uint8_t { None, Untracked, Dirty, All };

// Git's four values, byte for byte. Anything else is no setting: git warns about such a value
// in `.gitmodules` and passes over it (in its configuration it refuses to run at all).
std::optional<SubmoduleIgnore> parse_ignore(std::string_view value);

// `submodule.<name>.ignore` by submodule path: names and paths from `.gitmodules`, the value
// from the repository's configuration `config`, else from `.gitmodules`. Submodules without a
// valid value of their own are not in the map. `.gitmodules` is read as git reads it: the work
// tree's file (a regular file or a link to one; anything else in its place gives no settings),
// else the index's copy, else HEAD's; none at all while the index holds it in conflict.
std::map<std::string, SubmoduleIgnore, std::less<>> submodule_rules(
    git_repository* repo, const std::filesystem::path& work_tree, const ConfigSnapshot& config,
    const IndexFile& index);

// Whether `index` (read from `repo`, sparse directories as stored) records anything HEAD's tree
// does not: a staged change, a conflict or an intent-to-add entry, each of which `git status`
// inside a submodule lists, so that the submodule counts as modified. An unborn HEAD has an
// empty tree; a HEAD whose tree cannot be read differs.
bool index_differs_from_head(git_repository* repo, const IndexFile& index);

}  // namespace rg::git
