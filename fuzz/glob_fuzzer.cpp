// The glob matcher against a naive recursive one on short patterns and paths. The naive matcher
// reads the pattern text directly and backtracks, which is exponential in general but obviously
// right on the small inputs used here:
//   "\x" the byte x;  "?" one byte but "/";  "[...]" one byte but "/" in (or, after "!" or "^",
//   not in) the class;  a run of "*" any text without "/", except "**" as a whole component:
//   "**/" zero or more whole folders, and a final "**" everything that follows.
// Brace alternatives, matched in place, must match what one of their written-out expansions
// compiled without braces does; brace patterns may be long enough to reach the limits of 256
// expansions and 256 groups (257 "{a}" take 771 bytes).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "walk/glob.h"

namespace {

constexpr size_t kMaxPattern = 24;  // for the naive matcher
constexpr size_t kMaxBracePattern = 1024;
constexpr size_t kMaxPath = 24;

bool posix_member(std::string_view name, unsigned char c, bool& known) {
  known = true;
  if (name == "alnum") return std::isalnum(c);
  if (name == "alpha") return std::isalpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c);
  if (name == "digit") return std::isdigit(c);
  if (name == "graph") return std::isgraph(c);
  if (name == "lower") return std::islower(c);
  if (name == "print") return std::isprint(c);
  if (name == "punct") return std::ispunct(c);
  if (name == "space") return std::isspace(c);
  if (name == "upper") return std::isupper(c);
  if (name == "xdigit") return std::isxdigit(c);
  known = false;
  return false;
}

// Parses the class starting at p[i] == '['; returns the index after its ']', or none when it
// never closes or ends in a dangling escape. `in` says whether `c` is a member (before negation).
std::optional<size_t> read_class(std::string_view p, size_t i, unsigned char c, bool& in,
                                 bool& negated) {
  size_t j = i + 1;
  negated = j < p.size() && (p[j] == '!' || p[j] == '^');
  if (negated) ++j;
  in = false;
  for (bool first = true; j < p.size(); first = false) {
    if (p[j] == ']' && !first) return j + 1;
    if (p[j] == '[' && j + 1 < p.size() && p[j + 1] == ':') {
      size_t end = p.find(":]", j + 2);
      if (end != std::string_view::npos) {
        bool known = false;
        bool member = posix_member(p.substr(j + 2, end - j - 2), c, known);
        if (known) {
          in = in || member;
          j = end + 2;
          continue;
        }
      }
    }
    unsigned char lo = static_cast<unsigned char>(p[j]);
    if (lo == '\\') {
      if (j + 1 >= p.size()) return std::nullopt;
      lo = static_cast<unsigned char>(p[++j]);
    }
    unsigned char hi = lo;
    if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
      j += 2;
      hi = static_cast<unsigned char>(p[j]);
      if (hi == '\\') {
        if (j + 1 >= p.size()) return std::nullopt;
        hi = static_cast<unsigned char>(p[++j]);
      }
    }
    in = in || (lo <= c && c <= hi);
    ++j;
  }
  return std::nullopt;
}

// Whether the pattern compiles at all: escapes complete and every class closed.
bool well_formed(std::string_view p) {
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\') {
      if (++i >= p.size()) return false;
    } else if (p[i] == '[') {
      bool in = false, negated = false;
      auto after = read_class(p, i, 0, in, negated);
      if (!after) return false;
      i = *after - 1;
    }
  }
  return true;
}

bool naive(std::string_view p, size_t i, std::string_view s, size_t j) {
  if (i == p.size()) return j == s.size();
  const char c = p[i];
  if (c == '\\') return j < s.size() && s[j] == p[i + 1] && naive(p, i + 2, s, j + 1);
  if (c == '?') return j < s.size() && s[j] != '/' && naive(p, i + 1, s, j + 1);
  if (c == '[') {
    if (j >= s.size() || s[j] == '/') return false;
    bool in = false, negated = false;
    auto after = read_class(p, i, static_cast<unsigned char>(s[j]), in, negated);
    return after && in != negated && naive(p, *after, s, j + 1);
  }
  if (c == '*') {
    size_t k = i;
    while (k < p.size() && p[k] == '*') ++k;
    const bool whole = k - i == 2 && (i == 0 || p[i - 1] == '/');
    if (whole && k == p.size()) return true;  // everything from here on
    if (whole && p[k] == '/') {
      // Zero folders, or any prefix that ends with "/".
      if (naive(p, k + 1, s, j)) return true;
      for (size_t e = j; e < s.size(); ++e)
        if (s[e] == '/' && naive(p, k + 1, s, e + 1)) return true;
      return false;
    }
    for (size_t e = j;; ++e) {
      if (naive(p, k, s, e)) return true;
      if (e == s.size() || s[e] == '/') return false;
    }
  }
  return j < s.size() && s[j] == c && naive(p, i + 1, s, j + 1);
}

// A pattern with braces against its written-out expansions, each compiled without braces.
void check_braces(std::string_view pattern, const std::vector<std::string_view>& paths) {
  using rg::fuzz::check;
  const auto braced = cotal::walk::Glob::compile(pattern, true);
  const auto expanded = cotal::walk::expand_braces(pattern);
  std::vector<cotal::walk::Glob> plain;
  bool all_compile = expanded.has_value();
  for (const std::string& e : expanded.value_or(std::vector<std::string>{})) {
    auto glob = cotal::walk::Glob::compile(e, false);
    if (!glob) {
      all_compile = false;
      break;
    }
    plain.push_back(std::move(*glob));
  }
  check(braced.has_value() == all_compile, "compiles exactly when every expansion compiles");
  if (!braced) return;
  for (std::string_view path : paths) {
    bool any = false;
    for (const auto& glob : plain) any = any || glob.matches(path);
    check(braced->matches(path) == any, "matches as one of the expansions");
  }
  check(braced->literal() == (plain.size() == 1 ? plain[0].literal() : std::nullopt),
        "a literal exactly when the one expansion is");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  // Layout: pattern, a zero byte, then paths separated by zero bytes.
  const std::string_view input = rg::fuzz::as_text(data, size);
  const size_t end = input.find('\0');
  if (end == std::string_view::npos || end > kMaxBracePattern) return 0;
  const std::string_view pattern = input.substr(0, end);
  std::vector<std::string_view> paths;
  for (std::string_view rest = input.substr(end + 1); !rest.empty();) {
    size_t cut = rest.find('\0');
    std::string_view path = rest.substr(0, cut);
    if (path.size() <= kMaxPath) paths.push_back(path);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }

  const bool has_braces = pattern.find_first_of("{}") != std::string_view::npos;
  if (has_braces) check_braces(pattern, paths);
  if (pattern.size() > kMaxPattern) return 0;
  const auto glob = cotal::walk::Glob::compile(pattern, false);
  check(glob.has_value() == well_formed(pattern), "compiles exactly the well-formed patterns");
  if (glob) {
    for (std::string_view path : paths)
      check(glob->matches(path) == naive(pattern, 0, path, 0), "matches as the naive matcher");
    if (glob->literal()) {
      for (std::string_view path : paths)
        check(glob->matches(path) == (path == *glob->literal()), "a literal matches itself only");
    }
  }
  // With braces on, a pattern without braces means the same.
  if (!has_braces) {
    const auto braced = cotal::walk::Glob::compile(pattern, true);
    check(braced.has_value() == glob.has_value(), "braces off and on agree without braces");
    if (braced)
      for (std::string_view path : paths)
        check(braced->matches(path) == glob->matches(path), "braces agree without braces");
  }
  return 0;
}
