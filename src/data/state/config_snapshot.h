// A read-only snapshot of a repository's layered configuration (the library reads strings only
// from a snapshot), with the few lookups the repository-state fields need.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/objects/git_lib.h"
#include "util/result.h"

namespace rg::git {

class ConfigSnapshot {
 public:
  // Failure: the library's message (e.g. a configuration file that cannot be parsed).
  static Result<ConfigSnapshot> of(git_repository* repo);
  // One configuration file alone (such as `.gitmodules`). The caller checks first that it is a
  // regular file: the library opens it blocking. Failure: the library's message.
  static Result<ConfigSnapshot> of_file(const std::filesystem::path& path);

  // The value that decides (the last one in configuration order), or none. A key given
  // without "=" reads as the empty text.
  std::optional<std::string> get(const std::string& key) const;
  // Every value of a multi-valued key, in configuration order.
  std::vector<std::string> get_all(const std::string& key) const;
  // Every "<section>.<subsection>.<key>" entry with a non-empty subsection, in configuration
  // order; `section` and `key` are lower case, an empty `key` takes every key.
  struct SubsectionEntry {
    std::string subsection;
    std::string value;
  };
  std::vector<SubsectionEntry> subsection_entries(std::string_view section,
                                                  std::string_view key = {}) const;

  git_config* raw() const { return config_.get(); }

 private:
  explicit ConfigSnapshot(Ptr<git_config> config) : config_(std::move(config)) {}
  Ptr<git_config> config_;
};

}  // namespace rg::git
