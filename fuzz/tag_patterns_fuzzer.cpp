// The line counter's hand-written pattern scanners against PCRE2 running the expressions they
// stand for, in UTF mode with Unicode classes, where an ill-formed byte is matched by nothing.
// Texts stay short: the backtracking engine is cubic on the tag patterns. The classes `\s`,
// `\w` and `\b` are compared on ASCII texts only, where both sides agree on what they mean.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "language/patterns.h"

namespace {

using cotal::patterns::Span;

constexpr size_t kMaxText = 200;

struct Expression {
  const char* pattern;
  bool classes;  // uses \s, \w or \b
};

// The order is fixed: the entry point picks an entry by index, 0 to 2 pair with the rows of kTags,
// and 3, 4 and 5 select the fence open, fence close and target scanners.
constexpr Expression kExpressions[] = {
    {R"re(<script(?:.*type="(.*)")?.*?>)re", false},
    {R"re(<style(?:.*lang="(.*)")?.*?>)re", false},
    {R"re(<template(?:.*lang="(.*)")?.*?>)re", false},
    {R"re(```\S+\s)re", true},
    {R"re(```\s?)re", true},
    {R"re((?m)\btarget\s+(\w+)\s*($|;|\{))re", true},
};
constexpr size_t kCount = sizeof(kExpressions) / sizeof(kExpressions[0]);

// Compiles an expression on its first use and keeps it for the life of the process, so later
// inputs pay only for matching.
pcre2_code* compiled(size_t index) {
  static pcre2_code* codes[kCount] = {};
  if (codes[index] == nullptr) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    codes[index] = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(kExpressions[index].pattern), PCRE2_ZERO_TERMINATED,
        PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    rg::fuzz::check(codes[index] != nullptr, "the reference expression compiles");
  }
  return codes[index];
}

// An absent group took no part in the match; a group that matched nothing is a span of length
// zero.
struct Reference {
  Span whole;
  std::optional<Span> group;
};

// PCRE2 reports start and end offsets, turned here into start and length. For `<script type="a">`
// the whole is {0, 17} and group 1 is {14, 1}; for `<script>` the group is absent.
std::optional<Reference> reference(size_t index, std::string_view text, int group) {
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(compiled(index), nullptr);
  const int rc = pcre2_match(compiled(index), reinterpret_cast<PCRE2_SPTR>(text.data()),
                             text.size(), 0, 0, md, nullptr);
  std::optional<Reference> out;
  if (rc >= 0) {
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(md);
    Reference r{{v[0], v[1] - v[0]}, std::nullopt};
    // rc is one more than the highest group set, so a smaller rc means the group took no part.
    if (group > 0 && rc > group && v[2 * group] != PCRE2_UNSET)
      r.group = Span{v[2 * group], v[2 * group + 1] - v[2 * group]};
    out = r;
  } else {
    // An engine error such as a reached match limit must not pass for "no match", which would
    // blame the scanner.
    rg::fuzz::check(rc == PCRE2_ERROR_NOMATCH, "the reference engine finishes");
  }
  pcre2_match_data_free(md);
  return out;
}

bool ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  // Zero is tested first, since size - 1 would wrap.
  if (size == 0 || size - 1 > kMaxText) return 0;
  // The first byte picks the expression, so 7 gives 7 % 6 = 1, the style tag; the rest is the
  // text.
  const size_t index = data[0] % kCount;
  const std::string_view text = rg::fuzz::as_text(data + 1, size - 1);
  if (kExpressions[index].classes && !ascii(text)) return 0;

  static constexpr std::string_view kTags[3][2] = {
      {"<script", "type=\""}, {"<style", "lang=\""}, {"<template", "lang=\""}};
  if (index < 3) {
    const auto mine = cotal::patterns::match_tag_open(text, kTags[index][0], kTags[index][1]);
    const auto theirs = reference(index, text, 1);
    check(mine.has_value() == theirs.has_value(), "tag: match found alike");
    if (mine) {
      check(mine->whole == theirs->whole, "tag: same whole span");
      // Compares optionals, so a missing attribute differs from an empty one.
      check(mine->attribute == theirs->group, "tag: same attribute span");
    }
    return 0;
  }
  std::optional<Span> mine;
  int group = 0;
  switch (index) {
    case 3: mine = cotal::patterns::match_fence_open(text); break;
    case 4: mine = cotal::patterns::match_fence_close(text); break;
    default:
      mine = cotal::patterns::match_target_declaration(text);
      group = 1;
      break;
  }
  const auto theirs = reference(index, text, group);
  check(mine.has_value() == theirs.has_value(), "match found alike");
  // The target scanner yields the span of the name alone: {7, 3} for "target foo;". Its group is
  // not optional in the expression, so a match always sets it.
  if (mine) check(*mine == (group ? *theirs->group : theirs->whole), "same span");
  return 0;
}
