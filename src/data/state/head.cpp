/*
 * Produces the HEAD field: HEAD is peeled to an object id, the branch is named when HEAD is
 * symbolic, the reference that a push of it would update is looked up, and the id is shortened.
 * The push lookup works from configuration alone, in two steps: it settles which name the push
 * updates on the remote, then maps that name through the remote's fetch refspecs to a local one.
 * An unreadable configuration is not an error here: it costs the tracking name and leaves the
 * default id length.
 */
#include "data/state/head.h"

#include <strings.h>

#include <charconv>
#include <memory>
#include <utility>
#include <vector>

#include "data/objects/config_snapshot.h"
#include "data/state/reference_name.h"
#include "data/state/refspec.h"
#include "util/utf8.h"

namespace rg::git {
namespace {

// Makes a key set to an empty value count as unset, so that the caller goes on to its next
// fallback.
std::optional<std::string> non_empty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The local tracking reference that `remote_ref` (a name on remote `remote`) is fetched into.
std::optional<std::string> tracking_for(const ConfigSnapshot& config, const std::string& remote,
                                        const std::string& remote_ref) {
  std::vector<Refspec> fetch = parse_refspecs(config.get_all("remote." + remote + ".fetch"), true);
  // Git (2.39) honours negative refspecs when it works out a push destination, but not when it
  // looks up the tracking reference a fetch refspec gives.
  std::erase_if(fetch, [](const Refspec& spec) { return spec.negative; });
  std::optional<std::string> local = apply_refspecs(fetch, remote_ref);
  // A fetch refspec that stores nothing gives no tracking reference.
  if (local && local->empty()) return std::nullopt;
  return local;
}

// The branch's upstream as a local reference name: `branch.<b>.merge` fetched from
// `branch.<b>.remote` ("." names the repository itself).
std::optional<std::string> upstream_of(const ConfigSnapshot& config, const std::string& branch) {
  std::optional<std::string> remote = non_empty(config.get("branch." + branch + ".remote"));
  std::vector<std::string> merges = config.get_all("branch." + branch + ".merge");
  // Only the first `merge` value is used when a branch has several.
  if (!remote || merges.empty() || merges.front().empty()) return std::nullopt;
  // With "." the merge value is already a local reference name, so no fetch refspec applies.
  if (*remote == ".") return merges.front();
  return tracking_for(config, *remote, merges.front());
}

}  // namespace

std::optional<std::string> push_tracking_reference(const ConfigSnapshot& config,
                                                   const std::string& branch_ref) {
  constexpr std::string_view kHeads = "refs/heads/";
  if (!std::string_view(branch_ref).starts_with(kHeads)) return std::nullopt;
  const std::string branch = branch_ref.substr(kHeads.size());

  std::optional<std::string> remote = non_empty(config.get("branch." + branch + ".pushremote"));
  if (!remote) remote = non_empty(config.get("remote.pushdefault"));
  if (!remote) remote = non_empty(config.get("branch." + branch + ".remote"));
  if (!remote) {
    // The implicit "origin" counts only when it is configured with a URL.
    if (!config.get("remote.origin.url") && !config.get("remote.origin.pushurl"))
      return std::nullopt;
    remote = "origin";
  }

  std::vector<std::string> push_specs = config.get_all("remote." + *remote + ".push");
  // Configured push refspecs decide alone: when none matches the branch the answer is none,
  // without falling back to `mirror` or `push.default`.
  if (!push_specs.empty()) {
    std::optional<std::string> destination =
        apply_refspecs(parse_refspecs(push_specs, false), branch_ref);
    if (!destination) return std::nullopt;
    return tracking_for(config, *remote, *destination);
  }
  if (config.get_bool("remote." + *remote + ".mirror").value_or(false))
    return tracking_for(config, *remote, branch_ref);

  std::string mode = config.get("push.default").value_or("simple");
  if (mode == "nothing") return std::nullopt;
  if (mode == "matching" || mode == "current") return tracking_for(config, *remote, branch_ref);
  if (mode == "upstream" || mode == "tracking") return upstream_of(config, branch);
  // simple (also for an unknown value): the upstream, and only when a push by the same name
  // lands on it.
  std::optional<std::string> upstream = upstream_of(config, branch);
  if (!upstream) return std::nullopt;
  std::optional<std::string> current = tracking_for(config, *remote, branch_ref);
  // If main has upstream refs/remotes/origin/trunk but a push by the same name lands on
  // refs/remotes/origin/main, the two differ and there is no answer.
  if (!current || *current != *upstream) return std::nullopt;
  return current;
}

int abbreviation_length(const std::optional<std::string>& core_abbrev) {
  constexpr int kDefault = 7;
  if (!core_abbrev) return kDefault;
  const std::string& value = *core_abbrev;
  for (const char* no : {"false", "no", "off", ""})
    if (strcasecmp(value.c_str(), no) == 0) return GIT_OID_HEXSZ;
  int length = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  // The whole value must be a number: "12x" stops at the "x" and gives 7, as does "auto". "0"
  // parses, but the range check below also turns it into 7.
  if (ec != std::errc() || end != value.data() + value.size()) return kDefault;
  if (length < 4 || length > GIT_OID_HEXSZ) return kDefault;
  return length;
}

Result<std::string> shortest_unique_id(git_repository* repo, const ObjectId& id, int min_length) {
  git_odb* raw = nullptr;
  RG_TRY_STATUS(check(git_repository_odb(&raw, repo)));
  Ptr<git_odb> odb(raw);
  const std::string hex = id.hex();
  const git_oid oid = id.oid();
  // Tries one digit more each round. With `min_length` 40 the loop does not run and the full id is
  // returned without a lookup.
  for (int length = min_length; length < GIT_OID_HEXSZ; ++length) {
    git_oid found;
    int rc = git_odb_exists_prefix(&found, odb.get(), &oid, static_cast<size_t>(length));
    if (rc == GIT_EAMBIGUOUS) {
      // An ambiguous prefix is an expected result, so the library's stored error is dropped before
      // the next length is tried.
      git_error_clear();
      continue;
    }
    RG_TRY_STATUS(check(rc));
    return hex.substr(0, static_cast<size_t>(length));
  }
  return hex;
}

}  // namespace rg::git

namespace rg {
namespace {

// HEAD, and the id it finally names.
struct PeeledHead {
  git::Ptr<git_reference> ref;
  git::ObjectId id;
};

Result<PeeledHead> peeled_head(git_repository* repo) {
  git_reference* raw = nullptr;
  // The lookup does not follow a symbolic HEAD, so the caller can still read the branch name from
  // it; the peel below does the resolving.
  RG_TRY_STATUS(git::check(git_reference_lookup(&raw, repo, "HEAD")));
  git::Ptr<git_reference> head(raw);
  git_object* object = nullptr;
  RG_TRY_STATUS(git::check(git_reference_peel(&object, head.get(), GIT_OBJECT_ANY)));
  git::Ptr<git_object> peeled(object);
  return PeeledHead{std::move(head), git::ObjectId::from(*git_object_id(peeled.get()))};
}

}  // namespace

Result<InfoAssembler> add_head(InfoAssembler assembler, git_repository* repo) {
  // Returning first means a disabled field cannot fail on an unborn HEAD.
  if (assembler.is_disabled(InfoFieldKind::Head)) return assembler;
  auto peeled = peeled_head(repo).context("Failed to retrieve HEAD ID");
  if (!peeled.ok()) return std::move(peeled).error();
  const git::Ptr<git_reference>& head = peeled->ref;

  HeadRefs head_refs;
  auto config = git::ConfigSnapshot::of(repo);
  // A detached HEAD skips this block and leaves `refs` empty; the short id is still filled in.
  if (git_reference_type(head.get()) == GIT_REFERENCE_SYMBOLIC) {
    std::string target = git_reference_symbolic_target(head.get());
    head_refs.refs.push_back(utf8_lossy(git::short_reference_name(target)));
    if (config.ok()) {
      if (auto tracking = git::push_tracking_reference(*config, target))
        head_refs.refs.push_back(utf8_lossy(git::short_reference_name(*tracking)));
    }
  }
  int length = git::abbreviation_length(config.ok() ? config->get("core.abbrev") : std::nullopt);
  RG_TRY(head_refs.short_commit_id, git::shortest_unique_id(repo, peeled->id, length));
  assembler.append(HeadInfo{std::move(head_refs)});
  return assembler;
}

}  // namespace rg
