/*
 * Reads git configuration through libgit2 snapshots and hands out copies, so no result depends on
 * the library's memory. The two factories report failure as an error, while the lookups turn it
 * into none or a shorter list and clear the library's error state, so that last_error cannot pick
 * up a stale message later. A key written without "=" has a null value in the library and becomes
 * the empty text in the string lookups. Path expansion builds on the plain lookup, and the
 * library's home folder on its search path.
 */
#include "data/objects/config_snapshot.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>

namespace rg::git {
namespace {

// The home folder of the user named `name`, from the password database.
std::optional<std::string> home_of_user(const std::string& name) {
  // May be -1 when the system names no size, hence the fallback; either way it is only a first
  // guess.
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
  while (true) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the buffer was too small. Doubling stops once it holds 1 MiB (six doublings
    // from 16384), after which ERANGE counts as not found.
    if (rc == ERANGE && buffer.size() < (size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    // pw_dir points into the buffer, so the text is copied before the buffer goes.
    return std::string(found->pw_dir);
  }
}

}  // namespace

Result<ConfigSnapshot> ConfigSnapshot::of(git_repository* repo) {
  git_config* raw = nullptr;
  RG_TRY_STATUS(check(git_repository_config_snapshot(&raw, repo)));
  return ConfigSnapshot(Ptr<git_config>(raw));
}

Result<ConfigSnapshot> ConfigSnapshot::of_file(const std::filesystem::path& path) {
  git_config* raw = nullptr;
  RG_TRY_STATUS(check(git_config_open_ondisk(&raw, path.c_str())));
  // Owned before the next call, so the opened file is released whether or not the snapshot
  // succeeds.
  Ptr<git_config> file(raw);
  git_config* snapshot = nullptr;
  RG_TRY_STATUS(check(git_config_snapshot(&snapshot, file.get())));
  return ConfigSnapshot(Ptr<git_config>(snapshot));
}

std::optional<std::string> ConfigSnapshot::get(const std::string& key) const {
  git_config_entry* entry = nullptr;
  if (git_config_get_entry(&entry, config_.get(), key.c_str()) < 0 || entry == nullptr) {
    git_error_clear();
    return std::nullopt;
  }
  // Copied before the entry is freed, as the value belongs to it.
  std::string value = entry->value != nullptr ? entry->value : "";
  git_config_entry_free(entry);
  return value;
}

std::optional<bool> ConfigSnapshot::get_bool(const std::string& key) const {
  int value = 0;
  if (git_config_get_bool(&value, config_.get(), key.c_str()) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  return value != 0;
}

std::optional<std::string> ConfigSnapshot::get_path(const std::string& key,
                                                    const std::optional<std::string>& home) const {
  // Expanded here, not by the library: it cannot expand "~user/" (libgit2 1.5.1).
  std::optional<std::string> path = get(key);
  if (!path || path->empty() || (*path)[0] != '~') return path;
  const size_t slash = path->find('/');
  // For "~ann/x" the slash is at 4, so the user is "ann" and "/x" is appended to the base. For a
  // bare "~" the user is empty and `home` is returned alone.
  const std::string user =
      path->substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::optional<std::string> base = user.empty() ? home : home_of_user(user);
  if (!base) return std::nullopt;
  return *base + (slash == std::string::npos ? std::string() : path->substr(slash));
}

std::vector<std::filesystem::path> ConfigSnapshot::search_folders(git_config_level_t level) {
  std::vector<std::filesystem::path> folders;
  git_buf buf = GIT_BUF_INIT;
  if (git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, level, &buf) < 0) {
    git_error_clear();
    return folders;
  }
  const std::string paths(buf.ptr != nullptr ? buf.ptr : "", buf.size);
  git_buf_dispose(&buf);
  // Empty pieces are skipped: with ':' as separator, "/a::/b" gives "/a" and "/b". When no
  // separator is left, end is the size and at moves past it, which ends the loop.
  for (size_t at = 0; at <= paths.size();) {
    size_t end = paths.find(GIT_PATH_LIST_SEPARATOR, at);
    if (end == std::string::npos) end = paths.size();
    if (end > at) folders.emplace_back(paths.substr(at, end - at));
    at = end + 1;
  }
  return folders;
}

std::optional<std::string> ConfigSnapshot::library_home() {
  std::vector<std::filesystem::path> folders = search_folders(GIT_CONFIG_LEVEL_GLOBAL);
  if (folders.empty()) return std::nullopt;
  return folders.front().string();
}

std::vector<std::string> ConfigSnapshot::get_all(const std::string& key) const {
  std::vector<std::string> values;
  // Captures nothing, so that it converts to the C callback type; the vector travels through
  // payload instead. Returning 0 continues the walk.
  auto collect = [](const git_config_entry* entry, void* payload) {
    static_cast<std::vector<std::string>*>(payload)->push_back(entry->value ? entry->value : "");
    return 0;
  };
  if (git_config_get_multivar_foreach(config_.get(), key.c_str(), nullptr, collect, &values) < 0)
    git_error_clear();  // GIT_ENOTFOUND: no value
  return values;
}

std::vector<ConfigSnapshot::SubsectionEntry> ConfigSnapshot::subsection_entries(
    std::string_view section, std::string_view key) const {
  std::vector<SubsectionEntry> out;
  // The full iterator, filtered here: the library's glob iterator leaks its regex match data
  // on every entry that does not match (libgit2 1.5.1).
  git_config_iterator* raw = nullptr;
  if (git_config_iterator_new(&raw, config_.get()) < 0) {
    git_error_clear();
    return out;
  }
  Ptr<git_config_iterator> it(raw);
  git_config_entry* entry = nullptr;
  // Stops at the end of the entries or at an error alike, keeping what was gathered. The entry
  // belongs to the iterator, so it is not freed here.
  while (git_config_next(&entry, it.get()) == 0) {
    // Section and key come lower-cased from the library; the subsection keeps its case.
    std::string_view name = entry->name;
    size_t first = name.find('.');
    size_t last = name.rfind('.');
    // Needs two dots with something between them: "core.bare" and "remote..url" are skipped. Using
    // the first and last dot keeps dots in the subsection, so "remote.a.b.url" gives "a.b".
    if (first == std::string_view::npos || last <= first + 1) continue;
    if (name.substr(0, first) != section) continue;
    if (!key.empty() && name.substr(last + 1) != key) continue;
    out.push_back({std::string(name.substr(first + 1, last - first - 1)),
                   entry->value != nullptr ? entry->value : ""});
  }
  git_error_clear();
  return out;
}

}  // namespace rg::git
