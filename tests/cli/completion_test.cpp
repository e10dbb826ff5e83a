/*
 * Generates completion scripts with completion_script and, where the shell in question is
 * installed, runs them there to see what they offer. The helpers bash_complete, zsh_complete,
 * fish_complete and elvish_complete turn a command line into a shell run through run_in and return
 * its raw output, which first_columns reduces to a set, so that order, repeats and descriptions do
 * not count. ProgramScripts does this for the program's own command model. HostileScripts uses a
 * model full of shell syntax whose commands would leave files in a marker directory if they ran.
 * PowerShell scripts are checked as text alone.
 */
#include "cli/completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arg_parser.h"
#include "cli/cli_definition.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace rg::args {
namespace {

namespace fs = std::filesystem;

// Looks through the PATH directories in order and stops at the first regular file of that name.
// The error_code overload turns a missing or unreadable directory into a plain "no" where the
// other overload would throw. Empty PATH entries are passed over.
bool installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  // getenv returns null for an unset variable, and a string must not be built from null; the empty
  // text makes the loop find nothing.
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(fs::path(dir) / program, ec)) return true;
  }
  return false;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would go on. The name must be a string literal, because it
// is joined to the message by literal concatenation.
#define REQUIRE_SHELL(name) \
  if (!installed(name)) GTEST_SKIP() << name " is not installed"

// A final newline adds no empty entry and an empty text gives no entries, so a shell that offers
// nothing compares equal to an empty set.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) out.push_back(line);
  return out;
}

std::set<std::string> first_columns(const std::string& text) {
  std::set<std::string> out;
  // Descriptions follow a tab: "--loud\tIt's" gives "--loud". Without a tab, find returns npos and
  // substr keeps the whole line.
  for (const std::string& line : lines(text)) out.insert(line.substr(0, line.find('\t')));
  return out;
}

// Gives a braced list a type. The parentheses of the call also keep its commas together inside
// EXPECT_EQ, where the preprocessor would otherwise split the list into several macro arguments.
std::set<std::string> names(std::initializer_list<std::string> list) { return {list}; }

// Derives the expected offers from the enum's own table, so a new value needs no change in the
// tests that use this.
template <class E>
std::set<std::string> value_names() {
  std::set<std::string> out;
  for (E value : values<E>()) out.emplace(value_name(value));
  return out;
}

// The home and XDG directories are moved under cwd, so that a user's own shell configuration and
// completions stay out of the result. cwd also decides which files and directories a script can
// offer as paths.
test::RunResult run_in(const fs::path& cwd, std::vector<std::string> argv) {
  test::RunSpec spec;
  spec.argv = std::move(argv);
  spec.cwd = cwd;
  spec.env["HOME"] = cwd.string();
  spec.env["XDG_CONFIG_HOME"] = (cwd / ".config").string();
  spec.env["XDG_DATA_HOME"] = (cwd / ".data").string();
  return test::run(spec);
}

// Sources a bash script and completes the words given (the last one is the word at the
// cursor), the way readline splits them; prints one offer a line.
std::string bash_complete(const fs::path& cwd, const std::string& script,
                          const std::string& function, const std::vector<std::string>& words) {
  // Sets by hand the variables that bash fills before it calls a completion function, so no
  // interactive session is needed.
  std::string program = "source " + (cwd / script).string() + "\nCOMP_WORDS=(";
  for (const std::string& word : words) {
    std::string quoted = "'";
    // Inside single quotes a quote has to be closed, escaped and reopened: x'y is written
    // 'x'\''y'. An empty word becomes '' and still counts as an array element; without it the
    // cursor would sit on the word before.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    program += quoted + "' ";
  }
  // The cursor index is the last element, so three words give 2. The length test guards printf,
  // which prints one blank line when it has no arguments, and that would read as an empty offer.
  program += ")\nCOMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n" + function +
             "\n(( ${#COMPREPLY[@]} == 0 )) || printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const test::RunResult result = run_in(cwd, {"bash", "--norc", "--noprofile", "-c", program});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// Drives an interactive zsh in a pseudo-terminal: the script is loaded by compinit from
// $fpath, the line is typed with a Tab, and every offer that reaches compadd is recorded.
constexpr std::string_view kZshDriver = R"(zmodload zsh/zpty
fpath_dir=$1 line=$2 out=$3
zpty z zsh -f -i
zpty -w z "fpath=($fpath_dir \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z "compadd() { local -a __hits; builtin compadd -O __hits \"\$@\"; (( \$#__hits )) && print -rl -- \$__hits >> $out; builtin compadd \"\$@\" }"
zpty -w z "zstyle ':completion:*' menu no; print -n > $out.ready"
for i in {1..600}; do [[ -e $out.ready ]] && break; sleep 0.1; done
zpty -w -n z "$line"$'\t'
zpty -w -n z $'\C-u'"print -n > $out.done"$'\n'
for i in {1..600}; do [[ -e $out.done ]] && break; sleep 0.1; done
zpty -d z
)";

// The driver waits up to 600 times 0.1 seconds for the .ready file, so the line is not typed
// before compinit has run. After the Tab it sends Ctrl-U to clear the line and a command that
// creates the .done file. The session takes its input in order, so that file shows that the
// completion is over.
std::string zsh_complete(const fs::path& cwd, const std::string& function_file,
                         const std::string& line) {
  // Kept apart from cwd, so the driver and its marker files cannot turn up among the paths on
  // offer.
  const test::TempDir work;
  work.write("driver.zsh", kZshDriver);
  const fs::path out = work.path() / "offers";
  // The driver gets the directory of the function file, not the file itself, because compinit
  // searches the directories in $fpath.
  const test::RunResult result =
      run_in(cwd, {"zsh", "-f", (work.path() / "driver.zsh").string(),
                   (cwd / function_file).parent_path().string(), line, out.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Tells a session that hung from one that offered nothing, since both can end without an offers
  // file.
  EXPECT_TRUE(fs::exists(out.string() + ".done")) << "the zsh session did not finish";
  // The file is created by the first recorded offer, so its absence means there were none.
  return fs::exists(out) ? test::read_file(out) : "";
}

// Has fish itself print the completions of line, one per row with a tab before the description.
// The line is placed between single quotes as it is, so it must not contain one.
std::string fish_complete(const fs::path& cwd, const std::string& script, const std::string& line) {
  const test::RunResult result =
      run_in(cwd, {"fish", "--no-config", "-c",
                   "source " + (cwd / script).string() + "; complete -C '" + line + "'"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// Elvish has its editor only in interactive sessions; a stand-in `edit:` namespace lets the
// script run and its completer be called, each candidate put on its own line.
std::string elvish_complete(const fs::path& cwd, const std::string& script,
                            const std::string& command, const std::vector<std::string>& words) {
  // The script registers its completer in this map under the command's name; the call fetches it
  // from there and passes the words as arguments.
  std::string call = "$completion:arg-completer[" + command + "]";
  for (const std::string& word : words) {
    std::string quoted = "'";
    // Elvish writes a quote inside single quotes by doubling it, so x'y becomes 'x''y'.
    for (char c : word) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    call += " " + quoted + "'";
  }
  const std::string program =
      "var completion: = (ns [&arg-completer=[&]])\n"
      "fn complex-candidate {|text &display=''| put $text }\n"
      "fn complete-filename {|prefix| put FILENAMES }\n"
      "var edit: = (ns [&completion:=$completion: &complex-candidate~=$complex-candidate~ "
      "&complete-filename~=$complete-filename~])\n"
      "eval (slurp < " +
      (cwd / script).string() + ") &ns=(ns [&edit:=$edit:])\n" + call + " | each {|c| echo $c }\n";
  const test::RunResult result = run_in(cwd, {"elvish", "-norc", "-c", program});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// Writes the program's scripts into a temporary directory that is fresh for each test, since gtest
// builds a new fixture every time. The scripts lie beside work(), not in it, so they do not appear
// among the path offers; tests started in work() reach them through "..".
class ProgramScripts : public testing::Test {
 protected:
  void SetUp() override {
    const Command command = cli_command();
    dir_.write("bash/repoglim", completion_script(command, Shell::Bash));
    // compinit picks up files whose names begin with an underscore, so the zsh script needs this
    // name to be found.
    dir_.write("zsh/_repoglim", completion_script(command, Shell::Zsh));
    dir_.write("fish/repoglim.fish", completion_script(command, Shell::Fish));
    dir_.write("elvish/repoglim.elv", completion_script(command, Shell::Elvish));
    dir_.write("powershell/repoglim.ps1", completion_script(command, Shell::Powershell));
    // One file and one directory are enough to tell an option that takes any path from INPUT, for
    // which directories alone are offered.
    dir_.write("work/file.txt", "");
    fs::create_directories(dir_.path() / "work" / "sub");
  }
  fs::path work() const { return dir_.path() / "work"; }
  // Absolute, because the shells are started in another directory.
  std::string script(const std::string& relative) const {
    return (dir_.path() / relative).string();
  }

  test::TempDir dir_;
};

// Has the shells parse the scripts without running them, which finds broken quoting even in parts
// the completion tests do not reach.
TEST_F(ProgramScripts, PassTheShellsSyntaxChecks) {
  struct Row {
    std::string shell;
    std::vector<std::string> argv;
  };
  const Row rows[] = {
      {"bash", {"bash", "-n", script("bash/repoglim")}},
      {"zsh", {"zsh", "-n", script("zsh/_repoglim")}},
      {"fish", {"fish", "--no-execute", script("fish/repoglim.fish")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shell);
    // Goes on to the next shell where a skip would end the test for the remaining rows too.
    if (!installed(row.shell)) continue;
    const test::RunResult result = run_in(work(), row.argv);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // A warning fails the test as well, even if the shell exits with 0.
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ProgramScripts, BashOffersValuesOptionsAndPaths) {
  REQUIRE_SHELL("bash");
  struct Row {
    std::vector<std::string> words;
    std::set<std::string> offers;
  };
  // Spelled out, not filtered from the language table, so the prefix matching is checked against
  // an independent list.
  const std::set<std::string> c_languages{
      "c",   "ceylon", "clojure", "cmake", "coffeescript", "coldfusion",
      "coq", "c++",    "crystal", "c#",    "css",          "cuda"};
  // In "-zo" the last letter takes the value. "=" is a word of its own, as readline splits there.
  // A list option keeps offering its values after the first one, but after six colours it is
  // INPUT's turn, so "sub" is offered and file.txt is not. The empty sets are cases with nothing
  // to suggest: a free number, and a word starting with "-" after "--".
  const Row rows[] = {
      {{"repoglim", "--output", ""}, names({"json", "yaml"})},
      {{"repoglim", "-zo", ""}, names({"json", "yaml"})},
      {{"repoglim", "-d", ""}, value_names<InfoFieldKind>()},
      {{"repoglim", "-d", "url", "l"},
       names({"languages", "last-change", "lines-of-code", "license"})},
      {{"repoglim", "-a", "c"}, c_languages},
      {{"repoglim", "--true-color", "=", ""}, names({"auto", "never", "always"})},
      {{"repoglim", "--true-color", "=", "n"}, names({"never"})},
      {{"repoglim", "--activity-months", ""}, names({"3", "6", "12"})},
      {{"repoglim", "--gen"}, names({"--generate"})},
      {{"repoglim", "--no-c"}, names({"--no-color-palette"})},
      {{"repoglim", "-i", ""}, names({"file.txt", "sub"})},
      {{"repoglim", ""}, names({"sub"})},
      {{"repoglim", "-t", "1", "2", "3", "4", "5", "6", ""}, names({"sub"})},
      {{"repoglim", "-o", "json", ""}, names({"sub"})},
      {{"repoglim", "--number-of-authors", ""}, {}},
      {{"repoglim", "--", "-"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.words));
    const std::string out = bash_complete(work(), "../bash/repoglim", "_repoglim", row.words);
    EXPECT_EQ(first_columns(out), row.offers);
  }
}

// Offers are recorded where they reach compadd, so a single match such as "c++" is seen even
// though zsh inserts it into the line without showing a list.
TEST_F(ProgramScripts, ZshUnderCompinitOffersTheValueList) {
  REQUIRE_SHELL("zsh");
  struct Row {
    std::string line;
    std::set<std::string> offers;
  };
  const Row rows[] = {
      {"repoglim --true-color ", names({"auto", "never", "always"})},
      {"repoglim --generate ", value_names<Shell>()},
      {"repoglim -a c+", names({"c++"})},
      // Descriptions holding "[default: 3]" must not break the specs around them.
      {"repoglim --number-of-a", names({"--number-of-authors"})},
      {"repoglim --number-of-authors 3 --no-m", names({"--no-merges"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(first_columns(zsh_complete(work(), "../zsh/_repoglim", row.line)), row.offers);
  }
}

// The trailing space in "--output " starts a new, empty word, so values are asked for. Without it
// fish would complete the option name itself.
TEST_F(ProgramScripts, FishOffersValuesAndOptions) {
  REQUIRE_SHELL("fish");
  struct Row {
    std::string line;
    std::set<std::string> offers;
  };
  const Row rows[] = {
      {"repoglim --output ", names({"json", "yaml"})},
      {"repoglim -a c#", names({"c#"})},
      {"repoglim --image-pro", names({"--image-protocol"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(first_columns(fish_complete(work(), "../fish/repoglim.fish", row.line)), row.offers);
  }
}

TEST_F(ProgramScripts, ElvishOffersValuesAndOptions) {
  REQUIRE_SHELL("elvish");
  struct Row {
    std::vector<std::string> words;
    std::set<std::string> offers;
  };
  // FILENAMES in a row means the script handed the word over to file name completion; an empty set
  // means it offers nothing at all.
  const Row rows[] = {
      {{"repoglim", "--output", ""}, names({"json", "yaml"})},
      {{"repoglim", "-T", ""}, value_names<LanguageKind>()},
      {{"repoglim", "--config", ""}, names({"FILENAMES"})},
      {{"repoglim", "--number-of-authors", ""}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.words));
    EXPECT_EQ(
        first_columns(elvish_complete(work(), "../elvish/repoglim.elv", "repoglim", row.words)),
        row.offers);
  }
  // Every option name is offered for a word that starts with "-".
  const std::set<std::string> options = first_columns(
      elvish_complete(work(), "../elvish/repoglim.elv", "repoglim", {"repoglim", "-"}));
  const Command command = cli_command();
  // Checks one direction only: an option that is missing fails by name, while further offers, such
  // as short names, are allowed.
  for (const Arg& arg : command.options()) {
    EXPECT_TRUE(options.count("--" + arg.info.long_name)) << arg.info.long_name;
  }
}

// Needs no shell, so it covers all five scripts on any machine, including those whose completion
// tests are skipped there.
TEST_F(ProgramScripts, NameTheCommandAndEveryOption) {
  const Command command = cli_command();
  const std::pair<Shell, std::string> rows[] = {
      {Shell::Bash, "complete -F _repoglim 'repoglim'\n"},
      {Shell::Zsh, "#compdef repoglim\n"},
      {Shell::Fish, "complete -c 'repoglim' -s 'h' -l 'help'"},
      {Shell::Elvish, "set edit:completion:arg-completer[repoglim] = "},
      {Shell::Powershell, "Register-ArgumentCompleter -Native -CommandName 'repoglim' "},
  };
  for (const auto& [shell, registration] : rows) {
    SCOPED_TRACE(std::string(value_name(shell)));
    const std::string text = completion_script(command, shell);
    EXPECT_NE(text.find(registration), std::string::npos);
    // The name is searched for without its dashes, because fish declares it in the form -l 'help'.
    for (const Arg& arg : command.options()) {
      EXPECT_NE(text.find(arg.info.long_name), std::string::npos) << arg.info.long_name;
    }
  }
}

// In a zsh argument spec, brackets enclose the description and colons separate the fields. The
// default note therefore has to appear as \[default\: 3\], or it would end the description early.
TEST_F(ProgramScripts, ZshSpecsEscapeTheirSpecialCharacters) {
  const std::string text = completion_script(cli_command(), Shell::Zsh);
  EXPECT_NE(text.find("        '(--number-of-authors)--number-of-authors=[Maximum NUM of authors "
                      "to be shown \\[default\\: 3\\]]:NUM: '\n"),
            std::string::npos);
  EXPECT_NE(text.find(":LANGUAGE:(abap abnf "), std::string::npos);
  // In the value list "c++" and "c#" carry backslashes too; the zsh tests expect the shell to
  // offer them without.
  EXPECT_NE(text.find(" coq c\\+\\+ crystal c\\# css "), std::string::npos);
}

// A single-quoted PowerShell string expands nothing and may run over several lines, so the long
// help can stay as it is, apart from its quotes, which are doubled. The three quotes at the end of
// the expected text are one doubled quote and the closing one.
TEST_F(ProgramScripts, PowershellKeepsTheLongHelpInsideSingleQuotes) {
  const std::string text = completion_script(cli_command(), Shell::Powershell);
  EXPECT_NE(text.find("[CompletionResult]::new('--ascii-input', '--ascii-input', "
                      "[CompletionResultType]::ParameterName, 'Takes a non-empty STRING as input "
                      "to replace the ASCII logo\n\nIt is possible to pass a generated STRING by "
                      "command substitution\n\nFor example:\n\n''--ascii-input \"$(fortune | "
                      "cowsay -W 25)\"''')\n"),
            std::string::npos);
  // -T has values and -t has none: PowerShell's case-blind tables would mix them up.
  EXPECT_NE(text.find("    $values['-T'] = @('programming', 'markup', 'prose', 'data')\n"),
            std::string::npos);
  // -t takes free numbers, so an entry for it could only come from mixing it up with -T.
  EXPECT_EQ(text.find("$values['-t']"), std::string::npos);
  // Both the ordinal comparer and -ccontains are needed: the first makes the table lookup
  // case-sensitive, the second the test of the previous word.
  EXPECT_NE(text.find("[System.Collections.Hashtable]::new([System.StringComparer]::Ordinal)"),
            std::string::npos);
  EXPECT_NE(text.find("$takesValue -ccontains $previous"), std::string::npos);
}

// A model whose texts hold everything a shell could act on: each script must show them as
// they are and never run them.
constexpr Key<std::string> kPick{"pick"};
// Also serves as the key of the flag in the second model of the quoting test below.
constexpr Key<bool> kLoud{"loud"};

// The touch commands name different files: a, b and c in the help texts, d in the value name and e
// in a value. A leftover marker therefore tells which text was run.
Command hostile_command(const std::string& marker_dir) {
  // Holds command substitution inside double quotes, bare and in backticks, an apostrophe, a
  // backslash, the brackets and colons of zsh specs, a zsh prompt colour and a line break.
  const std::string evil = "It's \"$(touch " + marker_dir + "/a)\" `touch " + marker_dir +
                           "/b` $(touch " + marker_dir + "/c) \\ [default: 3] a:b %F{red}\ntwo";
  Command command("evilcmd", "1", "about");
  ArgInfo loud;
  loud.long_name = "loud";
  loud.short_name = 'L';
  loud.help = evil;
  loud.long_help = evil + "\n\nmore";
  command.add_flag(kLoud, loud);
  // Starts as a copy, so the option carries the same help and long help as the flag; the name,
  // letter, arity and value name are then set.
  ArgInfo pick = loud;
  pick.long_name = "pick";
  pick.short_name = 'P';
  pick.arity = Arity::One;
  pick.value_name = "WHAT'S:$(touch " + marker_dir + "/d)";
  const std::vector<std::string> values{"$(touch " + marker_dir + "/e)", "x'y", "c#", "c++"};
  // The parser accepts any text. The list beside it is what the scripts offer, and it mixes a
  // command substitution with a quote, a hash and plus signs.
  command.add_option(
      kPick, pick,
      ValueParser<std::string>{
          [](std::string_view text) -> ParsedValue<std::string> { return std::string(text); },
          values});
  command.finish();
  return command;
}

// Completion through these scripts must show the model's texts and leave the marker directory
// empty. The check sits in TearDown, so it also covers tests whose own comparisons pass.
class HostileScripts : public testing::Test {
 protected:
  void SetUp() override {
    markers_ = dir_.path() / "markers";
    // The directory must exist beforehand: touch fails in a missing one, and a command that did
    // run would then leave no trace.
    fs::create_directories(markers_);
    const Command command = hostile_command(markers_.string());
    dir_.write("bash/evilcmd", completion_script(command, Shell::Bash));
    dir_.write("zsh/_evilcmd", completion_script(command, Shell::Zsh));
    dir_.write("fish/evilcmd.fish", completion_script(command, Shell::Fish));
    dir_.write("elvish/evilcmd.elv", completion_script(command, Shell::Elvish));
  }
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(markers_)) << "a text of the model ran as a command";
  }
  // Here the scripts lie below the working directory, so the tests name them without "..".
  fs::path work() const { return dir_.path(); }

  test::TempDir dir_;
  fs::path markers_;
};

TEST_F(HostileScripts, BashOffersTheTextsLiterally) {
  REQUIRE_SHELL("bash");
  EXPECT_EQ(run_in(work(), {"bash", "-n", (work() / "bash/evilcmd").string()}).exit_code, 0);
  // The text expected back unexpanded; if bash ran the substitution, the offer would differ and
  // the marker e would appear.
  const std::string dollar = "$(touch " + markers_.string() + "/e)";
  EXPECT_EQ(first_columns(bash_complete(work(), "bash/evilcmd", "_evilcmd", {"evilcmd", "-P", ""})),
            names({dollar, "x'y", "c#", "c++"}));
  // Typing "$" must select that one value by its literal first character.
  EXPECT_EQ(
      first_columns(bash_complete(work(), "bash/evilcmd", "_evilcmd", {"evilcmd", "-P", "$"})),
      names({dollar}));
  // hostile_command declares just loud and pick, so --help and --version are supplied by Command
  // itself.
  EXPECT_EQ(first_columns(bash_complete(work(), "bash/evilcmd", "_evilcmd", {"evilcmd", "--"})),
            names({"--help", "--version", "--loud", "--pick"}));
}

TEST_F(HostileScripts, ZshShowsDescriptionsAndValuesLiterally) {
  REQUIRE_SHELL("zsh");
  EXPECT_EQ(run_in(work(), {"zsh", "-n", (work() / "zsh/_evilcmd").string()}).exit_code, 0);
  EXPECT_EQ(first_columns(zsh_complete(work(), "zsh/_evilcmd", "evilcmd --pick ")),
            names({"$(touch " + markers_.string() + "/e)", "x'y", "c#", "c++"}));
  // Completing "-" brings the descriptions into play along with the names, so markers a to c would
  // show up in TearDown if zsh evaluated them.
  const std::string options = zsh_complete(work(), "zsh/_evilcmd", "evilcmd -");
  EXPECT_TRUE(first_columns(options).count("--loud")) << options;
}

TEST_F(HostileScripts, FishShowsDescriptionsAndValuesLiterally) {
  REQUIRE_SHELL("fish");
  EXPECT_EQ(
      run_in(work(), {"fish", "--no-execute", (work() / "fish/evilcmd.fish").string()}).exit_code,
      0);
  const std::string values = fish_complete(work(), "fish/evilcmd.fish", "evilcmd --pick ");
  EXPECT_EQ(first_columns(values),
            names({"$(touch " + markers_.string() + "/e)", "x'y", "c#", "c++"}));
  // The whole output is compared here, description included. The line break before "two" must come
  // out as a space, since a real one would split the offer in two.
  const std::string options = fish_complete(work(), "fish/evilcmd.fish", "evilcmd --lo");
  EXPECT_EQ(options, "--loud\tIt's \"$(touch " + markers_.string() + "/a)\" `touch " +
                         markers_.string() + "/b` $(touch " + markers_.string() +
                         "/c) \\ [default: 3] a:b %F{red} two\n");
}

// Elvish gets the same values, so the expected set is that of the other shells; the second call
// checks that option names work with these descriptions.
TEST_F(HostileScripts, ElvishShowsValuesLiterally) {
  REQUIRE_SHELL("elvish");
  EXPECT_EQ(first_columns(
                elvish_complete(work(), "elvish/evilcmd.elv", "evilcmd", {"evilcmd", "-P", ""})),
            names({"$(touch " + markers_.string() + "/e)", "x'y", "c#", "c++"}));
  EXPECT_TRUE(
      first_columns(elvish_complete(work(), "elvish/evilcmd.elv", "evilcmd", {"evilcmd", "-"}))
          .count("--pick"));
}

TEST(PowershellQuoting, DoublesEveryKindOfSingleQuote) {
  // Nothing is run in this test, so the marker path need not exist.
  const Command command = hostile_command("/nowhere");
  const std::string text = completion_script(command, Shell::Powershell);
  EXPECT_NE(text.find("@('$(touch /nowhere/e)', 'x''y', 'c#', 'c++')"), std::string::npos);
  EXPECT_NE(text.find("ParameterName, 'It''s \"$(touch /nowhere/a)\""), std::string::npos);

  // PowerShell also accepts the typographic quotes U+2018 and U+2019 as single quotes, so either
  // of them could end the string early.
  Command typographic("t", "1", "about");
  ArgInfo flag;
  flag.long_name = "flag";
  flag.help = "a \xE2\x80\x98quoted\xE2\x80\x99 word";
  typographic.add_flag(kLoud, flag);
  typographic.finish();
  // Each typographic quote is doubled as itself and not replaced by a plain one, so the text reads
  // the same once PowerShell has parsed it.
  EXPECT_NE(completion_script(typographic, Shell::Powershell)
                .find("'a \xE2\x80\x98\xE2\x80\x98quoted\xE2\x80\x99\xE2\x80\x99 word'"),
            std::string::npos);
}

}  // namespace
}  // namespace rg::args
