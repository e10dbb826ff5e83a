/*
 * Checks the titles and values of the text summary's fields by building each field by hand and
 * passing it to field_title and field_value, so no repository and no run of the program is needed.
 * For fields whose value is plain text, value_texts flattens the styled lines into strings and
 * checks the segment style on the way. The language bar and the activity line carry other styles,
 * so bar_cells and activity_text take those apart instead, and the legend and time tests compare
 * whole styled lines or single segments. An empty list of lines is how a field says it has nothing
 * to show, which many rows expect for empty input.
 */
#include <gtest/gtest.h>

#include "render/fields/field.h"
#include "render/styled_line_print.h"

namespace rg {
namespace {

using Kind = SegmentStyle::Kind;

// Changes the separator alone, so the other options keep their defaults and a row's expected text
// depends on just this one setting.
RenderOptions with_separator(NumberSeparator separator) {
  RenderOptions options;
  options.number_separator = separator;
  return options;
}

// The value as one text per line; every segment must be a Value segment.
template <class Field>
std::vector<std::string> value_texts(const Field& field,
                                     const RenderOptions& options = RenderOptions{}) {
  std::vector<std::string> texts;
  for (const StyledLine& line : field_value(field, options)) {
    std::string text;
    for (const Segment& segment : line.segments) {
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
      // in a function that returns one. A wrong style is reported and the text is still collected.
      EXPECT_EQ(segment.style.kind, Kind::Value);
      text += segment.text;
    }
    // Joining the segments hides where one ends and the next begins; a test that cares about the
    // split has to look at the segments itself.
    texts.push_back(text);
  }
  return texts;
}

using Texts = std::vector<std::string>;

// Default-built fields are enough here because these titles are fixed. The titles of languages,
// authors and churn depend on their contents and are checked with those fields below.
TEST(TextFields, Titles) {
  EXPECT_EQ(field_title(ProjectInfo{}), "Project");
  EXPECT_EQ(field_title(DescriptionInfo{}), "Description");
  EXPECT_EQ(field_title(HeadInfo{}), "HEAD");
  EXPECT_EQ(field_title(PendingInfo{}), "Pending");
  EXPECT_EQ(field_title(VersionInfo{}), "Version");
  EXPECT_EQ(field_title(UnreleasedInfo{}), "Unreleased");
  EXPECT_EQ(field_title(CreatedInfo{}), "Created");
  EXPECT_EQ(field_title(DependenciesInfo{}), "Dependencies");
  EXPECT_EQ(field_title(LastChangeInfo{}), "Last change");
  EXPECT_EQ(field_title(ActivityInfo{}), "Activity");
  EXPECT_EQ(field_title(ContributorsInfo{}), "Contributors");
  EXPECT_EQ(field_title(UrlInfo{}), "URL");
  EXPECT_EQ(field_title(CommitsInfo{}), "Commits");
  EXPECT_EQ(field_title(LocInfo{}), "Lines of code");
  EXPECT_EQ(field_title(SizeInfo{}), "Size");
  EXPECT_EQ(field_title(LicenseInfo{}), "License");
}

// A zero count drops its part, two zero counts drop the brackets as well, and a count of 1 takes
// the singular. The separator applies to both counts.
TEST(TextFields, ProjectVariants) {
  struct Row {
    uint64_t branches, tags;
    NumberSeparator separator;
    Texts expected;
  };
  const Row rows[] = {
      {0, 0, NumberSeparator::Plain, {"glim"}},
      {1, 0, NumberSeparator::Plain, {"glim (1 branch)"}},
      {0, 2, NumberSeparator::Plain, {"glim (2 tags)"}},
      {0, 1, NumberSeparator::Plain, {"glim (1 tag)"}},
      {3, 4, NumberSeparator::Plain, {"glim (3 branches, 4 tags)"}},
      {1, 1, NumberSeparator::Plain, {"glim (1 branch, 1 tag)"}},
      {1200, 3400, NumberSeparator::Comma, {"glim (1,200 branches, 3,400 tags)"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        value_texts(ProjectInfo{"glim", row.branches, row.tags}, with_separator(row.separator)),
        row.expected);
  }
  // Without a name there is no line at all, even though the counts 3 and 4 could be shown.
  EXPECT_EQ(value_texts(ProjectInfo{"", 3, 4}), Texts{});
}

// Runs of white space count as one break and leading or trailing space adds no word, so twelve
// words give lines of 5, 5 and 2. A missing, empty or blank description gives no line, not one
// empty line. The last row has seven words, so the accented letter lands second on the second
// line.
TEST(TextFields, DescriptionIsSplitIntoLinesOfFiveWords) {
  struct Row {
    std::optional<std::string> description;
    Texts expected;
  };
  const Row rows[] = {
      {std::nullopt, {}},
      {"", {}},
      {" \t\n ", {}},
      {"one", {"one"}},
      {"  a  b\tc\nd e  ", {"a b c d e"}},
      {"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12", {"w1 w2 w3 w4 w5", "w6 w7 w8 w9 w10", "w11 w12"}},
      // No-break, ideographic and narrow spaces split words too; a non-space letter does not.
      {"a\u00A0b\u3000c\u202Fd\u2028e\u0085f \u00E9", {"a b c d e", "f \u00E9"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(value_texts(DescriptionInfo{row.description}), row.expected);
  }
}

TEST(TextFields, ShortValues) {
  const RenderOptions comma = with_separator(NumberSeparator::Comma);
  // A commit without refs gets no empty brackets.
  EXPECT_EQ(value_texts(HeadInfo{{"1a2b3c4", {}}}), Texts{"1a2b3c4"});
  EXPECT_EQ(value_texts(HeadInfo{{"1a2b3c4", {"main", "origin/main"}}}),
            Texts{"1a2b3c4 (main, origin/main)"});

  EXPECT_EQ(value_texts(VersionInfo{"v1.2.3"}), Texts{"v1.2.3"});
  EXPECT_EQ(value_texts(VersionInfo{""}), Texts{});

  // Zero is a real answer here and keeps its line, unlike the zero dependency count below.
  EXPECT_EQ(value_texts(UnreleasedInfo{"v1", 0}), Texts{"0 commits"});
  EXPECT_EQ(value_texts(UnreleasedInfo{"v1", 1}), Texts{"1 commit"});
  EXPECT_EQ(value_texts(UnreleasedInfo{"v1", 1234}, comma), Texts{"1,234 commits"});

  // The line needs both a count above zero and a manifest type; if either is missing the field is
  // empty.
  EXPECT_EQ(value_texts(DependenciesInfo{12, "Cargo"}), Texts{"12 (Cargo)"});
  EXPECT_EQ(value_texts(DependenciesInfo{1000, "Npm"}, comma), Texts{"1,000 (Npm)"});
  EXPECT_EQ(value_texts(DependenciesInfo{0, "Npm"}), Texts{});
  EXPECT_EQ(value_texts(DependenciesInfo{5, std::nullopt}), Texts{});

  // The total appears when it is greater than the second number: 3 against 3 gives nothing, 4
  // against 3 gives "4".
  EXPECT_EQ(value_texts(ContributorsInfo{3, 3}), Texts{});
  EXPECT_EQ(value_texts(ContributorsInfo{4, 3}), Texts{"4"});
  EXPECT_EQ(value_texts(ContributorsInfo{1500, 3}, comma), Texts{"1,500"});

  EXPECT_EQ(value_texts(UrlInfo{"https://example.org/glim"}), Texts{"https://example.org/glim"});
  EXPECT_EQ(value_texts(UrlInfo{""}), Texts{});

  EXPECT_EQ(value_texts(CommitsInfo{123, true}), Texts{"123 (shallow)"});
  EXPECT_EQ(value_texts(CommitsInfo{0, false}), Texts{"0"});
  EXPECT_EQ(value_texts(CommitsInfo{12345, false}, comma), Texts{"12,345"});

  EXPECT_EQ(value_texts(LocInfo{0}), Texts{"0"});
  EXPECT_EQ(value_texts(LocInfo{1234567}, with_separator(NumberSeparator::Underscore)),
            Texts{"1_234_567"});

  EXPECT_EQ(value_texts(LicenseInfo{"MIT OR Apache-2.0"}), Texts{"MIT OR Apache-2.0"});
  EXPECT_EQ(value_texts(LicenseInfo{""}), Texts{});
}

// The text order differs from the member order: added 1, deleted 3, modified 2 reads "2+- 1+ 3-".
// Parts that are zero are left out. The comma separator is passed on purpose, so that 1200 staying
// "1200" shows that this field ignores it.
TEST(TextFields, PendingCounts) {
  struct Row {
    uint64_t added, deleted, modified;
    Texts expected;
  };
  const Row rows[] = {
      {0, 0, 0, {}},      {1, 3, 2, {"2+- 1+ 3-"}}, {0, 3, 0, {"3-"}}, {1, 0, 0, {"1+"}},
      {0, 0, 2, {"2+-"}}, {1200, 0, 0, {"1200+"}},  // plain counts, never grouped
  };
  for (const Row& row : rows) {
    EXPECT_EQ(value_texts(PendingInfo{row.added, row.deleted, row.modified},
                          with_separator(NumberSeparator::Comma)),
              row.expected);
  }
}

// 1152 / 1024 is 1.125, shown with two decimals as 1.13, while trailing zeros are dropped, as in
// "1 KiB" and "1.5 KiB". The separator groups the file count but not the size, hence "1023 B", and
// a file count of 0 drops the brackets.
TEST(TextFields, SizeWithFileCount) {
  struct Row {
    uint64_t bytes, files;
    std::string expected;
  };
  const Row rows[] = {
      {1023, 0, "1023 B"},
      {1024, 1, "1 KiB (1 file)"},
      {1152, 2, "1.13 KiB (2 files)"},
      {1536, 1234, "1.5 KiB (1,234 files)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(value_texts(SizeInfo{row.bytes, row.files}, with_separator(NumberSeparator::Comma)),
              Texts{row.expected});
  }
}

// Languages --------------------------------------------------------------------------------

LanguagesInfo languages(std::vector<LanguageWithPercentage> entries) {
  return {std::move(entries)};
}

// Returns the width of each coloured stretch of the bar, which is the first line of the field's
// value; the legend lines after it are not looked at.
std::vector<size_t> bar_cells(const LanguagesInfo& field) {
  const std::vector<StyledLine> lines = field_value(field, RenderOptions{});
  std::vector<size_t> cells;
  for (const Segment& segment : lines.at(0).segments) {
    EXPECT_EQ(segment.style.kind, Kind::ChipBackground);
    // The byte length equals the number of cells only while the text is made of spaces, so this
    // check has to hold for the sizes below to mean anything.
    EXPECT_EQ(segment.text.find_first_not_of(' '), std::string::npos);
    cells.push_back(segment.text.size());
  }
  return cells;
}

// The full bar is 26 cells and each share gets its percentage of that, rounded, but at least one
// cell. So 0.01 % still shows, and 60, 39.5 and the 0.5 left over give 15.6, 10.27 and 0.13, that
// is 16, 10 and 1, a total of 27. Shares that are negative, infinite or not a number also fall
// back to one cell, and an empty list is one full-width "Other".
TEST(LanguagesField, BarCellsAreRoundedPerShare) {
  struct Row {
    std::vector<LanguageWithPercentage> entries;
    std::vector<size_t> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {{{Language::Rust, 100}}, {26}},
      // Each share is rounded on its own: 8.684 -> 9, 8.658 -> 9; no normalising to 26.
      {{{Language::Rust, 33.4}, {Language::Go, 33.3}, {Language::C, 33.3}}, {9, 9, 9}},
      // 50 % of 26 is 13 exactly; 25 % is 6.5, a half, rounded away from zero.
      {{{Language::Rust, 50}, {Language::Go, 25}, {Language::C, 25}}, {13, 7, 7}},
      {{{Language::Rust, 99.99}, {Language::Go, 0.01}}, {26, 1}},
      // The remainder of 0.5 % is "Other", with its own cell.
      {{{Language::Rust, 60}, {Language::Go, 39.5}}, {16, 10, 1}},
      {{}, {26}},
      {{{Language::Rust, nan}, {Language::Go, 100}}, {1, 26}},
      {{{Language::Rust, 100}, {Language::Go, -5}, {Language::C, inf}}, {26, 1, 1}},
  };
  for (const Row& row : rows) EXPECT_EQ(bar_cells(languages(row.entries)), row.expected);
}

// The plural follows the number of entries in the legend, "Other" included: Rust at 99 % alone
// leaves 1 % over and so counts as two.
TEST(LanguagesField, TitleCountsOther) {
  EXPECT_EQ(field_title(languages({{Language::Rust, 100}})), "Language");
  EXPECT_EQ(field_title(languages({})), "Language");
  EXPECT_EQ(field_title(languages({{Language::Rust, 99}})), "Languages");
  EXPECT_EQ(field_title(languages({{Language::Rust, 50}, {Language::Go, 50}})), "Languages");
  // Within 1e-9 of 100 there is no Other.
  EXPECT_EQ(field_title(languages({{Language::Rust, 100 - 1e-10}})), "Language");
}

TEST(LanguagesField, LegendPairsItemsWithOnePercentDecimal) {
  const std::vector<StyledLine> lines =
      field_value(languages({{Language::Rust, 60}, {Language::Go, 39.5}}), RenderOptions{});
  // Fatal, because the lines are indexed without a bounds check further down. Three lines are the
  // bar and two legend lines, at two items a line.
  ASSERT_EQ(lines.size(), 3u);
  const std::string dot = "\u25CF";
  // An item is three segments (icon, space, text) and one plain space parts it from the next, so
  // the second item's icon is segment 4. The tests below rely on these positions.
  const StyledLine first{{
      {SegmentStyle::chip_foreground(0, Language::Rust), dot},
      plain(" "),
      value_segment("Rust (60.0 %)"),
      plain(" "),
      {SegmentStyle::chip_foreground(1, Language::Go), dot},
      plain(" "),
      value_segment("Go (39.5 %)"),
  }};
  const StyledLine second{{
      {SegmentStyle::chip_foreground(2, std::nullopt), dot},
      plain(" "),
      value_segment("Other (0.5 %)"),
  }};
  EXPECT_EQ(lines[1], first);
  EXPECT_EQ(lines[2], second);
  // The bar numbers its chips as the legend does: "Other" has index 2 and no language in both.
  EXPECT_EQ(lines[0].segments[2].style, SegmentStyle::chip_background(2, std::nullopt));
}

TEST(LanguagesField, PercentagesRoundTiesToEven) {
  struct Row {
    double percentage;
    std::string legend;
  };
  const Row rows[] = {
      {12.25, "C (12.2 %)"},  // an exact tie: even digit
      {12.35, "C (12.3 %)"},  // 12.35 is stored below the tie
      {0.05, "C (0.1 %)"},    // stored above the tie
      {33.35, "C (33.4 %)"},  // stored above the tie
      {100, "C (100.0 %)"},  {0.04, "C (0.0 %)"},
  };
  for (const Row& row : rows) {
    // Segment 2 of the first legend line is the text of the first item. Any remainder becomes an
    // "Other" item after it, which this test does not read.
    const auto lines = field_value(languages({{Language::C, row.percentage}}), RenderOptions{});
    EXPECT_EQ(lines.at(1).segments.at(2).text, row.legend) << row.percentage;
  }
}

TEST(LanguagesField, NerdFontIconsLeaveOtherAsADot) {
  RenderOptions nerd;
  nerd.nerd_fonts = true;
  // Rust and Abap add up to 90 %, so the remaining 10 % forms the "Other" item on the second
  // legend line.
  const auto lines = field_value(languages({{Language::Rust, 50}, {Language::Abap, 40}}), nerd);
  EXPECT_EQ(lines.at(1).segments.at(0).text, "\uE7A8");
  EXPECT_EQ(lines.at(1).segments.at(4).text, "\u25CF");  // abap has no icon of its own
  EXPECT_EQ(lines.at(2).segments.at(0).text, "\u25CF");  // Other
  // An icon beyond U+FFFF takes four bytes.
  const auto emoji = field_value(languages({{Language::Emojicode, 100}}), nerd);
  EXPECT_EQ(emoji.at(1).segments.at(0).text, "\xF3\xB1\x81\x84");
}

// Unlike most empty fields, this one still gives a bar and a legend line.
TEST(LanguagesField, EmptyListIsAllOther) {
  const auto lines = field_value(languages({}), RenderOptions{});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].segments.at(2).text, "Other (100.0 %)");
}

// Authors, Activity, Churn -------------------------------------------------------------------

TEST(AuthorsField, PercentSignsLineUpUnderTheFirst) {
  // The last two numbers of an author are the commits and then the percentage, while the text puts
  // the percentage first.
  const AuthorsInfo authors{{
      {"Ann", std::nullopt, 1700, 85},
      {"Bo", std::nullopt, 200, 10},
      {"Cy", std::nullopt, 100, 5},
  }};
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // further macro arguments. " 5%" has one space because it is a digit shorter than "85%".
  EXPECT_EQ(value_texts(authors, with_separator(NumberSeparator::Comma)),
            (Texts{"85% Ann 1,700", "10% Bo 200", " 5% Cy 100"}));
  EXPECT_EQ(field_title(authors), "Authors");
}

TEST(AuthorsField, EmailsAndTitles) {
  const AuthorsInfo one{{{"Ann", "ann@example.org", 3, 100}}};
  EXPECT_EQ(value_texts(one), Texts{"100% Ann <ann@example.org> 3"});
  EXPECT_EQ(field_title(one), "Author");
  // A later author with more digits than the first gets the difference as well.
  const AuthorsInfo growing{{{"A", std::nullopt, 1, 5}, {"B", std::nullopt, 1, 100}}};
  // 100 has three digits against one in the first author's 5, so the difference of two becomes two
  // leading spaces.
  EXPECT_EQ(value_texts(growing), (Texts{"5% A 1", "  100% B 1"}));
  EXPECT_EQ(value_texts(AuthorsInfo{}), Texts{});
  EXPECT_EQ(field_title(AuthorsInfo{}), "Author");
}

// Puts "|" between the two segments, so the expected text shows where the sparkline ends; the
// space after it belongs to the value segment.
std::string activity_text(const std::vector<uint64_t>& months) {
  const auto lines = field_value(ActivityInfo{months}, with_separator(NumberSeparator::Comma));
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.at(0).segments.size(), 2u);
  EXPECT_EQ(lines.at(0).segments.at(0).style.kind, Kind::Sparkline);
  EXPECT_EQ(lines.at(0).segments.at(1).style.kind, Kind::Value);
  return lines.at(0).segments.at(0).text + "|" + lines.at(0).segments.at(1).text;
}

// A month of zero gets the lowest of eight bars and any other month at least the second. The rows
// fit 1 + ceil(7 * count / largest): with a largest of 6, a count of 1 gives 1 + 2, the third bar.
// Twelve months read "1y". In the last row the sum stops at the 64-bit maximum; wrapping round
// would give 0 commits.
TEST(ActivityField, SparklineAndSummary) {
  struct Row {
    std::vector<uint64_t> months;
    std::string expected;
  };
  const Row rows[] = {
      {std::vector<uint64_t>(12, 0), "▁▁▁▁▁▁▁▁▁▁▁▁| 0 commits (1y)"},
      {{0, 0, 1}, "▁▁█| 1 commit (3m)"},
      {{1, 7}, "▂█| 8 commits (2m)"},
      {{0, 1, 2, 3, 4, 5, 6}, "▁▃▄▅▆▇█| 21 commits (7m)"},
      {{1000, 500, 1}, "█▅▂| 1,501 commits (3m)"},
      {{}, "| 0 commits (0m)"},
      {{UINT64_MAX, 1}, "█▂| 18,446,744,073,709,551,615 commits (2m)"},
  };
  for (const Row& row : rows) EXPECT_EQ(activity_text(row.months), row.expected);
  EXPECT_EQ(field_title(ActivityInfo{}), "Activity");
}

// Parts are what lies between slashes, empty ones included. "/etc/hosts" therefore has three parts
// and is cut, and "a//b" keeps an empty part and "b", which gives the double slash after the
// ellipsis.
TEST(ChurnField, PathsAreCutToTheirLastTwoParts) {
  const ChurnInfo churn{{
                            {"docs/guide/intro.md", 12},
                            {"docs/intro.md", 3},
                            {"/etc/hosts", 1},
                            {"README.md", 1234},
                            {"a//b", 2},
                        },
                        40};
  EXPECT_EQ(value_texts(churn, with_separator(NumberSeparator::Comma)),
            (Texts{"\u2026/guide/intro.md 12", "docs/intro.md 3", "\u2026/etc/hosts 1",
                   "README.md 1,234", "\u2026//b 2"}));
  // The title shows the second member as it is, not the sum of the counts listed, and does not
  // group it: 1234 stays "1234" here but becomes "1,234" in a line.
  EXPECT_EQ(field_title(churn), "Churn (40)");
  EXPECT_EQ(field_title(ChurnInfo{{}, 1234}), "Churn (1234)");
  EXPECT_EQ(value_texts(ChurnInfo{{}, 5}), Texts{});
}

TEST(TimeFields, ValueFollowsTheClockAndTheIsoFlag) {
  // A fixed clock three weeks (3 * 604800 seconds) after the time under test keeps "3 weeks ago"
  // true on whatever day the test runs.
  const Clock clock = [] { return int64_t{951782400 + 3 * 604800}; };
  RenderOptions iso;
  iso.iso_time = true;
  const auto relative = field_value(CreatedInfo{{951782400, 0}}, RenderOptions{}, clock);
  EXPECT_EQ(relative, (std::vector<StyledLine>{value_line("3 weeks ago")}));
  const auto absolute = field_value(LastChangeInfo{{951782400, 0}}, iso, clock);
  EXPECT_EQ(absolute, (std::vector<StyledLine>{value_line("2000-02-29T00:00:00Z")}));
}

}  // namespace
}  // namespace rg
