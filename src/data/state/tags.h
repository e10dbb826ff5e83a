// The latest tag, and the Version and Unreleased fields built on it.
#pragma once

#include <optional>
#include <string>

#include "data/info_assembler.h"
#include "data/objects/git_lib.h"
#include "model/info.h"
#include "model/package_manifest.h"
#include "util/result.h"

namespace rg::git {

class ParentMap;
struct CommitSummary;

struct LatestTag {
  std::string name;    // without "refs/tags/", invalid UTF-8 as U+FFFD
  ObjectId commit_id;  // the commit the tag peels to
};

// The tag whose commit has the newest committer time (strictly above 0); between equal times
// the first tag by name (byte order) stays. Tags on trees or blobs, and references that cannot
// be resolved, are passed over. Tags are peeled with our own object reader. Failure: the
// library's error when the references cannot be listed or an object cannot be read; "An object
// with id {} could not be found" when a tag leads to an object that cannot be looked up (absent,
// or at the end of a loop of deltas).
Result<std::optional<LatestTag>> find_latest_tag(git_repository* repo);

// The commits reachable from `head` and not from `hidden`, counted once each (merges
// included). Parents come from `walked` where it reached or decoded the commit and are read
// from the object database (with `<commondir>/shallow` as grafts) only for the others. When
// `walked_from` is `head`, `walked` already holds every commit reachable from it and only
// `hidden`'s side is traversed. Failure: a commit that is missing or cannot be read.
Result<uint64_t> count_commits_between(git_repository* repo, const ObjectId& head,
                                       const ObjectId& hidden, const ParentMap& walked,
                                       const std::optional<ObjectId>& walked_from);

}  // namespace rg::git

namespace rg {

// The tag's name, else the manifest's version, else the empty text; never fails.
InfoAssembler add_version(InfoAssembler assembler, const std::optional<git::LatestTag>& tag,
                          const std::optional<PackageManifest>& manifest);

// Commits since the latest tag; nothing is appended without a tag. `history` holds the parents
// the history walk already read. Fails with the library's error when HEAD cannot be peeled to a
// commit or a commit cannot be read.
Result<InfoAssembler> add_unreleased(InfoAssembler assembler, git_repository* repo,
                                     const std::optional<git::LatestTag>& tag,
                                     const git::CommitSummary& history);

}  // namespace rg
