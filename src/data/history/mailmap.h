// The repository's mailmap: canonical names and e-mail addresses for the identities found in
// commits, looked up without regard to ASCII letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/objects/git_lib.h"

namespace rg::git {

class Mailmap {
 public:
  // Adds the entries of one mailmap text. A later line keyed by name and e-mail replaces the
  // earlier one; one keyed by e-mail alone overrides only what it gives. Lines that are not
  // entries (comments, garbage, an empty first e-mail) are passed over.
  void add_text(std::string_view text);

  // The work tree's `.mailmap`, then the blob named by `mailmap.blob` (default "HEAD:.mailmap"
  // in a bare repository), then the file named by `mailmap.file`. A source that cannot be read
  // is skipped silently, keeping what was read before; files must be regular files.
  static Mailmap load(git_repository* repo);

  // The canonical name and e-mail for (name, email): the e-mail is looked up, then the name
  // among that entry's names; each replaces the given value where the entry has it.
  void resolve(std::string_view name, std::string_view email, std::string& name_out,
               std::string& email_out) const;

  bool empty() const { return by_email_.empty(); }

 private:
  struct Replacement {
    std::optional<std::string> name;
    std::optional<std::string> email;
  };
  struct EmailEntry {
    std::optional<Replacement> any_name;                   // from lines without a commit name
    std::unordered_map<std::string, Replacement> by_name;  // key: ASCII-lower-cased name
  };
  std::unordered_map<std::string, EmailEntry> by_email_;  // key: ASCII-lower-cased e-mail
};

// Trims Unicode white space at both ends of UTF-8 bytes (invalid sequences are kept as they are).
std::string_view trim_unicode_space(std::string_view text);

}  // namespace rg::git
