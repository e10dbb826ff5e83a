// A read-only snapshot of a repository's layered configuration (the library reads strings only
// from a snapshot), with the lookups the program needs: every configuration value is read here.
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
  // The deciding value read by git's rules for booleans: no "=", "true", "yes", "on" or a
  // non-zero integer is true; "=" with nothing after it, "false", "no", "off" or zero is false
  // (words in any case). None when unset or not a boolean (the caller's default applies, as in
  // git's lenient reading).
  std::optional<bool> get_bool(const std::string& key) const;
  // The deciding value of a path-valued key as git expands it: "~" and "~/rest" below `home`,
  // "~user" and "~user/rest" below that user's home folder, anything else as written. None when
  // unset, or when a "~" cannot be expanded (no `home`, an unknown user).
  std::optional<std::string> get_path(const std::string& key,
                                      const std::optional<std::string>& home) const;
  // The folders of the library's search path for a configuration level, where the library
  // looks for the user's and the system's files (it reads the environment itself, once).
  static std::vector<std::filesystem::path> search_folders(git_config_level_t level);
  // The home folder the Git library itself expands "~/" with: the first folder of its search
  // path for the global configuration (HOME when the library started). None when it has none.
  static std::optional<std::string> library_home();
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

 private:
  explicit ConfigSnapshot(Ptr<git_config> config) : config_(std::move(config)) {}
  Ptr<git_config> config_;
};

}  // namespace rg::git
