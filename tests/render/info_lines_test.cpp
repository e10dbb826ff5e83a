/*
 * Checks how an Info value becomes styled lines: title and underline first, then a block for each
 * field that has something to show, then a blank line and a palette row unless the options turn
 * them off. Comparisons are on segments, so style and text must both match.
 */
#include "render/info_lines.h"

#include <gtest/gtest.h>

#include "render/styled_line_print.h"

namespace rg {
namespace {

using Kind = SegmentStyle::Kind;

Segment seg(Kind kind, std::string text) { return {SegmentStyle::of(kind), std::move(text)}; }

// Without this option even an empty Info gets two closing lines, which would blur the checks on
// titles and fields.
RenderOptions no_palette() {
  RenderOptions options;
  options.no_color_palette = true;
  return options;
}

TEST(InfoLines, TitleAndUnderline) {
  struct Row {
    std::string user, version;
    std::vector<StyledLine> expected;
  };
  // The underline is as long as the whole title: "jo" has 2 characters, " ~ " 3 and the version
  // 18, giving 23. If either part is empty the tilde goes too, and with both empty there are no
  // lines.
  const Row rows[] = {
      {"jo",
       "git version 2.43.0",
       {StyledLine{{seg(Kind::Title, "jo"), plain(" "), seg(Kind::Tilde, "~"), plain(" "),
                    seg(Kind::Title, "git version 2.43.0")}},
        StyledLine{{seg(Kind::Underline, std::string(23, '-'))}}}},
      {"jo", "", {StyledLine{{seg(Kind::Title, "jo")}}, StyledLine{{seg(Kind::Underline, "--")}}}},
      {"",
       "git 2",
       {StyledLine{{seg(Kind::Title, "git 2")}}, StyledLine{{seg(Kind::Underline, "-----")}}}},
      // The underline counts characters, not bytes.
      {"Zoë",
       "",
       {StyledLine{{seg(Kind::Title, "Zoë")}}, StyledLine{{seg(Kind::Underline, "---")}}}},
      {"", "", {}},
  };
  for (const Row& row : rows) {
    Info info;
    info.title = Title{row.user, row.version};
    EXPECT_EQ(build_info_lines(info, no_palette()), row.expected) << row.user;
  }
  EXPECT_EQ(build_info_lines(Info{}, no_palette()), std::vector<StyledLine>{});
}

TEST(InfoLines, FieldBlocksWithKeysAndIndentedContinuations) {
  Info info;
  info.info_fields = {
      ProjectInfo{"", 1, 1},  // hidden: no name
      VersionInfo{"v2"},
      DescriptionInfo{"a b c d e f"},
      UrlInfo{""},  // hidden: empty
      LanguagesInfo{{{Language::Rust, 100}}},
  };
  const std::vector<StyledLine> lines = build_info_lines(info, no_palette());
  // Version gives one line, Description two and Language two; the hidden fields leave no blank
  // line behind.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (StyledLine{{seg(Kind::Key, "Version"), seg(Kind::Separator, ":"), plain(" "),
                                   value_segment("v2")}}));
  EXPECT_EQ(lines[1], (StyledLine{{seg(Kind::Key, "Description"), seg(Kind::Separator, ":"),
                                   plain(" "), value_segment("a b c d e")}}));
  // The sixth word wraps, and its line is indented by the 11 characters of "Description" plus 2
  // for the colon and blank.
  EXPECT_EQ(lines[2], (StyledLine{{plain(std::string(13, ' ')), value_segment("f")}}));
  EXPECT_EQ(lines[3].segments.at(0), seg(Kind::Key, "Language"));
  // "Language" is 8 characters: the legend line goes 10 blanks in.
  EXPECT_EQ(lines[4].segments.at(0), plain(std::string(10, ' ')));
}

TEST(InfoLines, PaletteCloseTheLines) {
  Info info;
  info.title = Title{"jo", ""};
  const std::vector<StyledLine> lines = build_info_lines(info, RenderOptions{});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], StyledLine{});
  ASSERT_EQ(lines[3].segments.size(), 8u);
  for (uint32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(lines[3].segments[n], (Segment{SegmentStyle::palette(n), "   "}));
  }
  EXPECT_EQ(build_info_lines(Info{}, RenderOptions{}).size(), 2u);
}

TEST(InfoLines, TimesUseTheGivenClock) {
  Info info;
  info.info_fields = {CreatedInfo{{1000, 0}}, LastChangeInfo{{1000 + 86400 * 5 - 7200, 0}}};
  // A fixed clock makes the relative times repeatable: now is five days after creation and 7200
  // seconds after the last change.
  const Clock clock = [] { return int64_t{1000 + 86400 * 5}; };
  const std::vector<StyledLine> lines = build_info_lines(info, no_palette(), clock);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].segments.back(), value_segment("5 days ago"));
  EXPECT_EQ(lines[1].segments.back(), value_segment("2 hours ago"));
}

}  // namespace
}  // namespace rg
