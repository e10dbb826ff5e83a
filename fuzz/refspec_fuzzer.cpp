// Refspecs of a remote's configuration on any text: the first line is the reference name, each
// further line a refspec, read both for fetching and for pushing. A name sent somewhere by
// refspecs without patterns goes to one of their destinations, and a name that a negative
// refspec names exactly goes nowhere.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/state/refspec.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  using rg::git::Refspec;
  std::string_view text = rg::fuzz::as_text(data, size);
  const size_t first_end = text.find('\n');
  const std::string_view name = text.substr(0, first_end);
  std::vector<std::string> lines;
  for (size_t at = first_end; at != std::string_view::npos && at < text.size();) {
    const size_t end = text.find('\n', at + 1);
    lines.emplace_back(text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
    at = end;
  }
  for (bool fetch : {true, false}) {
    const std::vector<Refspec> specs = rg::git::parse_refspecs(lines, fetch);
    const std::optional<std::string> sent = rg::git::apply_refspecs(specs, name);
    bool any_pattern = false;
    bool named_negative = false;
    bool to_a_destination = false;
    for (const Refspec& spec : specs) {
      any_pattern = any_pattern || spec.pattern;
      named_negative = named_negative || (spec.negative && !spec.pattern && spec.src == name);
      to_a_destination = to_a_destination || (sent && spec.dst == *sent);
    }
    if (named_negative) check(!sent, "a name a negative refspec names goes nowhere");
    if (sent && !any_pattern) check(to_a_destination, "an exact match goes to its destination");
  }
  return 0;
}
