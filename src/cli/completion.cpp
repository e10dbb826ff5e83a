/*
 * Writes shell completion scripts from a command model, so the options and values offered are
 * those the model holds. `completion_script` picks one generator per shell, and each walks
 * `command.options()`, using `names_of` for spellings and `offer_of` for what may follow an
 * option. The result is program text in another language: a string from the model is quoted by the
 * rules of the target shell, sometimes in two layers. In the C++ strings, braces are doubled where
 * the text passes through `fmt::format` and single where it is appended as it is; moving a line
 * from one form to the other means changing its braces.
 */
#include "cli/completion.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/arg_parser.h"

namespace rg::args {
namespace {

// What a script offers after an option (or for the positional argument).
enum class Offer : uint8_t { Nothing, Values, Files, Directories, Commands };

// Order matters: a flag takes no value, and a fixed list of values wins over a hint. An option
// with neither offers nothing, though it still expects a value.
Offer offer_of(const Arg& arg) {
  if (arg.info.arity == Arity::Flag) return Offer::Nothing;
  if (!arg.possible_values.empty()) return Offer::Values;
  switch (arg.info.hint) {
    case Hint::FilePath: return Offer::Files;
    case Hint::DirPath: return Offer::Directories;
    case Hint::CommandString: return Offer::Commands;
    case Hint::None: return Offer::Nothing;
  }
  return Offer::Nothing;
}

// The short name comes first: an option with 't' and "text-colors" gives "-t" and "--text-colors".
// A positional gives an empty list.
std::vector<std::string> names_of(const Arg& arg) {
  std::vector<std::string> names;
  if (arg.info.short_name != 0) names.push_back(std::string{'-', arg.info.short_name});
  if (!arg.info.long_name.empty()) names.push_back("--" + arg.info.long_name);
  return names;
}

// Returns a reference into `arg`, valid only as long as `arg` is.
const std::string& long_or_short_help(const Arg& arg) {
  return arg.info.long_help.empty() ? arg.info.help : arg.info.long_help;
}

// POSIX shells (bash, zsh): inside single quotes nothing is special but the quote itself.
std::string posix_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the string, adds an escaped quote and opens the string again, so "it's" becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// fish: inside single quotes, backslash escapes a quote and itself.
std::string fish_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // The backslash has to be escaped as well; otherwise a text ending in one would escape the
    // closing quote.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// elvish: inside single quotes, a quote is written twice; nothing else is special.
std::string elvish_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

// PowerShell: a quote is written twice, and PowerShell also takes the typographic single
// quotes U+2018..U+201B as quotes, so those are doubled too.
std::string powershell_quote(std::string_view text) {
  std::string quoted = "'";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      quoted += "''";
      continue;
    }
    // These quotes are three bytes in UTF-8, from E2 80 98 to E2 80 9B. The length test comes
    // first so that `text[i + 2]` is in range, and the casts are needed because a plain `char` may
    // be signed, which would make 0x98 compare as negative.
    if (text.substr(i).size() >= 3 && text.substr(i, 2) == "\xE2\x80" &&
        static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
        static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
      quoted.append(text.substr(i, 3));
      quoted.append(text.substr(i, 3));
      // Skips two bytes here and the third by the loop's own step, so the character is not copied
      // once more.
      i += 2;
      continue;
    }
    quoted += text[i];
  }
  return quoted + "'";
}

// A zsh `_arguments` spec keeps `\`, `[`, `]` and `:` for itself; escape them in texts.
std::string zsh_spec_text(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // For example "[default: 3]" becomes "\[default\: 3\]"; a bare "]" would end the description
    // early, and a bare ":" in a value name would start the next field.
    if (c == '\\' || c == '[' || c == ']' || c == ':') escaped += '\\';
    // A description is one line in a menu.
    escaped += c == '\n' ? ' ' : c;
  }
  return escaped;
}

// `_arguments` evaluates a "(a b c)" action as words: every character but letters and digits
// is escaped so that a value is always one literal word.
std::string zsh_action_word(std::string_view value) {
  std::string escaped;
  for (char c : value) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Escaping a character that did not need it is harmless here, so no list of special characters
    // is kept: "a-b" becomes "a\-b".
    if (!plain) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Menus in fish and elvish show one line per candidate, so line breaks become spaces.
std::string one_line(std::string_view text) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

// Gives an identifier usable as a shell function name: "my-tool" becomes "_my_tool". The zsh
// script uses it too, and the bash helpers add suffixes to it.
std::string bash_function_name(std::string_view command) {
  std::string name = "_";
  for (char c : command) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  return name;
}

// Produces the pattern of one `case` arm, such as '-o'|'--output'. The option needs at least one
// name, since an empty pattern is a syntax error in the script.
std::string case_pattern(const Arg& arg) {
  std::string pattern;
  for (const std::string& name : names_of(arg)) {
    if (!pattern.empty()) pattern += '|';
    pattern += posix_quote(name);
  }
  return pattern;
}

// Emits three helper functions and the completer itself. `_values_per_occurrence` and `_value` are
// lookup tables made from the options, `_offer` filters by prefix, and the main function works out
// where the cursor stands before calling them.
std::string bash_script(const Command& command) {
  const std::string fn = bash_function_name(command.name());
  std::string out;
  out +=
      fmt::format("# Completion of {0} for bash. Load it with: source <({0} --generate bash)\n\n",
                  command.name());

  // How many values an option takes per occurrence; 0 for a flag or an unknown word.
  out += fmt::format("{}_values_per_occurrence() {{\n    case $1 in\n", fn);
  for (const Arg& arg : command.options()) {
    if (arg.info.arity == Arity::Flag) continue;
    // The cap keeps the number within the shell's signed arithmetic whatever `max_values` holds. A
    // result of 0 would make the script treat the option as a flag.
    const size_t max =
        arg.info.arity == Arity::One ? 1 : std::min<size_t>(arg.info.max_values, 1000000);
    out += fmt::format("        {}) echo {} ;;\n", case_pattern(arg), max);
  }
  out += "        *) echo 0 ;;\n    esac\n}\n\n";

  // Adds to COMPREPLY the words of $2... that begin with $1.
  out += fmt::format(
      "{}_offer() {{\n    local cur=$1 word\n    shift\n    for word in \"$@\"; do\n"
      "        [[ $word == \"$cur\"* ]] && COMPREPLY+=(\"$word\")\n    done\n}}\n\n",
      fn);

  out += fmt::format("{}_value() {{\n    local cur=$2\n    case $1 in\n", fn);
  for (const Arg& arg : command.options()) {
    if (arg.info.arity == Arity::Flag) continue;
    std::string action;
    switch (offer_of(arg)) {
      case Offer::Values: {
        action = fn + "_offer \"$cur\"";
        // Each value is a separate quoted argument, so one with spaces or shell characters reaches
        // `_offer` whole.
        for (const std::string& value : arg.possible_values) action += " " + posix_quote(value);
        break;
      }
      case Offer::Files:
        // `mapfile -O` writes from the current end of COMPREPLY and reads one candidate per line,
        // so file names with spaces stay in one piece. `compopt` makes bash treat the results as
        // file names; its error output is dropped for when it cannot run.
        action =
            "compopt -o filenames 2>/dev/null; mapfile -t -O \"${#COMPREPLY[@]}\" COMPREPLY < "
            "<(compgen -f -- \"$cur\")";
        break;
      case Offer::Directories:
        action =
            "compopt -o filenames 2>/dev/null; mapfile -t -O \"${#COMPREPLY[@]}\" COMPREPLY < "
            "<(compgen -d -- \"$cur\")";
        break;
      case Offer::Commands:
        action = "mapfile -t -O \"${#COMPREPLY[@]}\" COMPREPLY < <(compgen -c -- \"$cur\")";
        break;
      // A `case` arm still needs a command to be readable here; ":" does nothing and adds no
      // candidates.
      case Offer::Nothing: action = ":"; break;
    }
    out += fmt::format("        {}) {} ;;\n", case_pattern(arg), action);
  }
  out += "    esac\n}\n\n";

  out += fmt::format("{}() {{\n", fn);
  // By default bash splits at "=", so `--output=json` arrives as three words: `--output`, `=` and
  // `json`. `attach` remembers that a "=" was just seen, `option` is the option still waiting for
  // values, and `taken` counts those it has had.
  out += "    local cur=${COMP_WORDS[COMP_CWORD]} word option= taken=0 max=0 attach= ended= i j\n";
  out += "    COMPREPLY=()\n";
  // Replays the words before the cursor as the parser reads them, to know whether the current
  // word is an option's value.
  out += "    for (( i = 1; i < COMP_CWORD; i++ )); do\n";
  out += "        word=${COMP_WORDS[i]}\n";
  out += "        [[ -n $ended ]] && continue\n";
  // After `--` every word is positional, so nothing later is read as an option and none stays
  // pending.
  out += "        if [[ $word == -- ]]; then ended=1; option=; continue; fi\n";
  out += "        if [[ $word == = ]]; then attach=1; continue; fi\n";
  // The word after "=" is the attached value. It also ends the option, so words after
  // `--text-colors=9` are not counted as more colors.
  out += "        if [[ -n $attach ]]; then attach=; option=; continue; fi\n";
  out += "        if [[ $word == --?* ]]; then\n";
  out += "            option=$word taken=0\n";
  out += fmt::format("            max=$({}_values_per_occurrence \"$option\")\n", fn);
  // Flags and unknown words take no value, so the next word is not treated as one.
  out += "            (( max == 0 )) && option=\n";
  out += "        elif [[ $word == -?* ]]; then\n";
  out += "            option=\n";
  // Walks a cluster of short options until one takes a value. In `-zt`, z is a flag and t comes
  // last, so `-t` waits for the next word; in `-t9` the rest of the word is already the value and
  // nothing is pending.
  out += "            for (( j = 1; j < ${#word}; j++ )); do\n";
  out += fmt::format("                max=$({}_values_per_occurrence \"-${{word:j:1}}\")\n", fn);
  out += "                if (( max > 0 )); then\n";
  out += "                    (( j + 1 == ${#word} )) && option=-${word:j:1} taken=0\n";
  out += "                    break\n";
  out += "                fi\n";
  out += "            done\n";
  out += "        elif [[ -n $option ]]; then\n";
  // Counts this word and closes the option once its limit is reached: `--output` has a limit of 1,
  // so one value closes it.
  out += "            (( ++taken >= max )) && option=\n";
  out += "        fi\n";
  out += "    done\n";
  out += "    if [[ -z $ended ]]; then\n";
  // The cursor is right after "=", so the option is the word before it and the prefix typed so far
  // is empty.
  out += "        if [[ $cur == = ]] && (( COMP_CWORD > 1 )); then\n";
  out += fmt::format("            {}_value \"${{COMP_WORDS[COMP_CWORD-1]}}\" ''\n", fn);
  out += "            return 0\n";
  out += "        fi\n";
  // Here part of the value follows the "=", which puts the option two words back. This is tested
  // before the dash check, so an attached value that starts with "-" is still completed as a
  // value.
  out += "        if [[ -n $attach ]] && (( COMP_CWORD > 2 )); then\n";
  out += fmt::format("            {}_value \"${{COMP_WORDS[COMP_CWORD-2]}}\" \"$cur\"\n", fn);
  out += "            return 0\n";
  out += "        fi\n";
  // A word starting with a dash gets option names even while an option waits for values, as the
  // loop above also lets such a word begin a new option.
  out += "        if [[ $cur == -* ]]; then\n";
  out += fmt::format("            {}_offer \"$cur\"", fn);
  for (const Arg& arg : command.options()) {
    for (const std::string& name : names_of(arg)) out += " " + posix_quote(name);
  }
  out += "\n            return 0\n";
  out += "        fi\n";
  out += "        if [[ -n $option ]]; then\n";
  out += fmt::format("            {}_value \"$option\" \"$cur\"\n", fn);
  out += "            return 0\n";
  out += "        fi\n";
  out += "    fi\n";
  // Reached when the word is neither an option nor a value, or comes after `--`. Only the first
  // positional decides between directories and files.
  if (!command.positionals().empty()) {
    out += "    compopt -o filenames 2>/dev/null\n";
    const bool directories = command.positionals().front().info.hint == Hint::DirPath;
    out += fmt::format("    mapfile -t COMPREPLY < <(compgen -{} -- \"$cur\")\n",
                       directories ? 'd' : 'f');
  }
  out += "    return 0\n}\n\n";
  out += fmt::format("complete -F {} {}\n", fn, posix_quote(command.name()));
  return out;
}

// Builds one `_arguments` spec per option name, in the form exclusion, name, suffix, [help], then
// :VALUE:action. Texts are first escaped for the spec and then the whole spec is quoted for the
// shell, so both layers are needed.
std::string zsh_script(const Command& command) {
  const std::string fn = bash_function_name(command.name());
  std::string out;
  out += fmt::format("#compdef {}\n\n", command.name());
  out += fmt::format("# Completion of {} for zsh: save it as {} in a folder of $fpath.\n\n",
                     command.name(), fn);
  out += fmt::format("{}() {{\n    local -a args\n    args=(\n", fn);
  for (const Arg& arg : command.options()) {
    const std::vector<std::string> names = names_of(arg);
    std::string exclusion;
    // "*" lets a list option be given again. For the others, a group such as "(-o --output)" stops
    // both names from being offered once either has been used.
    if (arg.info.arity == Arity::List) {
      exclusion = "*";
    } else {
      exclusion = "(";
      for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) exclusion += ' ';
        exclusion += names[i];
      }
      exclusion += ")";
    }
    std::string value;
    if (arg.info.arity != Arity::Flag) {
      value = ":" + zsh_spec_text(arg.info.value_name) + ":";
      switch (offer_of(arg)) {
        case Offer::Values: {
          value += "(";
          for (size_t i = 0; i < arg.possible_values.size(); ++i) {
            if (i > 0) value += ' ';
            value += zsh_action_word(arg.possible_values[i]);
          }
          value += ")";
          break;
        }
        case Offer::Files: value += "_files"; break;
        case Offer::Directories: value += "_files -/"; break;
        case Offer::Commands: value += "_cmdstring"; break;
        // A single space as the action tells `_arguments` that a value is required but that there
        // are no matches to offer.
        case Offer::Nothing: value += " "; break;
      }
    }
    for (const std::string& name : names) {
      const bool is_long = name.starts_with("--");
      std::string suffix;
      // "=" accepts `--output=json` and `--output json`; "+" accepts `-ojson` and `-o json`. A
      // flag has no suffix.
      if (arg.info.arity != Arity::Flag) suffix = is_long ? "=" : "+";
      const std::string spec =
          exclusion + name + suffix + "[" + zsh_spec_text(arg.info.help) + "]" + value;
      out += "        " + posix_quote(spec) + "\n";
    }
  }
  for (const Arg& arg : command.positionals()) {
    std::string action = arg.info.hint == Hint::DirPath ? "_files -/" : "_files";
    // The leading double colon marks the argument as optional.
    out +=
        "        " + posix_quote("::" + zsh_spec_text(arg.info.value_name) + ":" + action) + "\n";
  }
  // `-s` allows clustered single-letter options, `-S` stops offering options after `--`, and the
  // lone ":" separates these settings from the specs.
  out += "    )\n    _arguments -s -S : \"${args[@]}\"\n}\n\n";
  // Loaded from $fpath by compinit, the file is the function's body; sourced, it registers.
  out += "if [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n";
  // When autoloaded, the first completion runs this file, which only defines the function; calling
  // it at once makes that first request give results too.
  out += fmt::format("    {} \"$@\"\nelse\n    compdef {} {}\nfi\n", fn, fn,
                     posix_quote(command.name()));
  return out;
}

std::string fish_value_words(const std::vector<std::string>& values) {
  // The -a text is expanded by fish when completing: each value is quoted inside it.
  std::string words;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) words += ' ';
    words += fish_quote(values[i]);
  }
  return words;
}

// Writes one `complete` line per option, covering both of its names, so the help text and the
// value rule are stated once.
std::string fish_script(const Command& command) {
  const std::string name = fish_quote(command.name());
  std::string out;
  out += fmt::format("# Completion of {0} for fish. Load it with: {0} --generate fish | source\n\n",
                     command.name());
  for (const Arg& arg : command.options()) {
    std::string line = "complete -c " + name;
    if (arg.info.short_name != 0) line += " -s " + fish_quote(std::string(1, arg.info.short_name));
    if (!arg.info.long_name.empty()) line += " -l " + fish_quote(arg.info.long_name);
    line += " -d " + fish_quote(one_line(arg.info.help));
    if (arg.info.arity != Arity::Flag) {
      // `-r` says that a value must follow. `-f` then keeps file names out, and `-F` asks for them
      // even where another rule for the command has turned them off.
      line += " -r";
      switch (offer_of(arg)) {
        case Offer::Values:
          // Quoted twice: the inner quotes keep each value one word when fish expands the text,
          // and the outer ones carry that text unchanged through the loading of the script.
          line += " -f -a " + fish_quote(fish_value_words(arg.possible_values));
          break;
        case Offer::Files: line += " -F"; break;
        case Offer::Directories:
          // The quotes delay the command substitution until completion time; unquoted, it would
          // run once while the script is being loaded.
          line += " -f -a " + fish_quote("(__fish_complete_directories)");
          break;
        case Offer::Commands: line += " -f -a " + fish_quote("(__fish_complete_command)"); break;
        case Offer::Nothing: line += " -f"; break;
      }
    }
    out += line + "\n";
  }
  for (const Arg& arg : command.positionals()) {
    // This rule has no option name, so its `-f` applies to the whole command. A positional with
    // another hint gets no line and keeps fish's usual file completion.
    if (arg.info.hint == Hint::DirPath) {
      out += "complete -c " + name + " -f -a " + fish_quote("(__fish_complete_directories)") + "\n";
    }
  }
  return out;
}

// Writes a list literal such as ['a' 'b'].
std::string elvish_list(const std::vector<std::string>& values) {
  std::string list = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) list += ' ';
    list += elvish_quote(values[i]);
  }
  return list + "]";
}

// The completer decides from the word before the cursor: if that word is an option that takes a
// value, its values, files or nothing are offered; otherwise option names or files are, depending
// on a leading dash.
std::string elvish_script(const Command& command) {
  std::string out;
  out += fmt::format(
      "# Completion of {0} for elvish. Load it with: eval ({0} --generate elvish | slurp)\n\n",
      command.name());
  out += "use str\n\n";
  out += fmt::format("set edit:completion:arg-completer[{}] = {{|@words|\n", command.name());
  out += "    var current = $words[-1]\n";
  out += "    var previous = ''\n";
  // `$words` starts with the command and ends with the word being typed. With only those two, the
  // word before the current one is the command itself, so `previous` stays empty.
  out += "    if (> (count $words) 2) {\n        set previous = $words[-2]\n    }\n";
  // The values each option offers, by option name; 'files' and 'none' stand for hints.
  out += "    var values = [\n";
  for (const Arg& arg : command.options()) {
    if (arg.info.arity == Arity::Flag) continue;
    std::string offer;
    switch (offer_of(arg)) {
      case Offer::Values: offer = elvish_list(arg.possible_values); break;
      case Offer::Files:
      case Offer::Directories: offer = "files"; break;
      case Offer::Commands:
      case Offer::Nothing: offer = "none"; break;
    }
    for (const std::string& name : names_of(arg)) {
      // Each name of an option gets its own entry. A list is offered as it stands, whereas the
      // bare words `files` and `none` are markers that the comparisons below look for.
      out += fmt::format("        &{}={}\n", elvish_quote(name), offer);
    }
  }
  out += "    ]\n";
  out += "    if (has-key $values $previous) {\n";
  out += "        var offer = $values[$previous]\n";
  out += "        if (eq $offer files) {\n";
  out += "            edit:complete-filename $current\n";
  out += "        } elif (not-eq $offer none) {\n";
  out += "            all $offer\n";
  out += "        }\n";
  out += "    } elif (str:has-prefix $current '-') {\n";
  for (const Arg& arg : command.options()) {
    for (const std::string& name : names_of(arg)) {
      // Only the name is inserted on selection; the help is part of the displayed text, after two
      // spaces.
      out += fmt::format("        edit:complex-candidate {} &display={}\n", elvish_quote(name),
                         elvish_quote(name + "  " + one_line(arg.info.help)));
    }
  }
  out += "    } else {\n";
  out += "        edit:complete-filename $current\n";
  out += "    }\n";
  out += "}\n";
  return out;
}

// Works from the word before the cursor, like the elvish script, but filters candidates by prefix
// itself.
std::string powershell_script(const Command& command) {
  std::string out;
  out += fmt::format(
      "# Completion of {0} for PowerShell. Load it with: {0} --generate powershell | Out-String | "
      "Invoke-Expression\n\n",
      command.name());
  // PowerShell wants `using` statements ahead of other statements, so they stay at the top; they
  // allow the short type names used below.
  out += "using namespace System.Management.Automation\n";
  out += "using namespace System.Management.Automation.Language\n\n";
  out += fmt::format("Register-ArgumentCompleter -Native -CommandName {} -ScriptBlock {{\n",
                     powershell_quote(command.name()));
  out += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
  // The strict comparison leaves out a word that ends exactly at the cursor, as that is the one
  // being completed. `@( )` keeps the result an array even with a single element, so `Count` and
  // `[-1]` work.
  out +=
      "    $before = @($commandAst.CommandElements | Where-Object { $_.Extent.EndOffset -lt "
      "$cursorPosition })\n";
  // The first element is the command itself, so a previous argument exists only when there are at
  // least two.
  out += "    $previous = if ($before.Count -gt 1) { $before[-1].ToString() } else { '' }\n\n";
  // Option names differ only in case (-t and -T): the table and the tests are case-sensitive,
  // unlike PowerShell's own hash literals and -contains.
  out += "    $values = [System.Collections.Hashtable]::new([System.StringComparer]::Ordinal)\n";
  for (const Arg& arg : command.options()) {
    if (offer_of(arg) != Offer::Values) continue;
    // `@( )` keeps an option with one possible value as an array.
    std::string list = "@(";
    for (size_t i = 0; i < arg.possible_values.size(); ++i) {
      if (i > 0) list += ", ";
      list += powershell_quote(arg.possible_values[i]);
    }
    list += ")";
    for (const std::string& name : names_of(arg)) {
      out += fmt::format("    $values[{}] = {}\n", powershell_quote(name), list);
    }
  }
  // Holds every value-taking option, including those with an entry in `$values`; the lookup in
  // `$values` therefore runs first and returns.
  out += "    $takesValue = @(";
  bool first = true;
  for (const Arg& arg : command.options()) {
    if (arg.info.arity == Arity::Flag) continue;
    for (const std::string& name : names_of(arg)) {
      if (!first) out += ", ";
      out += powershell_quote(name);
      first = false;
    }
  }
  out += ")\n\n";
  out += "    if ($values.ContainsKey($previous)) {\n";
  out +=
      "        $values[$previous] | Where-Object { $_.StartsWith($wordToComplete, "
      "[System.StringComparison]::Ordinal) } | ForEach-Object {\n";
  // The arguments are the inserted text, the text in the list, the kind and the tooltip; the value
  // serves as its own tooltip.
  out +=
      "            [CompletionResult]::new($_, $_, [CompletionResultType]::ParameterValue, $_)\n";
  out += "        }\n";
  out += "        return\n";
  out += "    }\n";
  // Other values (paths, free texts) are left to PowerShell's own path completion.
  out += "    if ($takesValue -ccontains $previous) { return }\n\n";
  out += "    $completions = @(\n";
  for (const Arg& arg : command.options()) {
    for (const std::string& name : names_of(arg)) {
      // The tooltip may keep the line breaks of the long help, since a single-quoted PowerShell
      // string can span lines.
      out += fmt::format(
          "        [CompletionResult]::new({0}, {0}, [CompletionResultType]::ParameterName, {1})\n",
          powershell_quote(name), powershell_quote(long_or_short_help(arg)));
    }
  }
  out += "    )\n";
  // An empty word is a prefix of everything, so all options are listed when nothing has been
  // typed.
  out +=
      "    $completions.Where{ $_.CompletionText.StartsWith($wordToComplete, "
      "[System.StringComparison]::Ordinal) } |\n";
  out += "        Sort-Object -Property ListItemText\n";
  out += "}\n";
  return out;
}

}  // namespace

// Returns the whole script as text and leaves writing it to the caller. The switch has no default,
// so a compiler can warn when a new `Shell` value lacks a generator.
std::string completion_script(const Command& command, Shell shell) {
  switch (shell) {
    case Shell::Bash: return bash_script(command);
    case Shell::Elvish: return elvish_script(command);
    case Shell::Fish: return fish_script(command);
    case Shell::Powershell: return powershell_script(command);
    case Shell::Zsh: return zsh_script(command);
  }
  // Reached only if `shell` holds a number that is none of the enumerators, for example after a
  // bad cast.
  fault("completion_script: shell out of range");
}

}  // namespace rg::args
