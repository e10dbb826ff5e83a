#include "language/patterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace cotal::patterns {
namespace {

// The reference semantics: the patterns run through a backtracking engine in UTF mode, with the
// Unicode classes spelled out (White_Space, and the word characters of Unicode regular
// expressions), so that only small inputs are fed to it.
const std::string kSpace =
    R"(\x{9}-\x{d}\x{20}\x{85}\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f})"
    R"(\x{3000})";
const std::string kWord = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200c}\x{200d}])";

class Oracle {
 public:
  explicit Oracle(const std::string& pattern) {
    auto* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, context));
    pcre2_compile_context_free(context);
    if (!code_) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      ADD_FAILURE() << pattern << ": " << reinterpret_cast<char*>(message) << " at " << offset;
    }
    data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  }

  // Group 0 and group `group` of the first match, unset groups as none.
  std::optional<std::pair<Span, std::optional<Span>>> match(std::string_view text, int group) {
    const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, 0, data_.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    EXPECT_GT(rc, 0) << "match error " << rc;
    if (rc <= 0) return std::nullopt;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data_.get());
    std::pair<Span, std::optional<Span>> out{Span{v[0], v[1] - v[0]}, std::nullopt};
    if (rc > group && v[2 * group] != PCRE2_UNSET) {
      out.second = Span{v[2 * group], v[2 * group + 1] - v[2 * group]};
    }
    return out;
  }

 private:
  struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
  };
  struct DataFree {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
  };
  std::unique_ptr<pcre2_code, CodeFree> code_;
  std::unique_ptr<pcre2_match_data, DataFree> data_;
};

// Random texts from pieces that make the patterns' decisions: tag names, attributes, quotes,
// '>', the kinds of white space, word characters of several classes, ill-formed bytes.
std::string random_text(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "<script",
      "<style",
      "<template",
      " type=\"",
      " lang=\"",
      "type=\"",
      "\"",
      ">",
      "a",
      " ",
      "\n",
      "\t",
      "\r",
      "```",
      "`",
      "target",
      "x_1",
      ";",
      "{",
      "=",
      "\xC3\xA9",
      "\xFF",              // never a character
      "\xED\xA0\x80",      // a surrogate
      "\xC0\xAF",          // an overlong form
      "\xE2",              // a cut sequence
      "\xE2\x80\xA8",      // LINE SEPARATOR, white space
      "\xC2\xA0",          // NO-BREAK SPACE
      "\xC2\x85",          // NEXT LINE, white space but no separator
      "\xE3\x80\x80",      // IDEOGRAPHIC SPACE
      "\xCC\x81",          // a combining mark
      "\xE2\x80\x8D",      // ZERO WIDTH JOINER
      "\xD9\xA3",          // an Arabic-Indic digit
      "\xE2\x80\xBF",      // a connector punctuation
      "\xF0\x9F\x98\x80",  // an emoji, no word character
      "\xE4\xB8\xAD",      // a CJK ideograph
  };
  std::string text;
  const int count = static_cast<int>(rng() % 14);
  for (int i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
  return text;
}

std::string show(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

constexpr int kRounds = 20000;

TEST(Patterns, TagScannersAgreeWithTheBacktrackingEngine) {
  struct Tag {
    const char* tag;
    const char* attribute;
  };
  for (const Tag t :
       {Tag{"<script", "type=\""}, Tag{"<style", "lang=\""}, Tag{"<template", "lang=\""}}) {
    Oracle oracle(std::string(t.tag) + "(?:.*" + t.attribute + "(.*)\")?.*?>");
    std::mt19937 rng(7);
    for (int round = 0; round < kRounds; ++round) {
      const std::string text = random_text(rng);
      const auto expected = oracle.match(text, 1);
      const auto actual = match_tag_open(text, t.tag, t.attribute);
      ASSERT_EQ(actual.has_value(), expected.has_value()) << show(text);
      if (!actual) continue;
      ASSERT_EQ(actual->whole, expected->first) << show(text);
      ASSERT_EQ(actual->attribute, expected->second) << show(text);
    }
  }
}

TEST(Patterns, FenceScannersAgreeWithTheBacktrackingEngine) {
  Oracle open("```[^" + kSpace + "]+[" + kSpace + "]");
  Oracle close("```[" + kSpace + "]?");
  std::mt19937 rng(11);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = random_text(rng);
    const auto expected_open = open.match(text, 0);
    const auto actual_open = match_fence_open(text);
    ASSERT_EQ(actual_open.has_value(), expected_open.has_value()) << show(text);
    if (actual_open) {
      ASSERT_EQ(*actual_open, expected_open->first) << show(text);
    }
    const auto expected_close = close.match(text, 0);
    const auto actual_close = match_fence_close(text);
    ASSERT_EQ(actual_close.has_value(), expected_close.has_value()) << show(text);
    if (actual_close) {
      ASSERT_EQ(*actual_close, expected_close->first) << show(text);
    }
  }
}

TEST(Patterns, TargetDeclarationAgreesWithTheBacktrackingEngine) {
  const std::string boundary =
      "(?:(?<=" + kWord + ")(?!" + kWord + ")|(?<!" + kWord + ")(?=" + kWord + "))";
  Oracle oracle("(?m)" + boundary + "target[" + kSpace + "]+(" + kWord + "+)[" + kSpace +
                "]*($|;|\\{)");
  std::mt19937 rng(13);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = random_text(rng);
    const auto expected = oracle.match(text, 1);
    const auto actual = match_target_declaration(text);
    ASSERT_EQ(actual.has_value(), expected.has_value()) << show(text);
    if (actual) {
      ASSERT_EQ(*actual, *expected->second) << show(text);
    }
  }
}

struct TagCase {
  std::string_view text;
  std::optional<Span> whole, attribute;
};

TEST(Patterns, TagMatchesReachTheLastQuoteThatSomeGreaterThanFollows) {
  const TagCase cases[] = {
      {"<script>", Span{0, 8}, std::nullopt},
      {"x <script type=\"text/x-python\">", Span{2, 29}, Span{16, 13}},
      {"<script type=\"a\" src=\"b\">c</script>", Span{0, 25}, Span{14, 9}},
      {"<script type=\"a\">\"", Span{0, 17}, Span{14, 1}},
      {"<script type=\"a\">x\"y>", Span{0, 21}, Span{14, 4}},
      {"<script type=\"a\"", std::nullopt, std::nullopt},
      {"<script\n>", std::nullopt, std::nullopt},
      {"<script \xFF>", std::nullopt, std::nullopt},
      {"<script \xFF><script>", Span{10, 8}, std::nullopt},
  };
  for (const TagCase& c : cases) {
    const auto match = match_tag_open(c.text, "<script", "type=\"");
    ASSERT_EQ(match.has_value(), c.whole.has_value()) << show(c.text);
    if (!match) continue;
    EXPECT_EQ(match->whole, *c.whole) << show(c.text);
    EXPECT_EQ(match->attribute, c.attribute) << show(c.text);
  }
}

TEST(Patterns, ManyAttributesWithoutEndAreMatchedOnce) {
  // A backtracking engine gives up on this one (its match limit); the match is the bare tag.
  std::string text = "<script>";
  for (int i = 0; i < 300; ++i) text += " type=\"a\"";
  const auto match = match_tag_open(text, "<script", "type=\"");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->whole, (Span{0, 8}));
  EXPECT_FALSE(match->attribute.has_value());
  // Thousands of starts with no '>' anywhere: each run is looked at once.
  std::string starts;
  for (int i = 0; i < 20000; ++i) starts += "<script \xFF";
  EXPECT_FALSE(match_tag_open(starts, "<script", "type=\"").has_value());
  std::string fences(100000, '`');
  EXPECT_FALSE(match_fence_open(fences).has_value());
}

}  // namespace
}  // namespace cotal::patterns
