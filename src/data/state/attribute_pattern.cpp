/*
 * Decides whether a wildcard pattern covers a text, and compares plain bytes where no wildcard is
 * involved. wild_match turns its views into byte ranges for wild, which walks pattern and text
 * side by side and calls itself to try the places where a star could end. The nested calls share
 * no state: they report through the Wild codes, whose two aborts tell an outer star whether moving
 * further along the text can still help. same_bytes stands apart, for the callers' literal names,
 * prefixes and endings.
 */
#include "data/state/attribute_pattern.h"

#include <algorithm>

#include "util/ascii.h"

namespace rg::git {
namespace {

// The matcher's results, as git's wildmatch gives them: an abort ends the search early.
enum Wild : int { kWildMatch = 0, kWildNoMatch = 1, kWildAbortAll = -1, kWildAbortToStarStar = -2 };

bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
unsigned char to_lower(unsigned char c) {
  return static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
}
bool is_glob_special(unsigned char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

bool in_class(std::string_view name, unsigned char c, bool fold, bool& known) {
  known = true;
  const bool alpha = is_upper(c) || is_lower(c);
  if (name == "alnum") return alpha || is_digit(c);
  if (name == "alpha") return alpha;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 0x20 || c == 0x7f;
  if (name == "digit") return is_digit(c);
  if (name == "graph") return c > 0x20 && c < 0x7f;
  if (name == "lower") return is_lower(c);
  if (name == "print") return c >= 0x20 && c < 0x7f;
  if (name == "punct") return c > 0x20 && c < 0x7f && !alpha && !is_digit(c);
  if (name == "space") return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  // With `fold` the text byte arrives already lowered, so a lower-case letter has to count as
  // upper here.
  if (name == "upper") return is_upper(c) || (fold && is_lower(c));
  if (name == "xdigit") return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  known = false;
  return false;
}

int wild(const unsigned char* p, const unsigned char* pe, const unsigned char* t,
         const unsigned char* te, bool pathname, bool fold) {
  const unsigned char* const pattern = p;
  // Reads NUL past the end, so lookahead needs no bounds check and an unclosed class is noticed.
  const auto at = [pe](const unsigned char* q) -> unsigned char { return q < pe ? *q : 0; };
  for (; p < pe; ++t, ++p) {
    unsigned char p_ch = *p;
    // Text ran out with pattern left. An outer star that skipped more would leave even less text,
    // so the whole search stops: "*ab" on "xa" ends here at "b".
    if (t == te && p_ch != '*') return kWildAbortAll;
    unsigned char t_ch = t < te ? *t : 0;
    if (fold) {
      t_ch = to_lower(t_ch);
      p_ch = to_lower(p_ch);
    }
    switch (p_ch) {
      case '\\': p_ch = at(++p); [[fallthrough]];
      default:
        if (t_ch != p_ch) return kWildNoMatch;
        continue;
      case '?':
        if (pathname && t_ch == '/') return kWildNoMatch;
        continue;
      case '*': {
        bool match_slash;
        if (at(++p) == '*') {
          // The byte before the first star; it lies before `pattern` when the stars open the
          // pattern.
          const unsigned char* prev = p - 2;
          while (at(++p) == '*') {
          }
          if ((prev < pattern || *prev == '/') &&
              (p == pe || *p == '/' || (*p == '\\' && at(p + 1) == '/'))) {
            if (p < pe && *p == '/' && wild(p + 1, pe, t, te, pathname, fold) == kWildMatch)
              return kWildMatch;
            match_slash = true;
          } else {
            match_slash = false;
          }
        } else {
          match_slash = !pathname;
        }
        if (p == pe) {
          if (!match_slash && std::find(t, te, '/') != te) return kWildNoMatch;
          return kWildMatch;
        }
        // A star that cannot cross "/" must end at the next one, so no search is needed.
        if (!match_slash && *p == '/') {
          const unsigned char* slash = std::find(t, te, '/');
          if (slash == te) return kWildNoMatch;
          t = slash;  // the loop consumes the slash on both sides
          break;
        }
        for (;;) {
          if (t == te) break;
          // A literal after the star lets the search jump to its next occurrence instead of
          // recursing at every byte.
          if (!is_glob_special(*p)) {
            unsigned char want = fold ? to_lower(*p) : *p;
            unsigned char have = 0;
            for (; t < te && (match_slash || *t != '/'); ++t) {
              have = fold ? to_lower(*t) : *t;
              if (have == want) break;
            }
            if (t == te || (!match_slash && *t == '/')) return kWildNoMatch;
          }
          t_ch = *t;
          const int matched = wild(p, pe, t, te, pathname, fold);
          if (matched != kWildNoMatch) {
            // A star that crosses slashes ignores kWildAbortToStarStar and goes on; a match or
            // kWildAbortAll is final for both sorts.
            if (!match_slash || matched != kWildAbortToStarStar) return matched;
          } else if (!match_slash && t_ch == '/') {
            return kWildAbortToStarStar;
          }
          ++t;
        }
        return kWildAbortAll;
      }
      case '[': {
        p_ch = at(++p);
        if (p_ch == '^') p_ch = '!';
        const bool negated = p_ch == '!';
        if (negated) p_ch = at(++p);
        unsigned char prev_ch = 0;
        bool matched = false;
        // The body runs before the test for "]", so a "]" placed first is a member: "[]a]" holds
        // "]" and "a".
        do {
          if (p_ch == 0) return kWildAbortAll;
          if (p_ch == '\\') {
            p_ch = at(++p);
            if (p_ch == 0) return kWildAbortAll;
            if (t_ch == p_ch) matched = true;
          } else if (p_ch == '-' && prev_ch && at(p + 1) && at(p + 1) != ']') {
            p_ch = at(++p);
            if (p_ch == '\\') {
              p_ch = at(++p);
              if (p_ch == 0) return kWildAbortAll;
            }
            if (t_ch <= p_ch && t_ch >= prev_ch) {
              matched = true;
            } else if (fold && is_lower(t_ch)) {
              // The text was lowered, so its capital is tried too: "q" (113) is outside "[A-Z]"
              // (65 to 90), but "Q" (81) is inside.
              const unsigned char upper = t_ch - ('a' - 'A');
              if (upper <= p_ch && upper >= prev_ch) matched = true;
            }
            // In "[a-c-e]" the second "-" is therefore literal, and "d" does not match.
            p_ch = 0;  // no range may start at a range's end
          } else if (p_ch == '[' && at(p + 1) == ':') {
            const unsigned char* s = p += 2;
            while (at(p) && *p != ']') ++p;
            if (at(p) == 0) return kWildAbortAll;
            if (p - s - 1 < 0 || p[-1] != ':') {
              // No ":]": a plain "[" in the class.
              p = s - 2;
              p_ch = '[';
              if (t_ch == p_ch) matched = true;
              // Jumps to the loop's condition, which makes "[" the previous byte and resumes at
              // the ":".
              continue;
            }
            bool known = false;
            const std::string_view name(reinterpret_cast<const char*>(s), size_t(p - s - 1));
            if (in_class(name, t_ch, fold, known)) matched = true;
            if (!known) return kWildAbortAll;
            p_ch = 0;
          } else if (t_ch == p_ch) {
            matched = true;
          }
        } while (prev_ch = p_ch, (p_ch = at(++p)) != ']');
        // With `pathname` even a negated class such as "[!a]" refuses "/".
        if (matched == negated || (pathname && t_ch == '/')) return kWildNoMatch;
        continue;
      }
    }
  }
  return t < te ? kWildNoMatch : kWildMatch;
}

}  // namespace

bool wild_match(std::string_view pattern, std::string_view text, bool pathname, bool fold) {
  const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  return wild(p, p + pattern.size(), t, t + text.size(), pathname, fold) == kWildMatch;
}

bool same_bytes(std::string_view a, std::string_view b, bool fold) {
  if (a.size() != b.size()) return false;
  if (!fold) return a == b;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace rg::git
