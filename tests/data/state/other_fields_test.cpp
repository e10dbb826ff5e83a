#include <gtest/gtest.h>

#include "data/state/language_fields.h"
#include "data/state/manifest_fields.h"
#include "support/fresh_assembler.h"

namespace rg {
namespace {

using test::fresh;

TEST(AddLanguages, SharesAreOfAllCountedLines) {
  struct Case {
    LanguageLines lines;
    uint64_t number_of_languages;
    std::vector<double> percentages;
    uint64_t lines_of_code;
  };
  // The tests compare languages for identity alone, so plain numbers do as values.
  const Language a = static_cast<Language>(0), b = static_cast<Language>(1),
                 c = static_cast<Language>(2);
  // Shares are of the total, even when fewer languages are shown: 750 of 1000 lines stays 75%, not
  // 100%. A limit of 0 still gives the field, with an empty list. 2 / 3 * 100 ends in ...66 as a
  // double while 200 / 3 ends in ...67, so the exact comparison below depends on the order of the
  // operations.
  const Case cases[] = {
      {{{a, 750}, {b, 250}}, 1, {75.0}, 1000},
      {{{a, 2}, {b, 1}}, 6, {66.66666666666666, 33.33333333333333}, 3},
      {{{a, 5}, {b, 3}, {c, 2}}, 0, {}, 10},
      {{{a, 5}, {b, 3}, {c, 2}}, 2, {50.0, 30.0}, 10},
  };
  for (const Case& t : cases) {
    InfoAssembler assembler =
        add_loc(add_languages(fresh(), t.lines, t.number_of_languages), t.lines);
    ASSERT_EQ(assembler.fields().size(), 2u);
    const auto& languages =
        std::get<LanguagesInfo>(assembler.fields()[0]).languages_with_percentage;
    // Stops here on a wrong length, since the loop indexes both lists together.
    ASSERT_EQ(languages.size(), t.percentages.size());
    for (size_t i = 0; i < languages.size(); ++i) {
      EXPECT_EQ(languages[i].language, t.lines[i].first);
      EXPECT_EQ(languages[i].percentage, t.percentages[i]);  // exactly: division first
    }
    EXPECT_EQ(std::get<LocInfo>(assembler.fields()[1]).lines_of_code, t.lines_of_code);
  }
}

TEST(AddLanguages, NothingWithoutStatisticsOrWhenDisabled) {
  // Without statistics neither call adds a field, although nothing is disabled.
  EXPECT_TRUE(add_loc(add_languages(fresh(), std::nullopt, 6), std::nullopt).fields().empty());
  LanguageLines lines{{static_cast<Language>(0), 1}};
  EXPECT_TRUE(add_loc(add_languages(fresh({InfoFieldKind::Languages, InfoFieldKind::LinesOfCode}),
                                    lines, 6),
                      lines)
                  .fields()
                  .empty());
}

TEST(AddDescription, CopiesTheManifestsDescription) {
  PackageManifest described;
  described.description = "A tool";
  PackageManifest empty_description;
  empty_description.description = "";
  // An empty description stays distinct from an absent one. The field itself is added in all four
  // rows, even without a manifest.
  const std::pair<std::optional<PackageManifest>, std::optional<std::string>> cases[] = {
      {described, "A tool"},
      {empty_description, ""},
      {PackageManifest{}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [manifest, expected] : cases) {
    InfoAssembler assembler = add_description(fresh(), manifest);
    ASSERT_EQ(assembler.fields().size(), 1u);
    EXPECT_EQ(std::get<DescriptionInfo>(assembler.fields()[0]).description, expected);
  }
  EXPECT_TRUE(add_description(fresh({InfoFieldKind::Description}), described).fields().empty());
}

TEST(AddDependencies, CountsAndNamesTheManifestKind) {
  PackageManifest cargo;
  cargo.manifest_type = PackageManager::Cargo;
  PackageManifest npm;
  npm.number_of_dependencies = 12;
  // `cargo` leaves the count at its default and `npm` leaves the type at its default, so the rows
  // also fix these defaults as 0 and "Npm".
  const std::tuple<std::optional<PackageManifest>, uint64_t, std::optional<std::string>> cases[] = {
      {cargo, 0, "Cargo"},
      {npm, 12, "Npm"},
      {std::nullopt, 0, std::nullopt},
  };
  for (const auto& [manifest, count, type] : cases) {
    InfoAssembler assembler = add_dependencies(fresh(), manifest);
    ASSERT_EQ(assembler.fields().size(), 1u);
    const auto& info = std::get<DependenciesInfo>(assembler.fields()[0]);
    EXPECT_EQ(info.number_of_dependencies, count);
    EXPECT_EQ(info.manifest_type, type);
  }
  EXPECT_TRUE(add_dependencies(fresh({InfoFieldKind::Dependencies}), cargo).fields().empty());
}

}  // namespace
}  // namespace rg
