#include "render/ascii/logo.h"

#include <gtest/gtest.h>

#include "render/styled_line_print.h"

namespace rg {
namespace {

using TokenKind = LogoToken::Kind;

std::vector<LogoToken> tokens_of(std::string_view line) {
  std::vector<LogoToken> tokens;
  LogoTokens scanner(line);
  while (std::optional<LogoToken> token = scanner.next()) tokens.push_back(*token);
  return tokens;
}

LogoToken marker(uint32_t digit) { return {TokenKind::Marker, digit, {}}; }
LogoToken space() { return {TokenKind::Space, 0, " "}; }
LogoToken ch(std::string_view text) { return {TokenKind::Char, 0, text}; }

// Tokens compare their text too; markers carry their three bytes.
void expect_tokens(std::string_view line, std::vector<LogoToken> expected) {
  std::vector<LogoToken> got = tokens_of(line);
  for (LogoToken& token : got) {
    if (token.kind == TokenKind::Marker) token.text = {};
  }
  EXPECT_EQ(got, expected) << line;
}

TEST(LogoTokens, MarkersSpacesAndCharacters) {
  expect_tokens("{1}a b", {marker(1), ch("a"), space(), ch("b")});
  expect_tokens("{{2}", {ch("{"), marker(2)});
  expect_tokens("{x}", {ch("{"), ch("x"), ch("}")});
  expect_tokens("{12}", {ch("{"), ch("1"), ch("2"), ch("}")});
  expect_tokens("a{", {ch("a"), ch("{")});
  expect_tokens("{9", {ch("{"), ch("9")});
  expect_tokens("\t\xE4\xB8\xAD\xF0\x9F\x98\x80",
                {ch("\t"), ch("\xE4\xB8\xAD"), ch("\xF0\x9F\x98\x80")});
  expect_tokens("", {});
}

TEST(LogoLines, KeptLines) {
  struct Row {
    std::string logo;
    std::vector<std::string_view> expected;
  };
  const Row rows[] = {
      {"\n\nab\ncd\n", {"ab", "cd"}},
      {"  \nab", {"  ", "ab"}},        // a leading line of blanks stays
      {"ab\n  \n{1}\n\n", {"ab"}},     // trailing lines without a Char go
      {"ab\n\ncd", {"ab", "", "cd"}},  // an empty line in the middle stays
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"a\rb\ncd\r", {"a\rb", "cd\r"}},  // a CR not before a line feed is a character
      {"", {}},
      {"   \n  ", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(kept_logo_lines(row.logo), row.expected) << row.logo;
}

TEST(LogoLines, Geometry) {
  struct Row {
    std::vector<std::string_view> lines;
    LogoGeometry expected;
  };
  const Row rows[] = {
      {{"  ab", "   c"}, {2, 4, 2}},
      {{"{0}  {1}ab  ", "   c"}, {2, 4, 2}},
      {{"  ab", "", "   c"}, {0, 4, 4}},
      {{"   ", " x"}, {1, 2, 1}},
      {{"\xE4\xB8\xAD\xE4\xB8\xAD"}, {0, 2, 2}},  // wide characters are one column each
      {{}, {0, 0, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(logo_geometry(row.lines), row.expected);
}

Segment logo_segment(std::optional<uint32_t> color, std::string text) {
  return {SegmentStyle::logo(color), std::move(text)};
}

TEST(LogoLines, SegmentsCoverTheWidth) {
  struct Row {
    std::string logo;
    std::vector<StyledLine> expected;
  };
  const Row rows[] = {
      {"  ab\n   c",
       {StyledLine{{logo_segment(std::nullopt, "ab")}},
        StyledLine{{logo_segment(std::nullopt, " c")}}}},
      // Markers while skipping still set the colour; every marker closes the run, also a
      // repeated digit; colour starts afresh on every line.
      {"{1} {2}ab{2}c\n {0}x",
       {StyledLine{{logo_segment(2, "ab"), logo_segment(2, "c")}},
        StyledLine{{logo_segment(0, "x"), plain("  ")}}}},
      // A "{" before a marker is drawn in the colour in force before the marker.
      {"{3}{{1}}x", {StyledLine{{logo_segment(3, "{"), logo_segment(1, "}x")}}}},
      // Past the width the rest is ignored, markers included.
      {"ab\nabc  {4}",
       {StyledLine{{logo_segment(std::nullopt, "ab"), plain(" ")}},
        StyledLine{{logo_segment(std::nullopt, "abc")}}}},
      {"ab\n\ncd",
       {StyledLine{{logo_segment(std::nullopt, "ab")}}, StyledLine{{plain("  ")}},
        StyledLine{{logo_segment(std::nullopt, "cd")}}}},
      {"", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(layout_logo(row.logo).lines, row.expected) << row.logo;
}

TEST(LogoLines, PlacedBesideInfoLines) {
  const StyledLine info{{value_segment("i")}};
  // A longer logo: the lower logo lines stand alone.
  EXPECT_EQ(place_beside(layout_logo("ab\ncd"), {info}),
            (std::vector<StyledLine>{
                StyledLine{{logo_segment(std::nullopt, "ab"), plain("   "), value_segment("i")}},
                StyledLine{{logo_segment(std::nullopt, "cd")}}}));
  // A shorter logo: the later info lines are indented by width + 3.
  EXPECT_EQ(place_beside(layout_logo("ab"), {info, info}),
            (std::vector<StyledLine>{
                StyledLine{{logo_segment(std::nullopt, "ab"), plain("   "), value_segment("i")}},
                StyledLine{{plain("  "), plain("   "), value_segment("i")}}}));
  // An empty logo: three blanks before every info line.
  EXPECT_EQ(place_beside(layout_logo(" \n"), {info}),
            (std::vector<StyledLine>{StyledLine{{plain(""), plain("   "), value_segment("i")}}}));
}

}  // namespace
}  // namespace rg
