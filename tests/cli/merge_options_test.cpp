/*
 * Checks how command line, configuration file and built-in defaults are merged into one
 * RunOptions. Values are settled field by field, with the command line first and the defaults
 * last, while flags are simply combined. Two decisions need more than precedence: the author
 * pattern from the file is compiled during the merge, and true color may depend on COLORTERM.
 */
#include "cli/merge_options.h"

#include <gtest/gtest.h>

#include "cli/cli.h"
#include "cli/config.h"
#include "platform/environment.h"

namespace rg {
namespace {

// An empty colorterm leaves the variable unset. Both sources are taken by value, so a test can
// pass the same file record several times and change it in between.
Result<RunOptions> merge(Cli cli, std::optional<Config> config, std::string colorterm = "") {
  FixedEnvironment env;
  if (!colorterm.empty()) env.variables["COLORTERM"] = colorterm;
  return merge_run_options(std::move(cli), std::move(config), env);
}

// With no configuration at all the merge still fills in each default. The churn pool size has no
// default number and stays empty.
TEST(RunOptions, NoFileAndNoOptionsGiveTheDefaults) {
  auto options = merge(Cli{}, std::nullopt);
  ASSERT_TRUE(options.ok());
  const InfoOptions& info = options->info;
  EXPECT_EQ(info.input, std::filesystem::path("."));
  EXPECT_TRUE(info.disabled_fields.empty());
  EXPECT_EQ(info.number_of_authors, 3u);
  EXPECT_EQ(info.number_of_languages, 6u);
  EXPECT_EQ(info.number_of_file_churns, 3u);
  EXPECT_EQ(info.churn_pool_size, std::nullopt);
  EXPECT_EQ(info.activity_months, 12u);
  EXPECT_FALSE(info.ignore_author.has_value());
  EXPECT_FALSE(info.no_title || info.no_merges || info.email || info.http_url || info.hide_token ||
               info.include_hidden);
  EXPECT_EQ(info.language_types, (std::vector{LanguageKind::Programming, LanguageKind::Markup}));
  const RenderOptions& render = options->render;
  EXPECT_EQ(render.color_resolution, 64u);
  EXPECT_EQ(render.number_separator, NumberSeparator::Plain);
  EXPECT_FALSE(render.true_color);
  EXPECT_FALSE(render.output || render.image || render.ascii_input || render.ascii_language ||
               render.image_protocol);
}

// The same file record is merged twice, first with an empty command line and then with a filled
// one. The number of authors goes from the default 3 to 5 from the file and then to 2 from the
// option. Lists are replaced and not joined, so Head pushes out Url.
TEST(RunOptions, CommandLineWinsOverTheFileWhichWinsOverDefaults) {
  Config file;
  file.number_of_authors = 5;
  file.churn_pool_size = 40;
  file.disabled_fields = {InfoFieldKind::Url};
  file.exclude = {"vendor/**"};
  file.text_colors = {1, 2};
  file.language_types = std::vector{LanguageKind::Data};
  file.output = OutputFormat::Yaml;
  file.number_separator = NumberSeparator::Comma;
  file.image = "file.png";

  auto from_file = merge(Cli{}, file);
  ASSERT_TRUE(from_file.ok());
  EXPECT_EQ(from_file->info.number_of_authors, 5u);
  EXPECT_EQ(from_file->info.churn_pool_size, 40u);
  EXPECT_EQ(from_file->info.disabled_fields, std::vector{InfoFieldKind::Url});
  EXPECT_EQ(from_file->info.exclude, std::vector<std::string>{"vendor/**"});
  EXPECT_EQ(from_file->info.language_types, std::vector{LanguageKind::Data});
  EXPECT_EQ(from_file->render.text_colors, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(from_file->render.output, OutputFormat::Yaml);
  EXPECT_EQ(from_file->render.number_separator, NumberSeparator::Comma);
  EXPECT_EQ(from_file->render.image, std::filesystem::path("file.png"));

  Cli cli;
  cli.input = "repo";
  cli.info.number_of_authors = 2;
  cli.info.disabled_fields = std::vector{InfoFieldKind::Head};
  cli.info.exclude = std::vector<std::string>{};  // given, though empty: still replaces
  cli.info.language_types = std::vector{LanguageKind::Prose};
  cli.text_formatting.text_colors = std::vector<uint8_t>{3};
  cli.developer.output = OutputFormat::Json;
  auto both = merge(std::move(cli), file);
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->info.input, std::filesystem::path("repo"));
  EXPECT_EQ(both->info.number_of_authors, 2u);
  // The command line says nothing about this field, so the file's value stays even though other
  // fields were overridden.
  EXPECT_EQ(both->info.churn_pool_size, 40u);
  EXPECT_EQ(both->info.disabled_fields, std::vector{InfoFieldKind::Head});
  EXPECT_TRUE(both->info.exclude.empty());
  EXPECT_EQ(both->info.language_types, std::vector{LanguageKind::Prose});
  EXPECT_EQ(both->render.text_colors, std::vector<uint8_t>{3});
  EXPECT_EQ(both->render.output, OutputFormat::Json);
  EXPECT_EQ(both->render.number_separator, NumberSeparator::Comma);
}

// A flag is the logical or of both sources. Leaving it off the command line therefore does not
// switch off a flag that the file sets.
TEST(RunOptions, FlagsAreOnWhenEitherSourceSetsThem) {
  Config file;
  file.no_bold = true;
  file.no_merges = true;
  Cli cli;
  cli.visuals.no_art = true;
  cli.info.email = true;
  auto options = merge(std::move(cli), file);
  ASSERT_TRUE(options.ok());
  EXPECT_TRUE(options->render.no_bold);
  EXPECT_TRUE(options->info.no_merges);
  EXPECT_TRUE(options->render.no_art);
  EXPECT_TRUE(options->info.email);
  EXPECT_FALSE(options->render.iso_time);
}

// The file's pattern is plain text until the merge, so a bad one fails here and not while the file
// is read. The error gets an outer message that names the key and its source.
TEST(RunOptions, CompilesTheFilesIgnoreAuthorOnlyWithoutTheOption) {
  Config file;
  file.ignore_author = "[";
  auto failed = merge(Cli{}, file);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().chain(),
            (std::vector<std::string>{"Invalid `ignore-author` in the config file",
                                      "missing terminating ] for character class at offset 1"}));

  Cli cli;
  cli.info.ignore_author = UserRegex::compile("^bot").value();
  // The file still holds the broken "[", so success shows that its pattern is not compiled when
  // the option is given.
  auto overridden = merge(std::move(cli), file);
  ASSERT_TRUE(overridden.ok());
  ASSERT_TRUE(overridden->info.ignore_author.has_value());
  EXPECT_EQ(overridden->info.ignore_author->pattern(), "^bot");

  // Once the C++ escapes are resolved this is \bbot\b, which finds "bot" as a whole word in "the
  // bot".
  file.ignore_author = "\\bbot\\b";
  auto compiled = merge(Cli{}, file);
  ASSERT_TRUE(compiled.ok());
  EXPECT_TRUE(compiled->info.ignore_author->is_match("the bot").value());
}

// The choice comes from the command line, then the file, then auto. Always and never settle it at
// once, and only auto looks at COLORTERM, which must be exactly "truecolor" or "24bit": other
// capitals or a trailing space do not count.
TEST(RunOptions, DecidesTrueColorFromTheMergedChoiceAndColorterm) {
  struct Case {
    // No value means the option was not given, which differs from an explicit auto: only the
    // former lets the file decide.
    std::optional<When> command_line;
    std::optional<When> file;
    std::string colorterm;  // "" for unset
    bool true_color;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "truecolor", true},
      {std::nullopt, std::nullopt, "24bit", true},
      {std::nullopt, std::nullopt, "TrueColor", false},
      {std::nullopt, std::nullopt, "truecolor ", false},
      {std::nullopt, std::nullopt, "", false},
      {When::Always, std::nullopt, "", true},
      {When::Never, std::nullopt, "truecolor", false},
      {std::nullopt, When::Always, "", true},
      {When::Auto, When::Always, "", false},  // an explicit auto overrides the file
      {When::Auto, When::Never, "24bit", true},
  };
  for (const Case& c : cases) {
    Cli cli;
    cli.ascii.true_color = c.command_line;
    Config file;
    file.true_color = c.file;
    auto options = merge(std::move(cli), file, c.colorterm);
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options->render.true_color, c.true_color) << c.colorterm;
  }
}

// A value that is not valid UTF-8 counts as no match under auto, even though it starts with
// "truecolor". Always gives true whatever the variable holds.
TEST(UseTrueColor, IgnoresColortermThatIsNotUtf8) {
  FixedEnvironment env;
  env.variables["COLORTERM"] = "truecolor\xff";
  EXPECT_FALSE(use_true_color(When::Auto, env));
  EXPECT_TRUE(use_true_color(When::Always, env));
}

}  // namespace
}  // namespace rg
