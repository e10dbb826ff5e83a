/*
 * Feeds JSON texts to Config::from_json and compares the record, the error message or the reader
 * position that comes back, then runs validate on records built in code. Reading and validating
 * are separate steps: reading settles keys, types and integer widths, while validate applies the
 * limits on values, so a text may read well and still be refused later. Whole messages are
 * compared, so a change of wording or column breaks these tests.
 */
#include "cli/config.h"

#include <gtest/gtest.h>

#include "strictjson/reader.h"
#include "support/config_keys.h"

namespace rg {
namespace {

// The reader lives only for this call, so the returned config or error must not point into it.
Result<Config> read(std::string_view text) {
  strictjson::Reader reader(text, 128);
  return Config::from_json(reader);
}

// Gives "ok" on success, so a text that is read when it should be refused shows up as a plain
// string mismatch.
std::string error_of(std::string_view text) {
  auto config = read(text);
  return config.ok() ? "ok" : config.error().message();
}

using test::kAllConfigKeys;

TEST(Config, ReadsEveryKey) {
  auto config = read(R"({
    "disabled-fields": ["url", {"head": null}], "no-title": true,
    "number-of-authors": 0, "number-of-languages": 18446744073709551615,
    "number-of-file-churns": 7, "churn-pool-size": null, "activity-months": 6,
    "exclude": ["a/**", "a/**"], "ignore-author": "bot\\b", "no-merges": true, "email": true,
    "http-url": true, "hide-token": true, "include-hidden": true,
    "language-types": ["prose", "data"], "text-colors": [0, 16, 255], "iso-time": true,
    "number-separator": "underscore", "no-bold": true, "ascii-input": "// # x",
    "ascii-colors": [], "ascii-language": "c++", "true-color": {"always": null},
    "image": "logo.png", "image-protocol": "sixel", "color-resolution": 32,
    "no-color-palette": true, "no-art": true, "nerd-fonts": true, "output": "yaml"})");
  ASSERT_TRUE(config.ok()) << config.error().message();
  const Config& c = *config;
  // An enum value may be written as a string or as an object whose one key is the name and whose
  // value is null; both forms are read into the same list here.
  EXPECT_EQ(c.disabled_fields, (std::vector{InfoFieldKind::Url, InfoFieldKind::Head}));
  EXPECT_TRUE(c.no_title);
  EXPECT_EQ(c.number_of_authors, 0u);
  // 2^64 - 1 is the largest count that fits; one more is refused as a floating point number in the
  // error cases below.
  EXPECT_EQ(c.number_of_languages, UINT64_MAX);
  EXPECT_EQ(c.number_of_file_churns, 7u);
  EXPECT_EQ(c.churn_pool_size, std::nullopt);
  EXPECT_EQ(c.activity_months, 6u);
  EXPECT_EQ(c.exclude, (std::vector<std::string>{"a/**", "a/**"}));
  // Two layers of escaping look alike here: the raw string hands JSON two backslashes, which
  // decode to one, and this C++ literal also holds one, giving the five characters bot\b.
  EXPECT_EQ(c.ignore_author, "bot\\b");
  EXPECT_TRUE(c.no_merges && c.email && c.http_url && c.hide_token && c.include_hidden);
  EXPECT_EQ(c.language_types, (std::vector{LanguageKind::Prose, LanguageKind::Data}));
  // Reading accepts any u8, so 16 and 255 pass here although validate refuses colors of 16 and
  // above.
  EXPECT_EQ(c.text_colors, (std::vector<uint8_t>{0, 16, 255}));
  EXPECT_TRUE(c.iso_time && c.no_bold);
  EXPECT_EQ(c.number_separator, NumberSeparator::Underscore);
  EXPECT_EQ(c.ascii_input, "// # x");
  EXPECT_TRUE(c.ascii_colors.empty());
  EXPECT_EQ(c.ascii_language, from_value_name<Language>("c++"));
  EXPECT_EQ(c.true_color, When::Always);
  EXPECT_EQ(c.image, std::filesystem::path("logo.png"));
  EXPECT_EQ(c.image_protocol, ImageProtocol::Sixel);
  EXPECT_EQ(c.color_resolution, 32u);
  EXPECT_TRUE(c.no_color_palette && c.no_art && c.nerd_fonts);
  EXPECT_EQ(c.output, OutputFormat::Yaml);
}

TEST(Config, EmptyObjectAndNullsGiveTheEmptyRecord) {
  for (const char* text :
       {"{}", "{\"exclude\": [], \"text-colors\": []}",
        "{\"number-of-authors\": null, \"language-types\": null, \"output\": null,"
        " \"ignore-author\": null, \"image\": null, \"ascii-language\": null}",
        "{\"no\\u002dtitle\": false}"}) {
    auto config = read(text);
    ASSERT_TRUE(config.ok()) << text << ": " << config.error().message();
    EXPECT_EQ(*config, Config{}) << text;
  }
}

// An absent or null list leaves the option unset, but [] sets it to an empty list. Folding the two
// together would hide the mistake that validate reports for an empty list.
TEST(Config, KeepsAnEmptyLanguageTypesListApartFromAnAbsentOne) {
  auto config = read(R"({"language-types": []})");
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->language_types, std::vector<LanguageKind>{});
}

// Columns count from 1. A bad key or a scalar of the wrong type is reported at its last byte: in
// {"no-title": null} the value fills columns 14 to 17, so the error says 17. A list where a string
// belongs is reported at its opening bracket. An enum value that starts with a byte fitting
// neither of its forms is reported at that first byte, so true for true-color gives 16 and not 19.
TEST(Config, RefusesWithTheFirstOffendingPlace) {
  struct Case {
    const char* text;
    std::string error;
  };
  const Case cases[] = {
      // Keys: exact bytes only; the unknown key wins over a later bad value.
      {R"({"Output": "json"})",
       std::string("unknown field `Output`, expected ") + kAllConfigKeys + " at line 1 column 9"},
      {R"({"no_title": true})", std::string("unknown field `no_title`, expected ") +
                                    kAllConfigKeys + " at line 1 column 11"},
      {R"({"bogus": 1, "no-title": 1})",
       std::string("unknown field `bogus`, expected ") + kAllConfigKeys + " at line 1 column 8"},
      {R"({"output": null, "output": "json"})", "duplicate field `output` at line 1 column 25"},
      {R"({"no-title": true, "no-title": true})", "duplicate field `no-title` at line 1 column 29"},
      // Flags.
      {R"({"no-title": null})", "invalid type: null, expected a boolean at line 1 column 17"},
      {R"({"no-title": "true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 19"},
      {R"({"no-title": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
      // Counts.
      {R"({"number-of-authors": -1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 24"},
      {R"({"number-of-authors": 3.0})",
       "invalid type: floating point `3.0`, expected u64 at line 1 column 25"},
      {R"({"number-of-authors": 1e2})",
       "invalid type: floating point `100.0`, expected u64 at line 1 column 25"},
      {R"({"number-of-authors": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 42"},
      {R"({"number-of-authors": "3"})",
       "invalid type: string \"3\", expected u64 at line 1 column 25"},
      {R"({"number-of-authors": true})",
       "invalid type: boolean `true`, expected u64 at line 1 column 26"},
      // Colour lists.
      {R"({"text-colors": null})", "invalid type: null, expected a sequence at line 1 column 20"},
      {R"({"text-colors": [256]})",
       "invalid value: integer `256`, expected u8 at line 1 column 20"},
      {R"({"text-colors": [-1]})", "invalid value: integer `-1`, expected u8 at line 1 column 19"},
      {R"({"text-colors": [2.5]})",
       "invalid type: floating point `2.5`, expected u8 at line 1 column 20"},
      {R"({"text-colors": ["1"]})", "invalid type: string \"1\", expected u8 at line 1 column 20"},
      // Texts and paths.
      {R"({"ignore-author": ["a"]})",
       "invalid type: sequence, expected a string at line 1 column 19"},
      {R"({"exclude": "x"})",
       "invalid type: string \"x\", expected a sequence at line 1 column 15"},
      {R"({"exclude": [1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
      {R"({"image": 5})", "invalid type: integer `5`, expected path string at line 1 column 11"},
      // Value names.
      {R"({"output": "xml"})",
       "unknown variant `xml`, expected `json` or `yaml` at line 1 column 16"},
      {R"({"true-color": "sometimes"})",
       "unknown variant `sometimes`, expected one of `auto`, `never`, `always` at line 1 column "
       "26"},
      {R"({"true-color": {"Always": null}})",
       "unknown variant `Always`, expected one of `auto`, `never`, `always` at line 1 column 24"},
      {R"({"true-color": {"always": 1}})",
       "invalid type: integer `1`, expected unit at line 1 column 27"},
      {R"({"true-color": {}})", "expected a string key at line 1 column 17"},
      {R"({"true-color": {"always": null, "never": null}})", "expected `}` at line 1 column 31"},
      {R"({"true-color": 1})", "expected a value at line 1 column 16"},
      {R"({"true-color": true})", "expected a value at line 1 column 16"},
      {R"({"true-color": ["auto"]})", "expected a value at line 1 column 16"},
      {R"({"disabled-fields": [null]})", "expected a value at line 1 column 22"},
      {R"({"disabled-fields": null})",
       "invalid type: null, expected a sequence at line 1 column 24"},
      {R"({"disabled-fields": ["nope"]})",
       "unknown variant `nope`, expected one of `project`, `description`, `head`, `pending`, "
       "`version`, `unreleased`, `created`, `languages`, `dependencies`, `authors`, "
       "`last-change`, `activity`, `contributors`, `url`, `commits`, `churn`, "
       "`lines-of-code`, `size`, `license` at line 1 column 27"},
      {R"({"language-types": "programming"})",
       "invalid type: string \"programming\", expected a sequence at line 1 column 32"},
      // Not an object, and syntax.
      {"\f{}", "expected a value at line 1 column 1"},
      {"[]", "expected a value at line 1 column 1"},
      {"{\n  \"no-title\": true\n",
       "unexpected end of text while reading an object at line 2 "
       "column 19"},
      {"{\"no-title\" true}", "expected `:` after an object key at line 1 column 13"},
      // A key is judged before its ":" is looked at.
      {"{\"bogus\" true}",
       std::string("unknown field `bogus`, expected ") + kAllConfigKeys + " at line 1 column 8"},
      {"{\"bogus\"",
       std::string("unknown field `bogus`, expected ") + kAllConfigKeys + " at line 1 column 8"},
      {"{\"no-title\": true, \"no-title\" 1}", "duplicate field `no-title` at line 1 column 29"},
      {R"({"true-color": {"sometimes" null}})",
       "unknown variant `sometimes`, expected one of `auto`, `never`, `always` at line 1 column "
       "27"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

// The object covers offsets 0 and 1, so the reader stops at 2, before the blank and the x.
// from_json does not reject trailing text; a caller that wants a whole document has to check for
// the end.
TEST(Config, LeavesTheReaderJustAfterTheObject) {
  strictjson::Reader reader("{} x", 128);
  ASSERT_TRUE(Config::from_json(reader).ok());
  EXPECT_EQ(reader.offset(), 2u);
}

// Only the first broken rule is reported: with 4 months and color 20 the months rule hides the
// color rule. Reordering the checks in validate would change these messages.
TEST(Config, ValidatesInRuleOrder) {
  struct Case {
    Config config;
    const char* error;
  };
  // Starts from an unset record, which validates as ok, so a row breaks no rule besides those its
  // lambda touches.
  auto with = [](auto set) {
    Config c;
    set(c);
    return c;
  };
  const Case cases[] = {
      {Config{}, "ok"},
      {with([](Config& c) { c.activity_months = 4; }), "`activity-months` must be one of 3, 6, 12"},
      {with([](Config& c) {
         c.activity_months = 4;
         c.text_colors = {20};
       }),
       "`activity-months` must be one of 3, 6, 12"},
      {with([](Config& c) { c.color_resolution = 8; }),
       "`color-resolution` must be one of 16, 32, 64, 128, 256"},
      {with([](Config& c) {
         // 15 is the highest color allowed. Putting it before 16 shows that later entries are
         // checked too.
         c.ascii_colors = {15, 16};
       }),
       "`ascii-colors` must be below 16"},
      {with([](Config& c) { c.text_colors = {16}; }), "`text-colors` must be below 16"},
      {with([](Config& c) { c.text_colors = {1, 2, 3, 4, 5, 6, 7}; }),
       "`text-colors` takes at most 6 colors"},
      {with([](Config& c) { c.language_types = std::vector<LanguageKind>{}; }),
       "`language-types` takes at least one type"},
      {with([](Config& c) {
         // These values sit at the edges of their rules: the largest month count and resolution,
         // the lowest and highest color, and exactly six colors.
         c.activity_months = 12;
         c.color_resolution = 256;
         c.text_colors = {0, 15, 1, 2, 3, 4};
       }),
       "ok"},
  };
  for (const Case& c : cases) {
    Status status = c.config.validate();
    EXPECT_EQ(status.ok() ? "ok" : status.error().message(), c.error);
  }
}

}  // namespace
}  // namespace rg
