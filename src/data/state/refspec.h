// Refspecs as Git reads them from a remote's `fetch` and `push` keys, and where they send a
// reference name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rg::git {

struct Refspec {
  bool negative = false;  // "^src": names this refspec matches are sent nowhere
  bool pattern = false;   // one '*' in the source, and in the destination when there is one
  std::string src;        // "@" is read as "HEAD"
  // None: no ':' (a push refspec without destination), or the push form ":" ("matching"),
  // which names no destination of its own. Empty: a fetch refspec that stores nothing.
  std::optional<std::string> dst;
};

// Parses one refspec, for fetching or for pushing; none when Git would refuse it (a negative
// refspec with a ':', '*' on one side only, an empty push destination, ...).
std::optional<Refspec> parse_refspec(std::string_view text, bool fetch);

// Every usable refspec of `texts`, in order (an unusable one does not stop the others).
std::vector<Refspec> parse_refspecs(const std::vector<std::string>& texts, bool fetch);

// Where `name` goes by `specs`: none when a negative refspec matches it, else the destination
// of the first refspec that has one and whose source matches (a pattern's '*' carries the
// matched text over); none when no such refspec exists. The result may be empty.
std::optional<std::string> apply_refspecs(const std::vector<Refspec>& specs, std::string_view name);

}  // namespace rg::git
