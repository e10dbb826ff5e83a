/*
 * Cuts the first matching prefix off a reference name; "refs/" is tried last because the others
 * begin with it.
 */
#include "data/state/reference_name.h"

namespace rg::git {

std::string_view short_reference_name(std::string_view full_name) {
  for (std::string_view prefix : {"refs/heads/", "refs/tags/", "refs/remotes/", "refs/"}) {
    if (full_name.starts_with(prefix)) return full_name.substr(prefix.size());
  }
  return full_name;
}

}  // namespace rg::git
