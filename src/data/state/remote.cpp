#include "data/state/remote.h"

#include <set>
#include <string_view>

#include "data/objects/config_snapshot.h"
#include "data/state/remote_url.h"
#include "util/utf8.h"

namespace rg::git {
namespace {

// The remote a fetch uses by default: of the remotes configured (any `remote.<name>.*` key, with
// or without a URL), the only one, else "origin" when it is among them, else none.
std::optional<std::string> default_remote(const ConfigSnapshot& config) {
  std::set<std::string> names;
  for (const auto& entry : config.subsection_entries("remote")) names.insert(entry.subsection);
  if (names.size() == 1) return *names.begin();
  if (names.count("origin") != 0) return std::string("origin");
  return std::nullopt;
}

// Git's `url.<base>.insteadOf`: the longest matching prefix is replaced by its base.
std::string apply_instead_of(const ConfigSnapshot& config, const std::string& url) {
  std::string_view best_base;
  size_t best_length = 0;
  const auto rules = config.subsection_entries("url", "insteadof");
  for (const auto& [base, prefix] : rules) {
    if (prefix.size() > best_length && std::string_view(url).starts_with(prefix)) {
      best_base = base;
      best_length = prefix.size();
    }
  }
  if (best_length == 0) return url;
  return std::string(best_base) + url.substr(best_length);
}

template <class Counts>
Result<uint64_t> count_references(git_repository* repo, const char* glob, Counts counts) {
  git_reference_iterator* raw = nullptr;
  RG_TRY_STATUS(check(git_reference_iterator_glob_new(&raw, repo, glob)));
  Ptr<git_reference_iterator> it(raw);
  uint64_t count = 0;
  const char* name = nullptr;
  for (;;) {
    int rc = git_reference_next_name(&name, it.get());
    if (rc == GIT_ITEROVER) break;
    RG_TRY_STATUS(check(rc));
    if (counts(name)) ++count;
  }
  return count;
}

}  // namespace

Result<std::string> find_repository_url(git_repository* repo, bool hide_token, bool http_url) {
  auto config = ConfigSnapshot::of(repo).context("Failed to determine repository URL");
  if (!config.ok()) return std::move(config).error();
  std::optional<std::string> remote = default_remote(*config);
  if (!remote) return std::string();
  std::vector<std::string> urls = config->get_all("remote." + *remote + ".url");
  if (urls.empty() || urls.front().empty()) return std::string();

  auto parsed = parse_remote_url(apply_instead_of(*config, urls.front()));
  if (!parsed.ok()) return std::move(parsed).error().context("Failed to determine repository URL");
  std::string text = write_remote_url(*parsed);
  if (hide_token) text = hide_user_info(text);
  // Only the short scp-like form is rewritten: a scheme URL, with or without a port, is already
  // an address of its own and would be garbled ("ssh://git@host:2222/p").
  if (http_url && parsed->form == RemoteUrl::Form::ScpLike && !text.starts_with("http"))
    text = scp_address_to_https(text);
  return text;
}

Result<uint64_t> count_remote_branches(git_repository* repo) {
  // A remote's HEAD only says which of its branches is the default one: it is not a branch.
  return count_references(repo, "refs/remotes/*", [repo](const char* name) {
    if (!std::string_view(name).ends_with("/HEAD")) return true;
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, name) < 0) {
      git_error_clear();
      return true;  // an unreadable reference still counts
    }
    Ptr<git_reference> ref(raw);
    return git_reference_type(ref.get()) != GIT_REFERENCE_SYMBOLIC;
  });
}

Result<uint64_t> count_tags(git_repository* repo) {
  return count_references(repo, "refs/tags/*", [](const char*) { return true; });
}

}  // namespace rg::git

namespace rg {

Result<InfoAssembler> add_project(InfoAssembler assembler, const std::string& url_text,
                                  const std::optional<PackageManifest>& manifest,
                                  git_repository* repo) {
  if (assembler.is_disabled(InfoFieldKind::Project)) return assembler;
  ProjectInfo project;
  if (!url_text.empty()) {
    RG_TRY(git::RemoteUrl url, git::parse_remote_url(url_text));
    RG_TRY(project.repo_name, git::project_name_from_url(url));
    if (project.repo_name.empty() && manifest && manifest->name)
      project.repo_name = *manifest->name;
  }
  RG_TRY(project.number_of_branches, git::count_remote_branches(repo));
  RG_TRY(project.number_of_tags, git::count_tags(repo));
  assembler.append(std::move(project));
  return assembler;
}

InfoAssembler add_url(InfoAssembler assembler, const std::string& url_text) {
  if (assembler.is_disabled(InfoFieldKind::Url)) return assembler;
  // The configuration may hold any bytes; the Info holds UTF-8 text only.
  assembler.append(UrlInfo{utf8_lossy(url_text)});
  return assembler;
}

}  // namespace rg
