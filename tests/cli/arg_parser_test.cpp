/*
 * Checks the argument parser by running word lists through one small command and comparing each
 * whole result as text. tool() declares the command with the value parsers any_text, non_empty and
 * one_of; outcome() parses against a fresh copy of it and flattens the result variant into one
 * line, or into the plain error text. The table tests pair word lists with that text, using
 * error() for the parts that usage errors share. The remaining tests call parse, help_text and
 * version_text directly, where styling, a repeated take or a wrong key type matters.
 */
#include "cli/arg_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/utf8.h"

namespace rg::args {
namespace {

// The type argument must match the value parser that tool() registers under the same name, since
// taking a value through a key of another type ends the process (see the death test). List options
// use the element type here, and take_all puts the vector around it.
constexpr Key<std::string> kPlace{"place"};
constexpr Key<bool> kAlpha{"alpha"};
constexpr Key<bool> kBeta{"beta"};
constexpr Key<std::string> kName{"name"};
constexpr Key<std::string> kColor{"color"};
constexpr Key<std::string> kItem{"item"};
constexpr Key<std::string> kWord{"word"};

// Accepts an empty text, so `--name=` yields an empty name instead of an error. The empty second
// member is the list of possible values, which is why errors about these arguments carry no
// "[possible values: ...]" line.
ValueParser<std::string> any_text() {
  return {[](std::string_view text) -> ParsedValue<std::string> {
            if (!is_valid_utf8(text)) return Rejection{Rejection::Kind::InvalidUtf8, ""};
            // One fixed word is refused so that a table row can reach the Invalid kind; the detail
            // ends up after the colon, as in "invalid value 'bad' for '--name <NAME>': bad is
            // refused".
            if (text == "bad") return Rejection{Rejection::Kind::Invalid, "bad is refused"};
            return std::string(text);
          },
          {}};
}

// The Empty kind is reported in the same words as an absent value: an empty word for PLACE gives
// "a value is required for '[PLACE]' but none was supplied".
ValueParser<std::string> non_empty() {
  return {[](std::string_view text) -> ParsedValue<std::string> {
            if (text.empty()) return Rejection{Rejection::Kind::Empty, ""};
            return std::string(text);
          },
          {}};
}

// The choices are stored twice: the lambda's own copy decides what matches and outlives this call,
// while the second member feeds the list and the "similar value" tip in the error. Matching is by
// exact bytes, so "RED" is refused although "red" is a choice.
ValueParser<std::string> one_of(std::vector<std::string> choices) {
  return {[choices](std::string_view text) -> ParsedValue<std::string> {
            for (const auto& choice : choices) {
              if (choice == text) return choice;
            }
            // Needs no detail text, because the message is built from the choices. There is no
            // UTF-8 check either, so "bl\xFF" is reported as an impossible value and not as
            // invalid UTF-8.
            return Rejection{Rejection::Kind::NotPossible, ""};
          },
          choices};
}

// A short_name of 0 means the option has no short form. max_values limits the values of one
// occurrence, not of the whole command line, and the default leaves it unlimited.
ArgInfo info(std::string long_name, char short_name, Arity arity, std::string value_name = "",
             size_t max_values = SIZE_MAX) {
  ArgInfo i;
  i.long_name = std::move(long_name);
  i.short_name = short_name;
  i.arity = arity;
  i.value_name = std::move(value_name);
  i.max_values = max_values;
  // Reads the field and not the parameter, which was moved from above.
  i.help = "help of " + i.long_name;
  return i;
}

// A small command that has one argument of every shape.
Command tool() {
  Command command("tool", "1.2.3", "A tool");
  ArgInfo place;
  place.value_name = "PLACE";
  place.help = "Where";
  // The default "." applies only when no word is left for PLACE. An empty word does not fall back
  // to it: it reaches non_empty and is refused.
  command.add_positional(kPlace, place, non_empty(), std::string("."));
  // A heading covers the options added after it until the next set_heading, so alpha, beta and
  // name are listed under FIRST and the other three under SECOND.
  command.set_heading("FIRST");
  command.add_flag(kAlpha, info("alpha", 'a', Arity::Flag));
  command.add_flag(kBeta, info("beta", 'b', Arity::Flag));
  command.add_option(kName, info("name", 'n', Arity::One, "NAME"), any_text());
  command.set_heading("SECOND");
  command.add_option(kColor, info("color", 0, Arity::One, "COLOR"),
                     one_of({"red", "green", "blue"}));
  // With a limit of 3, `-i 1 2 3 there` leaves "there" for PLACE, while the unlimited word option
  // below would take it as a fourth value.
  command.add_option(kItem, info("item", 'i', Arity::List, "ITEM", 3), any_text());
  command.add_option(kWord, info("word", 'w', Arity::List, "WORD"), any_text());
  command.finish();
  return command;
}

// Keeps an absent list apart from a present one: nullopt gives "-", and the values 1 and 2 give
// "[1,2]".
std::string join(const std::optional<std::vector<std::string>>& values) {
  if (!values) return "-";
  std::string text = "[";
  for (size_t i = 0; i < values->size(); ++i) text += (i ? "," : "") + (*values)[i];
  return text + "]";
}

// The parse in one line: the fields in order, "-" for an absent one; or the plain error text.
std::string outcome(const std::vector<std::string>& args) {
  const Command command = tool();
  ParseResult result = parse(command, args);
  if (auto* error = std::get_if<UsageError>(&result)) return error->message.render(false);
  if (auto* help = std::get_if<HelpRequest>(&result)) return help->long_form ? "HELP" : "help";
  if (std::holds_alternative<VersionRequest>(result)) return "version";
  // Only Matches should be left at this point; std::get throws if the variant holds something
  // else, which fails the test.
  Matches& m = std::get<Matches>(result);
  std::string text = "place=" + m.take_one(kPlace).value_or("?");
  text += m.take_flag(kAlpha) ? " a" : "";
  text += m.take_flag(kBeta) ? " b" : "";
  text += " name=" + m.take_one(kName).value_or("-");
  text += " color=" + m.take_one(kColor).value_or("-");
  text += " item=" + join(m.take_all(kItem));
  text += " word=" + join(m.take_all(kWord));
  return text;
}

// A tip stands in its own paragraph: message "m" with tip "t" gives "error: m", a blank line, "
// tip: t", a blank line and the closing hint. Without a tip only one blank line remains.
std::string error(std::string message, std::string tip = "") {
  std::string text = "error: " + message + "\n";
  if (!tip.empty()) text += "\n  tip: " + tip + "\n";
  return text + "\nFor more information, try '--help'.\n";
}

struct Case {
  std::vector<std::string> args;
  std::string expected;
};

// The rows fix where a value begins and a list ends. In `-abnx`, a and b are flags and n takes the
// rest, "x". `--name=a=b` splits at the first "=" only. A value attached to a list option closes
// that list, so in `-w1 there` the second word is positional, as it is after `--`.
TEST(ArgParser, TokenisesWordsAsDocumented) {
  const std::string none = " name=- color=- item=- word=-";
  const Case cases[] = {
      {{}, "place=." + none},
      {{"here"}, "place=here" + none},
      {{"-a", "-b"}, "place=. a b" + none},
      {{"-ab"}, "place=. a b" + none},
      {{"--name", "x"}, "place=. name=x color=- item=- word=-"},
      {{"--name=x"}, "place=. name=x color=- item=- word=-"},
      {{"--name="}, "place=. name= color=- item=- word=-"},
      {{"--name=a=b"}, "place=. name=a=b color=- item=- word=-"},
      {{"-n", "x"}, "place=. name=x color=- item=- word=-"},
      {{"-nx"}, "place=. name=x color=- item=- word=-"},
      {{"-n=x"}, "place=. name=x color=- item=- word=-"},
      {{"-abnx"}, "place=. a b name=x color=- item=- word=-"},
      {{"-n", "-"}, "place=. name=- color=- item=- word=-"},
      {{"-"}, "place=-" + none},
      // Lists are greedy up to their per-occurrence maximum, then words are positional.
      {{"-i", "1", "2", "3", "there"}, "place=there name=- color=- item=[1,2,3] word=-"},
      {{"-i", "1", "-i", "2"}, "place=. name=- color=- item=[1,2] word=-"},
      {{"-w", "1", "2", "3", "4", "5"}, "place=. name=- color=- item=- word=[1,2,3,4,5]"},
      {{"-w", "1", "--", "there"}, "place=there name=- color=- item=- word=[1]"},
      {{"--word=1", "there"}, "place=there name=- color=- item=- word=[1]"},
      {{"-w1", "there"}, "place=there name=- color=- item=- word=[1]"},
      {{"-w", "a,b"}, "place=. name=- color=- item=- word=[a,b]"},
      {{"--", "-a"}, "place=-a" + none},
      {{"--", "--"}, "place=--" + none},
  };
  for (const Case& c : cases) {
    // All rows share one expectation, so the trace is what tells which word list failed.
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(outcome(c.args), c.expected);
  }
}

// Words after a help or version request are not judged: `--bogus` behind `--help` raises no error.
// After `--` the same `-h` is plain data and becomes the place.
TEST(ArgParser, HelpAndVersionEndTheParse) {
  const Case cases[] = {
      {{"-h"}, "help"},
      {{"--help"}, "HELP"},
      {{"-ah"}, "help"},
      {{"-a", "--help", "--bogus"}, "HELP"},
      {{"-V"}, "version"},
      {{"--version", "x", "y"}, "version"},
      {{"--", "-h"}, "place=-h name=- color=- item=- word=-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(outcome(c.args), c.expected);
  }
}

// Errors name an argument by its long form even when the short one was typed, so `-a -a` complains
// about '--alpha'. In `-i 1 2 3 4 5` the list takes three words, 4 becomes PLACE and 5 has nowhere
// to go. After `-n`, a known option such as `-a` means the value is missing, whereas the unknown
// `-5` earns a tip on how to pass it.
TEST(ArgParser, ReportsUsageErrorsInFull) {
  // Bytes that are not valid UTF-8 are shown as EF BF BD, the encoding of the replacement
  // character U+FFFD.
  const Case cases[] = {
      {{"--bogus"}, error("unexpected argument '--bogus' found")},
      {{"--alpah"},
       error("unexpected argument '--alpah' found", "a similar argument exists: '--alpha'")},
      {{"--Alpha=1"},
       error("unexpected argument '--Alpha=1' found", "a similar argument exists: '--alpha'")},
      {{"--al"}, error("unexpected argument '--al' found")},  // no abbreviations
      {{"-x"}, error("unexpected argument '-x' found")},
      {{"-ax"}, error("unexpected argument '-x' found")},
      {{"here", "there"}, error("unexpected argument 'there' found")},
      {{"-a", "-a"}, error("the argument '--alpha' cannot be used multiple times")},
      {{"-n", "x", "--name", "y"},
       error("the argument '--name <NAME>' cannot be used multiple times")},
      {{"--alpha=yes"}, error("unexpected value 'yes' for '--alpha' found; no more were expected")},
      {{"-n"}, error("a value is required for '--name <NAME>' but none was supplied")},
      {{"-n", "-a"}, error("a value is required for '--name <NAME>' but none was supplied")},
      {{"-n", "--"}, error("a value is required for '--name <NAME>' but none was supplied")},
      {{"-n", "-5"},
       error("unexpected argument '-5' found", "to pass '-5' as a value, use '--name=-5'")},
      {{"-i", "1", "2", "3", "4", "5"}, error("unexpected argument '5' found")},
      {{""}, error("a value is required for '[PLACE]' but none was supplied")},
      {{"--name", "bad"}, error("invalid value 'bad' for '--name <NAME>': bad is refused")},
      {{"--name", "\xFF"}, error("invalid UTF-8 was detected in the value of '--name <NAME>'")},
      {{"--color"},
       error("a value is required for '--color <COLOR>' but none was supplied\n"
             "  [possible values: red, green, blue]")},
      {{"--color", "pink"},
       error("invalid value 'pink' for '--color <COLOR>'\n"
             "  [possible values: red, green, blue]")},
      {{"--color", "RED"},
       error("invalid value 'RED' for '--color <COLOR>'\n"
             "  [possible values: red, green, blue]",
             "a similar value exists: 'red'")},
      {{"--color", "gren"},
       error("invalid value 'gren' for '--color <COLOR>'\n"
             "  [possible values: red, green, blue]",
             "a similar value exists: 'green'")},
      {{"--color", "bl\xFF"},
       error("invalid value 'bl\xEF\xBF\xBD' for '--color <COLOR>'\n"
             "  [possible values: red, green, blue]")},
      {{"--\xC3"}, error("unexpected argument '--\xEF\xBF\xBD' found")},
      {{"-\xFF"}, error("unexpected argument '-\xEF\xBF\xBD' found")},
      {{"-\xFFx"}, error("unexpected argument '-\xEF\xBF\xBDx' found")},
      {{"-a\xFF"}, error("unexpected argument '-\xEF\xBF\xBD' found")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(outcome(c.args), c.expected);
  }
}

TEST(ArgParser, StylesErrorsOnlyWhenAskedTo) {
  const Command command = tool();
  // Must stay a named variable: the message below is a reference into it.
  ParseResult result = parse(command, {"--color", "pink"});
  const StyledText& message = std::get<UsageError>(result).message;
  EXPECT_EQ(message.render(true),
            "\x1b[1;31merror:\x1b[0m invalid value '\x1b[33mpink\x1b[0m' for "
            "'\x1b[32m--color <COLOR>\x1b[0m'\n  [possible values: red, green, blue]\n\n"
            "For more information, try '\x1b[32m--help\x1b[0m'.\n");
  EXPECT_EQ(message.render(false).find('\x1b'), std::string::npos);
}

// Names are padded to one width across all sections. The widest, "-i, --item <ITEM>...", has 20
// characters; with the indent of 2 and a gap of 2, every description starts after 24 columns. The
// usage line shows the "prog" passed in, not the command's own name.
TEST(ArgParser, HelpListsSectionsInOrderWithOneNamesColumn) {
  EXPECT_EQ(help_text(tool(), "prog", false).render(false),
            "A tool\n"
            "\n"
            "Usage: prog [OPTIONS] [PLACE]\n"
            "\n"
            "Arguments:\n"
            "  [PLACE]               Where\n"
            "\n"
            "Options:\n"
            "  -h, --help            Print help (see more with '--help')\n"
            "  -V, --version         Print version\n"
            "\n"
            "FIRST:\n"
            "  -a, --alpha           help of alpha\n"
            "  -b, --beta            help of beta\n"
            "  -n, --name <NAME>     help of name\n"
            "\n"
            "SECOND:\n"
            "      --color <COLOR>   help of color [possible values: red, green, blue]\n"
            "  -i, --item <ITEM>...  help of item\n"  // the widest entry sets the column
            "  -w, --word <WORD>...  help of word\n");
}

TEST(ArgParser, HelpStylesHeadingsNamesAndPlaceholders) {
  const std::string help = help_text(tool(), "prog", false).render(true);
  EXPECT_NE(help.find("\x1b[32mUsage:\x1b[0m \x1b[32mprog [OPTIONS] [PLACE]\x1b[0m\n"),
            std::string::npos);
  EXPECT_NE(help.find("\n\x1b[33mFIRST:\x1b[0m\n"), std::string::npos);
  // The five spaces before the description equal those of the unstyled help, so padding must count
  // visible characters and leave the escape codes out.
  EXPECT_NE(help.find("  \x1b[32m-n\x1b[0m, \x1b[32m--name <NAME>\x1b[0m     help of name\n"),
            std::string::npos);
  // Context notes stay unstyled.
  EXPECT_NE(help.find("help of color [possible values: red, green, blue]\n"), std::string::npos);
}

TEST(ArgParser, VersionIsNameAndVersion) { EXPECT_EQ(version_text(tool()), "tool 1.2.3\n"); }

// The second take finds nothing and reads as absent, so a caller has to keep what the first one
// returned.
TEST(ArgParser, TakesRemoveTheirEntry) {
  const Command command = tool();
  ParseResult result = parse(command, {"-w", "x", "y"});
  Matches& matches = std::get<Matches>(result);
  EXPECT_EQ(join(matches.take_all(kWord)), "[x,y]");
  EXPECT_EQ(join(matches.take_all(kWord)), "-");
}

// googletest runs suites whose name ends in DeathTest before the others, and runs the statement in
// a child process. The expected text holds type names as GCC's standard library spells them on
// 64-bit Linux, so it depends on the platform.
TEST(ArgParserDeathTest, MismatchedTakeIsAFault) {
  const Command command = tool();
  ParseResult result = parse(command, {"-n", "x"});
  Matches& matches = std::get<Matches>(result);
  constexpr Key<uint64_t> wrong{"name"};
  EXPECT_DEATH(matches.take_one(wrong),
               "Mismatch between definition and access of `name`\\. Could not downcast to "
               "unsigned long, need to downcast to std::__cxx11::basic_string");
}

}  // namespace
}  // namespace rg::args
