/*
 * Pins the numbering, names and separator texts of the small enumerations that options and output
 * use. Names must parse back to the value they came from, and near misses must be refused.
 */
#include "model/value_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace rg {
namespace {

TEST(ValueLists, NumbersValuesInListOrder) {
  EXPECT_EQ(values<InfoFieldKind>().size(), 19u);
  // The position in the list is the value's number, so inserting or moving an entry shifts those
  // after it and shows up here.
  EXPECT_EQ(values<InfoFieldKind>()[10], InfoFieldKind::LastChange);
  EXPECT_EQ(value_name(InfoFieldKind::LinesOfCode), "lines-of-code");
  EXPECT_EQ(value_name(InfoFieldKind::License), "license");
  EXPECT_EQ(static_cast<int>(LanguageKind::Data), 3);
  EXPECT_EQ(value_name(NumberSeparator::Underscore), "underscore");
  EXPECT_EQ(value_name(ImageProtocol::Iterm), "iterm");
  EXPECT_EQ(value_name(When::Always), "always");
  EXPECT_EQ(value_name(OutputFormat::Yaml), "yaml");
  EXPECT_EQ(values<Shell>().back(), Shell::Zsh);
  static_assert(sizeof(InfoFieldKind) == 1 && sizeof(Shell) == 1);
}

template <class E>
void expect_names_round_trip() {
  // Two values with the same name fail here, since the lookup can return only one of them.
  for (E value : values<E>()) {
    EXPECT_EQ(from_value_name<E>(value_name(value)), value) << value_name(value);
  }
}

TEST(ValueLists, EveryNameParsesBackToItsValue) {
  expect_names_round_trip<InfoFieldKind>();
  expect_names_round_trip<LanguageKind>();
  expect_names_round_trip<NumberSeparator>();
  expect_names_round_trip<ImageProtocol>();
  expect_names_round_trip<When>();
  expect_names_round_trip<OutputFormat>();
  expect_names_round_trip<Shell>();
}

TEST(ValueLists, MatchesNamesExactly) {
  // One near miss for each leniency that is not wanted: other case, outer spaces, a prefix,
  // another or no word separator, and empty text.
  const std::string_view near_misses[] = {"Project", "PROJECT",     " project",   "project ",
                                          "proj",    "last_change", "lastchange", ""};
  for (std::string_view text : near_misses) {
    EXPECT_EQ(from_value_name<InfoFieldKind>(text), std::nullopt) << "'" << text << "'";
  }
  EXPECT_EQ(from_value_name<When>("Auto"), std::nullopt);
  EXPECT_EQ(from_value_name<Shell>("pwsh"), std::nullopt);
  EXPECT_EQ(from_value_name<InfoFieldKind>("last-change"), InfoFieldKind::LastChange);
}

TEST(ValueLists, SeparatorTexts) {
  EXPECT_EQ(separator_text(NumberSeparator::Plain), "");
  EXPECT_EQ(separator_text(NumberSeparator::Comma), ",");
  // The bytes are the UTF-8 form of U+202F, the narrow no-break space, so a number is not broken
  // across lines and an ordinary space would not compare equal.
  EXPECT_EQ(separator_text(NumberSeparator::Space), "\xE2\x80\xAF");
  EXPECT_EQ(separator_text(NumberSeparator::Underscore), "_");
}

}  // namespace
}  // namespace rg
