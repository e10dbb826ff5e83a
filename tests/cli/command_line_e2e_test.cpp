// The command line of the built program: exit statuses, the texts on each stream, listings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

extern char** environ;

namespace rg {
namespace {

namespace fs = std::filesystem;

// The path starts at the source directory set by the build, so it does not depend on where the
// tests are run. The content is compared byte for byte, so a change to the help text needs the
// golden file changed as well.
std::string golden(const std::string& name) {
  return test::read_file(fs::path(REPOGLIM_SOURCE_DIR) / "tests/cli/golden" / name);
}

// check() compares the whole error stream, so the blank lines and the final line feed built here
// count as much as the message.
std::string error(std::string message, std::string tip = "") {
  std::string text = "error: " + message + "\n";
  if (!tip.empty()) text += "\n  tip: " + tip + "\n";
  return text + "\nFor more information, try '--help'.\n";
}

// Begins with its own line feed and indent so that it can be appended straight to a message. The
// order of the names is part of the comparison.
constexpr std::string_view kFields =
    "\n  [possible values: project, description, head, pending, version, unreleased, created, "
    "languages, dependencies, authors, last-change, activity, contributors, url, commits, churn, "
    "lines-of-code, size, license]";

// Takes the expected listing from the program itself, so comparing with it shows only that other
// command lines print the same text; the content is checked separately by its first line and its
// line count. EXPECT is used because a fatal ASSERT cannot appear in a function that returns a
// value.
std::string language_list() {
  const test::RunResult result = test::run_repoglim({"--languages"});
  EXPECT_EQ(result.exit_code, 0);
  return result.out;
}

struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;  // "*": not compared
  std::string err;  // "*": not compared
};

// Runs the program once in the given directory. The words in the trace identify the failing row,
// since every table ends up at these same expectations.
void check(const Case& c, const fs::path& cwd) {
  SCOPED_TRACE(testing::PrintToString(c.args));
  const test::RunResult result = test::run_repoglim(c.args, cwd);
  // Tells a run that was killed from one that merely exited with the wrong status.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, c.status);
  if (c.out != "*") {
    EXPECT_EQ(result.out, c.out);
  }
  if (c.err != "*") {
    EXPECT_EQ(result.err, c.err);
  }
}

// The rows probe the edges of what is accepted: 18446744073709551615 is the largest 64-bit
// unsigned value, and `-t` takes six words per occurrence, so nine words spread over two
// occurrences pass.
TEST(CommandLineE2E, AcceptedValuesReachTheListing) {
  const test::TempDir dir;
  // A listing on the same command line parses every option and then ends the run with success.
  const std::vector<std::string> accepted[] = {
      {"-a", "c++"},
      {"-a", "c#", "-d", "url", "size"},
      {"--number-of-authors", "+5"},
      {"--number-of-authors", "18446744073709551615"},
      {"--activity-months", "12", "--color-resolution", "16"},
      {"-t", "1", "2", "3", "4", "5", "6", "."},  // the seventh word is INPUT
      {"-t", "1", "2", "3", "-t", "4", "5", "6", "7", "8", "9"},
      {"--ascii-input", ""},
      {"--ignore-author", "^(bot|ci)$"},
      {"-i", "\xFF.png", "--", "\xFF"},  // paths need not be UTF-8
  };
  // Copied on purpose: the table is const and the next line changes the list.
  for (std::vector<std::string> args : accepted) {
    // Goes in front because one row ends with `--` and a file name, and a `-p` after that would be
    // read as another operand instead of the listing option.
    args.insert(args.begin(), "-p");
    check({args, 0, "Npm\nCargo\nPyProject\n", ""}, dir.path());
  }
}

// Several rows sit one step past an accepted value: 18446744073709551616 is 2^64, and 16 is just
// outside the half-open range 0..16. `-t -1` is taken for an unknown option, while
// `--text-colors=-1` delivers the -1 as a value and so meets the range check. "012" is compared as
// text with the allowed months, which is why it is refused with 12 as the similar value.
TEST(CommandLineE2E, RejectedValuesAreUsageErrors) {
  const test::TempDir dir;
  // Holds only what differs between the rows; the exit status 2 and the empty standard output are
  // the same for all and are filled in at the loop.
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string json_yaml = "\n  [possible values: json, yaml]";
  const std::string months = "\n  [possible values: 3, 6, 12]";
  // clang-format off
  const Row rows[] = {
      {{"-o", "xml"}, error("invalid value 'xml' for '--output <FORMAT>'" + json_yaml)},
      {{"-o", "JSON"}, error("invalid value 'JSON' for '--output <FORMAT>'" + json_yaml,
                             "a similar value exists: 'json'")},
      {{"-d", "url,size"}, error("invalid value 'url,size' for '--disabled-fields <FIELD>...'" +
                                 std::string(kFields))},
      {{"--number-of-authors", "1_000"},
       error("invalid value '1_000' for '--number-of-authors <NUM>': invalid digit found in string")},
      {{"--number-of-authors", "18446744073709551616"},
       error("invalid value '18446744073709551616' for '--number-of-authors <NUM>': "
             "number too large to fit in target type")},
      {{"-c", "16"}, error("invalid value '16' for '--ascii-colors <X>...': 16 is not in 0..16")},
      {{"--text-colors=-1"}, error("invalid value '-1' for '--text-colors <X>...': -1 is not in 0..16")},
      {{"-t", "-1"}, error("unexpected argument '-1' found",
                           "to pass '-1' as a value, use '--text-colors=-1'")},
      {{"--activity-months", "012"}, error("invalid value '012' for '--activity-months <NUM>'" + months,
                                           "a similar value exists: '12'")},
      {{"--activity-months", "5"}, error("invalid value '5' for '--activity-months <NUM>'" + months)},
      {{"-t", "1", "2", "3", "4", "5", "6", ".", "x"}, error("unexpected argument 'x' found")},
      {{""}, error("a value is required for '[INPUT]' but none was supplied")},
      {{"--image", ""}, error("a value is required for '--image <IMAGE>' but none was supplied")},
      {{"--config", ""}, error("a value is required for '--config <CONFIG>' but none was supplied")},
      {{"--ignore-author", "["}, error("invalid value '[' for '--ignore-author <REGEX>': "
                                       "missing terminating ] for character class at offset 1")},
      {{"one", "two"}, error("unexpected argument 'two' found")},
      {{"--colour"}, error("unexpected argument '--colour' found")},
      {{"--no-titel"}, error("unexpected argument '--no-titel' found",
                             "a similar argument exists: '--no-title'")},
      {{"-Q"}, error("unexpected argument '-Q' found")},
      {{"--true-color", "AUTO"}, error("invalid value 'AUTO' for '--true-color <WHEN>'\n"
                                       "  [possible values: auto, never, always]",
                                       "a similar value exists: 'auto'")},
      {{"-o", "json", "--output", "yaml"},
       error("the argument '--output <FORMAT>' cannot be used multiple times")},
      {{"--generate", "tcsh"}, error("invalid value 'tcsh' for '--generate <SHELL>'\n"
                                     "  [possible values: bash, elvish, fish, powershell, zsh]")},
      // Texts that are not UTF-8: a value list shows them lossily, a count refuses them.
      {{"-o", "js\xFFon"}, error("invalid value 'js\xEF\xBF\xBDon' for '--output <FORMAT>'" + json_yaml)},
      {{"--number-of-authors", "5\xFF"},
       error("invalid UTF-8 was detected in the value of '--number-of-authors <NUM>'")},
      {{"-e", "\xFF"}, error("invalid UTF-8 was detected in the value of '--exclude <EXCLUDE>...'")},
  };
  // clang-format on
  for (const Row& row : rows) check({row.args, 2, "", row.err}, dir.path());

  // The full list of languages is long, so the first line is compared exactly and the list only by
  // two fragments.
  const test::RunResult cpp = test::run_repoglim({"-a", "cpp"}, dir.path());
  EXPECT_EQ(cpp.exit_code, 2);
  EXPECT_EQ(cpp.err.substr(0, cpp.err.find('\n')),
            "error: invalid value 'cpp' for '--ascii-language <LANGUAGE>'");
  EXPECT_NE(cpp.err.find("\n  [possible values: abap, abnf, ada, "), std::string::npos);
  // Pins the order of the list as well as its content: c++ follows coq and c# follows crystal,
  // whereas plain byte order would put both before ceylon.
  EXPECT_NE(cpp.err.find(", c, ceylon, clojure, cmake, coffeescript, coldfusion, coq, c++, "
                         "crystal, c#, css, "),
            std::string::npos);
}

// Asking for help is a success: status 0, the text on standard output and nothing on the error
// stream, even when other options come before it.
TEST(CommandLineE2E, HelpAndVersionGoToStandardOutput) {
  const test::TempDir dir;
  const Case cases[] = {
      {{"-h"}, 0, golden("help.txt"), ""},
      {{"--help"}, 0, golden("help_long.txt"), ""},
      {{"--output", "json", "-h"}, 0, golden("help.txt"), ""},
      {{"-V"}, 0, "repoglim 3.3.0\n", ""},
      {{"--version"}, 0, "repoglim 3.3.0\n", ""},
  };
  for (const Case& c : cases) check(c, dir.path());
}

// The program under another file name: help shows that name, the scripts still name repoglim.
TEST(CommandLineE2E, ProgramFileNameShowsInUsageOnly) {
  const test::TempDir dir;
  const fs::path link = dir.path() / "glimpse";
  // A symbolic link gives the same binary a second file name, which the program then sees as the
  // path it was started by.
  fs::create_symlink(REPOGLIM_BINARY, link);
  test::RunSpec spec;
  spec.argv = {link.string(), "-h"};
  spec.env["HOME"] = dir.path().string();
  const test::RunResult help = test::run(spec);
  EXPECT_NE(help.out.find("\nUsage: glimpse [OPTIONS] [INPUT]\n"), std::string::npos) << help.out;

  spec.argv = {link.string(), "--generate", "bash"};
  const test::RunResult script = test::run(spec);
  EXPECT_EQ(script.exit_code, 0);
  // The completion script must register the real command name however the program was started, so
  // the link's name may not appear anywhere in it.
  EXPECT_NE(script.out.find("complete -F _repoglim 'repoglim'\n"), std::string::npos);
  EXPECT_EQ(script.out.find("glimpse"), std::string::npos);
}

// With several listings requested, a fixed precedence decides and not the order of the words:
// `--languages` wins although `--package-managers` comes first, and `-p` wins over an earlier
// `--generate`.
TEST(CommandLineE2E, ListingsPrintOnlyTheFirstRequested) {
  const test::TempDir dir;  // not a repository
  const std::string languages = language_list();
  EXPECT_EQ(languages.substr(0, 5), "ABAP\n");
  // One line feed per language, so adding or removing a language means changing this number.
  EXPECT_EQ(std::count(languages.begin(), languages.end(), '\n'), 125);
  const std::string pm = "Npm\nCargo\nPyProject\n";
  const Case cases[] = {
      {{"--languages"}, 0, languages, ""},
      {{"-p"}, 0, pm, ""},
      {{"--package-managers", "--languages"}, 0, languages, ""},
      {{"--generate", "bash", "-p"}, 0, pm, ""},
      {{"--no-title", "-o", "json", "-l"}, 0, languages, ""},
  };
  for (const Case& c : cases) check(c, dir.path());

  // The five scripts differ in syntax, so each is only probed for one option name that all of them
  // must contain.
  for (const std::string shell : {"bash", "elvish", "fish", "powershell", "zsh"}) {
    SCOPED_TRACE(shell);
    const test::RunResult result = test::run_repoglim({"--generate", shell}, dir.path());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("ascii-language"), std::string::npos);
  }
}

TEST(CommandLineE2E, ListingsNeverReadTheConfigurationFile) {
  const test::TempDir dir;
  // Text that no JSON reader accepts: if the listing opened this file, the run would end in an
  // error instead of printing the names. The second row does the same with a path that does not
  // exist.
  const fs::path config = dir.write("broken.jsonc", "{ this is not json");
  const Case cases[] = {
      {{"--config", config.string(), "--generate", "zsh", "--package-managers"},
       0,
       "Npm\nCargo\nPyProject\n",
       ""},
      {{"--config", (dir.path() / "missing.jsonc").string(), "-p"},
       0,
       "Npm\nCargo\nPyProject\n",
       ""},
  };
  for (const Case& c : cases) check(c, dir.path());

  // This run has to come before the write below: it records the script while the configuration
  // directory holds no repoglim/config.jsonc, and the later run with a broken one must print
  // exactly the same.
  const test::RunResult zsh = test::run_repoglim({"--generate", "zsh"}, dir.path(),
                                                 {{"XDG_CONFIG_HOME", dir.path().string()}});
  dir.write("repoglim/config.jsonc", "{ broken");
  const test::RunResult zsh_broken = test::run_repoglim({"--generate", "zsh"}, dir.path(),
                                                        {{"XDG_CONFIG_HOME", dir.path().string()}});
  EXPECT_EQ(zsh_broken.exit_code, 0) << zsh_broken.err;
  EXPECT_EQ(zsh_broken.out, zsh.out);
}

// Builds the RunSpec by hand because the closed standard output is set there; the binary goes
// first as argv[0], then the arguments.
test::RunResult run_into_closed_pipe(const std::vector<std::string>& args) {
  test::RunSpec spec;
  spec.argv = {REPOGLIM_BINARY};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.stdout_closed = true;
  return test::run(spec);
}

// By default a write to a pipe without a reader kills the process with SIGPIPE. The program has to
// turn it into an ordinary error with status 1, which also sets it apart from the 2 of usage
// errors.
TEST(CommandLineE2E, FailedListingWritesAreErrorsNotSignals) {
  // Only the first element spells out its type: the type of the whole list is deduced from it, and
  // bare braces would give nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--languages"}, {"-p"}, {"--generate", "fish"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const test::RunResult closed = run_into_closed_pipe(args);
    EXPECT_EQ(closed.signal, 0);
    EXPECT_EQ(closed.exit_code, 1);
    EXPECT_NE(closed.err.find("Broken pipe (os error 32)"), std::string::npos) << closed.err;

    const test::TempDir dir;
    test::RunSpec full;
    full.argv = {REPOGLIM_BINARY};
    full.argv.insert(full.argv.end(), args.begin(), args.end());
    // On Linux every write to this device fails with error 28, no space left, so the failure is a
    // plain write error without any signal involved.
    full.stdout_file = "/dev/full";
    full.env["HOME"] = dir.path().string();
    const test::RunResult result = test::run(full);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("(os error 28)"), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace rg
