#include "walk/glob.h"

#include <algorithm>
#include <cctype>

namespace cotal::walk {
namespace {

// Eight groups of two alternatives give 256 patterns and still pass; a ninth makes the whole
// expansion fail.
constexpr size_t kMaxAlternatives = 256;
// Each level of the expansion takes one brace group off the pattern, so this also bounds the
// recursion: thousands of groups ("{a}{a}..." or "{{{...}}}") overflowed the stack.
constexpr size_t kMaxBraceGroups = 256;

// Expands {a,b} alternatives (nested too) into plain patterns; none when unbalanced or too many.
// `level` is the number of groups already expanded above this call. Only patterns whose braces
// meet classes or "**" textually (see Glob::Builder) are still written out this way.
std::optional<std::vector<std::string>> expand_braces_from(std::string_view pattern, size_t level) {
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
          auto expanded = expand_braces_from(joined, level + 1);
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

// Takes an unsigned char because the cctype functions are undefined for negative values other than
// EOF.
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

// Needed besides posix_class, whose false can mean either an unknown name or a byte outside the
// class. The two lists of names must stay in step.
bool known_posix_class(std::string_view name) {
  for (std::string_view n : {"alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print",
                             "punct", "space", "upper", "xdigit"})
    if (n == name) return true;
  return false;
}

// The class that opens at p[i] == '[' within p[..end): its members and whether it is negated;
// gives the offset of its closing "]", or none when it does not close (or ends in a "\").
std::optional<size_t> parse_class(std::string_view p, size_t i, size_t end,
                                  std::bitset<256>& members, bool& negated) {
  size_t j = i + 1;
  negated = j < end && (p[j] == '!' || p[j] == '^');
  if (negated) ++j;
  for (bool first = true; j < end; first = false) {
    unsigned char lo = static_cast<unsigned char>(p[j]);
    if (lo == ']' && !first) return j;
    if (lo == '[' && j + 1 < end && p[j + 1] == ':') {
      const size_t close = p.substr(0, end).find(":]", j + 2);
      if (close != std::string_view::npos && known_posix_class(p.substr(j + 2, close - j - 2))) {
        const std::string_view name = p.substr(j + 2, close - j - 2);
        for (int k = 0; k < 256; ++k)
          if (posix_class(name, static_cast<unsigned char>(k))) members.set(k);
        j = close + 2;
        continue;
      }
    }
    if (lo == '\\') {
      if (j + 1 >= end) return std::nullopt;
      lo = static_cast<unsigned char>(p[++j]);
    }
    unsigned char hi = lo;
    if (j + 2 < end && p[j + 1] == '-' && p[j + 2] != ']') {
      hi = static_cast<unsigned char>(p[j + 2]);
      j += 2;
      if (hi == '\\') {
        if (j + 1 >= end) return std::nullopt;
        hi = static_cast<unsigned char>(p[++j]);
      }
    }
    for (int k = lo; k <= hi; ++k) members.set(k);
    ++j;
  }
  return std::nullopt;
}

// Whether the brace expansion reads the class p[s..e] (as parsed above) as one piece of text:
// its own scan takes a class to end at the first "]", so a brace between that "]" and the
// class's real end (after "[]", "[!]" or a POSIX name) would be an alternative to it.
bool expansion_skips_class(std::string_view p, size_t s, size_t e) {
  bool in_class = false;
  for (size_t k = s; k <= e; ++k) {
    const char c = p[k];
    if (c == '\\') {
      ++k;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
    } else if (c == '{' || c == '}') {
      return false;
    }
  }
  return true;
}

constexpr uint32_t kTooMany = kMaxAlternatives + 1;

uint32_t capped_product(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{a} * b, kTooMany));
}

}  // namespace

std::optional<std::vector<std::string>> expand_braces(std::string_view pattern) {
  return expand_braces_from(pattern, 0);
}

// Compiles a pattern into the glob's pieces. With braces, the groups are parsed in place as the
// expansion would split them; where a piece's meaning depends on its neighbour in the
// expansion's text (a class holding a brace or comma, a "*" run that meets a group's edge and
// may form or end a "**"), the builder gives up and the pattern is written out as before.
struct Glob::Builder {
  enum class Outcome { kDone, kInvalid, kTextual };

  Glob& glob;
  std::string_view p;
  bool all_literal = true;
  bool star_run_at_start = false;  // a piece that starts after a brace edge starts with "*"
  bool star_run_at_end = false;    // a piece that ends at a brace edge ends with "*"
  bool textual = false;            // a "**" meets a brace edge

  // Appends the tokens of p[begin..end) as one item; false when they do not compile.
  bool add_tokens(size_t begin, size_t end, std::vector<Item>& items);
  // The sequence from p[i] to its group's next "," or "}" (or the end at depth 0).
  Outcome sequence(size_t& i, size_t depth, std::vector<Item>& items, uint32_t& expansions,
                   uint32_t& groups);
  // The group whose "{" precedes p[i]; appends its alternatives and one item for it.
  Outcome group(size_t& i, size_t depth, std::vector<Item>& items, uint32_t& expansions,
                uint32_t& groups);
  uint32_t add_sequence(const std::vector<Item>& items);
};

bool Glob::Builder::add_tokens(size_t begin, size_t end, std::vector<Item>& items) {
  const size_t first = glob.tokens_.size();
  auto& tokens = glob.tokens_;
  // Appends one literal byte, to the run the previous token holds when it is a literal.
  auto literal_byte = [&](char byte) {
    if (tokens.size() == first || tokens.back().kind != Token::Kind::Literal ||
        tokens.back().length == UINT32_MAX)
      tokens.push_back({Token::Kind::Literal, false, 0, glob.text_.size()});
    glob.text_ += byte;
    ++tokens.back().length;
  };
  for (size_t i = begin; i < end; ++i) {
    const char c = p[i];
    if (c == '\\') {
      if (i + 1 >= end) return false;
      literal_byte(p[++i]);
    } else if (c == '?') {
      tokens.push_back({Token::Kind::Any});
      all_literal = false;
    } else if (c == '*') {
      all_literal = false;
      size_t j = i;
      while (j < end && p[j] == '*') ++j;
      const bool at_start = i == 0 || p[i - 1] == '/';
      const bool whole = j - i == 2 && at_start;
      const bool after_edge = i == begin && begin != 0, before_edge = j == end && end != p.size();
      if ((after_edge || before_edge) && j - i == 2) textual = true;
      star_run_at_start = star_run_at_start || after_edge;
      star_run_at_end = star_run_at_end || before_edge;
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
    } else if (c == '[') {
      all_literal = false;
      Token t{Token::Kind::Class, false, 0, glob.classes_.size()};
      std::bitset<256> members;
      const auto close = parse_class(p, i, end, members, t.negated);
      if (!close) return false;
      glob.classes_.push_back(members);
      tokens.push_back(t);
      i = *close;
    } else {
      literal_byte(c);
    }
  }
  if (tokens.size() > first) {
    items.push_back(
        {false, static_cast<uint32_t>(first), static_cast<uint32_t>(tokens.size() - first)});
  }
  return true;
}

Glob::Builder::Outcome Glob::Builder::sequence(size_t& i, size_t depth, std::vector<Item>& items,
                                               uint32_t& expansions, uint32_t& groups) {
  expansions = 1;
  groups = 0;
  size_t piece = i;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\\') {
      i += 2;
    } else if (c == '[') {
      // A class inside a group: the expansion splits it at its commas and counts its braces.
      if (depth > 0) return Outcome::kTextual;
      std::bitset<256> members;
      bool negated = false;
      const auto close = parse_class(p, i, p.size(), members, negated);
      if (!close || !expansion_skips_class(p, i, *close)) return Outcome::kTextual;
      i = *close + 1;
    } else if (c == '{') {
      if (!add_tokens(piece, i, items)) return Outcome::kInvalid;
      ++i;
      uint32_t group_expansions = 0, group_groups = 0;
      const Outcome o = group(i, depth + 1, items, group_expansions, group_groups);
      if (o != Outcome::kDone) return o;
      expansions = capped_product(expansions, group_expansions);
      groups = std::min(groups + group_groups, kTooMany);
      if (expansions > kMaxAlternatives || groups > kMaxBraceGroups) return Outcome::kInvalid;
      piece = i;
    } else if (c == '}' && depth == 0) {
      return Outcome::kInvalid;
    } else if ((c == ',' || c == '}') && depth > 0) {
      break;
    } else {
      ++i;
    }
  }
  if (depth > 0 && i >= p.size()) return Outcome::kInvalid;  // the group never closes
  if (!add_tokens(piece, std::min(i, p.size()), items)) return Outcome::kInvalid;
  return Outcome::kDone;
}

Glob::Builder::Outcome Glob::Builder::group(size_t& i, size_t depth, std::vector<Item>& items,
                                            uint32_t& expansions, uint32_t& groups) {
  // Each level of the expansion takes one group off, so a deeper nest has too many groups.
  if (depth > kMaxBraceGroups) return Outcome::kInvalid;
  std::vector<std::vector<Item>> alternatives;
  expansions = 0;
  uint32_t deepest = 0;
  for (;;) {
    std::vector<Item> alternative;
    uint32_t alternative_expansions = 0, alternative_groups = 0;
    const Outcome o = sequence(i, depth, alternative, alternative_expansions, alternative_groups);
    if (o != Outcome::kDone) return o;
    alternatives.push_back(std::move(alternative));
    expansions = std::min(expansions + alternative_expansions, kTooMany);
    deepest = std::max(deepest, alternative_groups);
    if (expansions > kMaxAlternatives) return Outcome::kInvalid;
    if (p[i++] == '}') break;  // else a ","
  }
  groups = std::min(deepest + 1, kTooMany);
  const auto first = static_cast<uint32_t>(glob.sequences_.size());
  for (const auto& alternative : alternatives) add_sequence(alternative);
  items.push_back({true, first, static_cast<uint32_t>(alternatives.size())});
  return Outcome::kDone;
}

uint32_t Glob::Builder::add_sequence(const std::vector<Item>& items) {
  glob.sequences_.push_back(
      {static_cast<uint32_t>(glob.items_.size()), static_cast<uint32_t>(items.size())});
  glob.items_.insert(glob.items_.end(), items.begin(), items.end());
  return static_cast<uint32_t>(glob.sequences_.size() - 1);
}

std::optional<Glob> Glob::compile(std::string_view pattern, bool braces) {
  Glob glob;
  glob.text_.reserve(pattern.size());  // every piece's literal bytes, once
  Builder builder{glob, pattern};
  std::vector<Item> items;
  if (!braces || pattern.find_first_of("{}") == std::string_view::npos) {
    if (!builder.add_tokens(0, pattern.size(), items)) return std::nullopt;
    glob.literal_only_ = builder.all_literal;
  } else {
    size_t i = 0;
    uint32_t expansions = 0, groups = 0;
    const Builder::Outcome o = builder.sequence(i, 0, items, expansions, groups);
    if (o == Builder::Outcome::kInvalid) return std::nullopt;
    if (o == Builder::Outcome::kTextual || builder.textual ||
        (builder.star_run_at_start && builder.star_run_at_end)) {
      return compile_written_out(pattern);
    }
    // One expansion: its pieces are the whole pattern in order.
    glob.literal_only_ = expansions == 1 && builder.all_literal;
  }
  builder.add_sequence(items);
  glob.shrink();
  return glob;
}

std::optional<Glob> Glob::compile_written_out(std::string_view pattern) {
  auto expanded = expand_braces(pattern);
  if (!expanded) return std::nullopt;
  Glob glob;
  size_t text_size = 0;
  for (const std::string& e : *expanded) text_size += e.size();
  glob.text_.reserve(text_size);
  // Each expansion is one sequence, and the pattern one group over all of them.
  const auto count = static_cast<uint32_t>(expanded->size());
  for (const std::string& e : *expanded) {
    Builder one{glob, e};
    std::vector<Item> items;
    if (!one.add_tokens(0, e.size(), items)) return std::nullopt;
    one.add_sequence(items);
    glob.literal_only_ = expanded->size() == 1 && one.all_literal;
  }
  Builder root{glob, pattern};
  root.add_sequence({{true, 0, count}});
  glob.shrink();
  return glob;
}

void Glob::shrink() {
  tokens_.shrink_to_fit();
  items_.shrink_to_fit();
  sequences_.shrink_to_fit();
  classes_.shrink_to_fit();
  // `text_` was reserved at the pattern's size and is left so: shrinking would copy it.
}

std::optional<std::string_view> Glob::literal() const {
  if (!literal_only_) return std::nullopt;
  return std::string_view(text_);
}

std::size_t Glob::compiled_size() const {
  return text_.capacity() + classes_.capacity() * sizeof(classes_[0]) +
         tokens_.capacity() * sizeof(Token) + items_.capacity() * sizeof(Item) +
         sequences_.capacity() * sizeof(Sequence);
}

bool Glob::matches(std::string_view path) const {
  if (sequences_.empty()) return false;
  std::vector<char> reach(path.size() + 1, 0), next(path.size() + 1, 0);
  reach[0] = 1;
  match_sequence(sequences_.back(), path, reach, next);
  return reach[path.size()] != 0;
}

// Dynamic programming over (token, position): reach[j] says whether the pattern so far can end
// just before path[j]. A group starts every alternative from the same reach and joins where they
// end, so matching is linear in the compiled pieces times the path length.
void Glob::match_sequence(const Sequence& sequence, std::string_view path, std::vector<char>& reach,
                          std::vector<char>& next) const {
  for (uint32_t k = 0; k < sequence.count; ++k) {
    const Item& item = items_[sequence.first + k];
    if (!item.group) {
      for (uint32_t t = 0; t < item.count; ++t) {
        match_token(tokens_[item.first + t], path, reach, next);
        reach.swap(next);
      }
      continue;
    }
    if (std::find(reach.begin(), reach.end(), 1) == reach.end()) return;
    const std::vector<char> entry = reach;
    std::fill(reach.begin(), reach.end(), 0);
    std::vector<char> alternative;
    for (uint32_t a = 0; a < item.count; ++a) {
      alternative = entry;
      match_sequence(sequences_[item.first + a], path, alternative, next);
      for (size_t j = 0; j < reach.size(); ++j) reach[j] |= alternative[j];
    }
  }
}

void Glob::match_token(const Token& t, std::string_view path, const std::vector<char>& reach,
                       std::vector<char>& next) const {
  const size_t n = path.size();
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
}

}  // namespace cotal::walk
