#include "walk/glob.h"

#include <cctype>

namespace cotal::walk {
namespace {

constexpr size_t kMaxAlternatives = 256;
// Each level of the expansion takes one brace group off the pattern, so this also bounds the
// recursion: thousands of groups ("{a}{a}..." or "{{{...}}}") overflowed the stack.
constexpr size_t kMaxBraceGroups = 256;

// Expands {a,b} alternatives (nested too) into plain patterns; none when unbalanced or too many.
// `level` is the number of groups already expanded above this call.
std::optional<std::vector<std::string>> expand_braces(std::string_view pattern, size_t level = 0) {
  size_t open = std::string_view::npos;
  int depth = 0;
  bool in_class = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      continue;
    }
    if (c == '[') {
      in_class = true;
      continue;
    }
    if (c == '{') {
      if (depth++ == 0) open = i;
    } else if (c == '}') {
      if (depth == 0) return std::nullopt;
      if (--depth == 0) {
        // Split the outermost group at its top-level commas.
        std::vector<std::string> parts;
        std::string part;
        int inner = 0;
        for (size_t k = open + 1; k < i; ++k) {
          char d = pattern[k];
          if (d == '\\' && k + 1 < i) {
            part += d;
            part += pattern[++k];
            continue;
          }
          if (d == '{') ++inner;
          if (d == '}') --inner;
          if (d == ',' && inner == 0) {
            parts.push_back(std::move(part));
            part.clear();
          } else {
            part += d;
          }
        }
        parts.push_back(std::move(part));
        std::vector<std::string> out;
        for (const std::string& p : parts) {
          std::string joined =
              std::string(pattern.substr(0, open)) + p + std::string(pattern.substr(i + 1));
          if (level + 1 > kMaxBraceGroups) return std::nullopt;
          auto expanded = expand_braces(joined, level + 1);
          if (!expanded) return std::nullopt;
          for (auto& e : *expanded) {
            out.push_back(std::move(e));
            if (out.size() > kMaxAlternatives) return std::nullopt;
          }
        }
        return out;
      }
    }
  }
  if (depth != 0) return std::nullopt;
  return std::vector<std::string>{std::string(pattern)};
}

bool posix_class(std::string_view name, unsigned char c) {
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
  return false;
}

bool known_posix_class(std::string_view name) {
  for (std::string_view n : {"alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print",
                             "punct", "space", "upper", "xdigit"})
    if (n == name) return true;
  return false;
}

bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
char to_lower(unsigned char c) { return is_upper(c) ? char(c - 'A' + 'a') : char(c); }
unsigned char to_upper(unsigned char c) { return is_lower(c) ? c - 'a' + 'A' : c; }

}  // namespace

std::optional<Glob> Glob::compile(std::string_view pattern, bool braces, bool fold_case) {
  // Without a brace the expansion is the pattern itself: compiled in place, not copied.
  std::vector<std::string> expanded;
  std::vector<std::string_view> patterns{pattern};
  if (braces && pattern.find_first_of("{}") != std::string_view::npos) {
    auto alternatives = expand_braces(pattern);
    if (!alternatives) return std::nullopt;
    expanded = std::move(*alternatives);
    patterns.assign(expanded.begin(), expanded.end());
  }
  Glob glob;
  size_t text_size = 0;
  for (std::string_view p : patterns) text_size += p.size();
  glob.text_.reserve(text_size);
  bool all_literal = patterns.size() == 1;
  for (std::string_view p : patterns) {
    std::vector<Token> tokens;
    // Appends one literal byte, to the run the previous token holds when it is a literal.
    auto literal_byte = [&](char byte) {
      if (tokens.empty() || tokens.back().kind != Token::Kind::Literal ||
          tokens.back().length == UINT32_MAX)
        tokens.push_back({Token::Kind::Literal, false, 0, glob.text_.size()});
      glob.text_ += byte;
      ++tokens.back().length;
    };
    for (size_t i = 0; i < p.size(); ++i) {
      char c = p[i];
      if (c == '\\') {
        if (i + 1 >= p.size()) return std::nullopt;
        const char escaped = p[++i];
        if (fold_case && is_upper(static_cast<unsigned char>(escaped))) {
          // Compared unfolded with a folded path: an empty class, which matches nothing.
          tokens.push_back({Token::Kind::Class, false, 0, glob.classes_.size()});
          glob.classes_.emplace_back();
          all_literal = false;
        } else {
          literal_byte(escaped);
        }
        continue;
      }
      if (c == '?') {
        tokens.push_back({Token::Kind::Any});
        all_literal = false;
        continue;
      }
      if (c == '*') {
        all_literal = false;
        size_t j = i;
        while (j < p.size() && p[j] == '*') ++j;
        bool at_start = i == 0 || p[i - 1] == '/';
        bool whole = j - i == 2 && at_start;
        if (whole && j == p.size()) {
          // "a/**" (or a pattern that is only "**"): everything below.
          tokens.push_back({Token::Kind::AllStar});
        } else if (whole && p[j] == '/') {
          // "**/" matches zero or more leading folders.
          tokens.push_back({Token::Kind::DirStar});
          ++j;
        } else {
          tokens.push_back({Token::Kind::Star});
        }
        i = j - 1;
        continue;
      }
      if (c == '[') {
        all_literal = false;
        Token t{Token::Kind::Class, false, 0, glob.classes_.size()};
        std::bitset<256> members;
        size_t j = i + 1;
        if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
          t.negated = true;
          ++j;
        }
        bool first = true;
        bool closed = false;
        while (j < p.size()) {
          unsigned char lo = static_cast<unsigned char>(p[j]);
          if (lo == ']' && !first) {
            closed = true;
            break;
          }
          first = false;
          if (lo == '[' && j + 1 < p.size() && p[j + 1] == ':') {
            size_t end = p.find(":]", j + 2);
            if (end != std::string_view::npos && known_posix_class(p.substr(j + 2, end - j - 2))) {
              std::string_view name = p.substr(j + 2, end - j - 2);
              const bool either_case = fold_case && name == "upper";
              for (int k = 0; k < 256; ++k) {
                const auto byte = static_cast<unsigned char>(k);
                if (posix_class(name, byte) || (either_case && is_lower(byte))) members.set(k);
              }
              j = end + 2;
              continue;
            }
          }
          if (lo == '\\') {
            if (j + 1 >= p.size()) return std::nullopt;
            lo = static_cast<unsigned char>(p[++j]);
          }
          unsigned char hi = lo;
          if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
            hi = static_cast<unsigned char>(p[j + 2]);
            j += 2;
            if (hi == '\\') {
              if (j + 1 >= p.size()) return std::nullopt;
              hi = static_cast<unsigned char>(p[++j]);
            }
            if (fold_case)
              for (int k = 'a'; k <= 'z'; ++k)
                if (to_upper(static_cast<unsigned char>(k)) >= lo &&
                    to_upper(static_cast<unsigned char>(k)) <= hi)
                  members.set(k);
          }
          for (int k = lo; k <= hi; ++k) members.set(k);
          ++j;
        }
        if (!closed) return std::nullopt;
        glob.classes_.push_back(members);
        tokens.push_back(t);
        i = j;
        continue;
      }
      literal_byte(fold_case ? to_lower(static_cast<unsigned char>(c)) : c);
    }
    tokens.shrink_to_fit();
    glob.alternatives_.push_back(std::move(tokens));
  }
  glob.literal_only_ = all_literal;
  glob.classes_.shrink_to_fit();
  return glob;
}

std::optional<std::string_view> Glob::literal() const {
  if (!literal_only_) return std::nullopt;
  return std::string_view(text_);
}

std::size_t Glob::compiled_size() const {
  std::size_t size = text_.capacity() + classes_.capacity() * sizeof(classes_[0]) +
                     alternatives_.capacity() * sizeof(alternatives_[0]);
  for (const auto& tokens : alternatives_) size += tokens.capacity() * sizeof(Token);
  return size;
}

bool Glob::matches(std::string_view path) const {
  for (const auto& tokens : alternatives_)
    if (match_tokens(tokens, path)) return true;
  return false;
}

// Dynamic programming over (token, position): reach[j] says whether the tokens so far can end
// just before path[j]. Linear in pattern times path length, whatever the pattern.
bool Glob::match_tokens(const std::vector<Token>& tokens, std::string_view path) const {
  const size_t n = path.size();
  std::vector<char> reach(n + 1, 0), next(n + 1, 0);
  reach[0] = 1;
  for (const Token& t : tokens) {
    std::fill(next.begin(), next.end(), 0);
    switch (t.kind) {
      case Token::Kind::Literal: {
        const std::string_view run = std::string_view(text_).substr(t.at, t.length);
        for (size_t j = 0; j + run.size() <= n; ++j)
          if (reach[j] && path.substr(j, run.size()) == run) next[j + run.size()] = 1;
        break;
      }
      case Token::Kind::Any:
        for (size_t j = 0; j < n; ++j)
          if (reach[j] && path[j] != '/') next[j + 1] = 1;
        break;
      case Token::Kind::Class: {
        const std::bitset<256>& members = classes_[t.at];
        for (size_t j = 0; j < n; ++j) {
          if (!reach[j] || path[j] == '/') continue;
          bool in = members.test(static_cast<unsigned char>(path[j]));
          if (in != t.negated) next[j + 1] = 1;
        }
        break;
      }
      case Token::Kind::Star: {
        bool on = false;
        for (size_t j = 0; j <= n; ++j) {
          if (reach[j]) on = true;
          if (on) next[j] = 1;
          if (j < n && path[j] == '/') on = false;
        }
        break;
      }
      case Token::Kind::DirStar: {
        // Zero folders, or any text that ends with "/".
        bool on = false;
        for (size_t j = 0; j <= n; ++j) {
          if (reach[j]) {
            next[j] = 1;
            on = true;
          }
          if (on && j < n && path[j] == '/') next[j + 1] = 1;
        }
        break;
      }
      case Token::Kind::AllStar: {
        bool on = false;
        for (size_t j = 0; j <= n; ++j) {
          if (reach[j]) on = true;
          if (on) next[j] = 1;
        }
        break;
      }
    }
    reach.swap(next);
  }
  return reach[n] != 0;
}

}  // namespace cotal::walk
