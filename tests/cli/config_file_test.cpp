/*
 * Follows a configuration file through its stages: blanking comments in the JSON text, choosing
 * the path, then reading, parsing and validating the content. The first two are called directly,
 * the last through a fixture whose environment points XDG_CONFIG_HOME into a temporary folder.
 * Blanking keeps the byte positions, so the line and column numbers in the later parse errors
 * still fit the file as the user wrote it.
 */
#include "cli/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/environment.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

TEST(StripJsonComments, BlanksCommentsAndTrailingCommasKeepingPositions) {
  struct Case {
    std::string text;
    std::string stripped;
  };
  const Case cases[] = {
      {"{\"a\": 1, // c\n}", "{\"a\": 1      \n}"},
      {"# x\n{}", "   \n{}"},
      {"{} # end", "{}      "},
      {"/* a\nb */{}", "    \n    {}"},
      {"/* a\r\nb */{}", "     \n    {}"},  // line feeds stay, nothing else
      {"/* a * / */{}", "           {}"},
      {"/*/ x */{}", "        {}"},
      {"/* open\n{}", "       \n  "},
      {"[1,2,]", "[1,2 ]"},
      {"[1,2,\n\t/* c */ # d\n]", "[1,2 \n\t           \n]"},
      {"[1,,]", "[1,,]"},
      {"[1,x]", "[1,x]"},
      {"{\"s\": \"a//b#c/*d\", }", "{\"s\": \"a//b#c/*d\"  }"},
      {"{\"s\": \"q\\\"//\", }", "{\"s\": \"q\\\"//\"  }"},
      {"{\"s\": \"unclosed //", "{\"s\": \"unclosed //"},
      {"{}/", "{} "},
      {"{},", "{},"},
      {"{\"a\":1,\n}", "{\"a\":1 \n}"},
  };
  for (const Case& c : cases) {
    // The function rewrites its argument in place, so each case works on a copy and the original
    // text stays available for the failure message.
    std::string text = c.text;
    ASSERT_TRUE(strip_json_comments(text).ok()) << c.text;
    EXPECT_EQ(text, c.stripped) << c.text;
  }
}

// A slash followed by something other than a second slash or a star is an error. A lone slash at
// the very end of the text is not: the table above expects "{}/" to become "{} ".
TEST(StripJsonComments, RefusesASlashThatOpensNoComment) {
  for (const char* text : {"{\"a\":1}/x", "{} /a", "[1,/x]"}) {
    std::string buffer = text;
    Status status = strip_json_comments(buffer);
    ASSERT_FALSE(status.ok()) << text;
    EXPECT_EQ(status.error().message(), "invalid data");
  }
}

// The option wins and is kept as given, even when relative. After it come XDG_CONFIG_HOME,
// USERPROFILE, HOME and the password home, in that order. An empty or relative XDG_CONFIG_HOME is
// passed over, so "xdg" with HOME "/h" gives a path under "/h/.config".
TEST(ConfigFilePath, TakesTheOptionThenXdgThenTheHomeDirectory) {
  struct Case {
    std::optional<std::filesystem::path> option;
    std::map<std::string, std::string> variables;
    std::optional<std::string> password_home;
    // Without a value the case expects no location at all, as when the only candidate is a
    // relative XDG_CONFIG_HOME.
    std::optional<std::string> path;
    // True only for a path from the option. For the case without a location it is not compared.
    bool named;
  };
  const Case cases[] = {
      {"rel/c.json", {{"XDG_CONFIG_HOME", "/xdg"}}, "/pw", "rel/c.json", true},
      {std::nullopt,
       {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/h"}},
       "/pw",
       "/xdg/repoglim/config.jsonc",
       false},
      {std::nullopt, {{"XDG_CONFIG_HOME", "/x"}}, "/pw", "/x/repoglim/config.jsonc", false},
      {std::nullopt,
       {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "/h"}},
       "/pw",
       "/h/.config/repoglim/config.jsonc",
       false},
      {std::nullopt,
       {{"XDG_CONFIG_HOME", ""}, {"USERPROFILE", "/u"}, {"HOME", "/h"}},
       "/pw",
       "/u/.config/repoglim/config.jsonc",
       false},
      {std::nullopt, {}, "/pw", "/pw/.config/repoglim/config.jsonc", false},
      {std::nullopt, {{"XDG_CONFIG_HOME", "rel"}}, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    FixedEnvironment env;
    env.variables = c.variables;
    env.password_home = c.password_home;
    auto location = config_file_path(c.option, env);
    ASSERT_EQ(location.has_value(), c.path.has_value());
    // Both sides are known to agree here, so a missing location also means that c.path is empty
    // and must not be dereferenced.
    if (!location) continue;
    EXPECT_EQ(location->path.string(), *c.path);
    EXPECT_EQ(location->named_on_command_line, c.named);
  }
}

// Reads `content` as the configuration file: "none", "config", or the error chain joined by
// " | ", with the temporary folder's path shown as "DIR".
class ReadConfig : public testing::Test {
 protected:
  // The members are built before this body runs, so the folder already has a path to hand out.
  ReadConfig() { env_.variables["XDG_CONFIG_HOME"] = dir_.path().string(); }

  // Has to match the suffix that config_file_path adds to XDG_CONFIG_HOME, or the tests would
  // write to one place and read from another.
  std::filesystem::path default_path() const { return dir_.path() / "repoglim/config.jsonc"; }

  // Success has two forms: a result that holds a config and one that holds nothing. An error chain
  // is listed from the outermost message inwards.
  std::string outcome(const std::optional<std::filesystem::path>& option = std::nullopt) const {
    auto config = read_config(option, env_);
    if (config.ok()) return config->has_value() ? "config" : "none";
    std::string text;
    for (const std::string& message : config.error().chain()) {
      text += (text.empty() ? "" : " | ") + message;
    }
    std::string dir = dir_.path().string();
    // Searches from the front again after each replacement and stops when the folder path no
    // longer occurs.
    for (size_t at; (at = text.find(dir)) != std::string::npos;)
      text.replace(at, dir.size(), "DIR");
    return text;
  }

  // Goes through the default location, so the file does not count as named on the command line.
  std::string outcome_of(std::string_view content) const {
    dir_.write("repoglim/config.jsonc", content);
    return outcome();
  }

  test::TempDir dir_;
  FixedEnvironment env_;
};

// The default file is optional, so its absence, or a directory in its place, is no error. The same
// conditions fail when the path is named by the option.
TEST_F(ReadConfig, WithoutAFileThereIsNoConfig) {
  EXPECT_EQ(outcome(), "none");
  std::filesystem::create_directories(default_path());  // a directory in the file's place
  EXPECT_EQ(outcome(), "none");
}

TEST_F(ReadConfig, HandlesEachStepOfTheFile) {
  const std::string invalid = "Invalid config file `DIR/repoglim/config.jsonc` | ";
  struct Case {
    std::string content;
    std::string outcome;
  };
  const Case cases[] = {
      {"", "none"},
      {" \n\t\r\n", "none"},
      {"// only\n# comments\n/* and\n blocks */\n", "none"},
      {"\xc2\xa0\xe2\x80\x83", "none"},  // Unicode white space only
      {"{}", "config"},
      {"{\"no-title\": true, } // trailing comma and comment", "config"},
      {"{\"ascii-input\": \"// not # a comment\"}", "config"},
      {"\xef\xbb\xbf{}", invalid + "The config file must be a JSON object"},
      {"[]", invalid + "The config file must be a JSON object"},
      {"\f{}", invalid + "expected a value at line 1 column 1"},
      {"{} {}", invalid + "trailing characters at line 1 column 4"},
      {"{}\n\n x", invalid + "trailing characters at line 3 column 2"},
      {"{}/x", invalid + "invalid data"},
      {"{}/", "config"},
      {"{ /* unclosed", invalid + "unexpected end of text while reading an object at line 1 "
                                  "column 13"},
      {"/* one\ntwo */\n{\n  \"bogus\": 1}",
       invalid +
           "unknown field `bogus`, expected one of `disabled-fields`, `no-title`, "
           "`number-of-authors`, `number-of-languages`, `number-of-file-churns`, "
           "`churn-pool-size`, `activity-months`, `exclude`, `ignore-author`, `no-merges`, "
           "`email`, `http-url`, `hide-token`, `include-hidden`, `language-types`, "
           "`text-colors`, `iso-time`, `number-separator`, `no-bold`, `ascii-input`, "
           "`ascii-colors`, `ascii-language`, `true-color`, `image`, `image-protocol`, "
           "`color-resolution`, `no-color-palette`, `no-art`, `nerd-fonts`, `output` at line 4 "
           "column 9"},
      {"{\"activity-months\": 4, \"text-colors\": [20]}",
       invalid + "`activity-months` must be one of 3, 6, 12"},
      {"{\"language-types\": []}", invalid + "`language-types` takes at least one type"},
      {"{\"ignore-author\": \"[\"}", "config"},  // compiled by the merge, not here
  };
  for (const Case& c : cases) EXPECT_EQ(outcome_of(c.content), c.outcome) << c.content;
}

// Naming a file turns a missing path, a directory or undecodable text into an error. The outer
// message tells the two stages apart: "Failed to read" before there is usable text, "Invalid
// config file" once its content is judged.
TEST_F(ReadConfig, AFileNamedOnTheCommandLineMustBeReadable) {
  const std::filesystem::path missing = dir_.path() / "missing.json";
  EXPECT_EQ(outcome(missing),
            "Failed to read the config file `DIR/missing.json` | No such file or directory (os "
            "error 2)");
  EXPECT_EQ(outcome(dir_.path()),
            "Failed to read the config file `DIR` | Is a directory (os error 21)");
  // The lone byte E9 followed by a quote is not valid UTF-8. It is refused as a read failure,
  // although the JSON around it is well formed.
  EXPECT_EQ(outcome(dir_.write("latin1.json", "{\"ascii-input\": \"\xe9\"}")),
            "Failed to read the config file `DIR/latin1.json` | the file is not valid UTF-8");
  // A path that is not UTF-8 is shown with U+FFFD in its place.
  EXPECT_EQ(outcome(dir_.path() / "\xff.json"),
            "Failed to read the config file `DIR/\xEF\xBF\xBD.json` | No such file or directory "
            "(os error 2)");
  EXPECT_EQ(outcome(dir_.write("\xfe.json", "[]")),
            "Invalid config file `DIR/\xEF\xBF\xBD.json` | The config file must be a JSON object");
  // Being named demands a readable file, not a filled one: empty content still means no config.
  EXPECT_EQ(outcome(dir_.write("empty.json", "")), "none");
  EXPECT_EQ(outcome(dir_.write("ok.json", "{\"output\": \"json\"}")), "config");
}

}  // namespace
}  // namespace rg
