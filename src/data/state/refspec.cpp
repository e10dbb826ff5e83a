/*
 * Turns refspec texts into Refspec values and maps reference names through them. Parsing checks
 * the star counts, so that matching and substitution can rely on exactly one '*' in a pattern's
 * source, and in its destination if it has one. Negative refspecs stay in the same list and take
 * effect only when a name is mapped.
 */
#include "data/state/refspec.h"

#include <algorithm>

namespace rg::git {
namespace {

size_t stars(std::string_view text) { return std::count(text.begin(), text.end(), '*'); }

// A pattern with one '*' matched against `name`: the text the '*' stands for, or none.
std::optional<std::string_view> pattern_match(std::string_view pattern, std::string_view name) {
  size_t star = pattern.find('*');
  std::string_view prefix = pattern.substr(0, star);
  std::string_view suffix = pattern.substr(star + 1);
  // The length test keeps prefix and suffix from overlapping: "ab*ba" must not match "aba", where
  // the subtraction below would wrap around.
  if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return std::nullopt;
  return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

bool source_matches(const Refspec& spec, std::string_view name) {
  return spec.pattern ? pattern_match(spec.src, name).has_value() : spec.src == name;
}

}  // namespace

std::optional<Refspec> parse_refspec(std::string_view text, bool fetch) {
  Refspec spec;
  std::string_view lhs = text;
  if (lhs.starts_with('+')) {
    lhs.remove_prefix(1);
  } else if (lhs.starts_with('^')) {
    spec.negative = true;
    lhs.remove_prefix(1);
  }
  size_t colon = lhs.rfind(':');
  if (spec.negative && colon != std::string_view::npos) return std::nullopt;
  // ":" pushes each branch to the branch of the same name, but as a refspec it sends no
  // particular name anywhere.
  if (!fetch && lhs == ":") return spec;

  bool dst_glob = false;
  if (colon != std::string_view::npos) {
    std::string_view rhs = lhs.substr(colon + 1);
    dst_glob = stars(rhs) > 0;
    spec.dst = std::string(rhs);
    lhs = lhs.substr(0, colon);
  }
  bool src_glob = stars(lhs) > 0;
  if (src_glob) {
    if ((spec.dst && !dst_glob) || (!spec.dst && !spec.negative && fetch)) return std::nullopt;
  } else if (dst_glob) {
    return std::nullopt;
  }
  spec.pattern = src_glob;
  if (spec.pattern && (stars(lhs) != 1 || (spec.dst && stars(*spec.dst) != 1))) return std::nullopt;
  spec.src = lhs == "@" ? std::string("HEAD") : std::string(lhs);

  if (spec.negative && spec.src.empty()) return std::nullopt;
  // A push needs somewhere to go: an empty destination deletes, and an empty source with no
  // destination names nothing.
  if (!fetch && ((spec.dst && spec.dst->empty()) || (!spec.dst && spec.src.empty())))
    return std::nullopt;
  return spec;
}

std::vector<Refspec> parse_refspecs(const std::vector<std::string>& texts, bool fetch) {
  std::vector<Refspec> specs;
  for (const std::string& text : texts)
    if (std::optional<Refspec> spec = parse_refspec(text, fetch)) specs.push_back(*spec);
  return specs;
}

std::optional<std::string> apply_refspecs(const std::vector<Refspec>& specs,
                                          std::string_view name) {
  // Negative refspecs are tried over the whole list first, so one excludes a name even when it
  // stands after a pattern that matches.
  for (const Refspec& spec : specs)
    if (spec.negative && source_matches(spec, name)) return std::nullopt;
  for (const Refspec& spec : specs) {
    if (spec.negative || !spec.dst) continue;
    if (!spec.pattern) {
      if (spec.src == name) return *spec.dst;
      continue;
    }
    if (std::optional<std::string_view> middle = pattern_match(spec.src, name)) {
      size_t star = spec.dst->find('*');
      return spec.dst->substr(0, star) + std::string(*middle) + spec.dst->substr(star + 1);
    }
  }
  return std::nullopt;
}

}  // namespace rg::git
