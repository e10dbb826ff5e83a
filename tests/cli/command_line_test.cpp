/*
 * Feeds literal argument lists to parse_command_line and compares what comes back: the fields of a
 * Cli, or the text, exit status and stream of an EarlyExit. Lists that should parse go through
 * parsed and the table of bad ones through usage_error, which both put a program name in front,
 * while the tests for help, version and styling give early_exit a complete argv. The expected
 * messages are assembled by error and possible_values, so a table row states just what is
 * particular to it. Both terminal flags stay false outside the styling test, which is why the
 * other expectations hold no escape sequences.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

// Element zero of an argv is the program name, so without this insertion the first real argument
// would be taken for it. The list is taken by value and the caller's row stays unchanged: {"-x"}
// becomes {"repoglim", "-x"}, and an empty list becomes {"repoglim"}.
std::vector<std::string> command_line(std::vector<std::string> args) {
  args.insert(args.begin(), "repoglim");
  return args;
}

// An early exit is recorded as a non-fatal failure, since gtest's fatal assertions need a function
// that returns void. The caller then goes on with a default Cli, so mismatches reported after "the
// parse ended early" are mere consequences of it.
Cli parsed(const std::vector<std::string>& args) {
  ParseOutcome outcome = parse_command_line(command_line(args), false, false);
  if (auto* early = std::get_if<EarlyExit>(&outcome)) {
    ADD_FAILURE() << "the parse ended early: " << early->text;
    return Cli{};
  }
  // std::get yields a reference into the local variant, which a plain return would copy; the move
  // hands the Cli over, and outcome is not read again.
  return std::move(std::get<Cli>(outcome));
}

// The counterpart of parsed for parses that must stop. It takes the argv as it stands, so that a
// test can pick element zero itself, and answers a successful parse with a recorded failure and a
// value-initialised EarlyExit.
EarlyExit early_exit(const std::vector<std::string>& argv, bool stdout_tty = false,
                     bool stderr_tty = false) {
  ParseOutcome outcome = parse_command_line(argv, stdout_tty, stderr_tty);
  if (!std::holds_alternative<EarlyExit>(outcome)) {
    ADD_FAILURE() << "the parse gave a Cli";
    return {};
  }
  return std::get<EarlyExit>(outcome);
}

// The standard-error text of a usage error; fails the test unless the exit status is 2.
std::string usage_error(const std::vector<std::string>& args) {
  // Both checks below are non-fatal, so a wrong status or stream still lets the text reach the
  // caller's comparison and show what was said.
  const EarlyExit exit = early_exit(command_line(args));
  EXPECT_EQ(exit.exit_status, 2);
  EXPECT_EQ(exit.stream, EarlyExit::Stream::Stderr);
  return exit.text;
}

// Lays out an unstyled usage error: the message line, a tip block if there is one, then the
// pointer to the help, with a blank line between the parts. error("m", "t") gives "error: m\n\n
// tip: t\n\nFor more information, try '--help'.\n"; an empty tip drops its block together with the
// blank line before it.
std::string error(std::string message, std::string tip = "") {
  std::string text = "error: " + message + "\n";
  if (!tip.empty()) text += "\n  tip: " + tip + "\n";
  return text + "\nFor more information, try '--help'.\n";
}

// Builds the tail of a message about a bad choice from values<E>() and value_name, so the
// expectation follows the enum's own table and order. It begins with a newline because it is
// appended to the message line: OutputFormat gives "\n  [possible values: json, yaml]".
template <class E>
std::string possible_values() {
  std::string text = "\n  [possible values: ";
  for (E value : values<E>()) {
    // The first value is recognised by comparison, not by index, so the separators come out right
    // as long as no later value equals it.
    if (value != values<E>().front()) text += ", ";
    text += value_name(value);
  }
  return text + "]";
}

// Pins what a bare command line means: INPUT falls back to the current directory and the options
// report nothing, so whoever reads the Cli can tell an omitted option from one that was given.
TEST(CommandLine, NoArgumentsLeaveEveryOptionAbsent) {
  const Cli cli = parsed({});
  EXPECT_EQ(cli.input, ".");
  // For the list options this asks whether a value is present, not whether the list is empty. One
  // present field fails its whole group, and the failure message does not say which one it was.
  EXPECT_FALSE(cli.info.disabled_fields || cli.info.number_of_authors ||
               cli.info.number_of_languages || cli.info.number_of_file_churns ||
               cli.info.churn_pool_size || cli.info.activity_months || cli.info.exclude ||
               cli.info.ignore_author || cli.info.language_types);
  EXPECT_FALSE(cli.info.no_title || cli.info.no_merges || cli.info.email || cli.info.http_url ||
               cli.info.hide_token || cli.info.include_hidden);
  EXPECT_FALSE(cli.text_formatting.text_colors || cli.text_formatting.number_separator ||
               cli.text_formatting.iso_time || cli.text_formatting.no_bold);
  EXPECT_FALSE(cli.ascii.ascii_input || cli.ascii.ascii_colors || cli.ascii.ascii_language ||
               cli.ascii.true_color);
  EXPECT_FALSE(cli.image.image || cli.image.image_protocol || cli.image.color_resolution);
  EXPECT_FALSE(cli.visuals.no_color_palette || cli.visuals.no_art || cli.visuals.nerd_fonts);
  EXPECT_FALSE(cli.developer.output || cli.developer.completion);
  EXPECT_FALSE(cli.other.config || cli.other.languages || cli.other.package_managers);
}

// One long command line that mixes the accepted spellings: a value as the next word, after "=", or
// joined to a short option as in -c4, and flags bundled as in -lp. The order of the words matters.
// List options go on taking words until another option starts, so "repo" stands first; behind
// "url" it would be read as one more field name.
TEST(CommandLine, EveryOptionReachesItsField) {
  const Cli cli = parsed({"repo",
                          "-d",
                          "last-change",
                          "url",
                          "--no-title",
                          "--number-of-authors",
                          "+5",
                          "--number-of-languages=7",
                          "--number-of-file-churns",
                          "0",
                          "--churn-pool-size",
                          "18446744073709551615",
                          "--activity-months",
                          "6",
                          "-e",
                          "vendor/**",
                          "--ignore-author",
                          "^bot",
                          "--no-merges",
                          "-E",
                          "--http-url",
                          "--hide-token",
                          "--include-hidden",
                          "-T",
                          "prose",
                          "data",
                          "-t",
                          "15",
                          "+0",
                          "-z",
                          "--number-separator",
                          "underscore",
                          "--no-bold",
                          "--ascii-input",
                          "",
                          "-c4",
                          "-a",
                          "c++",
                          "--true-color",
                          "never",
                          "-i",
                          "logo.png",
                          "--image-protocol",
                          "sixel",
                          "--color-resolution",
                          "256",
                          "--no-color-palette",
                          "--no-art",
                          "--nerd-fonts",
                          "-o",
                          "yaml",
                          "--generate",
                          "zsh",
                          "--config",
                          "my.jsonc",
                          "-lp"});
  EXPECT_EQ(cli.input, "repo");
  EXPECT_EQ(cli.info.disabled_fields,
            (std::vector<InfoFieldKind>{InfoFieldKind::LastChange, InfoFieldKind::Url}));
  EXPECT_TRUE(cli.info.no_title);
  // A leading plus is accepted: "+5" reads as 5 here, and "+0" as 0 among the text colours below.
  EXPECT_EQ(cli.info.number_of_authors, 5u);
  EXPECT_EQ(cli.info.number_of_languages, 7u);
  EXPECT_EQ(cli.info.number_of_file_churns, 0u);
  // 18446744073709551615 is 2^64 - 1, the largest number that fits; the rejection table has the
  // next one up, which must fail.
  EXPECT_EQ(cli.info.churn_pool_size, UINT64_MAX);
  EXPECT_EQ(cli.info.activity_months, 6u);
  EXPECT_EQ(cli.info.exclude, (std::vector<std::string>{"vendor/**"}));
  // Fatal on purpose, because the lines below dereference the pattern.
  ASSERT_TRUE(cli.info.ignore_author);
  EXPECT_EQ(cli.info.ignore_author->pattern(), "^bot");
  // "bot-1" matches although the pattern covers just its first three characters, so is_match
  // searches and does not demand a full match. "a bot" fails on the anchor alone.
  EXPECT_TRUE(cli.info.ignore_author->is_match("bot-1").value());
  EXPECT_FALSE(cli.info.ignore_author->is_match("a bot").value());
  EXPECT_TRUE(cli.info.no_merges && cli.info.email && cli.info.http_url && cli.info.hide_token &&
              cli.info.include_hidden);
  EXPECT_EQ(cli.info.language_types,
            (std::vector<LanguageKind>{LanguageKind::Prose, LanguageKind::Data}));
  // 15 and 0 are the two ends of the accepted range. The list stops at -z, which is read as an
  // option.
  EXPECT_EQ(cli.text_formatting.text_colors, (std::vector<uint8_t>{15, 0}));
  EXPECT_TRUE(cli.text_formatting.iso_time);
  EXPECT_EQ(cli.text_formatting.number_separator, NumberSeparator::Underscore);
  EXPECT_TRUE(cli.text_formatting.no_bold);
  // An empty word is a proper value for this option, whereas the rejection table expects an error
  // for an empty INPUT, --image or --config.
  EXPECT_EQ(cli.ascii.ascii_input, "");
  EXPECT_EQ(cli.ascii.ascii_colors, (std::vector<uint8_t>{4}));
  EXPECT_EQ(cli.ascii.ascii_language, from_value_name<Language>("c++"));
  EXPECT_EQ(cli.ascii.true_color, When::Never);
  EXPECT_EQ(cli.image.image, "logo.png");
  EXPECT_EQ(cli.image.image_protocol, ImageProtocol::Sixel);
  EXPECT_EQ(cli.image.color_resolution, 256u);
  EXPECT_TRUE(cli.visuals.no_color_palette && cli.visuals.no_art && cli.visuals.nerd_fonts);
  EXPECT_EQ(cli.developer.output, OutputFormat::Yaml);
  EXPECT_EQ(cli.developer.completion, Shell::Zsh);
  EXPECT_EQ(cli.other.config, "my.jsonc");
  // Both flags come from the single word -lp.
  EXPECT_TRUE(cli.other.languages && cli.other.package_managers);
}

// Covers where a list option stops taking words and what happens when it is given twice.
TEST(CommandLine, ListsAccumulateAndStopAtTheirLimit) {
  struct Row {
    std::vector<std::string> args;
    // nullopt in a row means the option must stay absent, which is different from being present
    // with an empty list.
    std::optional<std::vector<uint8_t>> text_colors;
    std::optional<std::vector<std::string>> exclude;
    std::string input;
  };
  // A repeated option appends to its earlier values, and the limit of six holds for one
  // occurrence, not for the total: six colours followed by "-t 7" make seven. The -e list takes
  // "dir" too unless "--" ends it or INPUT comes first. Commas do not split a value, so "a,b"
  // stays one pattern, and a lone "-" counts as a value, not as an option.
  const Row rows[] = {
      {{"-t", "1", "2", "3"}, std::vector<uint8_t>{1, 2, 3}, std::nullopt, "."},
      {{"-t", "1", "2", "-t", "3"}, std::vector<uint8_t>{1, 2, 3}, std::nullopt, "."},
      // Six values per occurrence: the seventh word is INPUT.
      {{"-t", "1", "2", "3", "4", "5", "6", "7"},
       std::vector<uint8_t>{1, 2, 3, 4, 5, 6},
       std::nullopt,
       "7"},
      {{"-t", "1", "2", "3", "4", "5", "6", "-t", "7"},
       std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7},
       std::nullopt,
       "."},
      {{"-e", "a", "b", "dir"}, std::nullopt, std::vector<std::string>{"a", "b", "dir"}, "."},
      {{"-e", "a", "b", "--", "dir"}, std::nullopt, std::vector<std::string>{"a", "b"}, "dir"},
      {{"dir", "-e", "a,b"}, std::nullopt, std::vector<std::string>{"a,b"}, "dir"},
      {{"-e", "-"}, std::nullopt, std::vector<std::string>{"-"}, "."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const Cli cli = parsed(row.args);
    EXPECT_EQ(cli.text_formatting.text_colors, row.text_colors);
    EXPECT_EQ(cli.info.exclude, row.exclude);
    EXPECT_EQ(cli.input, row.input);
    // -t and -c both collect colour numbers, so this catches values that land in the wrong one of
    // the two lists.
    EXPECT_FALSE(cli.ascii.ascii_colors);
  }
}

// Compares complete messages, so wording, option spelling and layout are all fixed here. Choice
// values are matched exactly: "JSON" and " json" fail and merely earn a tip. "url,size" is one bad
// value, not two. A byte that is not valid UTF-8 is shown as U+FFFD when a choice is rejected,
// while number and string options report the bad encoding itself.
TEST(CommandLine, RejectsBadValuesWithTheirReason) {
  struct Row {
    std::vector<std::string> args;
    // Holds the tip if one is due, so a row without one also proves that none is given. "--ouptut"
    // is close enough to get a suggestion; "--out" gets none and is not accepted as a short form
    // of --output either.
    std::string expected;
  };
  // Colours must lie in 0..16 with the end excluded, so 16 fails. Numbers too long for the type
  // get their own message instead of the range one. After "=" a "-1" reaches the number parser,
  // but as a separate word it is taken for an option and the tip shows the other spelling. In "-t
  // 1 ... 8" six words are colours, "7" becomes INPUT and "8" is left over. --activity-months
  // compares text, so "012" is refused although it equals 12 as a number.
  const Row rows[] = {
      {{"-o", "xml"},
       error("invalid value 'xml' for '--output <FORMAT>'" + possible_values<OutputFormat>())},
      {{"-o", "JSON"},
       error("invalid value 'JSON' for '--output <FORMAT>'" + possible_values<OutputFormat>(),
             "a similar value exists: 'json'")},
      {{"-o", " json"},
       error("invalid value ' json' for '--output <FORMAT>'" + possible_values<OutputFormat>(),
             "a similar value exists: 'json'")},
      {{"-o", "\xFFjson"},
       error("invalid value '\xEF\xBF\xBDjson' for '--output <FORMAT>'" +
             possible_values<OutputFormat>())},
      {{"-a", "cpp"},
       error("invalid value 'cpp' for '--ascii-language <LANGUAGE>'" +
             possible_values<Language>())},
      {{"-d", "url,size"},
       error("invalid value 'url,size' for '--disabled-fields <FIELD>...'" +
             possible_values<InfoFieldKind>())},
      {{"-d", "last_change"},
       error("invalid value 'last_change' for '--disabled-fields <FIELD>...'" +
                 possible_values<InfoFieldKind>(),
             "a similar value exists: 'last-change'")},
      {{"--true-color", "AUTO"},
       error("invalid value 'AUTO' for '--true-color <WHEN>'" + possible_values<When>(),
             "a similar value exists: 'auto'")},
      {{"--generate"},
       error("a value is required for '--generate <SHELL>' but none was supplied" +
             possible_values<Shell>())},
      {{"--number-of-authors", "1_000"},
       error(
           "invalid value '1_000' for '--number-of-authors <NUM>': invalid digit found in string")},
      {{"--number-of-authors", "18446744073709551616"},
       error("invalid value '18446744073709551616' for '--number-of-authors <NUM>': number too "
             "large to fit in target type")},
      {{"--churn-pool-size=-1"},
       error("invalid value '-1' for '--churn-pool-size <NUM>': invalid digit found in string")},
      {{"--number-of-languages="},
       error("invalid value '' for '--number-of-languages <NUM>': cannot parse integer from empty "
             "string")},
      {{"--number-of-file-churns", "\xFF"},
       error("invalid UTF-8 was detected in the value of '--number-of-file-churns <NUM>'")},
      {{"-t", "16"}, error("invalid value '16' for '--text-colors <X>...': 16 is not in 0..16")},
      {{"--text-colors=-1"},
       error("invalid value '-1' for '--text-colors <X>...': -1 is not in 0..16")},
      {{"-t", "-1"},
       error("unexpected argument '-1' found", "to pass '-1' as a value, use '--text-colors=-1'")},
      {{"-t", "1", "x"},
       error("invalid value 'x' for '--text-colors <X>...': invalid digit found in string")},
      {{"-c", "99999999999999999999"},
       error("invalid value '99999999999999999999' for '--ascii-colors <X>...': number too large "
             "to fit in target type")},
      {{"-c=-99999999999999999999"},
       error("invalid value '-99999999999999999999' for '--ascii-colors <X>...': number too small "
             "to fit in target type")},
      {{"-t", "1", "2", "3", "4", "5", "6", "7", "8"}, error("unexpected argument '8' found")},
      {{"--activity-months", "012"},
       error("invalid value '012' for '--activity-months <NUM>'\n  [possible values: 3, 6, 12]",
             "a similar value exists: '12'")},
      {{"--activity-months", "5"},
       error("invalid value '5' for '--activity-months <NUM>'\n  [possible values: 3, 6, 12]")},
      {{"--color-resolution", "48"},
       error("invalid value '48' for '--color-resolution <VALUE>'\n  [possible values: 16, 32, 64, "
             "128, 256]")},
      {{""}, error("a value is required for '[INPUT]' but none was supplied")},
      {{"--image", ""}, error("a value is required for '--image <IMAGE>' but none was supplied")},
      {{"--config="}, error("a value is required for '--config <CONFIG>' but none was supplied")},
      {{"--ignore-author", "["},
       error("invalid value '[' for '--ignore-author <REGEX>': missing terminating ] for character "
             "class at offset 1")},
      {{"--ascii-input", "\xFF"},
       error("invalid UTF-8 was detected in the value of '--ascii-input <STRING>'")},
      {{"a", "b"}, error("unexpected argument 'b' found")},
      {{"--bogus"}, error("unexpected argument '--bogus' found")},
      {{"--ouptut", "json"},
       error("unexpected argument '--ouptut' found", "a similar argument exists: '--output'")},
      {{"--completion", "bash"}, error("unexpected argument '--completion' found")},
      {{"--out", "json"}, error("unexpected argument '--out' found")},
      {{"-x"}, error("unexpected argument '-x' found")},
      {{"-o", "json", "-o", "yaml"},
       error("the argument '--output <FORMAT>' cannot be used multiple times")},
      {{"--no-title", "--no-title"},
       error("the argument '--no-title' cannot be used multiple times")},
      {{"--ignore-author", "a", "--ignore-author", "b"},
       error("the argument '--ignore-author <REGEX>' cannot be used multiple times")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    EXPECT_EQ(usage_error(row.args), row.expected);
  }
}

// -h and --help give two different texts, and each must equal its golden file byte for byte. A
// change to an option's help or to the layout therefore needs the golden files updated with it.
TEST(CommandLine, HelpTextsMatchTheirGoldenFiles) {
  // The source directory comes in as a macro, so the test finds its files whatever directory it is
  // started from.
  const std::string golden = std::string(REPOGLIM_SOURCE_DIR) + "/tests/cli/golden/";
  struct Row {
    std::string flag;
    std::string file;
  };
  for (const Row& row : {Row{"-h", "help.txt"}, Row{"--help", "help_long.txt"}}) {
    SCOPED_TRACE(row.flag);
    const EarlyExit exit = early_exit({"repoglim", row.flag});
    // Help that was asked for counts as success: status 0 and standard output, in contrast to the
    // usage errors.
    EXPECT_EQ(exit.exit_status, 0);
    EXPECT_EQ(exit.stream, EarlyExit::Stream::Stdout);
    EXPECT_EQ(exit.text, test::read_file(golden + row.file));
  }
}

// The usage line takes the last path component of element zero, so "/opt/tools/bin/rg-summary"
// shows as rg-summary. An empty element falls back to repoglim.
TEST(CommandLine, UsageLineNamesTheProgramFile) {
  struct Row {
    std::string argv0;
    std::string usage;
  };
  const Row rows[] = {
      {"/opt/tools/bin/rg-summary", "Usage: rg-summary [OPTIONS] [INPUT]\n"},
      {"repoglim", "Usage: repoglim [OPTIONS] [INPUT]\n"},
      {"", "Usage: repoglim [OPTIONS] [INPUT]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argv0);
    const std::string help = early_exit({row.argv0, "-h"}).text;
    // Searching with the surrounding newlines demands that the usage line be a paragraph of its
    // own, so a longer line that merely contains it does not pass.
    EXPECT_NE(help.find("\n\n" + row.usage + "\n"), std::string::npos) << help;
  }
}

// Unlike the usage line, the version text ignores element zero: "/somewhere/else" still prints
// repoglim. An ordinary flag in front does not keep the version from being printed.
TEST(CommandLine, VersionIsPrintedOnStandardOutput) {
  for (const char* flag : {"-V", "--version"}) {
    const EarlyExit exit = early_exit({"/somewhere/else", "--no-title", flag});
    EXPECT_EQ(exit.text, "repoglim 3.3.0\n");
    EXPECT_EQ(exit.exit_status, 0);
    EXPECT_EQ(exit.stream, EarlyExit::Stream::Stdout);
  }
}

// A text may be styled only if the stream it goes to is a terminal. Each message is therefore
// parsed with just the other stream as a terminal, which must leave it plain, and then with its
// own.
TEST(CommandLine, StylesOnlyTheTerminalStream) {
  const std::vector<std::string> bad{"repoglim", "-o", "xml"};
  EXPECT_EQ(early_exit(bad, true, false).text.find('\x1b'), std::string::npos);
  // Written out in full because error builds plain text only. The codes are bold red for the
  // label, yellow for the bad value and green for option names, each closed by a reset so that no
  // colour runs on; the list of possible values stays unstyled.
  EXPECT_EQ(early_exit(bad, false, true).text,
            "\x1b[1;31merror:\x1b[0m invalid value '\x1b[33mxml\x1b[0m' for '\x1b[32m--output "
            "<FORMAT>\x1b[0m'\n  [possible values: json, yaml]\n\nFor more information, try "
            "'\x1b[32m--help\x1b[0m'.\n");

  // Help goes to standard output, so the roles of the two flags are swapped compared with the
  // error above.
  const std::vector<std::string> help{"repoglim", "-h"};
  EXPECT_EQ(early_exit(help, false, true).text.find('\x1b'), std::string::npos);
  const std::string styled = early_exit(help, true, false).text;
  EXPECT_NE(styled.find("\n\x1b[33mTEXT FORMATTING:\x1b[0m\n"), std::string::npos);
  // The short and the long name are coloured separately, and the comma between them stays plain.
  EXPECT_NE(styled.find("  \x1b[32m-d\x1b[0m, \x1b[32m--disabled-fields <FIELD>...\x1b[0m"),
            std::string::npos);
  // Default and possible values must stand unstyled next to each other at the end of their line,
  // even in styled help.
  EXPECT_NE(styled.find("[default: 12] [possible values: 3, 6, 12]\n"), std::string::npos);
}

}  // namespace
}  // namespace rg
