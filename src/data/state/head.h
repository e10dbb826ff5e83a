// The HEAD field: the checked-out commit's shortest unique id, its branch and the branch's
// remote-tracking branch in the push direction.
#pragma once

#include <optional>
#include <string>

#include "data/info_assembler.h"
#include "data/objects/git_lib.h"
#include "model/info.h"
#include "util/result.h"

namespace rg::git {

class ConfigSnapshot;

// The remote-tracking reference (full name) that a push of local branch `branch_ref`
// ("refs/heads/...") updates, by Git's rules: the push remote (`branch.<b>.pushRemote`,
// `remote.pushDefault`, `branch.<b>.remote`, else "origin"), its push refspecs, else
// `remote.<r>.mirror`, else `push.default` (simple when unset). None when the push has no
// destination or the destination has no tracking reference; the name need not exist.
std::optional<std::string> push_tracking_reference(const ConfigSnapshot& config,
                                                   const std::string& branch_ref);

// The abbreviation length `core.abbrev` asks for: an integer 4..40 as given, a false value
// ("false", "no", "off", "") 40, anything else (unset, "auto") 7.
int abbreviation_length(const std::optional<std::string>& core_abbrev);

// The shortest prefix of `id`, at least `min_length` digits, that names no other object.
// Failure: the library's error.
Result<std::string> shortest_unique_id(git_repository* repo, const ObjectId& id, int min_length);

}  // namespace rg::git

namespace rg {

// Fails with "Failed to retrieve HEAD ID" over the library's error when HEAD does not peel to
// an object (e.g. an unborn branch), and with the library's error when the id cannot be
// shortened.
Result<InfoAssembler> add_head(InfoAssembler assembler, git_repository* repo);

}  // namespace rg
